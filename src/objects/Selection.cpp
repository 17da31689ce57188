/*
 * Keeps the current selection as an ordered list of objects and mirrors it in each object's
 * selected flag. SelectHandle is the way in: it resolves the handle to the object that stands for
 * it, applies the limits, inserts by hero rank and pulls in the banner. Adding or removing this
 * way also rebuilds the groups of nearby objects that FocusNextGroup cycles through. The searches
 * for idle workers and for a type walk a player's slots from a remembered cursor and select
 * through the same path. The list holds raw pointers, so Forget must see an object before it is
 * destroyed; the groups hold HIDs and tolerate objects that are gone.
 */
#include "objects/Selection.h"

#include "core/Point2D.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandlePlayerRecords.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "core/Clock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"

#include <algorithm>
#include <map>

namespace {
// Multi-part pieces answer this with the HID of the object they belong to.
// Walking behaviour match bit: the object may not be picked.
constexpr int32_t kMatchNotPickable = 0x8000;
constexpr uint32_t kNotSelectableBits = STATUS_QUARTERED | STATUS_CREW_A | STATUS_CREW_B;
// A selected object joins the group whose first member lies nearer than this (cells).
constexpr Fixed kGroupRadius = IntToFixed(5);
// The bond-slave behaviour answers its job query with this while the worker is idle.
constexpr int32_t kWorkerIdle = 4;
// The workers of the three nations, and the demo set's worker, which the idle-worker button
// must find as well.
constexpr GUID kWorkerGuids[] = {1000, 1005, 2000, 2005, 3000, 3005, 5102};
// HUD refresh flag of an emptied selection.
constexpr int32_t kHudRefreshSelection = 256;
} // namespace

bool CSelection::StandsOnMap(const CHandle& handle) const
{
    const float x = handle.GetPosition().x;
    const float z = handle.GetPosition().z;
    // The far edges are exclusive: a position equal to the world size is already off the map.
    return x >= 0.0f && x < m_Manager->GetWorldSizeX() && z >= 0.0f && z < m_Manager->GetWorldSizeZ();
}

bool CSelection::IsSelectable(const CHandle& handle)
{
    return handle.GetSelectable() && !handle.HasStatus(kNotSelectableBits);
}

bool CSelection::IsSelected(const CHandle* handle) const
{
    return handle &&
           (handle->IsSelected() || std::find(m_Selection.begin(), m_Selection.end(), handle) != m_Selection.end());
}

// Finds the object that is selected in place of the given one. A carrying object without a link
// stands for itself here and is refused later by SelectHandle, while crew without a link yields
// null.
CHandle* CSelection::GetSelectableHandle(CHandle* handle) const
{
    if (!handle)
        return nullptr;
    CHandle* result = handle;
    if (handle->HasStatus(STATUS_CARRIING)) {
        if (CHandle* linked = handle->GetLinkedHandle())
            result = linked;
    } else if (handle->HasStatus(STATUS_ISCREW)) {
        result = handle->GetLinkedHandle();
    } else if (handle->HasProperty(PROPERTY_MULTI_PART, false)) {
        result = m_Manager->GetHandle(handle->SendMessage(CMessageBlock(PMSG_MULTIPART_GET_HEAD, {})), false);
    }
    if (!result || result->CheckMatchBits(kMatchNotPickable | PROPERTY_WALKING))
        return nullptr;
    return result;
}

// Heroes come first in ascending rank, everything else goes to the end in order of selection. With
// ranks 0, 2, -1 in the list, a hero of rank 1 lands before the 2; an equal rank goes behind the
// one already there.
void CSelection::Insert(CHandle* handle)
{
    const int32_t rank = m_Manager->GetGuidGroups().GetHeroIndex(handle->GetTypeGUID());
    auto at = m_Selection.end();
    if (rank != -1)
        at = std::find_if(m_Selection.begin(), m_Selection.end(), [&](const CHandle* member) {
            const int32_t other = m_Manager->GetGuidGroups().GetHeroIndex(member->GetTypeGUID());
            return other == -1 || other > rank;
        });
    m_Selection.insert(at, handle);
}

void CSelection::SelectHandleByHID(HID hid)
{
    SelectHandle(m_Manager->GetHandle(hid, false), false);
}

