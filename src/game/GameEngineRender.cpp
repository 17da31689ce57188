// CGameEngine: drawing the running game. The world render fixes the order of the passes; the
// engine hands it the camera and keeps what the render handles need.
#include <algorithm>

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "render/terrain/GameTerrainCatalog.h"
#include "objects/ProjectCatalog.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "render/handles/RenderContext.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/terrain/Terrain.h"
#include "render/effects/WorldEffects.h"
#include "render/world/WorldRender.h"

namespace {

constexpr uint32_t kSkyGuid = 0;
// "TerrainQuality" from this value on draws the simple ground (one base texture per chunk).
constexpr int32_t kSimpleTerrainQuality = 2;

}  // namespace

bool CGameEngine::StartThunderbolt()
{
    CWorldEffects* effects = m_WorldRender ? m_WorldRender->GetEffects() : nullptr;
    return effects && effects->GetScreenFade().Start(GetAnimationTime());
}

CRenderContext& CGameEngine::AttachRenderContext(CRenderDevice* device)
{
    if (!m_RenderContext) {
        CModelManager* models = g_pModelManager;
        if (!models) {
            // A game without the program's model manager (tests, tools, servers) reads its
            // models itself: bounds, dummies and animation labels must be there all the same.
            m_OwnModelManager = std::make_unique<CModelManager>(device);
            models = m_OwnModelManager.get();
            // Skinned figures are bent by these shaders while they play an animation; without
            // them every animating figure would vanish.
            if (device && device->GetD3DDevice())
                models->CreateShaders();
        }
        m_RenderContext = std::make_unique<CRenderContext>(models, device);
        MakeWorldRender();
        // Display entries come from the level's project catalogue.
        m_RenderContext->SetEntryLookup([this](int32_t guid, SRenderObjectEntry& out) {
            const ProjectObjectEntry* entry = FindObjectType(GUID(guid));
            if (!entry)
                return false;
            auto path = [](std::string name) {
                std::replace(name.begin(), name.end(), '\\', '/');
                return name;
            };
            out.m_ModelFile = path(entry->m_FileName);
            out.m_ScaffoldFile = path(entry->m_ScaffoldFileName);
            out.m_SelectionFile = path(entry->m_SelectionFileName);
            out.m_SelectionRadius = entry->m_SelectionRadius;
            out.m_SelectionUseBBox = entry->m_SelectionUseBBox;
            out.m_OnWater = entry->m_OnWater;
            out.m_ShadowFile = path(entry->m_ShadowFileName);
            out.m_GroundPlaneFile = path(entry->m_GroundPlaneFileName);
            return true;
        });
    }
    m_RenderContext->SetDevice(device);
    m_RenderContext->m_ShadowQuality = m_ShadowQuality;
    m_TerrainCatalog = std::make_unique<CGameTerrainCatalog>(m_ProjectCatalog, device);
    if (m_Terrain)
        m_Terrain->SetCatalog(m_TerrainCatalog.get());
    m_HandleManager->SetRenderContext(m_RenderContext.get());
    return *m_RenderContext;
}

void CGameEngine::PrepareWorldDrawing()
{
    if (!m_RenderContext)
        return;
    CRenderDevice* device = m_RenderContext->GetDevice();
    // The terrain may have come with the level after the context was attached.
    MakeWorldRender();
    if (device)
        m_WorldRender->GetSkyBox().Load(m_RenderContext->GetModelManager(), kSkyGuid);
}

void CGameEngine::SetDrawingQuality(int32_t terrainQuality, int32_t shadowQuality)
{
    m_ShadowQuality = shadowQuality;
    if (m_RenderContext)
        m_RenderContext->m_ShadowQuality = shadowQuality;
    const bool layered = terrainQuality < kSimpleTerrainQuality;
    if (layered == m_TerrainLayered)
        return;
    m_TerrainLayered = layered;
    // A terrain keeps its quality for life; only one without a level yet is made anew.
    if (m_Terrain && m_Terrain->HasGrid())
        return;
    m_Terrain = std::make_unique<CTerrain>(layered);
    if (m_TerrainCatalog)
        m_Terrain->SetCatalog(m_TerrainCatalog.get());
    if (m_WorldRender)
        MakeWorldRender();
}

namespace {

// The level's shadow light for the render handles; the frame pool of render textures is taken
// back every frame, whichever shadow pass runs.
void BeginShadowFrame(CHandleManager& handles, const GameLight& light)
{
    if (CRenderContext* context = handles.GetRenderContext()) {
        context->m_ShadowLight = light.Pos;
        context->m_ShadowIntensity = light.Intensity;
        if (CRenderTexturePool* pool = context->GetRenderTextures())
            pool->ResetFrame();
    }
}

}  // namespace

void CGameEngine::RenderShadowTexture()
{
    BeginShadowFrame(*m_HandleManager, m_ShadowLight);
    m_HandleManager->RefreshRenderedHandles();
}

void CGameEngine::UpdateHandleFrameLists()
{
    // The movement view locks the camera: its frame keeps the objects it was locked on.
    if (!m_IsMovementView && m_HandleManager)
        m_HandleManager->RefreshRenderLists();
}

void CGameEngine::RenderSimpleShadows()
{
    BeginShadowFrame(*m_HandleManager, m_ShadowLight);
    UpdateHandleFrameLists();
}

