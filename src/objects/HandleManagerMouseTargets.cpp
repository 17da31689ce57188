// CHandleManager: what the HUD asks about the screen: the order target under the mouse, the
// objects inside a dragged frame, and the double-click and modifier forms of the selection.
// The device's view and projection must be the game camera's while these run (the HUD sets
// them before it asks).
#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "render/handles/HandleDrawing.h"
#include "render/handles/RenderContext.h"

namespace {

constexpr float kMouseTargetFar = 10000000.0f;
// The status bits a double click must find equal: mounted, carrying, on a wall, crew.
constexpr uint32_t kSimilarStatusBits = 0x7006000;
constexpr int32_t kSimilarBehaviours[] = {PROPERTY_WALKING, PROPERTY_RIDING, PROPERTY_SHOOT_PROJECTILE};

}  // namespace

bool CHandleManager::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    result.snapshot = false;
    float best = kMouseTargetFar;
    float bestCentre = kMouseTargetFar;
    // Each group answers for the last object hit in it; the first group with an answer wins.
    auto group = [&](const std::vector<CHandle*>& list, auto&& accepts) {
        bool found = false;
        for (CHandle* handle : list) {
            if (!accepts(*handle) || !PickHandleTest(*handle, x, y, best, bestCentre))
                continue;
            MouseTarget candidate;
            if (m_Targets->TestTargetOnHandle(*handle, candidate, player)) {
                result = candidate;
                found = true;
            } else {
                found = false;
            }
        }
        return found;
    };
    auto walker = [](const CHandle& h) { return h.HasProperty(PROPERTY_WALKING, false); };
    auto building = [](const CHandle& h) { return h.HasProperty(PROPERTY_BUILDING, true); };
    if (group(m_DynamicRenderList, [&](const CHandle& h) { return walker(h) && !h.HasStatus(STATUS_DIED); }) ||
        group(m_DynamicRenderList, [&](const CHandle& h) { return walker(h) && h.HasStatus(STATUS_DIED); }) ||
        group(m_DynamicRenderList, [&](const CHandle& h) { return !walker(h); }) ||
        group(m_StaticRenderList, building) ||
        group(m_StaticRenderList, [&](const CHandle& h) { return !building(h); }))
        return true;
    // TODO(hud): the shown fog snapshots are a seventh group once they can be picked.
    if (m_Targets->GetDefaultTarget(result)) {
        result.kind += MOUSE_TARGET_NO_OBJECT_BIT;
        return true;
    }
    return false;
}

bool CHandleManager::IsHandleInScreenRect(CHandle& handle, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom) const
{
    CRenderDevice* device = m_RenderContext ? m_RenderContext->GetDevice() : nullptr;
    if (!device || !handle.m_RenderHandle)
        return false;
    Vector3 centre;
    handle.m_RenderHandle->GetBoundingCenter(centre, false);
    Vec3Add(centre, centre, handle.m_Position);
    Matrix4 identity;
    Mat4Identity(identity);
    const Vector3 p = device->ProjectToScreen(centre, identity);
    // Behind the camera the projection flips; such an object is never inside.
    if (!(p.z > 0.0f && p.z < 1.0f))
        return false;
    return p.x > float(left) && p.x < float(right) && p.y > float(top) && p.y < float(bottom);
}

void CHandleManager::SelectHandlesInScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               int32_t list)
{
    const int32_t slots = GetMaxHandleCount(list);
    for (int32_t slot = 0; slot < slots; ++slot) {
        CHandle* handle = GetHandleInSlot(list, slot);
        if (handle && !handle->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
            IsHandleInScreenRect(*handle, left, top, right, bottom))
            SelectHandle(handle, false);
    }
}

void CHandleManager::KeepSelectedWithProperty(int32_t propertyId)
{
    m_Selection.RemoveNonWalkersFromSelection(propertyId);
}

void CHandleManager::SelectSimilarHandles(CHandle* handle, bool addToGroup)
{
    if (!handle || !handle->HasProperty(PROPERTY_WALKING, false) || IsInBanner(handle->GetHID()) ||
        handle->GetHandleList() != m_LocalPlayer)
        return;
    const CHandle* model = handle;
    if (handle->HasStatus(STATUS_CARRIING))
        if (const CHandle* linked = GetHandle(handle->m_LinkedHID, false))
            model = linked;
    if (!addToGroup)
        ClearSelection();
    const std::vector<CHandle*> candidates = m_DynamicRenderList;
    for (CHandle* other : candidates) {
        if (other->m_GUID != model->m_GUID || other->GetHandleList() != handle->GetHandleList() ||
            other->HasStatus(STATUS_QUARTERED) ||
            (other->GetStatus() & kSimilarStatusBits) != (model->GetStatus() & kSimilarStatusBits) ||
            IsInBanner(other->GetHID()))
            continue;
        bool alike = true;
        for (int32_t behaviour : kSimilarBehaviours)
            alike = alike && other->HasProperty(behaviour, false) == model->HasProperty(behaviour, false);
        if (alike)
            SelectHandle(other, false);
    }
}
