#pragma once
// CGameEngineDebugDisplays: the developer's overlays of the running game
// (GameEngineDebugDisplays.cpp): the level scripts' state, the area names, and the console's
// switches that hold the scripts. One machine's, never saved.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "engine/maths/Vector3.h"

#include <string>
#include <vector>

class CGameEngineDebugDisplays : public CGameEnginePart<CGameEngineDebugDisplays> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- developer displays and holds the console switches (one machine's, never saved) ----
    // The level scripts' overlay shows the first engine, or is hidden again when one is shown.
    void ToggleTriggerEngineDisplay();
    int32_t GetTriggerDisplayEngineID() const { return m_TriggerDisplayEngineID; }
    // The overlay's scroll offset grows by 20 and starts again at 0 past 200.
    void ChangeTriggerOffset();
    int32_t GetTriggerDisplayOffset() const { return m_TriggerDisplayOffset; }
    struct DebugTextLine {
        std::string text;
        int32_t x = 0;
        int32_t y = 0;
    };
    // The overlay's lines, laid out in screen pixels for a font of the given line height; empty
    // while no engine is chosen.
    std::vector<DebugTextLine> DumpScriptState(int32_t lineHeight) const;
    void ToggleTriggerEnginesHalted() { m_IsTriggerEnginesHalted = !m_IsTriggerEnginesHalted; }
    bool AreTriggerEnginesHalted() const { return m_IsTriggerEnginesHalted; }
    // Area names over the map: 0 hides, 1 shows, -1 toggles.
    void SetRenderAreas(int32_t mode);
    bool IsRenderAreas() const { return m_IsRenderAreas; }
    struct AreaLabel {
        std::string name;
        Vector3 position;
    };
    // Each named area's name at the world point above its centre, on the ground there.
    std::vector<AreaLabel> GetAreaLabels() const;

protected:
    int32_t m_TriggerDisplayEngineID = 0;
    int32_t m_TriggerDisplayOffset = 0;
    bool m_IsTriggerEnginesHalted = false;
    bool m_IsRenderAreas = false;
};
