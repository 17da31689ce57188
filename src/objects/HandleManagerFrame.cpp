// CHandleManagerFrame, and the handle manager's frame update around it.
#include "core/Clock.h"
#include "core/ProfileMarks.h"
#include "game/GameEngine.h"
#include "objects/FrameTime.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleRegistry.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "world/WorldParticleList.h"
#include "world/Area.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
// Behaviours that make an object a walker for drawing (disabled ones count).
constexpr int32_t kMultiPartProperty = 51;
constexpr int32_t kDynamicRenderProperty = 33;
// Walkers of this behaviour with these match bits draw their status plainly.
constexpr int32_t kPlainStatusProperty = 52;
// The shift binds before the or, so the match bits sit in the second byte and the behaviour number
// in the low one: 0x1000 | 0x34 = 0x1034.
constexpr int32_t kPlainStatusMatchCode = 0x10 << 8 | kPlainStatusProperty;
// A timed highlight goes after this much system time.
constexpr uint32_t kHighlightMs = 300;

bool IsDynamic(const CHandle& h)
{
    return h.HasProperty(PROPERTY_WALKING, true) || h.HasProperty(kMultiPartProperty, true) ||
           h.HasProperty(kDynamicRenderProperty, true);
}

bool Contains(const std::vector<CHandle*>& list, const CHandle* handle)
{
    return std::find(list.begin(), list.end(), handle) != list.end();
}
} // namespace

void CHandleManagerFrame::QueryHandlesInArea(std::vector<CHandle*>& out, bool movingOnly) const
{
    // On an empty map, or with a view that lies wholly outside it, out is left just as the caller
    // passed it.
    if (m_Manager.GetLevelXSize() <= 0 || m_Manager.GetLevelZSize() <= 0)
        return;
    CellRect view;
    m_Manager.World().GetVisibleMapRect(view);
    const int32_t left = std::max(0, view.left), top = std::max(0, view.top);
    const int32_t right = std::min(m_Manager.GetLevelXSize() - 1, view.right), bottom = std::min(m_Manager.GetLevelZSize() - 1, view.bottom);
    if (left > right || top > bottom)
        return;
    m_Manager.GetSectorGrid()->CollectInSectors(left, top, right, bottom, out, movingOnly);
}

namespace {
bool HandleInViewNow(IVisualServices* visuals, CHandle& handle)
{
    if (visuals)
        return visuals->IsInView(handle);
    // Without a presentation nothing is culled.
    handle.SetVisible(true);
    return true;
}

// The effects the object carries follow it in the world effects' own frame step.
void FrameTickHandle(CHandle* handle, int32_t frameMs)
{
    handle->FrameTick(frameMs);
}
} // namespace

// Sorts one object that is in view into the lists the drawing reads. Walkers go to the dynamic
// list and, while a status display is on, to one of the two walker lists; everything else goes to
// the static lists. With tempRunning, disabled walking and multi-part behaviours no longer make an
// object a walker.
void CHandleManagerFrame::SortIntoRenderLists(CHandle* h, bool tempRunning)
{
    const bool dynamic = tempRunning ? (h->HasProperty(PROPERTY_WALKING, false) ||
                                        h->HasProperty(kMultiPartProperty, false) ||
                                        h->HasProperty(kDynamicRenderProperty, true))
                                     : IsDynamic(*h);
    if (dynamic) {
        // For temporarily running objects Update adds the entry itself, walker or not, so adding
        // it here would draw them twice.
        if (!tempRunning)
            m_DynamicRenderList.push_back(h);
        if (m_StatusDisplayMode != 0) {
            const int32_t list = h->GetHandleList();
            // Foreign means dead, or owned by neither the local player nor the neutral list. In
            // mode 1 such walkers are plain at once; in the other modes that are not 0 they remain
            // candidates for a silhouette.
            const bool foreign = h->HasStatus(STATUS_DIED) || (list != m_Manager.GetLocalPlayer() && list != HANDLE_LIST_NEUTRAL);
            const bool plain = (m_StatusDisplayMode == 1 && foreign) ||
                               (h->HasProperty(kPlainStatusProperty, false) && h->CheckMatchBits(kPlainStatusMatchCode));
            (plain ? m_PlainWalkerList : m_OccludedWalkerList).push_back(h);
        }
        return;
    }
    // A temporarily running object that is no walker is kept only as something others can be
    // hidden behind.
    if (tempRunning) {
        if (m_StatusDisplayMode != 0)
            m_TempRunningRenderList.push_back(h);
        return;
    }
    // The static and building lists outlive the frame while the camera rests, so an object may
    // already be in them. The dynamic list is emptied every frame and needs no such check.
    if (!Contains(m_StaticRenderList, h))
        m_StaticRenderList.push_back(h);
    if (m_StatusDisplayMode != 0 &&
        (h->HasProperty(PROPERTY_BUILDING, false) || h->GetHandleList() == HANDLE_LIST_TREES) &&
        !Contains(m_BuildingStatusList, h))
        m_BuildingStatusList.push_back(h);
}

