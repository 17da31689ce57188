// CHandleManager: the selections the HUD makes from the screen: the objects inside a dragged
// frame, and the double-click and modifier forms of the selection. The device's view and
// projection must be the game camera's while the frame is tested (the HUD sets them).
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"

namespace {

// The status bits a double click must find equal: mounted, carrying, on a wall, crew.
constexpr uint32_t kSimilarStatusBits = 0x7006000;
constexpr int32_t kSimilarBehaviours[] = {PROPERTY_WALKING, PROPERTY_RIDING, PROPERTY_SHOOT_PROJECTILE};

}  // namespace

void CHandleManager::SelectHandlesInScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               int32_t list)
{
    const int32_t slots = m_Registry.GetCapacity(list);
    for (int32_t slot = 0; slot < slots; ++slot) {
        CHandle* handle = m_Registry.InSlot(list, slot);
        if (handle && !handle->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
            handle->IsInScreenRect(left, top, right, bottom))
            GetSelection().SelectHandle(handle, false);
    }
}

void CHandleManager::SelectSimilarHandles(CHandle* handle, bool addToGroup)
{
    if (!handle || !handle->HasProperty(PROPERTY_WALKING, false) || GetBanners().IsInBanner(handle->GetHID()) ||
        handle->GetHandleList() != m_LocalPlayer)
        return;
    const CHandle* model = handle;
    if (handle->HasStatus(STATUS_CARRIING))
        if (const CHandle* linked = GetHandle(handle->GetLinkedHID(), false))
            model = linked;
    if (!addToGroup)
        GetSelection().ClearSelection();
    const std::vector<CHandle*> candidates = m_Frame->GetDynamicRenderList();
    for (CHandle* other : candidates) {
        if (other->GetTypeGUID() != model->GetTypeGUID() || other->GetHandleList() != handle->GetHandleList() ||
            other->HasStatus(STATUS_QUARTERED) ||
            (other->GetStatus() & kSimilarStatusBits) != (model->GetStatus() & kSimilarStatusBits) ||
            GetBanners().IsInBanner(other->GetHID()))
            continue;
        bool alike = true;
        for (int32_t behaviour : kSimilarBehaviours)
            alike = alike && other->HasProperty(behaviour, false) == model->HasProperty(behaviour, false);
        if (alike)
            GetSelection().SelectHandle(other, false);
    }
}
