// CGameEngine: its share of drawing the running game. The world view draws; the engine tells it
// when, from which camera, and keeps what the savegame keeps of lights and weather.
#include "core/Logger.h"
#include "engine/maths/KeyTrack.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

bool CGameEngineMarkers::StartThunderbolt()
{
    return Game().GetWorldView() && Game().GetWorldView()->StartThunderbolt(GetAnimationTime());
}

void CGameEngineLighting::PrepareWorldDrawing()
{
    if (Game().GetWorldView())
        Game().GetWorldView()->PrepareWorldDrawing();
}

void CGameEngineLighting::RenderShadowTexture()
{
    if (Game().GetWorldView())
        Game().GetWorldView()->RenderShadowTexture(Game().m_ShadowLight);
}

void CGameEngineMarkers::UpdateHandleFrameLists()
{
    // A locked camera (the movement view's too) keeps the objects of the frame it was locked on.
    if (!Game().IsMovementView() && !Game().IsCameraLocked() && Game().GetHandleManager() && Game().GetWorldView())
        Game().GetWorldView()->UpdateHandleFrameLists();
}

void CGameEngineLighting::RenderSimpleShadows()
{
    if (Game().GetWorldView())
        Game().GetWorldView()->RenderSimpleShadows(Game().m_ShadowLight);
}

bool CGameEngineFrameState::AreAnimationsShown() const
{
    return !Game().GetWorldView() || Game().GetWorldView()->AreAnimationsShown();
}

void CGameEngineClock::StepTerrainWater()
{
    if (Game().GetWorldView())
        Game().GetWorldView()->StepTerrainWater();
}

void CGameEngineClock::SetTerrainFrameTime(int32_t frameMs)
{
    if (Game().GetWorldView())
        Game().GetWorldView()->SetTerrainFrameTime(frameMs);
}

// ---- weather and the named lights: what the player sees and hears, never read by the simulation ----

namespace {

constexpr int32_t kWeatherClear = 0;
constexpr int32_t kWeatherRain = 1;
constexpr int32_t kWeatherSnow = 2;
// The terrain's own numbers of its two weathers; none: the ground's stays.
constexpr int32_t kTerrainSnow = 0;
constexpr int32_t kTerrainRain = 1;
constexpr int32_t kTerrainUnchanged = -1;
constexpr const char* kRainSound = "SFX_REGEN";

}  // namespace


void CGameEngineLighting::SetWeather(int32_t type)
{
    IGameFeedback& feedback = Game().GetHandleManager()->GetEconomy().Feedback();
    // A second rain must not leave the first one's sound running for ever.
    if (m_WeatherSound >= 0) {
        feedback.StopSound(m_WeatherSound);
        m_WeatherSound = -1;
    }
    m_LastWeatherType = type;
    int32_t terrainKind = kTerrainUnchanged;
    if (type == kWeatherClear) {
        m_IsWeatherOn = false;
    } else if (type == kWeatherRain || type == kWeatherSnow) {
        terrainKind = type == kWeatherRain ? kTerrainRain : kTerrainSnow;
        m_IsWeatherOn = true;
        if (type == kWeatherRain)
            m_WeatherSound = feedback.StartSoundEvent(kRainSound);
    }
    if (Game().GetWorldView())
        Game().GetWorldView()->SetWeather(terrainKind, m_IsWeatherOn);
}

bool CGameEngineLighting::SetLight(const std::string& name)
{
    // The savegame keeps the light the world now shows.
    if (!Game().GetWorldView() || !Game().GetWorldView()->SetLight(name, Game().m_Light))
        return false;
    StoreTerrainLight();
    return true;
}

void CGameEngineLighting::RestoreLight()
{
    // The light record kept behind the objects' one is the ground's.
    StoreTerrainLight();
    Game().m_Light = Game().m_TerrainLight;
    if (Game().GetWorldView())
        Game().GetWorldView()->SetObjectLight(Game().m_Light);
}