void CHandleManagerFrame::Update(int32_t frameMs)
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    CHandleRegistry& registry = m_Manager.Registry();
    IVisualServices* visuals = m_Manager.Visuals().GetVisualServices();
    const bool cameraChanged = engine && engine->IsNewCamera();
    // A camera move causes two full sorts, in its own frame and in the next. If the camera moves
    // in frame 1 only, frame 1 sorts and sets the flag, frame 2 sorts because of the flag and
    // clears it, and frame 3 keeps the static lists.
    const bool newCamera = cameraChanged || m_IsListsBehindView;
    m_IsListsBehindView = cameraChanged;
    // These four lists are rebuilt every frame. The static list and the building list are emptied
    // only for a full sort, further down.
    m_DynamicRenderList.clear();
    m_OccludedWalkerList.clear();
    m_PlainWalkerList.clear();
    m_TempRunningRenderList.clear();
    // The second sort after a move keeps the shadow textures of what stays in view: the view
    // drawn has not changed since they were taken.
    std::vector<CHandle*> sortedBefore;
    if (newCamera) {
        // Whatever is still in view after the move is shown again below.
        if (cameraChanged) {
            for (CHandle* handle : m_StaticRenderList)
                if (IVisualProxy* render = handle->GetRenderHandle())
                    render->EnableShadowTexture(false);
        } else {
            sortedBefore = m_StaticRenderList;
        }
        m_StaticRenderList.clear();
        m_BuildingStatusList.clear();
    }
    // While the view rests only moving objects are collected, since the static lists still hold
    // the others. A full sort needs everything in view.
    m_Manager.Frame().QueryHandlesInArea(m_VisibleHandles, !newCamera);
    // A new object that does not move would be missed by the moving-only query, so it is added by
    // hand. The registry's list is emptied afterwards, so this happens once per object.
    for (CHandle* handle : registry.GetNew())
        if (!Contains(m_VisibleHandles, handle))
            m_VisibleHandles.push_back(handle);
    registry.ClearNew();

    // All objects advance before the first one is tested against the view, so the sorting below
    // sees the state of this frame for each of them.
    for (CHandle* handle : m_VisibleHandles)
        if (registry.IsRunning(handle->GetHandleList()))
            FrameTickHandle(handle, frameMs);
    for (CHandle* handle : m_VisibleHandles) {
        // Objects of lists that are not running are left out here; those running temporarily have
        // their own loop below.
        if (!registry.IsRunning(handle->GetHandleList()))
            continue;
        const bool inView = HandleInViewNow(visuals, *handle);
        if (IVisualProxy* render = handle->GetRenderHandle())
            render->EnableShadowTexture(inView);
        if (inView)
            SortIntoRenderLists(handle, false);
    }
    // Objects that were in the static list before the second sort and did not return to it have
    // left the view, so their shadow texture is turned off now.
    for (CHandle* handle : sortedBefore)
        if (IVisualProxy* render = handle->GetRenderHandle(); render && !Contains(m_StaticRenderList, handle))
            render->EnableShadowTexture(false);

    for (int32_t list = 0; list <= HANDLE_LIST_NEUTRAL; ++list) {
        if (registry.IsRunning(list))
            continue;
        // The ids are copied and each is looked up again, so a frame tick that changes the
        // registry's list does not disturb the loop, and an id whose object is gone is skipped.
        const std::vector<HID> running = registry.GetTempRunning(list);
        for (HID hid : running) {
            CHandle* handle = m_Manager.GetHandle(hid, false);
            if (!handle || !HandleInViewNow(visuals, *handle))
                continue;
            if (IVisualProxy* render = handle->GetRenderHandle())
                render->EnableShadowTexture(true);
            FrameTickHandle(handle, frameMs);
            if (m_StatusDisplayMode != 0)
                SortIntoRenderLists(handle, true);
            // Each of these objects is drawn as dynamic, even a building, because its list is not
            // running and the static lists do not take it.
            m_DynamicRenderList.push_back(handle);
        }
    }
    // Only walkers hidden behind a building, a tree or a running object keep their silhouette.
    if (m_StatusDisplayMode != 0) {
        // Occluders are the buildings and trees in view plus the temporarily running objects that
        // are no walkers. This must come after both loops above, which fill those lists.
        std::vector<CHandle*> occluders = m_BuildingStatusList;
        occluders.insert(occluders.end(), m_TempRunningRenderList.begin(),
                         m_TempRunningRenderList.end());
        std::vector<CHandle*> hidden;
        // Walkers found hidden stay in the occluded list and the others move to the plain one.
        // Without a presentation nothing counts as hidden, so all of them become plain.
        for (CHandle* walker : m_OccludedWalkerList)
            (visuals && visuals->IsHiddenBehind(*walker, occluders)
                 ? hidden
                 : m_PlainWalkerList)
                .push_back(walker);
        m_OccludedWalkerList.swap(hidden);
    }
    // With a resting camera the query above left out the static objects, so they get their frame
    // tick here. In a full sort they were collected and ticked with the rest.
    if (!newCamera)
        for (CHandle* handle : m_StaticRenderList)
            FrameTickHandle(handle, frameMs);
    // The particles' render list depends on the view, so it is rebuilt under the same condition as
    // the static lists, and before the particles advance.
    if (newCamera)
        m_Manager.GetWorldParticleList()->RebuildRenderList();
    m_Manager.GetWorldParticleList()->UpdateFrame(frameMs);
}

