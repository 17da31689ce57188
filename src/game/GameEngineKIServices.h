#pragma once
// CGameEngineKIServices: what the computer players ask of the game and the building-place
// services they and the level start share (GameEngineKIServices.cpp), with the developer's
// switches of the AI's and the paths' displays (GameEngineDebugDisplays.cpp).
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"
#include "objects/HID.h"

#include <string>
#include <utility>
#include <vector>

class ModelGeometry;
struct CellRect;

class CGameEngineKIServices : public CGameEnginePart<CGameEngineKIServices> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ==== services of the computer players (GameEngineKIServices.cpp) ====
    // Answers read only what every machine shares, so the AI decides alike everywhere. A HID
    // that names no object gives 0 or false, never a value left over from an earlier question.
    // Objects of handle list `list` in the rectangle (cells, right and bottom included) that
    // match the target id's rule; 0 for a target id without definition.
    int32_t CountTargetsInRect(int32_t list, int32_t targetId, const CellRect& rect) const;
    // The same summed over the players' lists 0..6.
    int32_t CountTargetsInRectAllPlayers(int32_t targetId, const CellRect& rect) const;
    // The nearest cell to (x, z) that a walker on the ground can reach, at most
    // KI_REACHABLE_RADIUS cells away, written back.
    bool FindNearestReachable(int32_t& x, int32_t& z) const;
    void ToggleShowKISelection() { m_IsShowKISelection = !m_IsShowKISelection; }
    bool IsShowKISelection() const { return m_IsShowKISelection; }
    // The ground's developer overlay (GameEngineDebugDisplays.cpp): showRaster 1 shows the path
    // regions, 2 the building grid, 0 nothing; setppraster chooses the path plane shown, and
    // ToogleAvailableNumbers writes each cell's region number. Never saved but m_IsRenderPath.
    void SetShowRaster(int32_t mode);
    bool IsRenderPath() const { return m_IsRenderPath; }
    // 1 path regions, 0 the building grid.
    int32_t GetRasterMode() const { return m_RasterMode; }
    void SetPathPlaneDisplay(int32_t plane) { m_PathPlaneDisplay = plane; }
    int32_t GetPathPlaneDisplay() const { return m_PathPlaneDisplay; }
    void ToggleAvailableNumbers() { m_IsShowAvailableNumbers = !m_IsShowAvailableNumbers; }
    bool IsShowAvailableNumbers() const { return m_IsShowAvailableNumbers; }
    // The region of the cell on the plane; 0 for none or a plane or cell outside the planner.
    int32_t GetPathRegion(int32_t plane, int32_t x, int32_t z) const;
    bool HasPathRegion(int32_t plane, int32_t x, int32_t z) const { return GetPathRegion(plane, x, z) != 0; }
    // Cells a check showed (the building placement, a smoothed path), highlighted on the ground.
    void SetMarkedCells(std::vector<std::pair<int32_t, int32_t>> cells) { m_MarkedCells = std::move(cells); }
    bool IsMarkedCell(int32_t x, int32_t z) const;
    // The console lets the local player order other players' units (one machine's test switch);
    // a running record notes each change, so that its replay orders them too.
    void SetControlOtherUnits(bool on);
    bool IsControlOtherUnits() const { return m_IsControlOtherUnits; }
    bool SetKISelectionFlag(HID hid, int32_t player, bool on) const;
    // The object's reply to the production question: the GUID in production (0 for none).
    int32_t QueryHandleF03(HID hid) const;
    // On a yes: a = the GUID, b = the fraction done in percent; the outputs stay otherwise.
    bool QueryHandleProgress(HID hid, int32_t& a, int32_t& b) const;
    bool GetHandlePosition(HID hid, int32_t& x, int32_t& z) const;
    // Entries of the production queue of the object's player, minus 1.
    int32_t GetQueueLengthOfOwner(HID hid) const;
    // Whether the building type's toolbar offers the button.
    bool CanBuildingOffer(GUID building, int32_t button) const;
    int32_t GetKIVariable(int32_t player, int32_t index) const;
    void SetKIVariable(int32_t player, int32_t index, int32_t value);
    bool StartKIModule(int32_t player, int32_t moduleId, const std::vector<int32_t>& params);
    bool RunKIModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>& params);
    void DeleteKIEngine(int32_t player);
    // Whether a building of the GUID fits at cell (x, z) for the handle list; plane and region
    // (-1 none) ask that the footprint touch that region of that path plane. The cell of the
    // snapped position is written back.
    bool FindBuildingPlace(int32_t& x, int32_t& z, GUID guid, int32_t list, int32_t plane, int32_t region);
    // Moves the world position so that the minimum corner of the building's box, turned by the
    // angle about the vertical axis, lies on a cell boundary; false (and nothing moved) for a
    // GUID without building behaviour or model.
    bool SnapBuildingPosition(GUID guid, Vector3& position, float angle);
    // The default start objects of the game type and the nation around a player's start marker
    // (data/gifcon/defaultobjects.ini); false for a nation or game type without a list.
    bool CreateStartUnits(int32_t nation, int32_t player, const Vector3& position);
    // The resource configuration's value of the object type at the current resource level into
    // the configuration map, which the object then reads.
    void ApplyResourceConfig(GUID guid);
    // The players' start resources of the current resource level.
    void ApplyStartResources();
    bool LoadDefaultsUnits();
    // A constant of the engine that the computer players may ask for.
    int32_t GetEngineValue2() const { return kEngineValue2; }
    // The builder is the first object of the unit name; posts the placing command when the
    // place fits.
    bool BuildBuildingByName(const std::string& unitName, GUID guid, int32_t x, int32_t z);
    // ==== end of services of the computer players ====

protected:
    static constexpr int32_t kEngineValue2 = 2;
    // What the building-place services measure a building type with.
    struct BuildingFootprint {
        CModelInstanceRef model;
        const ModelGeometry* geometry = nullptr;
        Vector3 low, high;
        int32_t spacing = 0;
    };
    bool LoadBuildingFootprint(GUID guid, BuildingFootprint& out);
    void SnapCornerToCell(Vector3& position, const Vector3& corner) const;

protected:
    bool m_IsShowKISelection = false;
    int32_t m_RasterMode = 1;
    int32_t m_PathPlaneDisplay = 0;
    bool m_IsShowAvailableNumbers = false;
    bool m_IsControlOtherUnits = false;
    std::vector<std::pair<int32_t, int32_t>> m_MarkedCells;
    bool m_IsRenderPath = false;
};
