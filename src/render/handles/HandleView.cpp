/*
 * Passes the manager's drawing and pointer calls on to whatever drawing passes are attached, and
 * makes the screen selections itself from the registry and the frame's render list. The passes are
 * looked up anew on each call, so they may be attached, replaced or dropped between frames.
 * Without them the drawing calls do nothing and the picks report no hit.
 */
#include "render/handles/HandleView.h"

#include "objects/Banners.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"

namespace {

// The status bits a double click must find equal: mounted, carrying, on a wall, crew.
constexpr uint32_t kSimilarStatusBits = 0x7006000;
constexpr int32_t kSimilarBehaviours[] = {PROPERTY_WALKING, PROPERTY_RIDING, PROPERTY_SHOOT_PROJECTILE};

}  // namespace

void CHandleView::RefreshRenderLists()
{
    if (IHandleDrawing* drawing = m_Manager.Visuals().GetHandleDrawing())
        drawing->RefreshRenderLists();
}

void CHandleView::RefreshRenderedHandles()
{
    if (IHandleDrawing* drawing = m_Manager.Visuals().GetHandleDrawing())
        drawing->RefreshRenderedHandles();
}

void CHandleView::RenderHandles(uint32_t flags)
{
    if (IHandleDrawing* drawing = m_Manager.Visuals().GetHandleDrawing())
        drawing->RenderHandles(flags);
}

void CHandleView::DrawHandleMarkers(uint32_t flags)
{
    if (IHandleDrawing* drawing = m_Manager.Visuals().GetHandleDrawing())
        drawing->DrawHandleMarkers(flags);
}

CHandle* CHandleView::PickHandleAt(int32_t x, int32_t y, bool includeAll)
{
    IHandleDrawing* drawing = m_Manager.Visuals().GetHandleDrawing();
    return drawing ? drawing->PickHandleAt(x, y, includeAll) : nullptr;
}

bool CHandleView::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    IHandleDrawing* drawing = m_Manager.Visuals().GetHandleDrawing();
    return drawing && drawing->FindMouseTarget(result, x, y, player);
}

// Objects are only added here: a caller that wants a fresh selection clears it first. The
// registry's slots may be empty, hence the null test before anything else is asked of the handle.
void CHandleView::SelectHandlesInScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t list)
{
    const CHandleRegistry& registry = m_Manager.Registry();
    const int32_t slots = registry.GetCapacity(list);
    for (int32_t slot = 0; slot < slots; ++slot) {
        CHandle* handle = registry.InSlot(list, slot);
        if (handle && !handle->HasStatus(STATUS_DIED | STATUS_QUARTERED) &&
            handle->IsInScreenRect(left, top, right, bottom))
            m_Manager.GetSelection().SelectHandle(handle, false);
    }
}

void CHandleView::SelectSimilarHandles(CHandle* handle, bool addToGroup)
{
    CBanners& banners = m_Manager.GetBanners();
    if (!handle || !handle->HasProperty(PROPERTY_WALKING, false) || banners.IsInBanner(handle->GetHID()) ||
        handle->GetHandleList() != m_Manager.GetLocalPlayer())
        return;
    // For a carrying object the linked one becomes the pattern for type, status bits and
    // behaviours; if the link does not resolve, the clicked object remains the pattern. The owner
    // is still compared with the clicked object.
    const CHandle* model = handle;
    if (handle->HasStatus(STATUS_CARRIING))
        if (const CHandle* linked = m_Manager.GetHandle(handle->GetLinkedHID(), false))
            model = linked;
    // Cleared only after the guards above, so a refused double click leaves the old selection
    // alone.
    CSelection& selection = m_Manager.GetSelection();
    if (!addToGroup)
        selection.ClearSelection();
    // A copy, so the loop does not depend on the frame's list staying unchanged while objects are
    // selected.
    const std::vector<CHandle*> candidates = m_Manager.Frame().GetDynamicRenderList();
    for (CHandle* other : candidates) {
        // Only the masked bits count: 0x2001 and 0x2004 both reduce to 0x2000 and match, while
        // 0x4000 does not.
        if (other->GetTypeGUID() != model->GetTypeGUID() || other->GetHandleList() != handle->GetHandleList() ||
            other->HasStatus(STATUS_QUARTERED) ||
            (other->GetStatus() & kSimilarStatusBits) != (model->GetStatus() & kSimilarStatusBits) ||
            banners.IsInBanner(other->GetHID()))
            continue;
        bool alike = true;
        for (int32_t behaviour : kSimilarBehaviours)
            alike = alike && other->HasProperty(behaviour, false) == model->HasProperty(behaviour, false);
        if (alike)
            selection.SelectHandle(other, false);
    }
}
