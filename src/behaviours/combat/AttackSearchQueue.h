#pragma once
// The queue that meters the attack behaviours' automatic target searches: one list of waiting
// units per handle list 0..8, at most three searches per manager tick in the whole game. Each
// unit searches at most once in 1500 ms (its own counter) and only after a cheap rectangle test
// found an enemy, so the costly searches stay few. Saved as "m_SearchNewTargetQueue".
//
// Threads: game thread only.
#include "core/IntList.h"
#include "objects/HID.h"

#include <array>
#include <cstdint>
#include <unordered_map>

class CHandleManager;
class CTextArchive;

class CAttackSearchQueue {
public:
    static constexpr int32_t LIST_COUNT = 9;
    static constexpr int32_t SEARCHES_PER_TICK = 3;

    // HIDs of other handle lists never enter.
    void Add(HID hid);
    void Remove(HID hid);
    bool Contains(HID hid) const;
    // Takes hid out when it stands among the first n of its list, n the budget left (which
    // then drops by one); false otherwise.
    bool TakeTurn(HID hid);

    // Manager tick: the first three of each list at its start, the budget in every call, and at
    // its end the entries of the snapshot that are still in front (their owners stopped asking)
    // are dropped with an INFO line.
    void Snapshot();
    void ResetBudget() { m_Budget = SEARCHES_PER_TICK; }
    void Clean();

    const CIntList& GetList(int32_t list) const { return m_Lists[static_cast<size_t>(list)]; }
    int32_t GetBudget() const { return m_Budget; }
    void Clear();
    // The nine lists under "m_SearchNewTargetQueue"; a loaded HID of another list is dropped
    // with a log line.
    void Serialize(CTextArchive& archive);
    // After a load, once the objects are back: entries that name no unit with an attack
    // behaviour (nor one gone since) are dropped, each with a log line.
    void DropStrayLoadedEntries(const CHandleManager& manager);

private:
    static int32_t ListOf(HID hid);
    void Count(HID hid, int32_t change);
    void RecountAll();

    std::array<CIntList, LIST_COUNT> m_Lists;
    // How often each HID stands in the lists: every waiting unit asks each tick whether it
    // waits, and walking a list of thousands for that cost more than the search it meters.
    // Only looked up, never walked.
    std::unordered_map<HID, int32_t> m_Queued;
    std::array<std::array<HID, SEARCHES_PER_TICK>, LIST_COUNT> m_Snapshot{};
    int32_t m_Budget = SEARCHES_PER_TICK;
};