void CHandleManagerFrame::FrameUpdate(int32_t frameMs)
{
    // Everything below runs at frame time: see the rule in objects/FrameTime.h.
    const CFrameTimeScope frameTime;
    CSelection& selection = m_Manager.GetSelection();
    Update(frameMs);

    // A highlight time of 0 marks a highlight without a limit, which stays until something else
    // removes it. One set at 1000 still stands at 1300 and goes at 1301.
    if (selection.GetHighlightedHandle() && selection.GetHighlightTime() != 0 &&
        CClock::GetTickCount() - selection.GetHighlightTime() > kHighlightMs)
        selection.SetHighlightedHandle(nullptr, false);
    m_Manager.Tick().AddFrameTime(frameMs);
    m_Manager.World().UpdateSnapshots();
    EndFrame();
    // The frame's work since the computer players' part: the camera, the effects, this update.
    GameProfileMark(profile_slot::kFrameTick);
}

std::array<std::vector<CHandle*>*, 7> CHandleManagerFrame::AllLists()
{
    // Forget and Clear reach the lists only through this array, so a new list of object pointers
    // must be added here, with the array size raised to match.
    return {&m_VisibleHandles,     &m_DynamicRenderList, &m_StaticRenderList,    &m_OccludedWalkerList,
            &m_PlainWalkerList,    &m_BuildingStatusList, &m_TempRunningRenderList};
}

void CHandleManagerFrame::Forget(const CHandle* handle)
{
    // The pointer is only compared, never followed, and the order of the remaining objects is
    // kept. The static and visible lists hold plain pointers from one frame to the next, so an
    // object must be taken out before it is destroyed.
    for (std::vector<CHandle*>* list : AllLists())
        list->erase(std::remove(list->begin(), list->end(), handle), list->end());
}

void CHandleManagerFrame::Clear()
{
    // Only the lists are emptied; the status display mode and the flag for the second sort keep
    // their values.
    for (std::vector<CHandle*>* list : AllLists())
        list->clear();
}
