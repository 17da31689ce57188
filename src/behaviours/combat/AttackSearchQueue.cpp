/*
 * Keeps a waiting list of units for each of nine handle lists and one budget of searches that all
 * the lists share. Add puts a unit at the tail, and TakeTurn lets it go once it stands near enough
 * to the front. m_Queued holds the number of entries for each HID, so Contains need not walk a
 * list, and code that changes m_Lists has to keep those counts in step. Over a tick, Snapshot
 * notes the front places and Clean later removes the noted entries it still finds there.
 */
#include "behaviours/combat/AttackSearchQueue.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"

#include <iterator>
#include <vector>

int32_t CAttackSearchQueue::ListOf(HID hid)
{
    if (IsNoHID(hid))
        return -1;
    const int32_t list = HIDList(hid);
    return list >= 0 && list < LIST_COUNT ? list : -1;
}

void CAttackSearchQueue::Count(HID hid, int32_t change)
{
    const auto it = m_Queued.try_emplace(hid, 0).first;
    it->second += change;
    // A count at zero or below loses its key, because Contains takes the mere presence of a key to
    // mean that the unit waits.
    if (it->second <= 0)
        m_Queued.erase(it);
}

void CAttackSearchQueue::RecountAll()
{
    m_Queued.clear();
    for (const CIntList& list : m_Lists)
        for (int32_t hid : list)
            Count(hid, 1);
}

void CAttackSearchQueue::Add(HID hid)
{
    const int32_t list = ListOf(hid);
    if (list >= 0) {
        // Nothing here looks for an earlier entry: a HID added twice stands in the list twice and
        // is counted as 2, so it still waits after one TakeTurn.
        m_Lists[static_cast<size_t>(list)].AddTail(hid);
        Count(hid, 1);
    }
}

void CAttackSearchQueue::Remove(HID hid)
{
    const int32_t list = ListOf(hid);
    if (list >= 0 && Contains(hid) && m_Lists[static_cast<size_t>(list)].RemoveValue(hid))
        Count(hid, -1);
}

bool CAttackSearchQueue::Contains(HID hid) const
{
    return ListOf(hid) >= 0 && m_Queued.count(hid) > 0;
}

bool CAttackSearchQueue::TakeTurn(HID hid)
{
    const int32_t list = ListOf(hid);
    if (list < 0)
        return false;
    CIntList& queue = m_Lists[static_cast<size_t>(list)];
    int32_t place = 0;
    // The budget left is also the number of front places admitted. With a budget of 3 and the list
    // A, B, C, D, the unit D at place 3 is refused; once A has gone the budget is 2, and D, now at
    // place 2, is still refused.
    for (auto it = queue.begin(); it != queue.end() && place < m_Budget; ++it, ++place)
        if (*it == hid) {
            queue.RemoveAt(it);
            Count(hid, -1);
            --m_Budget;
            return true;
        }
    return false;
}

void CAttackSearchQueue::Snapshot()
{
    for (size_t l = 0; l < m_Lists.size(); ++l) {
        auto it = m_Lists[l].begin();
        for (size_t k = 0; k < SEARCHES_PER_TICK; ++k)
            m_Snapshot[l][k] = it != m_Lists[l].end() ? *it++ : 0;
    }
}

void CAttackSearchQueue::Clean()
{
    for (size_t l = 0; l < m_Lists.size(); ++l) {
        CIntList& queue = m_Lists[l];
        // Works from the last noted place to the first, so a removal does not shift the places
        // still to be checked. Example: A, B, C were noted, B took its turn and D moved up,
        // leaving A, C, D. For k = 2 the noted C is found at place 1 and removed, for k = 1 B is
        // not found, and for k = 0 A is removed, which leaves D.
        for (int32_t k = SEARCHES_PER_TICK - 1; k >= 0; --k) {
            if (queue.GetCount() <= k)
                continue;
            const HID stale = m_Snapshot[l][static_cast<size_t>(k)];
            // Places k, k-1, ..., 0: entries only move forward during a tick.
            std::vector<CIntList::iterator> places;
            auto it = queue.begin();
            for (int32_t p = 0; p <= k && it != queue.end(); ++p, ++it)
                places.push_back(it);
            for (auto place = places.rbegin(); place != places.rend(); ++place)
                if (**place == stale) {
                    queue.RemoveAt(*place);
                    Count(stale, -1);
                    Logger().Info("Handle %X wurde nicht aus der AttackingListe gel\xf6scht\n", static_cast<unsigned>(stale));
                }
        }
    }
}

void CAttackSearchQueue::Clear()
{
    for (CIntList& list : m_Lists)
        list.RemoveAll();
    m_Queued.clear();
    m_Snapshot = {};
    m_Budget = SEARCHES_PER_TICK;
}

void CAttackSearchQueue::Serialize(CTextArchive& archive)
{
    archive.MemberIntListArray("m_SearchNewTargetQueue", m_Lists.data(), LIST_COUNT, 0);
    // The snapshot of the tick's start too: a game saved between the two calls of a tick cycle
    // must drop the same stale entries at its end as the uninterrupted one.
    std::array<int32_t, LIST_COUNT * SEARCHES_PER_TICK> snapshot{};
    // The table is flattened list by list: list 2, place 1 lands at index 2 * 3 + 1 = 7. The
    // loading loop below must use the same formula.
    for (size_t l = 0; l < LIST_COUNT; ++l)
        for (size_t k = 0; k < SEARCHES_PER_TICK; ++k)
            snapshot[l * SEARCHES_PER_TICK + k] = m_Snapshot[l][k];
    archive.MemberIntArray("m_SearchQueueSnapshot", snapshot.data(), static_cast<int>(snapshot.size()), 0);
    if (!archive.IsLoading())
        return;
    for (size_t l = 0; l < LIST_COUNT; ++l)
        for (size_t k = 0; k < SEARCHES_PER_TICK; ++k)
            m_Snapshot[l][k] = snapshot[l * SEARCHES_PER_TICK + k];
    for (size_t l = 0; l < m_Lists.size(); ++l)
        for (auto it = m_Lists[l].begin(); it != m_Lists[l].end();) {
            if (ListOf(*it) == static_cast<int32_t>(l)) {
                ++it;
                continue;
            }
            Logger().Warning("CHandleManager: m_SearchNewTargetQueue %zu nennt 0x%08X aus einer anderen Liste.\n", l,
                             static_cast<unsigned>(*it));
            it = m_Lists[l].RemoveAt(it);
        }
    // The archive filled the lists without going through Add, so the counts are rebuilt from the
    // entries that are left.
    RecountAll();
}

void CAttackSearchQueue::DropStrayLoadedEntries(const CHandleManager& manager)
{
    // Units gone since stay: the queue passes over them at their turn, as in the saved game.
    for (CIntList& list : m_Lists)
        for (auto it = list.begin(); it != list.end();) {
            const HID hid = *it;
            const CHandle* unit = IsPossibleHID(manager, hid) ? manager.GetHandle(hid, false) : nullptr;
            if (IsPossibleHID(manager, hid) && (!unit || unit->HasProperty(PROPERTY_ATTACK, true))) {
                ++it;
                continue;
            }
            RefuseReference(HID_NONE, "m_SearchNewTargetQueue", hid);
            it = list.RemoveAt(it);
        }
    RecountAll();
}
