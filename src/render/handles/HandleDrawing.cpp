// One game object drawn: the entry of the render passes, its marker, the screen-point pick, the
// camera tests of the frame update and the icons above it.
#include "render/handles/HandleDrawing.h"

#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "render/handles/HandleDebugDrawing.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/RenderContext.h"
#include "render/handles/RenderHandle.h"
#include "render/world/RangeCircles.h"
#include "world/DiscoveredHandle.h"

#include <algorithm>
#include <cmath>

namespace {

// Pass bits that reach the render handle whatever the object's show status says.
constexpr uint32_t kUnmaskedPassBits = RENDERPASS_OCCLUDED | RENDERPASS_GREY | RENDERPASS_DEBUG_BOXES |
                                       RENDERPASS_DEBUG_AI;
constexpr uint32_t kFrameUpdateShowBits = RENDERPASS_FRAME_UPDATE | RENDERPASS_SHADOW;
// The walking behaviour's bit of a carrier that is pointed at through what it carries.
constexpr int32_t MATCH_WALKING_CARRIER_UNPICKED = 0x800000;
// Only what is drawn for the local player can be pointed at (resources always).
constexpr uint32_t kPickableShowBits =
    RENDERPASS_MAIN | RENDERPASS_CONSTRUCTION | RENDERPASS_FIRE | RENDERPASS_SCAFFOLD | RENDERPASS_TOWERS;

// Overhead display, in world units around the anchor above the object.
constexpr float kAnchorAboveBounds = 15.0f;
constexpr float kMountedRise = 50.0f;
constexpr float kBoatShift = 50.0f;
constexpr float kBarHalfWidth = 30.0f;
constexpr float kBarHalfHeight = 4.0f;
constexpr uint32_t kBarBackground = 0xFFFF0000u;
constexpr uint32_t kBarFill = 0xFF00FF00u;
constexpr float kBarRise = 12.0f;
constexpr float kRankAboveBounds = 30.0f;
constexpr float kBondSlaveAboveBounds = 50.0f;
constexpr float kIconHalf = 20.0f;
constexpr uint32_t kIconWhite = 0xFFFFFFFFu;
// The control-group number, right of the anchor.
constexpr float kGroupLeft = 15.0f;
constexpr float kGroupRight = 45.0f;
constexpr float kGroupHalfHeight = 15.0f;
constexpr int32_t MATCH_CARRIED_SHOWS_DISPLAY = 0x10000;
constexpr int32_t MATCH_BUILDING_HIDES_DISPLAY = 0x2000003;

// The sector an object watches lies on the ground round it, drawn with the ground-level
// shadows; the same drawing as the range of a selected object, without a pending order.
void DrawViewSector(CHandle& handle)
{
    CHandleManager* const manager = handle.GetHandleManager();
    CRenderContext* context = manager ? RenderContextOf(*manager) : nullptr;
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    if (!device)
        return;
    CRangeCircles sector(context->GetTerrain(), float(manager->GetTileSize(0)), float(manager->GetTileSize(2)));
    sector.Draw(*device, &handle);
}

}  // namespace

void DrawHandle(CHandle& handle, uint32_t passBits)
{
    CHandleManager* const manager = handle.GetHandleManager();
    // The direction-line pass draws the object's debug display, not its model.
    if (passBits & RENDERPASS_DIRECTION_LINES) {
        DrawHandleDebugDisplay(handle);
        return;
    }
    if (!handle.GetRenderHandle())
        return;
    const uint32_t shown = handle.GetShowStatus();
    if (passBits & RENDERPASS_FRAME_UPDATE) {
        if (shown & kFrameUpdateShowBits)
            handle.GetRenderHandle()->UpdateFrame();
        return;
    }
    float brightness = 1.0f;
    if (manager && handle.GetHandleList() != manager->GetLocalPlayer() &&
        manager->GetFog().GetShowMode() == 0)
        brightness = manager->FogDisplay().GetFogBrightness(handle.GetRasterPos().x, handle.GetRasterPos().y);
    handle.GetRenderHandle()->SetFogColor(brightness);
    uint32_t bits = (passBits & shown) | (passBits & kUnmaskedPassBits);
    if (handle.HasProperty(PROPERTY_MULTI_PART, true))
        bits &= ~uint32_t(RENDERPASS_DEBUG_AI);
    if ((bits & RENDERPASS_SHADOW) && handle.GetVisionConeAngle() != -1)
        DrawViewSector(handle);
    if (bits)
        handle.GetRenderHandle()->Draw(bits);
}

