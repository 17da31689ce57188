/*
 * Answers questions about the 3D view at a screen point by lending the render device the game
 * camera's transforms for one call. Each picking method first builds a CHudCameraScope and gives
 * an empty answer when its Device() is null; the scope's destructor puts the old transforms back
 * on return. Object picks and the frame selection pass on to CHandleView, while the pick for a
 * definition runs its own search through the frame's render lists. The ground point comes from
 * following the ray against terrain and water.
 */
#include "hud/HudPicking.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "game/GameEngine.h"
#include "objects/ButtonMouseMode.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "objects/TargetDefinitions.h"
#include "render/handles/HandleDrawing.h"
#include "render/handles/HandleView.h"
#include "render/handles/RenderContext.h"
#include "render/terrain/Terrain.h"
#include "render/world/GameView.h"
#include "world/DiscoveredHandle.h"

#include <algorithm>

namespace {

// The ray is followed in coarse steps until it first dips under the ground, then halved.
constexpr int kGroundSteps = 512;
// Twenty halvings shrink one coarse step, 1/512 of the ray, by a factor of about a million.
constexpr int kGroundHalvings = 20;
constexpr float kHeightProbe = 100000.0f;

}  // namespace

CHudCameraScope::CHudCameraScope(CGameEngine* engine)
{
    CRenderContext* context = engine ? CGameView(*engine).GetRenderContext() : nullptr;
    m_Device = context ? context->GetDevice() : nullptr;
    // A null m_Device marks a scope that changed nothing, so the destructor has nothing to
    // restore.
    if (!m_Device || !context->HasCamera()) {
        m_Device = nullptr;
        return;
    }
    m_Context = context;
    // The old pair has to be read before the two Set calls below overwrite it.
    m_View = m_Device->GetViewTransform();
    m_Projection = m_Device->GetProjectionTransform();
    Matrix4 projection;
    // The projection is rebuilt from the device's camera values, because the one set on the device
    // now may belong to the GUI.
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
    // The scope must be a named local: it then lives until the return expression has been
    // evaluated. A non-null Device() also implies a non-null engine, so m_GameEngine needs no test
    // of its own.
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return nullptr;
    return CHandleView(*m_GameEngine->GetHandleManager()).PickHandleAt(x, y, includeAll);
}

bool CGameHudPicking::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return false;
    return CHandleView(*m_GameEngine->GetHandleManager()).FindMouseTarget(result, x, y, player);
}

int32_t CGameHudPicking::PickTargetForDefinition(const CButtonMouseMode& definition, int32_t x, int32_t y,
                                                 int32_t player)
{
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return HID_INVALID;
    // The pick groups of the mouse-target search; in each the last object hit that the target
    // chain takes for the player answers, the first group with an answer wins.
    CHandleManager& hm = *m_GameEngine->GetHandleManager();
    // A copy, since the definition is const and the player has to be written into the chain.
    MatchRule chain = definition.m_TargetRules;
    chain.m_Player = player;
    // Both distances are declared outside the lambda and captured by reference, so whatever the
    // hit tests leave in them carries over from group to group and on to the remembered objects.
    float best = RENDER_PICK_FAR;
    float bestCentre = RENDER_PICK_FAR;
    auto group = [&](const std::vector<CHandle*>& list, auto&& accepts) {
        HID found = HID_INVALID;
        for (CHandle* handle : list)
            if (accepts(*handle) && PickHandleTest(*handle, x, y, best, bestCentre) && handle->Match(chain, player, nullptr))
                found = handle->GetHID();
        return found;
    };
    auto walker = [](const CHandle& h) { return h.HasProperty(PROPERTY_WALKING, false); };
    auto building = [](const CHandle& h) { return h.HasProperty(PROPERTY_BUILDING, true); };
    const std::vector<CHandle*>& dynamic = hm.Frame().GetDynamicRenderList();
    const std::vector<CHandle*>& fixed = hm.Frame().GetStaticRenderList();
    // The order of the groups is the priority: living walkers, dead walkers, other dynamic
    // objects, buildings, then the remaining static objects. A living unit the chain accepts thus
    // wins over a house under the same point.
    HID hid = group(dynamic, [&](const CHandle& h) { return walker(h) && !h.HasStatus(STATUS_DIED); });
    if (hid == HID_INVALID)
        hid = group(dynamic, [&](const CHandle& h) { return walker(h) && h.HasStatus(STATUS_DIED); });
    if (hid == HID_INVALID)
        hid = group(dynamic, [&](const CHandle& h) { return !walker(h); });
    if (hid == HID_INVALID)
        hid = group(fixed, building);
    if (hid == HID_INVALID)
        hid = group(fixed, [&](const CHandle& h) { return !building(h); });
    // Then what the player only remembers under the fog.
    if (hid == HID_INVALID && hm.GetFog().GetShowMode() == 0)
        for (CDiscoveredHandle* snapshot : hm.World().GetHiddenNow())
            if (snapshot->IsShown() && PickSnapshotTest(*snapshot, x, y, best, bestCentre) &&
                snapshot->Match(chain, player))
                hid = snapshot->GetHID();
    return hid;
}

