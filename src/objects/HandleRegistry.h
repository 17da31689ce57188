#pragma once
// CHandleRegistry: where the game's objects live and in what order they are visited — the
// slots of the eleven lists with their generations (a HID names slot, list and generation), the
// enumeration cursor, the objects new since the last frame, the kill and move queues, which
// lists run, the objects that run while their list is stopped, the two game-tick lists and the
// on-demand list. It only keeps books: what an object's death or change of list means to the
// rest of the game (banners, groups, grids, names) is the handle manager's, which owns one
// registry and is the only one to change it.
//
// Every order here is game state: it decides which object ticks, is found or gets a slot first,
// so it is saved and must be the same on every machine.
// Threads: main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "core/Assert.h"
#include "objects/HID.h"

class CHandle;
class CTextArchive;

class CHandleRegistry {
public:
    static constexpr int32_t kTickListCount = 2;

    CHandleRegistry();
    ~CHandleRegistry();
    CHandleRegistry(const CHandleRegistry&) = delete;
    CHandleRegistry& operator=(const CHandleRegistry&) = delete;

    // ---- slots ----
    // Every list without slots and running; its objects must be gone already (DestroyAll).
    void Reset();
    // Empty slots of generation 0.
    void SetCapacity(int32_t list, int32_t capacity);
    // 0 for a list outside 0..10.
    int32_t GetCapacity(int32_t list) const;
    // Objects in the list; the total of all lists for an index outside 0..10.
    int32_t GetCount(int32_t list) const;
    // The object under the HID if the slot's generation matches, else null.
    CHandle* Find(HID hid) const;
    // The object in a slot, null when free or outside the list.
    CHandle* InSlot(int32_t list, int32_t slot) const;
    // The living object of GUID in list nearest to the map origin (first in slot order on ties).
    CHandle* FindNearestToOrigin(int32_t list, GUID guid) const;
    // The next free slot from the list's cursor on; -1 when the list is full.
    int32_t FindFreeSlot(int32_t list);
    // Puts an object into a free slot with the slot's next generation; returns its HID.
    HID Place(int32_t list, int32_t slot, std::unique_ptr<CHandle> handle);
    std::unique_ptr<CHandle> Take(HID hid);
    // Puts a loaded object back under its saved HID; false when the slot is taken or invalid.
    bool Restore(std::unique_ptr<CHandle> handle);
    // Destroys every object slot by slot (a destructor may still look others up) and empties
    // every list that names them.
    void DestroyAll();
    // True while DestroyAll runs: a leaving object then has no neighbours left to tell.
    bool IsDestroyingAll() const { return m_DestroyingAll; }
    // The objects of every list in slot order.
    template <class F> void ForEach(F&& visit) const;
    // The objects of one list (0..10) in slot order.
    template <class F> void ForEachInList(int32_t list, F&& visit) const;

    // ---- enumeration: one cursor, so a nested enumeration disturbs it ----
    CHandle* First(int32_t list);
    CHandle* Next(int32_t list);
    CHandle* FirstInList(int32_t list) const;
    HID NextHID(HID hid) const;

    // ---- objects new since the frame update last took them ----
    const std::vector<CHandle*>& GetNew() const { return m_NewHandleList; }
    void ClearNew() { m_NewHandleList.clear(); }
    // An object that comes back into the world (a tent set up again) is drawn as a new one.
    void AddNew(CHandle* handle) { m_NewHandleList.push_back(handle); }
    // Drops every pointer and HID of the object outside its slot (new and on-demand lists).
    void Forget(CHandle* handle);

    // ---- kill and move queues ----
    void QueueKill(HID hid) { m_KillList.push_back(hid); }
    bool PopKill(HID& hid);
    const std::deque<HID>& GetKillList() const { return m_KillList; }
    void QueueMove(HID hid, int32_t list);
    bool PopMove(HID& hid, int32_t& list);
    // An object that is gone must not be named by a queued move.
    void DropMoves(HID hid);
    std::vector<std::pair<HID, int32_t>> GetPendingMoves() const;