void CSelection::SelectHandle(CHandle* handle, bool toggle)
{
    if (m_SelectionDisabled || !handle || !StandsOnMap(*handle))
        return;
    // From here on the resolved object counts, so toggling a crew member removes the object it is
    // linked to.
    handle = GetSelectableHandle(handle);
    if (!handle)
        return;
    if (IsSelected(handle)) {
        if (toggle)
            RemoveFromSelection(handle);
        return;
    }
    if (GetSelectionCount() >= SELECTION_MAX || !IsSelectable(*handle))
        return;
    if (!handle->IsShownToLocalPlayer() || handle->HasStatus(STATUS_CARRIING))
        return;
    Insert(handle);
    RebuildSelectionGroups();
    if (CPlayer* player = GroupingPlayer())
        player->AddToSelectedGroup(handle->GetHID());
    handle->SetSelected(true);
    // Already marked, so selecting the rest of the banner does not come back here for it.
    m_Manager->GetBanners().SelectBanner(handle->GetHID());
    // An object that does not walk can be selected alone, but drops out as soon as the selection
    // holds more than one.
    if (GetSelectionCount() > 1)
        RemoveNonWalkersFromSelection(PROPERTY_WALKING);
}

bool CSelection::RemoveFromSelection(CHandle* handle)
{
    // Only the list decides here: a null handle or one that is not listed changes nothing and
    // returns false.
    auto it = std::find(m_Selection.begin(), m_Selection.end(), handle);
    if (it == m_Selection.end())
        return false;
    handle->SetSelected(false);
    m_Selection.erase(it);
    if (CPlayer* player = GroupingPlayer())
        player->RemoveFromSelectedGroup(handle->GetHID());
    RebuildSelectionGroups();
    return true;
}

// Gives the local player only while the add-to-group key is held, so callers leave the player's
// selected group alone on null.
CPlayer* CSelection::GroupingPlayer() const
{
    CGameEngine* engine = m_Manager->GetGameEngine();
    const IGameFrontEnd* front = engine ? engine->GetFrontEnd() : nullptr;
    if (!front || !front->IsKeyHeld(ADD_TO_GROUP_KEY))
        return nullptr;
    return engine->GetPlayer(m_Manager->GetLocalPlayer());
}

void CSelection::ClearSelection()
{
    for (CHandle* handle : m_Selection)
        handle->SetSelected(false);
    m_Selection.clear();
    // The groups stay: focusing still walks the old clusters while their objects exist.
    const int32_t local = m_Manager->GetLocalPlayer();
    CGameEngine* engine = m_Manager->GetGameEngine();
    if (CPlayer* player = engine ? engine->GetPlayer(local) : nullptr)
        player->ClearSelectedGroup();
    m_Manager->GetEconomy().RefreshHud(local, kHudRefreshSelection);
}

void CSelection::RemoveNonWalkersFromSelection(int32_t propertyId)
{
    // The partition keeps the order of those that stay and, unlike std::remove_if, leaves the
    // dropped pointers intact behind them, where the loop below still needs them to clear their
    // flags.
    auto keep = std::stable_partition(m_Selection.begin(), m_Selection.end(),
                                      [&](const CHandle* h) { return h->HasProperty(propertyId, true); });
    for (auto it = keep; it != m_Selection.end(); ++it)
        (*it)->SetSelected(false);
    m_Selection.erase(keep, m_Selection.end());
    RebuildSelectionGroups();
}

// Overrides the hero order for one object; Insert does not re-sort the members already listed.
// SelectNextHandleOfGuid takes the front member as the current one.
void CSelection::MoveToFrontOfSelection(HID hid)
{
    CHandle* handle = m_Manager->GetHandle(hid, false);
    auto it = std::find(m_Selection.begin(), m_Selection.end(), handle);
    if (!handle || it == m_Selection.end() || it == m_Selection.begin())
        return;
    m_Selection.erase(it);
    m_Selection.insert(m_Selection.begin(), handle);
}

void CSelection::ClearSelectionGroups()
{
    m_SelectionGroups.clear();
    m_SelectionGroupCursor = -1;
}

// Each object joins the group whose first member is nearest, so the result depends on selection
// order. With objects in a row at cells 0, 4 and 8, the second joins the first, but the third
// opens a new group: it is 8 from the first, and its distance of 4 to the second is not asked.
// Exactly 5 cells also opens a new group.
void CSelection::RebuildSelectionGroups()
{
    ClearSelectionGroups();
    if (m_Selection.empty())
        return;
    for (CHandle* handle : m_Selection) {
        std::vector<HID>* nearest = nullptr;
        Fixed best = kGroupRadius;
        for (std::vector<HID>& group : m_SelectionGroups) {
            const CHandle* first = m_Manager->GetHandle(group.front(), false);
            if (!first)
                continue;
            const Fixed distance = PointDistance(handle->GetPos(), first->GetPos());
            if (distance < best) {
                best = distance;
                nearest = &group;
            }
        }
        if (nearest)
            nearest->push_back(handle->GetHID());
        else
            m_SelectionGroups.push_back({handle->GetHID()});
    }
    m_SelectionGroupCursor = 0;
}

