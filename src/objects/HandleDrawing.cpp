// CHandle: the draw entry of the render passes, its marker and the screen-point pick.
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "render/handles/RenderContext.h"

namespace {

// Pass bits that reach the render handle whatever the object's show status says.
constexpr uint32_t kUnmaskedPassBits = RENDERPASS_OCCLUDED | RENDERPASS_GREY | RENDERPASS_DEBUG_BOXES |
                                       RENDERPASS_DEBUG_AI;
constexpr uint32_t kFrameUpdateShowBits = RENDERPASS_FRAME_UPDATE | RENDERPASS_SHADOW;
// Own match bits (code: bits << 8 | 0xFF).
constexpr int32_t MATCH_OWN_PICK_BY_DISTANCE = 0x800FF;
constexpr int32_t MATCH_OWN_HITBOX_ONLY = 0x1000FF;

}  // namespace

void CHandle::Render(uint32_t passBits)
{
    if (!m_RenderHandle)
        return;
    const uint32_t shown = GetShowStatus();
    if (passBits & RENDERPASS_FRAME_UPDATE) {
        if (shown & kFrameUpdateShowBits)
            m_RenderHandle->UpdateFrame();
        return;
    }
    float brightness = 1.0f;
    if (m_HandleManager && GetHandleList() != m_HandleManager->GetLocalPlayer() &&
        m_HandleManager->GetFogShowMode() == 0)
        brightness = m_HandleManager->GetFogBrightness(m_RasterPos.x, m_RasterPos.y);
    m_RenderHandle->SetFogColor(brightness);
    uint32_t bits = (passBits & shown) | (passBits & kUnmaskedPassBits);
    if (HasProperty(PROPERTY_MULTI_PART, true))
        bits &= ~uint32_t(RENDERPASS_DEBUG_AI);
    if (bits)
        m_RenderHandle->Draw(bits);
}

void CHandle::RenderMarker(uint32_t passBits)
{
    // TODO: the status marker and the group command targets come with the HUD markers; the
    // selection rectangle is drawn by the render handle.
    if (m_RenderHandle)
        m_RenderHandle->Draw(passBits & (RENDERPASS_SELECTION | RENDERPASS_WALL_DECAL));
}

bool CHandle::PickTest(int32_t x, int32_t y, float& best, float& bestCentre)
{
    if (!m_RenderHandle)
        return false;
    int32_t flags = 0;
    if (CheckMatchBits(MATCH_OWN_PICK_BY_DISTANCE) || !HasProperty(PROPERTY_WALKING, true))
        flags |= PICK_BY_DISTANCE;
    if (CheckMatchBits(MATCH_OWN_HITBOX_ONLY))
        flags |= PICK_HITBOX_ONLY;
    Vector3 hit;
    return m_RenderHandle->PickAtScreenPoint(x, y, best, bestCentre, hit, m_Position, flags);
}

bool CHandle::IsOccludedBy(CHandle& occluder)
{
    CRenderContext* context = m_HandleManager ? m_HandleManager->GetRenderContext() : nullptr;
    if (!m_RenderHandle || !occluder.m_RenderHandle || !context)
        return false;
    Vector3 centre;
    m_RenderHandle->GetBoundingCenter(centre, false);
    Vec3Add(centre, centre, m_Position);
    Vector3 direction;
    Vec3Subtract(direction, centre, context->GetCameraEye());
    float best = Vec3Length(direction);
    Vector3 hit;
    return occluder.m_RenderHandle->IntersectRay(context->GetCameraEye(), direction, best, hit, RAY_SPHERES_ONLY);
}
