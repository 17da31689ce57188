#include "hud/HudPicking.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/TargetDefinitions.h"
#include "render/handles/RenderContext.h"
#include "render/terrain/Terrain.h"

#include <algorithm>

namespace {

// The ray is followed in coarse steps until it first dips under the ground, then halved.
constexpr int kGroundSteps = 512;
constexpr int kGroundHalvings = 20;
constexpr float kHeightProbe = 100000.0f;

}  // namespace

CHudCameraScope::CHudCameraScope(CGameEngine* engine)
{
    CRenderContext* context = engine ? engine->GetRenderContext() : nullptr;
    m_Device = context ? context->GetDevice() : nullptr;
    if (!m_Device || !context->HasCamera()) {
        m_Device = nullptr;
        return;
    }
    m_Context = context;
    m_View = m_Device->GetViewTransform();
    m_Projection = m_Device->GetProjectionTransform();
    Matrix4 projection;
    Mat4PerspectiveFov(projection, m_Device->m_NearPlane, m_Device->m_FarPlane, m_Device->m_FieldOfView,
                       m_Device->m_AspectFactor);
    m_Device->SetViewTransform(context->GetViewMatrix());
    m_Device->SetProjectionTransform(projection);
}

CHudCameraScope::~CHudCameraScope()
{
    if (!m_Device)
        return;
    m_Device->SetViewTransform(m_View);
    m_Device->SetProjectionTransform(m_Projection);
}

CHandle* CGameHudPicking::PickHandleAt(int32_t x, int32_t y, bool includeAll)
{
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return nullptr;
    return m_GameEngine->GetHandleManager()->PickHandleAt(x, y, includeAll);
}

bool CGameHudPicking::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return false;
    return m_GameEngine->GetHandleManager()->FindMouseTarget(result, x, y, player);
}

void CGameHudPicking::SelectInScreenRect(const GuiRect& rect, int32_t list)
{
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return;
    m_GameEngine->GetHandleManager()->SelectHandlesInScreenRect(rect.left, rect.top, rect.right, rect.bottom, list);
}

bool CGameHudPicking::GroundPointAt(int32_t x, int32_t y, Vector3& world)
{
    CHudCameraScope camera(m_GameEngine);
    const CTerrain* terrain = m_GameEngine ? m_GameEngine->GetTerrain() : nullptr;
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!camera.Device() || !terrain || !hm)
        return false;
    const Vector3 eye = camera.Context()->GetCameraEye();
    const Vector3 far = camera.Device()->ScreenToWorldDirection(float(x), float(y), camera.Device()->m_FarPlane);
    const float sizeX = float(hm->GetLevelXSize()) * float(hm->GetTileSize(0));
    const float sizeZ = float(hm->GetLevelZSize()) * float(hm->GetTileSize(2));
    auto at = [&](float t) { return Vector3(eye.x + (far.x - eye.x) * t, eye.y + (far.y - eye.y) * t, eye.z + (far.z - eye.z) * t); };
    auto below = [&](const Vector3& p) {
        return p.y <= std::max(terrain->GetHeight(p.x, kHeightProbe, p.z), terrain->GetWaterLevel());
    };
    float previous = 0.0f;
    for (int step = 1; step <= kGroundSteps; ++step) {
        const float t = float(step) / float(kGroundSteps);
        if (!below(at(t))) {
            previous = t;
            continue;
        }
        float low = previous, high = t;
        for (int i = 0; i < kGroundHalvings; ++i) {
            const float mid = (low + high) * 0.5f;
            (below(at(mid)) ? high : low) = mid;
        }
        world = at(high);
        return world.x >= 0.0f && world.z >= 0.0f && world.x <= sizeX && world.z <= sizeZ;
    }
    return false;
}

bool WithCameraTransforms(CGameEngine* engine, const std::function<void()>& draw)
{
    const CHudCameraScope camera(engine);
    if (!camera.Device())
        return false;
    draw();
    return true;
}