bool IsHiddenByConsole(const CHandle& handle, const CRenderContext& context)
{
    if (!context.m_ShowUnits &&
        (handle.HasProperty(PROPERTY_WALKING, true) || handle.HasProperty(PROPERTY_MULTI_PART, true) ||
         handle.HasProperty(PROPERTY_TRAIN, true)))
        return true;
    return !context.m_ShowPatterns &&
           (handle.HasProperty(PROPERTY_PATTERN, true) || handle.HasProperty(PROPERTY_TOWER, true));
}

void DrawHandleMarker(CHandle& handle, uint32_t passBits)
{
    // TODO: the status marker of RENDERPASS_STATUS_MARKER (CHandle::DrawStatusMarker) is not
    // built; the selection rectangle is drawn by the render handle.
    if (handle.GetRenderHandle())
        handle.GetRenderHandle()->Draw(passBits & (RENDERPASS_SELECTION | RENDERPASS_WALL_DECAL));
    // Once a frame, with the objects' pass. Only the player's own queued orders: another
    // player's would give his plans away.
    const CHandleManager* manager = handle.GetHandleManager();
    if ((passBits & RENDERPASS_SELECTION) && manager && handle.GetHandleList() == manager->GetLocalPlayer())
        handle.DrawGroupCommandMarkers();
}

bool PickHandleTest(CHandle& handle, int32_t x, int32_t y, float& best, float& bestCentre)
{
    if (!handle.GetRenderHandle())
        return false;
    if (!(handle.GetShowStatus() & kPickableShowBits) && !handle.HasProperty(PROPERTY_RESOURCE, true))
        return false;
    // A boat passenger is pointed at through the boat; so is a marked carrier through its rider.
    if (handle.HasStatus(STATUS_ISMOUNTEDONBOAT))
        return false;
    if (handle.HasStatus(STATUS_CARRIING) &&
        handle.CheckMatchBits(MATCH_WALKING_CARRIER_UNPICKED, MM2_NOHITPOINTS, true))
        return false;
    Vector3 hit;
    return handle.PickTest(x, y, best, bestCentre, hit);
}

bool PickSnapshotTest(CDiscoveredHandle& snapshot, int32_t x, int32_t y, float& best, float& bestCentre)
{
    IVisualProxy* image = snapshot.GetRenderHandle();
    // A snapshot never taken, or of an image not drawn, shows nothing to point at.
    if (!image || !snapshot.HasSnapshot() || !(snapshot.GetShowStatus() & kPickableShowBits))
        return false;
    // The image may be shared with its living object: pick it with the placement it was seen in.
    snapshot.RefreshPlacement();
    Vector3 hit;
    return image->PickAtScreenPoint(x, y, best, bestCentre, hit, snapshot.GetWorldPos(), PICK_BY_DISTANCE);
}

bool IsHandleHiddenBehind(CHandle& handle, const std::vector<CHandle*>& objects)
{
    CHandleManager* const manager = handle.GetHandleManager();
    CRenderContext* context = manager ? RenderContextOf(*manager) : nullptr;
    if (!handle.GetRenderHandle() || !context)
        return false;
    Vector3 centre;
    handle.GetRenderHandle()->GetBoundingCenter(centre, false);
    Vec3Add(centre, centre, handle.GetPosition());
    Vector3 direction;
    Vec3Subtract(direction, centre, context->GetCameraEye());
    const float distance = Vec3Length(direction);
    for (CHandle* other : objects) {
        if (other == &handle || !other->GetRenderHandle())
            continue;
        float best = distance;
        Vector3 hit;
        if (other->GetRenderHandle()->IntersectRay(context->GetCameraEye(), direction, best, hit, RAY_SPHERES_ONLY))
            return true;
    }
    return false;
}

