// CGameEngine: drawing the running game. The world render fixes the order of the passes; the
// engine hands it the camera and keeps what the render handles need.
#include "engine/device/RenderDevice.h"
#include "engine/models/ModelManager.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "render/handles/RenderContext.h"
#include "render/terrain/Terrain.h"
#include "render/world/WorldRender.h"

namespace {

constexpr uint32_t kSkyGuid = 0;

}  // namespace

CRenderContext& CGameEngine::AttachRenderContext(CRenderDevice* device)
{
    if (!m_RenderContext) {
        CModelManager* models = g_pModelManager;
        if (!models) {
            // A game without the program's model manager (tests, tools, servers) reads its
            // models itself: bounds, dummies and animation labels must be there all the same.
            m_OwnModelManager = std::make_unique<CModelManager>(device);
            models = m_OwnModelManager.get();
        }
        m_RenderContext = std::make_unique<CRenderContext>(models, device);
        m_WorldRender = std::make_unique<CWorldRender>(m_Terrain.get(), m_HandleManager.get(), m_RenderContext.get());
    }
    m_RenderContext->SetDevice(device);
    m_HandleManager->SetRenderContext(m_RenderContext.get());
    return *m_RenderContext;
}

void CGameEngine::PrepareWorldDrawing()
{
    if (!m_RenderContext)
        return;
    CRenderDevice* device = m_RenderContext->GetDevice();
    // The terrain may have come with the level after the context was attached.
    m_WorldRender = std::make_unique<CWorldRender>(m_Terrain.get(), m_HandleManager.get(), m_RenderContext.get());
    if (m_Terrain)
        m_Terrain->BuildChunks(device);
    if (device)
        m_WorldRender->GetSkyBox().Load(m_RenderContext->GetModelManager(), kSkyGuid);
    SWorldLight light;
    light.m_Position = m_Light.Pos;
    light.m_Color = m_Light.Color;
    light.m_Intensity = m_Light.Intensity;
    m_WorldRender->SetObjectLight(light);
}

void CGameEngine::Render(CRenderDevice& device)
{
    if (!m_WorldRender)
        return;
    if (m_Camera)
        m_WorldRender->SetCamera(m_Camera->GetEye(), m_Camera->GetLookAt());
    if (m_IsUpdateTerrain)
        m_WorldRender->m_IsUpdateTerrain = true;
    if (m_Terrain)
        m_Terrain->SetWorldTime(uint32_t(m_TimeElapsed));
    m_HandleManager->RefreshRenderLists();
    m_WorldRender->Render(device);
    m_IsUpdateTerrain = false;
}
