// The attacked positions feed the AI's defence: the nearest place is taken, and a loaded game
// must offer the same places as the running one.
#include "objects/HandlePlayerRecords.h"

#include "core/Fixed.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/SavegameChecks.h"

#include <algorithm>
#include <iterator>

// Keeps small tables per player list and per object, and passes them to the text archive for
// saving and loading. Accessors that take a list check its range first, so a bad one reads as
// empty or zero and is never used as an array index. Attacked positions flow from NoteAttacked to
// TakeNearestAttacked, which removes what it hands out. After a load, DropStrayLoadedEntries
// tidies trigger flags and head hunters against the manager.
bool SerializeRecord(CTextArchive& archive, AttackedPosition& position, int flags)
{
    archive.MemberInt("time", position.time, flags);
    archive.MemberInt("x", position.x, flags);
    archive.MemberInt("z", position.z, flags);
    return true;
}

void CHandlePlayerRecords::SetTriggerFlag(HID hid, int32_t bit, bool set)
{
    const uint32_t mask = 1u << (static_cast<uint32_t>(bit) % 32u);
    // An object without an entry gets one starting at 0, even when a bit is only being cleared.
    // HasTriggerFlag uses find instead, so a query adds nothing.
    uint32_t& word = m_HIDTriggerFlags[hid];
    word = set ? (word | mask) : (word & ~mask);
}

bool CHandlePlayerRecords::HasTriggerFlag(HID hid, int32_t bit) const
{
    auto it = m_HIDTriggerFlags.find(hid);
    return it != m_HIDTriggerFlags.end() && (it->second >> (static_cast<uint32_t>(bit) % 32u)) & 1u;
}

void CHandlePlayerRecords::NoteAttacked(HID hid, int32_t tick, int32_t x, int32_t z)
{
    const int32_t list = HIDList(hid);
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return;
    // One entry is held per object, so a further attack on it replaces the earlier tick and cell.
    m_AttackedPositions[list][hid] = AttackedPosition{tick, x, z};
}

bool CHandlePlayerRecords::TakeNearestAttacked(int32_t list, int32_t& x, int32_t& z)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT || m_AttackedPositions[list].empty())
        return false;
    auto& entries = m_AttackedPositions[list];
    // The end iterator stands for nothing found yet. The first entry is therefore taken whatever
    // its distance, and the starting 0 in best is never compared.
    auto nearest = entries.end();
    Fixed best = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Cells stay far below the Fixed range, so the differences cannot wrap.
        const Fixed d = FixedLength2D(IntToFixed(x - it->second.x), IntToFixed(z - it->second.z));
        // Only a strictly smaller distance replaces the choice, so on a tie the entry earlier in
        // the map's key order wins, independent of the order of the attacks. From (10, 10), cell
        // (13, 14) is 5 away and (10, 12) is 2 away, so the second is taken.
        if (nearest == entries.end() || d < best) {
            nearest = it;
            best = d;
        }
    }
    // x and z are also the search origin, so they are overwritten only after the loop, and they
    // are copied before the erase invalidates the iterator.
    x = nearest->second.x;
    z = nearest->second.z;
    entries.erase(nearest);
    return true;
}

const std::map<HID, AttackedPosition>& CHandlePlayerRecords::GetAttackedPositions(int32_t list) const
{
    // The function returns a reference, so the empty map for a bad list must outlive the call.
    static const std::map<HID, AttackedPosition> none;
    return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? m_AttackedPositions[list] : none;
}

const std::vector<HID>& CHandlePlayerRecords::GetEliteSlots(int32_t list) const
{
    static const std::vector<HID> kNone;
    return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? m_EliteSlots[list] : kNone;
}

bool CHandlePlayerRecords::SetEliteSlotUsed(int32_t list, HID hid, bool used)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return false;
    std::vector<HID>& slots = m_EliteSlots[list];
    // Searching first keeps a HID from being entered twice and makes removing an absent one
    // harmless. The remaining slots keep their order.
    auto it = std::find(slots.begin(), slots.end(), hid);
    if (used && it == slots.end())
        slots.push_back(hid);
    else if (!used && it != slots.end())
        slots.erase(it);
    return true;
}

void CHandlePlayerRecords::ClearEliteSlots()
{
    for (auto& slots : m_EliteSlots)
        slots.clear();
}