void CGameEngine::Render(CRenderDevice& device)
{
    if (!m_WorldRender)
        return;
    if (m_Camera) {
        if (m_Camera->Apply(device))
            m_IsNewCamera = true;
        m_WorldRender->SetCamera(m_Camera->GetEye(), m_Camera->GetLookAt(), m_Camera->GetUp(), m_Camera->GetRoll());
    }
    if (m_IsUpdateTerrain)
        m_WorldRender->m_IsUpdateTerrain = true;
    if (m_Terrain)
        m_Terrain->SetWorldTime(uint32_t(m_TimeElapsed));
    if (m_HandleManager)
        m_HandleManager->SetFogClock(uint32_t(m_TimeElapsed));
    m_WorldRender->Render(device);
    m_IsUpdateTerrain = false;
}

bool CGameEngine::AreAnimationsShown() const
{
    return !m_WorldRender || (m_WorldRender->m_RenderMask & RENDERMASK_OBJECT_EXTRAS) != 0;
}

void CGameEngine::StepTerrainWater()
{
    if (m_Terrain)
        m_Terrain->StepWaterAnimation();
}

void CGameEngine::SetTerrainFrameTime(int32_t frameMs)
{
    if (m_Terrain)
        m_Terrain->SetFrameTime(frameMs);
}

// ---- weather and the named lights: what the player sees and hears, never read by the simulation ----

namespace {

constexpr int32_t kWeatherClear = 0;
constexpr int32_t kWeatherRain = 1;
constexpr int32_t kWeatherSnow = 2;
// The terrain's own numbers of its two weathers.
constexpr int32_t kTerrainSnow = 0;
constexpr int32_t kTerrainRain = 1;
constexpr const char* kRainSound = "SFX_REGEN";
constexpr const char* kLightFile = "data/projects/lightdata.ini";

SWorldLight ToWorldLight(const GameLight& light)
{
    SWorldLight out;
    out.m_Position = light.Pos;
    out.m_Color = light.Color;
    out.m_Intensity = light.Intensity;
    return out;
}

GameLight ToGameLight(const SWorldLight& light)
{
    GameLight out;
    out.Pos = light.m_Position;
    out.Color = light.m_Color;
    out.Intensity = light.m_Intensity;
    return out;
}

}  // namespace


void CGameEngine::SetWeather(int32_t type)
{
    IGameFeedback& feedback = m_HandleManager->Feedback();
    // A second rain must not leave the first one's sound running for ever.
    if (m_WeatherSound >= 0) {
        feedback.StopSound(m_WeatherSound);
        m_WeatherSound = -1;
    }
    m_LastWeatherType = type;
    if (type == kWeatherClear) {
        m_IsWeatherOn = false;
    } else if (type == kWeatherRain || type == kWeatherSnow) {
        if (m_Terrain && m_Terrain->HasGrid())
            m_Terrain->SetWeather(type == kWeatherRain ? kTerrainRain : kTerrainSnow);
        m_IsWeatherOn = true;
        if (type == kWeatherRain)
            m_WeatherSound = feedback.StartSoundEvent(kRainSound);
    }
    if (m_WorldRender)
        m_WorldRender->m_IsWeatherOn = m_IsWeatherOn;
}

bool CGameEngine::SetLight(const std::string& name)
{
    if (!m_WorldRender || !m_WorldRender->SetLight(name))
        return false;
    // The savegame keeps the light the world now shows.
    m_Light = ToGameLight(m_WorldRender->GetLight());
    StoreTerrainLight();
    return true;
}

void CGameEngine::StoreTerrainLight()
{
    if (!m_Terrain || !m_Terrain->HasGrid())
        return;
    const STerrainLight& terrain = m_Terrain->GetLight();
    m_TerrainLight.Pos = terrain.Pos;
    m_TerrainLight.Color = terrain.Color;
    m_TerrainLight.Intensity = terrain.Intensity;
}

void CGameEngine::MakeWorldRender()
{
    m_WorldRender = std::make_unique<CWorldRender>(m_Terrain.get(), m_HandleManager.get(), m_RenderContext.get());
    m_WorldRender->SetGroundMarkerPass([this] { RenderArrow(); });
    m_GroundLines = m_WorldRender.get();
    if (!m_WorldRender->ReadLights(kLightFile))
        Logger().Warning("CGameEngine: keine Lichter in %s\n", kLightFile);
    m_WorldRender->SetObjectLight(ToWorldLight(m_Light));
    m_WorldRender->m_IsWeatherOn = m_IsWeatherOn;
}

void CGameEngine::ApplySavedLightAndWeather()
{
    // Older savegames carry no light of the ground (no direction): the level's stays.
    const bool savedGround = m_TerrainLight.Pos.x != 0.0f || m_TerrainLight.Pos.y != 0.0f || m_TerrainLight.Pos.z != 0.0f;
    if (savedGround && m_Terrain && m_Terrain->HasGrid()) {
        STerrainLight& terrain = m_Terrain->GetLight();
        terrain.Pos = m_TerrainLight.Pos;
        terrain.Color = m_TerrainLight.Color;
        terrain.Intensity = m_TerrainLight.Intensity;
        m_Terrain->ComputeVertexLighting();
        m_Terrain->UpdateFogColours(nullptr, 0, 0, 0, m_Terrain->GetDimX(), m_Terrain->GetDimZ());
    }
    if (m_WorldRender)
        m_WorldRender->SetObjectLight(ToWorldLight(m_Light));
    SetWeather(m_LastWeatherType);
}