bool CSelection::FocusNextGroup(float& x, float& z)
{
    if (m_SelectionGroupCursor < 0 || m_SelectionGroups.empty())
        return false;
    const std::vector<HID>& group = m_SelectionGroups[static_cast<size_t>(m_SelectionGroupCursor)];
    // The cursor moves on before the members are looked up, so a group whose objects are all gone
    // costs one failed call and does not block the next.
    m_SelectionGroupCursor = (m_SelectionGroupCursor + 1) % static_cast<int32_t>(m_SelectionGroups.size());
    float sumX = 0.0f, sumZ = 0.0f;
    int32_t count = 0;
    for (HID hid : group)
        if (const CHandle* member = m_Manager->GetHandle(hid, false)) {
            sumX += member->GetPosition().x;
            sumZ += member->GetPosition().z;
            ++count;
        }
    if (count == 0)
        return false;
    x = sumX / static_cast<float>(count);
    z = sumZ / static_cast<float>(count);
    return true;
}

bool CSelection::SelectIfWaitingWorker(CHandle* handle)
{
    // The type is tested first, so only workers are sent the job query.
    if (!handle ||
        std::find(std::begin(kWorkerGuids), std::end(kWorkerGuids), handle->GetTypeGUID()) == std::end(kWorkerGuids))
        return false;
    CMessageBlock query(PMSG_BONDSLAVE_GETSTATUS, {1, 0});
    if (handle->SendMessage(query) != kWorkerIdle)
        return false;
    ClearSelection();
    SelectHandle(handle, false);
    return true;
}

bool CSelection::SelectNextWaitingWorker(int32_t list)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return false;
    const int32_t capacity = m_Manager->Registry().GetCapacity(list);
    // Starts behind the last find and tries that slot last: with capacity 4 and cursor 2 the order
    // is 3, 0, 1, 2. A capacity of 0 skips the loop and its modulo.
    for (int32_t step = 1; step <= capacity; ++step) {
        const int32_t slot = (m_WaitingWorkerCursor + step) % capacity;
        if (SelectIfWaitingWorker(m_Manager->Registry().InSlot(list, slot))) {
            m_WaitingWorkerCursor = slot;
            return true;
        }
    }
    return false;
}

// Returns an object only if it was already the front of the selection: on a repeat call before the
// deadline, or when the search comes round to it again. Null means that another object was tried
// or none was found.
CHandle* CSelection::SelectNextHandleOfGuid(GUID guid, int32_t list, uint32_t now)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return nullptr;
    CHandle* first = m_Selection.empty() ? nullptr : m_Selection.front();
    if (guid == m_NextOfGuid && now < m_NextOfGuidDeadline && first && first->GetTypeGUID() == guid)
        return first;
    m_NextOfGuid = guid;
    m_NextOfGuidDeadline = now + NEXT_OF_GUID_MS;

    std::map<int32_t, int32_t>& cursors = m_Manager->Players().GetLastSelectedHandleIndex();
    const int32_t capacity = m_Manager->Registry().GetCapacity(list);
    auto cursor = cursors.find(guid);
    int32_t start = cursor == cursors.end() ? 0 : cursor->second;
    // The stored cursor is the found slot plus one, so after the last slot it equals the capacity
    // and wraps to 0 here.
    if (start < 0 || start >= capacity)
        start = 0;
    for (int32_t step = 0; step < capacity; ++step) {
        const int32_t slot = (start + step) % capacity;
        CHandle* handle = m_Manager->Registry().InSlot(list, slot);
        if (!handle || handle->GetTypeGUID() != guid)
            continue;
        if (handle == first)
            return first;
        ClearSelection();
        SelectHandle(handle, false);
        cursors[guid] = slot + 1;
        if (IsSelected(handle))
            m_Manager->GetEconomy().RefreshHud(list, 4);
        return nullptr;
    }
    return nullptr;
}

void CSelection::BlinkHandle(HID hid, int32_t time)
{
    CHandle* handle = m_Manager->GetHandle(hid, false);
    if (!handle)
        return;
    handle->SetBlinkTime(time);
    m_BlinkList.push_back(hid);
}

void CSelection::SetHighlightedHandle(CHandle* handle, bool timed)
{
    m_HighlightedHandle = handle;
    // Time 0 marks a highlight set without a timer.
    m_HighlightTime = timed ? CClock::GetTickCount() : 0;
}

// Drops the raw pointers to the object. The groups are not rebuilt, since their lookups skip a HID
// that no longer resolves.
void CSelection::Forget(CHandle* handle)
{
    if (m_HighlightedHandle == handle)
        m_HighlightedHandle = nullptr;
    auto it = std::find(m_Selection.begin(), m_Selection.end(), handle);
    if (it != m_Selection.end()) {
        handle->SetSelected(false);
        m_Selection.erase(it);
    }
}

// Unlike ClearSelection this touches no object, so the listed pointers need not be valid any more.
void CSelection::Reset()
{
    m_Selection.clear();
    m_BlinkList.clear();
    m_HighlightedHandle = nullptr;
    m_WaitingWorkerCursor = 0;
    ClearSelectionGroups();
}
