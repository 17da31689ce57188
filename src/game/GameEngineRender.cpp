// CGameEngine: its share of drawing the running game. The world view draws; the engine tells it
// when, from which camera, and keeps what the savegame keeps of lights and weather.
#include "core/Logger.h"
#include "engine/maths/KeyTrack.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameWorldView.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

bool CGameEngine::StartThunderbolt()
{
    return m_WorldView && m_WorldView->StartThunderbolt(GetAnimationTime());
}

void CGameEngine::PrepareWorldDrawing()
{
    if (m_WorldView)
        m_WorldView->PrepareWorldDrawing();
}

void CGameEngine::RenderShadowTexture()
{
    if (m_WorldView)
        m_WorldView->RenderShadowTexture(m_ShadowLight);
}

void CGameEngine::UpdateHandleFrameLists()
{
    // A locked camera (the movement view's too) keeps the objects of the frame it was locked on.
    if (!m_IsMovementView && !m_IsCameraLocked && m_HandleManager && m_WorldView)
        m_WorldView->UpdateHandleFrameLists();
}

void CGameEngine::RenderSimpleShadows()
{
    if (m_WorldView)
        m_WorldView->RenderSimpleShadows(m_ShadowLight);
}

bool CGameEngine::AreAnimationsShown() const
{
    return !m_WorldView || m_WorldView->AreAnimationsShown();
}

void CGameEngine::StepTerrainWater()
{
    if (m_WorldView)
        m_WorldView->StepTerrainWater();
}

void CGameEngine::SetTerrainFrameTime(int32_t frameMs)
{
    if (m_WorldView)
        m_WorldView->SetTerrainFrameTime(frameMs);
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


void CGameEngine::SetWeather(int32_t type)
{
    IGameFeedback& feedback = m_HandleManager->GetEconomy().Feedback();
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
    if (m_WorldView)
        m_WorldView->SetWeather(terrainKind, m_IsWeatherOn);
}

bool CGameEngine::SetLight(const std::string& name)
{
    // The savegame keeps the light the world now shows.
    if (!m_WorldView || !m_WorldView->SetLight(name, m_Light))
        return false;
    StoreTerrainLight();
    return true;
}

void CGameEngine::RestoreLight()
{
    // The light record kept behind the objects' one is the ground's.
    StoreTerrainLight();
    m_Light = m_TerrainLight;
    if (m_WorldView)
        m_WorldView->SetObjectLight(m_Light);
}
