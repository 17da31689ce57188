/*
 * Owns the game objects in numbered slots, grouped into lists, and gives each placed object a HID
 * made of slot, list and generation, so that a HID kept after its object is gone does not fit the
 * slot's next one. A new object goes through FindFreeSlot and then Place; a loaded one goes
 * through Restore with the HID it already has. Beside the slots it keeps two game-tick lists of
 * plain pointers, an on-demand list, and queues of HIDs to kill or move, which Take leaves alone.
 * Loading needs the capacities first, then objects and running flags, before the tick lists can be
 * resolved.
 */
#include "objects/HandleRegistry.h"

#include "core/Assert.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"

#include <algorithm>
#include <list>
#include <set>

namespace {
// Slot generations wrap within the HID's eleven bits.
constexpr uint16_t kSlotGenerationCount = 2048;
// Trees and resources tick only when they burn down like buildings: resource behaviour match
// bit 0x400 and a building behaviour.
constexpr int32_t kTickingResourceMatch = 0x400 | PROPERTY_RESOURCE;

// Removes every entry equal to value and keeps the order of the rest, which the tick lists depend
// on. The value is taken by reference while elements are shifted, so it must not refer to an
// element of the same vector.
template <class T>
void EraseRegistryEntry(std::vector<T>& values, const T& value)
{
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

template <class Container> std::list<int32_t> SavedIntList(const Container& items)
{
    return std::list<int32_t>(items.begin(), items.end());
}
} // namespace

CHandleRegistry::CHandleRegistry() = default;
CHandleRegistry::~CHandleRegistry() = default;

// Returns every list to its default state, slots, generations and cursor included. The tick lists
// and queues are not touched, so objects still present have to go through DestroyAll first, or the
// tick lists would keep pointers to destroyed objects.
void CHandleRegistry::Reset()
{
    for (HandleList& list : m_Lists)
        list = HandleList{};
}

void CHandleRegistry::SetCapacity(int32_t list, int32_t capacity)
{
    // The level's capacities were checked where they were read.
    KORVANTH_ASSERT(IsList(list) && capacity >= 0 && capacity <= HANDLE_LIST_CAPACITY_MAX);
    // Resizing keeps objects in the slots that remain, but the next line sets all generations to
    // 0. Capacities therefore have to be set before objects are placed; otherwise a living
    // object's HID would no longer match its slot's generation, which Take asserts.
    m_Lists[list].handles.resize(static_cast<size_t>(capacity));
    m_Lists[list].generations.assign(static_cast<size_t>(capacity), 0);
}

int32_t CHandleRegistry::GetCapacity(int32_t list) const
{
    return IsList(list) ? static_cast<int32_t>(m_Lists[list].handles.size()) : 0;
}

// A number that is no list asks for the total over all lists.
int32_t CHandleRegistry::GetCount(int32_t list) const
{
    if (IsList(list))
        return m_Lists[list].count;
    int32_t total = 0;
    for (const HandleList& l : m_Lists)
        total += l.count;
    return total;
}

CHandle* CHandleRegistry::InSlot(int32_t list, int32_t slot) const
{
    if (!IsList(list) || slot < 0 || slot >= static_cast<int32_t>(m_Lists[list].handles.size()))
        return nullptr;
    return m_Lists[list].handles[static_cast<size_t>(slot)].get();
}

int32_t CHandleRegistry::FindFreeSlot(int32_t list)
{
    KORVANTH_ASSERT(IsList(list));
    HandleList& l = m_Lists[list];
    const int32_t capacity = static_cast<int32_t>(l.handles.size());
    // This test is what ends the search below: count equals the number of occupied slots, so with
    // count below capacity at least one slot is free. Every change to a slot has to keep count in
    // step, or the loop could run forever.
    if (l.count >= capacity)
        return -1;
    // The cursor stays on the slot it returns and moves on only when that slot is found taken.
    // With capacity 4, the cursor on 3 and slot 3 just filled, it wraps to 0 and takes the first
    // gap from there, so a slot freed behind the cursor waits until the cursor comes round again.
    while (l.handles[static_cast<size_t>(l.pointer)])
        l.pointer = (l.pointer + 1) % capacity;
    return l.pointer;
}

HID CHandleRegistry::Place(int32_t list, int32_t slot, std::unique_ptr<CHandle> handle)
{
    // Only a slot FindFreeSlot gave: a taken one would destroy its object behind the manager.
    KORVANTH_ASSERT(IsList(list) && slot >= 0 && slot < GetCapacity(list));
    KORVANTH_ASSERT(handle && !m_Lists[list].handles[static_cast<size_t>(slot)]);
    HandleList& l = m_Lists[list];
    uint16_t& generation = l.generations[static_cast<size_t>(slot)];
    // Counted up before the HID is made: a fresh slot at 0 gives its first object generation 1,
    // and 2047 is followed by 0.
    generation = static_cast<uint16_t>((generation + 1) % kSlotGenerationCount);
    if (MakeHID(slot, list, generation) == HID_NONE)
        generation = 1; // generation 0 of the first slot would be "no object"
    l.handles[static_cast<size_t>(slot)] = std::move(handle);
    ++l.count;
    return MakeHID(slot, list, generation);
}

// Hands ownership to the caller and leaves the slot's generation as it is, so the next Place
// counts on from it and the old HID stays unused until the generations wrap. Tick lists, queues
// and the on-demand list may still name the object; they are cleaned separately.
std::unique_ptr<CHandle> CHandleRegistry::Take(HID hid)
{
    // The manager takes only what it found under the HID: a stale one would take the slot's
    // next object.
    KORVANTH_ASSERT(!IsNoHID(hid) && HIDSlot(hid) < GetCapacity(HIDList(hid)));
    KORVANTH_ASSERT(m_Lists[HIDList(hid)].generations[static_cast<size_t>(HIDSlot(hid))] == HIDGeneration(hid));
    HandleList& l = m_Lists[HIDList(hid)];
    std::unique_ptr<CHandle> handle = std::move(l.handles[static_cast<size_t>(HIDSlot(hid))]);
    if (handle)
        --l.count;
    return handle;
}

// Puts a loaded object back under the HID it carries, without counting the generation up, so that
// saved references to it still fit. On false the object is destroyed, because the registry had
// already taken ownership.
bool CHandleRegistry::Restore(std::unique_ptr<CHandle> handle)
{
    if (!handle)
        return false;
    const HID hid = handle->GetHID();
    const int32_t list = HIDList(hid);
    const int32_t slot = HIDSlot(hid);
    // The order of the tests matters: the list number has to be in range before it indexes
    // m_Lists, and the slot before it indexes the handles.
    if (IsNoHID(hid) || list >= HANDLE_LIST_COUNT || slot >= static_cast<int32_t>(m_Lists[list].handles.size()) ||
        m_Lists[list].handles[static_cast<size_t>(slot)])
        return false;
    m_Lists[list].generations[static_cast<size_t>(slot)] = static_cast<uint16_t>(HIDGeneration(hid));
    m_Lists[list].handles[static_cast<size_t>(slot)] = std::move(handle);
    ++m_Lists[list].count;
    return true;
}

void CHandleRegistry::DestroyAll()
{
    m_DestroyingAll = true;
    for (HandleList& list : m_Lists) {
        for (auto& slot : list.handles) {
            // The slot is emptied before the destructor runs, so code called from there that looks
            // into the slot finds nothing instead of a half-destroyed object. The list's count is
            // corrected only after its last object is gone.
            std::unique_ptr<CHandle> owned = std::move(slot);
            owned.reset();
        }
        list.count = 0;
        list.tempRunning.clear();
    }
    m_DestroyingAll = false;
    // Cleared after the objects, so that entries added while they were being destroyed go too.
    // Capacities, generations, running flags and cursors survive.
    for (auto& tickList : m_GameTickList)
        tickList.clear();
    m_NewHandleList.clear();
    m_KillList.clear();
    m_MoveList_HID.clear();
    m_MoveList_newHandleList.clear();
    m_GameTickOnDemandList.clear();
}

// First and Next share the one cursor m_EnumPos across all lists, so only one such walk can be
// under way at a time. A walk nested inside another has to use FirstInList and NextHID, which keep
// no state.
CHandle* CHandleRegistry::First(int32_t list)
{
    m_EnumPos = 0;
    return Next(list);
}

CHandle* CHandleRegistry::Next(int32_t list)
{
    const int32_t capacity = GetCapacity(list);
    while (m_EnumPos < capacity) {
        CHandle* handle = m_Lists[list].handles[static_cast<size_t>(m_EnumPos++)].get();
        if (handle)
            return handle;
    }
    return nullptr;
}

CHandle* CHandleRegistry::FirstInList(int32_t list) const
{
    const int32_t capacity = GetCapacity(list);
    for (int32_t slot = 0; slot < capacity; ++slot)
        if (CHandle* handle = m_Lists[list].handles[static_cast<size_t>(slot)].get())
            return handle;
    return nullptr;
}

// Uses only the list and slot of the HID, not its generation, so a walk can go on after the object
// under that HID has been removed.
HID CHandleRegistry::NextHID(HID hid) const
{
    const int32_t list = HIDList(hid);
    const int32_t capacity = GetCapacity(list);
    for (int32_t slot = HIDSlot(hid) + 1; slot < capacity; ++slot)
        if (const CHandle* handle = m_Lists[list].handles[static_cast<size_t>(slot)].get())
            return handle->GetHID();
    return HID_NONE;
}

// Leaves the tick lists and the kill and move queues alone; RemoveFromTickList and DropMoves serve
// those. The handle must not be null.
void CHandleRegistry::Forget(CHandle* handle)
{
    EraseRegistryEntry(m_NewHandleList, handle);
    EraseRegistryEntry(m_GameTickOnDemandList, handle->GetHID());
}

bool CHandleRegistry::PopKill(HID& hid)
{
    if (m_KillList.empty())
        return false;
    hid = m_KillList.front();
    m_KillList.pop_front();
    return true;
}

// The two queues are parallel: entry i of one is the object, entry i of the other its target list.
// They must always grow and shrink together.
void CHandleRegistry::QueueMove(HID hid, int32_t list)
{
    m_MoveList_HID.push_back(hid);
    m_MoveList_newHandleList.push_back(list);
}

bool CHandleRegistry::PopMove(HID& hid, int32_t& list)
{
    if (m_MoveList_HID.empty())
        return false;
    hid = m_MoveList_HID.front();
    list = m_MoveList_newHandleList.front();
    m_MoveList_HID.pop_front();
    m_MoveList_newHandleList.pop_front();
    return true;
}

void CHandleRegistry::DropMoves(HID hid)
{
    // Runs from the back so that erasing an entry does not shift those still to be looked at. All
    // moves queued for the object go, not just the first.
    for (size_t i = m_MoveList_HID.size(); i-- > 0;)
        if (m_MoveList_HID[i] == hid) {
            m_MoveList_HID.erase(m_MoveList_HID.begin() + static_cast<std::ptrdiff_t>(i));
            m_MoveList_newHandleList.erase(m_MoveList_newHandleList.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

std::vector<std::pair<HID, int32_t>> CHandleRegistry::GetPendingMoves() const
{
    std::vector<std::pair<HID, int32_t>> pending;
    for (size_t i = 0; i < m_MoveList_HID.size(); ++i)
        pending.emplace_back(m_MoveList_HID[i], m_MoveList_newHandleList[i]);
    return pending;
}

bool CHandleRegistry::IsRunning(int32_t list) const
{
    return IsList(list) && m_Lists[list].running;
}

void CHandleRegistry::SetRunning(int32_t list, bool running)
{
    if (IsList(list))
        m_Lists[list].running = running;
}

const std::vector<HID>& CHandleRegistry::GetTempRunning(int32_t list) const
{
    // The shared empty vector lets an invalid list number be answered by reference too.
    static const std::vector<HID> kNone;
    return IsList(list) ? m_Lists[list].tempRunning : kNone;
}

bool CHandleRegistry::IsTempRunning(int32_t list, HID hid) const
{
    const std::vector<HID>& temp = GetTempRunning(list);
    return std::find(temp.begin(), temp.end(), hid) != temp.end();
}

void CHandleRegistry::AddTempRunning(int32_t list, HID hid)
{
    if (IsList(list))
        m_Lists[list].tempRunning.push_back(hid);
}

int32_t CHandleRegistry::RemoveTempRunning(int32_t list, HID hid)
{
    if (!IsList(list))
        return -1;
    std::vector<HID>& temp = m_Lists[list].tempRunning;
    const auto at = std::find(temp.begin(), temp.end(), hid);
    if (at == temp.end())
        return -1;
    // The position is worked out before the erase, which invalidates the iterator. Only the first
    // entry is removed, and AddTempRunning does not check for duplicates.
    const int32_t index = static_cast<int32_t>(at - temp.begin());
    temp.erase(at);
    return index;
}

std::vector<HID> CHandleRegistry::TakeTempRunning(int32_t list)
{
    if (!IsList(list))
        return {};
    std::vector<HID> taken = std::move(m_Lists[list].tempRunning);
    // A moved-from vector is valid but its content is unspecified; clearing it makes the list
    // surely empty.
    m_Lists[list].tempRunning.clear();
    return taken;
}

void CHandleRegistry::AddToTickList(CHandle* handle)
{
    if (!handle)
        return;
    // A handle is only ever in the list its index names (a new one names none).
    const int32_t index = handle->GetGameTickListIndex();
    if (index == 0 || index == 1) {
        const std::vector<CHandle*>& named = m_GameTickList[index];
        if (std::find(named.begin(), named.end(), handle) != named.end())
            return;
    }
    const int32_t list = handle->GetHandleList();
    if ((list == HANDLE_LIST_TREES || list == HANDLE_LIST_RESOURCES) &&
        !(handle->CheckMatchBits(kTickingResourceMatch) && handle->HasProperty(PROPERTY_BUILDING, true)))
        return;
    // The shorter list gets the object, and on a tie list 0, which spreads the objects over the
    // two calls: from sizes 0 and 0 they go to list 0, then 1, then 0 again.
    const int32_t target = m_GameTickList[1].size() < m_GameTickList[0].size() ? 1 : 0;
    handle->SetGameTickListIndex(target);
    m_GameTickList[target].push_back(handle);
}

// The index on the handle stays. A later AddToTickList searches the list it names, finds nothing
// there and files the object anew.
void CHandleRegistry::RemoveFromTickList(CHandle* handle)
{
    if (!handle)
        return;
    const int32_t index = handle->GetGameTickListIndex();
    if (index == 0 || index == 1)
        EraseRegistryEntry(m_GameTickList[index], handle);
}

void CHandleRegistry::AddOnDemand(HID hid)
{
    if (std::find(m_GameTickOnDemandList.begin(), m_GameTickOnDemandList.end(), hid) == m_GameTickOnDemandList.end())
        m_GameTickOnDemandList.push_back(hid);
}

void CHandleRegistry::RemoveOnDemand(HID hid)
{
    EraseRegistryEntry(m_GameTickOnDemandList, hid);
}

void CHandleRegistry::SerializeEnumPos(CTextArchive& a)
{
    a.MemberInt("m_EnumPos", m_EnumPos, 0);
}

void CHandleRegistry::SerializeListStates(CTextArchive& a, int32_t (&counts)[HANDLE_LIST_COUNT])
{
    // Per list: running flag, objects running while stopped, free-slot cursor, count.
    bool running[HANDLE_LIST_COUNT];
    std::list<int32_t> tempRunning[HANDLE_LIST_COUNT];
    int32_t pointers[HANDLE_LIST_COUNT];
    // The arrays are filled in both directions: saving writes them, loading replaces their
    // contents.
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l) {
        running[l] = m_Lists[l].running;
        tempRunning[l] = SavedIntList(m_Lists[l].tempRunning);
        pointers[l] = m_Lists[l].pointer;
        counts[l] = m_Lists[l].count;
    }
    a.MemberFixedArray("m_HandleListRunning", running, HANDLE_LIST_COUNT, 0);
    a.MemberFixedArray("m_TempRunningHandles", tempRunning, HANDLE_LIST_COUNT, 0);
    a.MemberIntArray("m_HandlePointer", pointers, HANDLE_LIST_COUNT, 0);
    // On loading, the counts read go only to the caller; the registry's own count is raised by
    // Restore, object by object, and setting it here as well would count twice.
    a.MemberIntArray("m_CurrentHandleCount", counts, HANDLE_LIST_COUNT, 0);
    if (!a.IsLoading())
        return;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l) {
        // The cursor is checked against the current capacity, so SetCapacity has to come before
        // loading. FindFreeSlot indexes with the cursor unchecked.
        const int32_t capacity = GetCapacity(l);
        // A list without slots (no level yet) has its cursor at 0.
        if (pointers[l] < 0 || (pointers[l] >= capacity && pointers[l] != 0)) {
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // the "e" after \xDF is one.
            Logger().Warning("CHandleManager: Listenzeiger %d von Liste %d au\xDF" "erhalb 0..%d.\n", pointers[l], l,
                             capacity - 1);
            a.SetLoadFailed();
            pointers[l] = 0;
        }
        m_Lists[l].running = running[l];
        m_Lists[l].tempRunning.assign(tempRunning[l].begin(), tempRunning[l].end());
        m_Lists[l].pointer = pointers[l];
    }
}

void CHandleRegistry::SerializeQueues(CTextArchive& a)
{
    a.MemberList("m_KillList", m_KillList, 0);
    a.MemberList("m_MoveList_HID", m_MoveList_HID, 0);
    a.MemberList("m_MoveList_newHandleList", m_MoveList_newHandleList, 0);
    // With unequal lengths no entry can be paired with its target for certain, so both queues are
    // dropped. The kill list is kept.
    if (a.IsLoading() && m_MoveList_HID.size() != m_MoveList_newHandleList.size()) {
        Logger().Warning("CHandleManager: %zu Listenwechsel mit %zu Ziellisten.\n", m_MoveList_HID.size(),
                         m_MoveList_newHandleList.size());
        a.SetLoadFailed();
        m_MoveList_HID.clear();
        m_MoveList_newHandleList.clear();
    }
}

void CHandleRegistry::SerializeOnDemand(CTextArchive& a)
{
    std::list<int32_t> onDemand = SavedIntList(m_GameTickOnDemandList);
    a.MemberList("m_GameTickOnDemandList", onDemand, 0);
    if (a.IsLoading())
        m_GameTickOnDemandList.assign(onDemand.begin(), onDemand.end());
}

void CHandleRegistry::SerializeSlotGenerations(CTextArchive& a)
{
    // Each entry is the HID the slot's last object had; occupied slots carry theirs in the
    // object. Optional: older savegames start their empty slots at generation 0.
    std::list<int32_t> saved;
    if (!a.IsLoading())
        for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
            for (size_t slot = 0; slot < m_Lists[l].handles.size(); ++slot)
                if (!m_Lists[l].handles[slot] && m_Lists[l].generations[slot] != 0)
                    saved.push_back(MakeHID(static_cast<int32_t>(slot), l, m_Lists[l].generations[slot]));
    a.MemberList("m_SlotGenerations", saved, -1);
    if (!a.IsLoading())
        return;
    for (const HID hid : saved) {
        const int32_t list = HIDList(hid);
        const int32_t slot = HIDSlot(hid);
        if (IsNoHID(hid) || list >= HANDLE_LIST_COUNT || slot >= GetCapacity(list) || InSlot(list, slot)) {
            RefuseReference(HID_NONE, "m_SlotGenerations", hid);
            continue;
        }
        m_Lists[list].generations[static_cast<size_t>(slot)] = static_cast<uint16_t>(HIDGeneration(hid));
    }
}

void CHandleRegistry::SerializeTickLists(CTextArchive& a)
{
    // The game-tick lists in their order: which objects tick in which call of the two-call
    // cycle, and in what order, must be the same after a load as before the save.
    std::list<int32_t> saved[kTickListCount];
    for (int32_t i = 0; i < kTickListCount; ++i)
        for (const CHandle* handle : m_GameTickList[i])
            saved[i].push_back(handle->GetHID());
    const bool found = a.MemberFixedArray("m_GameTickLists", saved, kTickListCount, -1) &&
                       (!a.IsLoading() || a.HasMember("m_GameTickLists"));
    if (!a.IsLoading())
        return;
    for (auto& tickList : m_GameTickList)
        tickList.clear();
    // One set for both lists, so an object named in each of them is refused the second time and
    // never ticks twice in a cycle.
    std::set<HID> listed;
    if (found)
        for (int32_t i = 0; i < kTickListCount; ++i)
            for (HID hid : saved[i]) {
                // Find needs the objects already in their slots, so the lists are read after
                // Restore has run for all of them.
                CHandle* handle = Find(hid);
                if (!handle || !listed.insert(hid).second) {
                    Logger().Warning("CHandleManager: Tickliste %d nennt 0x%08X doppelt oder ohne Objekt.\n", i,
                                     static_cast<unsigned>(hid));
                    a.SetLoadFailed();
                    continue;
                }
                handle->SetGameTickListIndex(i);
                m_GameTickList[i].push_back(handle);
            }
    // Lists that are present but empty count as found and stay empty; only a missing member leads
    // to the rebuild below, which needs the running flags loaded.
    if (found)
        return;
    // A savegame without the lists: every object of a running list joins one, in slot order.
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        if (m_Lists[l].running)
            for (auto& slot : m_Lists[l].handles)
                if (slot) {
                    // An index of -1 marks the object as new, so AddToTickList skips its search
                    // for an existing entry. It still leaves out trees and resources that do not
                    // tick.
                    slot->SetGameTickListIndex(-1);
                    AddToTickList(slot.get());
                }
}

CHandle* CHandleRegistry::FindNearestToOrigin(int32_t list, GUID guid) const
{
    CHandle* best = nullptr;
    int64_t bestDistance = 0;
    for (int32_t slot = 0; slot < GetCapacity(list); ++slot) {
        CHandle* h = InSlot(list, slot);
        if (!h || h->GetTypeGUID() != guid || h->HasStatus(STATUS_DIED))
            continue;
        const int64_t x = h->GetPosX(), z = h->GetPosZ();
        // Squared distance on the ground plane, in 64 bits because 32 would overflow: a coordinate
        // of 100000 already squares to 10000000000. The strict comparison below keeps the lower
        // slot on a tie, so the result does not depend on anything but slot order.
        const int64_t d = x * x + z * z;
        if (!best || d < bestDistance) {
            best = h;
            bestDistance = d;
        }
    }
    return best;
}