    // ---- running lists and objects running while their list is stopped ----
    bool IsRunning(int32_t list) const;
    void SetRunning(int32_t list, bool running);
    const std::vector<HID>& GetTempRunning(int32_t list) const;
    bool IsTempRunning(int32_t list, HID hid) const;
    void AddTempRunning(int32_t list, HID hid);
    // The object's place in the list before it was taken out; -1 when it was not in it.
    int32_t RemoveTempRunning(int32_t list, HID hid);
    // Empties the list's entries and hands them over.
    std::vector<HID> TakeTempRunning(int32_t list);

    // ---- the two game-tick lists and the on-demand list ----
    const std::vector<CHandle*>& GetTickList(int32_t index) const { return m_GameTickList[index & 1]; }
    // Into the shorter list (the first on a tie) unless already in the one its index names;
    // trees and resources only when they can burn down like buildings.
    void AddToTickList(CHandle* handle);
    void RemoveFromTickList(CHandle* handle);
    const std::vector<HID>& GetOnDemand() const { return m_GameTickOnDemandList; }
    void AddOnDemand(HID hid);
    void RemoveOnDemand(HID hid);

    // ---- savegame members, each written where the handle manager's member list has it ----
    void SerializeEnumPos(CTextArchive& archive);
    // "m_HandleListRunning", "m_TempRunningHandles", "m_HandlePointer", "m_CurrentHandleCount";
    // savedCounts: the saved counts, which the objects read afterwards must match.
    void SerializeListStates(CTextArchive& archive, int32_t (&savedCounts)[HANDLE_LIST_COUNT]);
    void SerializeQueues(CTextArchive& archive);
    void SerializeOnDemand(CTextArchive& archive);
    // "m_SlotGenerations": the generation each empty slot last gave, so that the next object
    // there gets the HID it would have got in the game that was saved.
    void SerializeSlotGenerations(CTextArchive& archive);
    // "m_GameTickLists"; a savegame without them puts every object of a running list in one.
    void SerializeTickLists(CTextArchive& archive);

private:
    struct HandleList {
        std::vector<std::unique_ptr<CHandle>> handles;
        std::vector<uint16_t> generations;
        int32_t pointer = 0;
        int32_t count = 0;
        bool running = true;
        std::vector<HID> tempRunning;
    };
    static bool IsList(int32_t list) { return list >= 0 && list < HANDLE_LIST_COUNT; }

    HandleList m_Lists[HANDLE_LIST_COUNT];
    int32_t m_EnumPos = 0;
    std::vector<CHandle*> m_NewHandleList;
    std::deque<HID> m_KillList;
    std::deque<HID> m_MoveList_HID;
    std::deque<int32_t> m_MoveList_newHandleList;
    std::vector<CHandle*> m_GameTickList[kTickListCount];
    std::vector<HID> m_GameTickOnDemandList;
    bool m_DestroyingAll = false;
};

inline constexpr int32_t HANDLE_LIST_CAPACITY_MAX = 49999;
inline constexpr int32_t GAME_TICK_LIST_COUNT = CHandleRegistry::kTickListCount;

// Inline: the simulation names objects by HID and looks them up many times a unit and step.
inline CHandle* CHandleRegistry::Find(HID hid) const
{
    if (IsNoHID(hid))
        return nullptr;
    const int32_t list = HIDList(hid);
    const int32_t slot = HIDSlot(hid);
    if (list >= HANDLE_LIST_COUNT || slot >= static_cast<int32_t>(m_Lists[list].handles.size()) ||
        m_Lists[list].generations[static_cast<size_t>(slot)] != HIDGeneration(hid))
        return nullptr;
    return m_Lists[list].handles[static_cast<size_t>(slot)].get();
}

template <class F> void CHandleRegistry::ForEach(F&& visit) const
{
    for (const HandleList& list : m_Lists)
        for (const auto& slot : list.handles)
            if (slot)
                visit(*slot);
}

template <class F> void CHandleRegistry::ForEachInList(int32_t list, F&& visit) const
{
    KORVANTH_ASSERT(IsList(list));
    for (const auto& slot : m_Lists[list].handles)
        if (slot)
            visit(*slot);
}
