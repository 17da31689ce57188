#pragma once
// CGameEngineUnits: the level objects' unit names and what the level scripts and the console
// do with named units and areas (GameEngineUnitNames.cpp, GameEngineCameraPlacement.cpp,
// GameEngineConsoleServices.cpp, GameEngineAreaServices.cpp): orders, conversions, counts and
// the areas' questions. Orders go out as player commands, so every machine runs them alike.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "objects/HID.h"

#include <string>
#include <vector>

class CGameEngineUnits : public CGameEnginePart<CGameEngineUnits> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;

public:
    // ---- unit names of level objects and scripts (GameEngineUnitNames.cpp) ----
    // Appends the object to the name's list (names compare without case, umlauts included).
    void RegisterUnitName(const std::string& unitName, HID hid);
    // The new object is named as the old one is, with the suffix ("tail": a trailing part).
    void InheritUnitName(HID oldHid, HID newHid, const std::string& suffix);
    // The name's objects that still exist, dying ones included, in registration order; for a
    // name ending in "_tower" the tower parts of those objects.
    std::vector<HID> FindHandlesByName(const std::string& unitName) const;
    HID FindHandleByName(const std::string& unitName) const;
    // An object that changed its list keeps its names under the new HID; new HID 0 drops it.
    void ReplaceHidInUnitNames(HID oldHid, HID newHid);
    // One group order of the named units to the target area's centre, facing the view area's.
    void MoveUnit(const std::string& unitName, const std::string& targetArea, const std::string& viewArea,
                  int32_t orderType);
    // That order's block (the named units' trigger flag 1 cleared); empty when the name has no
    // unit or an area does not exist.
    // Posts the train command for the first object of the name, towards the area's centre cell.
    void MoveTrain(bool forward, const std::string& trainName, const std::string& areaName);
    std::vector<int32_t> MakeMoveUnitOrder(const std::string& unitName, const std::string& targetArea,
                                           const std::string& viewArea, int32_t orderType);
    // The named units pass to another player's list at once.
    void ConvertUnit(const std::string& unitName, int32_t handleList, bool withSound);
    // Count objects of the GUID for the player, laid out over the area's cells row by row.
    void SetUnitsToArea(int32_t player, int32_t count, GUID guid, const std::string& area,
                        const std::string& unitName);
    // Objects of any list inside the area that match take the colour and pass to its list.
    void ReColorHandles(int32_t targetId, int32_t colour, const std::string& area);
    void SetQuestTask(int32_t taskId, int32_t value);
    // The HUD takes no input, the pointer hides and the camera keys rest while it is set.
    void SetGUIPaused(bool paused);
    bool IsGUIPaused() const { return m_IsGUIPaused; }
    void RemoveUnitsInArea(int32_t player, int32_t targetId, const std::string& area);
    void StopUnitsInArea(const std::string& area);
    bool AreUnitsInArea(const std::string& unitName, const std::string& area, bool all) const;
    int32_t CountUnits(int32_t player, int32_t targetId) const;
    int32_t GetPlayerResource(int32_t player, int32_t resource) const;
    bool HasUnitTriggerFlag(int32_t player, int32_t targetId, int32_t bit) const;
public:
    // The named units stand still (taken into the temporary running list) or go on.
    void MoveUnitToTempRunningList(const std::string& unitName);
    void RemoveUnitFromTempRunningList(const std::string& unitName);
    // The named units watch a sector of that many degrees around their heading; -1: all round.
    void SetUnitsVisionCone(const std::string& unitName, int32_t angle);

    // ---- area services of scripts and the console (GameEngineAreaServices.cpp) ----
    // The list's objects inside the area that match the target id; 0 without rule or area.
    int32_t GetGuidCountInArea(int32_t list, int32_t targetId, const std::string& area) const;
    // Mode 0: some cell of the area is seen now; mode 1: discovered; other modes false.
    bool IsAreaInSight(int32_t player, const std::string& area, int32_t mode) const;
    // The player sees the area for good, until the view is removed.
    void AddAreaView(int32_t player, const std::string& area);
    void RemoveAreaView(int32_t player, const std::string& area);
    // Whether the player may produce the GUID now (button, lock, requirements, costs).
    bool TestBuildable(int32_t player, GUID guid) const;

protected:
    bool m_IsGUIPaused = false;
    bool m_CamKeysBeforeGUIPause = true;
};
