#pragma once
// CGameEngineLighting: weather, the named lights of the world and the drawing quality
// (GameEngineRender.cpp): what the player sees and hears only, never read by the simulation.
// The world view draws them; the savegame keeps the weather and the lights.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include <string>

class CGameEngineLighting : public CGameEnginePart<CGameEngineLighting> {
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
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- weather and the named lights of the world (GameEngineRender.cpp); what the player
    // sees and hears only, never read by the simulation ----
    // 0 clear, 1 rain with its sound, 2 snow; other types are stored and change nothing more.
    void SetWeather(int32_t type);
    int32_t GetWeather() const { return m_LastWeatherType; }
    bool IsWeatherOn() const { return m_IsWeatherOn; }
    // A light pair of data/projects/lightdata.ini becomes the objects' and the ground's light;
    // false for an unknown name or while no world is drawn.
    bool SetLight(const std::string& name);
    // The objects take the ground's light again (a script's way back after SetLight).
    void RestoreLight();
    // Once the level stands: terrain chunks, sky box, light.
    void PrepareWorldDrawing();
    // The settings' "TerrainQuality" (below 2: layered ground) and "ShadowQuality"; a game takes
    // them before its level is loaded, when the terrain is still empty and is made anew.
    void SetDrawingQuality(int32_t terrainQuality, int32_t shadowQuality);
    bool IsTerrainLayered() const { return m_TerrainLayered; }
    int32_t GetShadowQuality() const { return m_ShadowQuality; }
    // The shadow passes before the scene: both run the objects' per-frame update pass (0x1000);
    // the texture form also resets the frame's render-texture counters.
    void RenderShadowTexture();
    void RenderSimpleShadows();
    // After a load: the saved lights and weather reach the terrain and the world render.
    void ApplySavedLightAndWeather();
    // The ground's light as the savegame keeps it.
    void StoreTerrainLight();
protected:
    bool m_IsWeatherOn = false;
    int32_t m_ShadowQuality = 0;

protected:
    int32_t m_LastWeatherType = 0;
    bool m_TerrainLayered = false;
    int32_t m_WeatherSound = -1;
};