bool IsHandleInView(CHandle& handle, bool recompute)
{
    if (!recompute)
        return handle.IsVisible();
    CHandleManager* const manager = handle.GetHandleManager();
    CRenderContext* context = manager ? RenderContextOf(*manager) : nullptr;
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    // Without a device, a camera or a first drawn frame (no frustum yet) nothing is culled.
    const float* plane = device ? device->GetFrustumPlane(0) : nullptr;
    if (!handle.GetRenderHandle() || !device || !context->HasCamera() ||
        (plane[0] == 0.0f && plane[1] == 0.0f && plane[2] == 0.0f && plane[3] == 0.0f)) {
        handle.SetVisible(true);
        return handle.IsVisible();
    }
    Matrix4 turn;
    Mat4RotationY(turn, handle.GetYRot());
    auto place = [&](const Vector3& local) {
        Vector3 p(local.x * turn.m[0][0] + local.y * turn.m[1][0] + local.z * turn.m[2][0] + handle.GetPosition().x,
                  local.x * turn.m[0][1] + local.y * turn.m[1][1] + local.z * turn.m[2][1] + handle.GetPosition().y,
                  local.x * turn.m[0][2] + local.y * turn.m[1][2] + local.z * turn.m[2][2] + handle.GetPosition().z);
        return p;
    };
    Vector3 centre;
    handle.GetRenderHandle()->GetBoundingCenter(centre, false);
    const Vector3 c = place(centre);
    const int sphere = device->SphereInFrustum(c.x, c.y, c.z, handle.GetRenderHandle()->GetBoundingRadius(false));
    bool visible = sphere == 2;
    if (sphere == 1) {
        Vector3 corners[8];
        handle.GetRenderHandle()->GetBoundingCorners(corners, false);
        for (Vector3& corner : corners)
            corner = place(corner);
        visible = device->BoxInFrustum(corners) != 0;
    }
    if (!visible)
        visible = handle.GetRenderHandle()->IsAlwaysVisible();
    handle.SetVisible(visible);
    return handle.IsVisible();
}

namespace {

// The point above the model's bounds the overhead icons are drawn around.
Vector3 OverheadAnchor(const CHandle& handle, float rise)
{
    Vector3 centre, half;
    handle.GetRenderHandle()->GetBoundingCenter(centre, false);
    handle.GetRenderHandle()->GetBoundingHalfExtents(half, false);
    Vector3 anchor(handle.GetPosition().x, handle.GetPosition().y + centre.y + half.y + rise, handle.GetPosition().z);
    if (handle.HasStatus(STATUS_ISMOUNTED))
        anchor.y += kMountedRise;
    if (handle.HasStatus(STATUS_ISMOUNTEDONBOAT)) {
        anchor.x -= kBoatShift * std::sin(handle.GetYRot());
        anchor.z -= kBoatShift * std::cos(handle.GetYRot());
    }
    return anchor;
}

// A screen-facing quad around the anchor: the camera's right and up axes are the columns of the
// view matrix's turn.
void DrawFacingQuad(CRenderDevice& device, const Matrix4& view, const Vector3& anchor, float x0, float x1,
                    float y, uint32_t colour, float u1)
{
    const Vector3 right(view.m[0][0], view.m[1][0], view.m[2][0]);
    const Vector3 up(view.m[0][1], view.m[1][1], view.m[2][1]);
    auto corner = [&](float x, float cy, float u, float v) {
        return ColouredVertex{anchor.x + right.x * x + up.x * cy, anchor.y + right.y * x + up.y * cy,
                              anchor.z + right.z * x + up.z * cy, colour, 0, u, v};
    };
    const ColouredVertex strip[4] = {corner(x0, y, 0.0f, 0.0f), corner(x1, y, u1, 0.0f),
                                     corner(x0, -y, 0.0f, 1.0f), corner(x1, -y, u1, 1.0f)};
    device.DrawTriangleStrip(strip, 4);
}

void BeginIcons(CRenderDevice& device, const TextureEntry* icon)
{
    Matrix4 identity;
    Mat4Identity(identity);
    // The state block switches depth test and writes off; the next block restores them.
    device.ApplyStateBlock("3dicons-cubic");
    device.SetWorldTransform(identity);
    if (IGfxDevice* d = device.GetD3DDevice())
        d->SetTexture(0, icon ? icon->texture : nullptr);
}

// The control group of the local player that holds the object; -1 for none.
int32_t LocalControlGroup(const CHandleManager& manager, HID hid)
{
    const CGameEngine* game = manager.GetGameEngine();
    const CPlayer* player = game ? game->GetPlayer(manager.GetLocalPlayer()) : nullptr;
    return player ? player->FindGroupOfHID(hid) : -1;
}

}  // namespace