void CGameHudPicking::SelectInScreenRect(const GuiRect& rect, int32_t list)
{
    CHudCameraScope camera(m_GameEngine);
    if (!camera.Device())
        return;
    CHandleView(*m_GameEngine->GetHandleManager()).SelectHandlesInScreenRect(rect.left, rect.top, rect.right, rect.bottom, list);
}

bool CGameHudPicking::GroundPointAt(int32_t x, int32_t y, Vector3& world)
{
    CHudCameraScope camera(m_GameEngine);
    const CTerrain* terrain = m_GameEngine ? CGameView(*m_GameEngine).GetTerrain() : nullptr;
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!camera.Device() || !terrain || !hm)
        return false;
    const Vector3 eye = camera.Context()->GetCameraEye();
    // Used as a point, not as a direction: at(0) is the eye and at(1) is this far end of the ray.
    const Vector3 far = camera.Device()->ScreenToWorldDirection(float(x), float(y), camera.Device()->m_FarPlane);
    const float sizeX = float(hm->GetLevelXSize()) * float(hm->GetTileSize(0));
    const float sizeZ = float(hm->GetLevelZSize()) * float(hm->GetTileSize(2));
    auto at = [&](float t) { return Vector3(eye.x + (far.x - eye.x) * t, eye.y + (far.y - eye.y) * t, eye.z + (far.z - eye.z) * t); };
    // The higher of terrain and water counts as ground, so a point over a lake lands on the
    // surface and not on the bed.
    auto below = [&](const Vector3& p) {
        return p.y <= std::max(terrain->GetHeight(p.x, kHeightProbe, p.z), terrain->GetWaterLevel());
    };
    // The last t found above the ground; it starts at the eye, which is not tested itself.
    float previous = 0.0f;
    for (int step = 1; step <= kGroundSteps; ++step) {
        const float t = float(step) / float(kGroundSteps);
        if (!below(at(t))) {
            previous = t;
            continue;
        }
        // If step 100 is the first one below, the crossing lies between 99/512 and 100/512.
        float low = previous, high = t;
        // Keeps high below the ground and low above it (or at the eye), so high ends just at or
        // under the surface.
        for (int i = 0; i < kGroundHalvings; ++i) {
            const float mid = (low + high) * 0.5f;
            (below(at(mid)) ? high : low) = mid;
        }
        world = at(high);
        // world is already written when a point off the map gives false, so callers must go by the
        // return value.
        return world.x >= 0.0f && world.z >= 0.0f && world.x <= sizeX && world.z <= sizeZ;
    }
    return false;
}

bool WithCameraTransforms(CGameEngine* engine, const std::function<void()>& draw)
{
    // Lives until after draw() has returned, so the whole drawing runs under the camera's
    // transforms.
    const CHudCameraScope camera(engine);
    if (!camera.Device())
        return false;
    draw();
    return true;
}
