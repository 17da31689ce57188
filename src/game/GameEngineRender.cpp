// CGameEngine: drawing the running game. The world render fixes the order of the passes; the
// engine hands it the camera and keeps what the render handles need.
#include <algorithm>

#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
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

void CGameEngine::MakeWorldRender()
{
    m_WorldRender = std::make_unique<CWorldRender>(m_Terrain.get(), m_HandleManager.get(), m_RenderContext.get());
    m_WorldRender->SetGroundMarkerPass([this] { RenderArrow(); });
    m_GroundLines = m_WorldRender.get();
}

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
    SWorldLight light;
    light.m_Position = m_Light.Pos;
    light.m_Color = m_Light.Color;
    light.m_Intensity = m_Light.Intensity;
    m_WorldRender->SetObjectLight(light);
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