HID CHandlePlayerRecords::GetHeadHunter(int32_t slot) const
{
    return slot >= 0 && slot < kHeadHunterSlots ? m_HeadHunters[slot] : HID_NONE;
}

void CHandlePlayerRecords::SetHeadHunter(int32_t slot, HID hid)
{
    if (slot >= 0 && slot < kHeadHunterSlots)
        m_HeadHunters[slot] = hid;
}

void CHandlePlayerRecords::ChangeFlagsCounter(int32_t list, bool increase)
{
    // A bad list is redirected, not dropped: -1 and 9 both count at index 8. The counter has no
    // lower bound, so each decrease needs its matching increase.
    const int32_t index = (list >= 0 && list < HANDLE_LIST_PLAYER_COUNT) ? list : kNobody;
    m_FlagsCounter[index] += increase ? 1 : -1;
}

int32_t CHandlePlayerRecords::GetFlagsCounter(int32_t list) const
{
    // The upper bound is inclusive here because kNobody is a valid index of the array, which has
    // one element more than there are player lists.
    return list >= 0 && list <= kNobody ? m_FlagsCounter[list] : 0;
}

void CHandlePlayerRecords::SetPlayerFightMode(int32_t list, int32_t mode)
{
    if (list >= 0 && list <= kNobody)
        m_PlayerFightMode[list] = mode;
}

int32_t CHandlePlayerRecords::GetPlayerFightMode(int32_t list) const
{
    return list >= 0 && list <= kNobody ? m_PlayerFightMode[list] : 0;
}

void CHandlePlayerRecords::ResetFightModes(int32_t mode)
{
    // Covers the nobody entry as well as the player lists.
    std::fill(std::begin(m_PlayerFightMode), std::end(m_PlayerFightMode), mode);
}

void CHandlePlayerRecords::SerializeHeadHunters(CTextArchive& a)
{
    a.MemberIntArray("m_HeadHunters", m_HeadHunters, kHeadHunterSlots, 0);
}

void CHandlePlayerRecords::SerializeTriggerFlags(CTextArchive& a)
{
    a.MemberMap("m_HIDTrigger", m_HIDTriggerFlags, 0);
}

void CHandlePlayerRecords::SerializeFlagsCounter(CTextArchive& a)
{
    // The length includes the nobody entry, and the fight modes below are saved the same way.
    a.MemberIntArray("m_FlagsCounter", m_FlagsCounter, HANDLE_LIST_PLAYER_COUNT + 1, 0);
}

void CHandlePlayerRecords::SerializeFightModes(CTextArchive& a)
{
    a.MemberIntArray("m_PlayerFightMode", m_PlayerFightMode, HANDLE_LIST_PLAYER_COUNT + 1, 0);
}

void CHandlePlayerRecords::SerializeButtonsAndSelection(CTextArchive& a)
{
    a.MemberIntBoolMap("m_ButtonLocked", m_ButtonLocked, 0);
    a.MemberMap("m_LastSelectedHandleIndex", m_LastSelectedHandleIndex, 0);
    if (!a.IsLoading())
        return;
    // The index is a slot + 1 and only ever grows from 0.
    for (auto it = m_LastSelectedHandleIndex.begin(); it != m_LastSelectedHandleIndex.end();)
        if (it->second < 0) {
            Logger().Warning("CHandleManager: Auswahlindex %d f\xFCr GUID %d verworfen.\n", it->second, it->first);
            // Marks the load as failed, but the loop goes on so that every negative index is
            // logged and removed.
            a.SetLoadFailed();
            // Erasing yields the next entry, which is why the loop header has no increment.
            it = m_LastSelectedHandleIndex.erase(it);
        } else {
            ++it;
        }
}

void CHandlePlayerRecords::SerializeAttackedPositions(CTextArchive& archive)
{
    // A savegame without the lists loads with none.
    if (archive.IsLoading())
        for (auto& entries : m_AttackedPositions)
            entries.clear();
    archive.MemberMapArray("m_AttackedPositions", m_AttackedPositions, HANDLE_LIST_PLAYER_COUNT, -1);
}

void CHandlePlayerRecords::DropStrayLoadedEntries(const CHandleManager& manager)
{
    // Works on the loaded tables in place, so it must follow SerializeTriggerFlags and
    // SerializeHeadHunters.
    DropStrayManagerEntries(manager, m_HIDTriggerFlags, m_HeadHunters);
}