void DrawOverheadDisplay(CHandle& handle)
{
    CHandleManager* const manager = handle.GetHandleManager();
    const CHandleListDrawing* drawing = manager ? HandleListDrawingOf(*manager) : nullptr;
    CRenderContext* context = drawing ? drawing->GetContext() : nullptr;
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    if (!device || !handle.GetRenderHandle())
        return;
    if (handle.HasStatus(STATUS_CARRIING) && !handle.CheckMatchBits(MATCH_CARRIED_SHOWS_DISPLAY))
        return;
    if (handle.HasProperty(PROPERTY_BUILDING, true) && handle.CheckMatchBits(MATCH_BUILDING_HIDES_DISPLAY))
        return;
    const Matrix4& view = context->GetViewMatrix();
    Vector3 anchor = OverheadAnchor(handle, kAnchorAboveBounds);
    const int32_t maxHitPoints = handle.GetValues().GetMax(VALUE_HITPOINTS);
    const TextureEntry* bar = drawing->GetHealthBarTexture();
    if (maxHitPoints > 0 && bar) {
        const float f =
            std::clamp(float(handle.GetValues().GetCurrent(VALUE_HITPOINTS)) / float(maxHitPoints), 0.0f, 1.0f);
        Matrix4 identity;
        Mat4Identity(identity);
        device->ApplyStateBlock("Font");
        device->SetWorldTransform(identity);
        if (IGfxDevice* d = device->GetD3DDevice())
            d->SetTexture(0, bar->texture);
        DrawFacingQuad(*device, view, anchor, -kBarHalfWidth, kBarHalfWidth, kBarHalfHeight, kBarBackground, 1.0f);
        DrawFacingQuad(*device, view, anchor, -kBarHalfWidth, 2.0f * kBarHalfWidth * f - kBarHalfWidth,
                       kBarHalfHeight, kBarFill, f);
        anchor.y += kBarRise;
    }
    if (handle.GetHandleList() == manager->GetLocalPlayer())
        if (const TextureEntry* digit = drawing->GetDigitIcon(LocalControlGroup(*manager, handle.GetHID()))) {
            BeginIcons(*device, digit);
            DrawFacingQuad(*device, view, anchor, kGroupLeft, kGroupRight, kGroupHalfHeight, kIconWhite, 1.0f);
        }
    if (!handle.HasProperty(PROPERTY_BOND_SLAVE, false))
        return;
    CMessageBlock freed(PMSG_BONDSLAVE_ISUSERACTION, {});
    if (handle.SendMessage(freed) == 1)
        return;
    CMessageBlock kind(PMSG_BONDSLAVE_GETSTATUS, {0});
    const int32_t k = handle.SendMessage(kind);
    // Without its picture (no such task, file missing) nothing is drawn.
    const TextureEntry* icon = drawing->GetBondSlaveIcon(k);
    if (!icon)
        return;
    BeginIcons(*device, icon);
    DrawFacingQuad(*device, view, OverheadAnchor(handle, kBondSlaveAboveBounds), -kIconHalf, kIconHalf, kIconHalf,
                   kIconWhite, 1.0f);
}

void DrawRankIcon(CHandle& handle)
{
    CHandleManager* const manager = handle.GetHandleManager();
    const CHandleListDrawing* drawing = manager ? HandleListDrawingOf(*manager) : nullptr;
    CRenderContext* context = drawing ? drawing->GetContext() : nullptr;
    CRenderDevice* device = context ? context->GetDevice() : nullptr;
    if (!device || !handle.GetRenderHandle() || handle.HasStatus(STATUS_DIED))
        return;
    if (handle.GetHandleList() != manager->GetLocalPlayer()) {
        if (handle.HasStatus(STATUS_MASKED | STATUS_QUARTERED))
            return;
        const RasterPos& cell = handle.GetRasterPos();
        if (!(manager->FogQueries().GetFogStateAround(cell.x, cell.y, manager->GetLocalPlayer(), 0) & FOG_VISIBLE))
            return;
    }
    if (handle.GetExperienceRank() < 1 || handle.HasStatus(STATUS_QUARTERED))
        return;
    // Without its picture (no such rank, file missing) nothing is drawn.
    const TextureEntry* icon = drawing->GetRankIcon(handle.GetExperienceRank());
    if (!icon)
        return;
    BeginIcons(*device, icon);
    DrawFacingQuad(*device, context->GetViewMatrix(), OverheadAnchor(handle, kRankAboveBounds), -kIconHalf, kIconHalf,
                   kIconHalf, kIconWhite, 1.0f);
}
