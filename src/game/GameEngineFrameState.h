#pragma once
// CGameEngineFrameState: what the next frames are to do anew after the camera moved or a cut
// scene began or ended (GameEngineTick.cpp, GameEngineCameraFlights.cpp): the frame lists for
// the new view, the ground's visible part, the cinema mode and what it gives back.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"

class CGameEngineFrameState : public CGameEnginePart<CGameEngineFrameState> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // "ShowOccluded": the objects' status display mode a cinema scene gives back when it ends.
    void SetShowOccludedSetting(int32_t mode) { m_ShowOccludedSetting = mode; }
public:
    // Cinema mode of the level script's scenes: nothing happens when it does not change.
    void SetCinemaScope(bool on);
    bool IsCinemaScope() const { return m_IsCinemaScope; }
    // Display flag 3 of the render mask: objects start their requested animations. On without
    // a world render, as the mask starts.
    bool AreAnimationsShown() const;
    bool IsNewCamera() const { return m_IsNewCamera; }
    // The camera moved or was set: the next frame update rebuilds its lists for the new view.
    void OnCameraChanged();
    // After the frame update that saw the change.
    void ClearNewCamera() { m_IsNewCamera = false; }
    bool IsUpdateTerrain() const { return m_IsUpdateTerrain; }
public:
    // ---- drawing the running game (GameEngineRender.cpp), through the world view; the
    // presentation draws it through its own view of the game (render/world/GameView.h) ----
    // The frame's terrain update is taken once: true when the ground's visible part is to be
    // computed anew.
    bool TakeUpdateTerrain()
    {
        const bool update = m_IsUpdateTerrain;
        m_IsUpdateTerrain = false;
        return update;
    }
    // The camera moved by itself while it was applied: the next frame update rebuilds its lists.
    void SetNewCamera() { m_IsNewCamera = true; }

protected:
    bool m_IsNewCamera = true;
    bool m_IsUpdateTerrain = true;
    bool m_IsCinemaScope = false;
    int32_t m_SavedGameSpeed = 0;
    int32_t m_ShowOccludedSetting = 0;
};
