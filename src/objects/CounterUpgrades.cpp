/*
 * Keeps the running upgrades in the order they were added, at most one per GUID. Tick counts them
 * down, removes an expired one and returns its GUID, so a caller learns of an ending there.
 * EndByInitiator merely expires entries and leaves their removal to later ticks.
 * DropStrayLoadedEntries checks the initiators that Serialize has read.
 */
#include "objects/CounterUpgrades.h"

#include "core/TextArchive.h"
#include "objects/SavegameChecks.h"

#include <algorithm>

bool CCounterUpgrades::Add(GUID guid, int32_t time, HID initiator)
{
    if (Contains(guid))
        return false;
    m_CounterUpgrades.push_back({guid, time, initiator});
    return true;
}

bool CCounterUpgrades::Contains(GUID guid) const
{
    return std::any_of(m_CounterUpgrades.begin(), m_CounterUpgrades.end(),
                       [guid](const CounterUpgradeEntry& e) { return e.GUID_ == guid; });
}

// An entry of Time 250 goes to 150, then 50, and ends on the third tick. When two expire together,
// the earlier in the list ends now and the other on the next tick.
GUID CCounterUpgrades::Tick()
{
    GUID ended = 0;
    for (auto it = m_CounterUpgrades.begin(); it != m_CounterUpgrades.end();) {
        if (it->Time > COUNTER_UPGRADE_TICK_MS) {
            it->Time -= COUNTER_UPGRADE_TICK_MS;
            ++it;
        } else if (ended == 0) {
            ended = it->GUID_;
            it = m_CounterUpgrades.erase(it);
        } else {
            ++it; // ends in a later tick
        }
    }
    return ended;
}

void CCounterUpgrades::DropStrayLoadedEntries(const CHandleManager& manager)
{
    // The building that bought it may be gone since: only a HID no object can carry is wrong.
    for (auto it = m_CounterUpgrades.begin(); it != m_CounterUpgrades.end();) {
        // An entry without an initiator is kept too.
        if (IsNoHID(it->InitiatorHID) || IsPossibleHID(manager, it->InitiatorHID)) {
            ++it;
            continue;
        }
        RefuseReference(HID_NONE, "InitiatorHID", it->InitiatorHID);
        it = m_CounterUpgrades.erase(it);
    }
}

void CCounterUpgrades::EndByInitiator(HID initiator)
{
    // Erasing here would lose the GUIDs that Tick reports; with Time 0 the entries end one per
    // tick.
    for (CounterUpgradeEntry& e : m_CounterUpgrades)
        if (e.InitiatorHID == initiator)
            e.Time = 0;
}

namespace {
// Wraps a plain entry as a serializable list element for MemberList.
struct EntryItem : CSerializable {
    EntryItem() = default;
    explicit EntryItem(const CounterUpgradeEntry& e) : entry(e) {}
    CounterUpgradeEntry entry;
    bool Serialize(CTextArchive& a) override
    {
        a.MemberInt("GUID", entry.GUID_, 0);
        a.MemberInt("InitiatorHID", entry.InitiatorHID, 0);
        return a.MemberInt("Time", entry.Time, 0);
    }
};
} // namespace

bool CCounterUpgrades::Serialize(CTextArchive& archive)
{
    std::list<EntryItem> items;
    if (!archive.IsLoading())
        for (const CounterUpgradeEntry& e : m_CounterUpgrades)
            items.emplace_back(e);
    const bool ok = archive.MemberList("m_CounterUpgrades", items, 0);
    if (archive.IsLoading()) {
        m_CounterUpgrades.clear();
        // Of loaded entries with the same GUID the first wins, which keeps the rule that Add
        // enforces.
        for (const EntryItem& item : items)
            if (!Contains(item.entry.GUID_))
                m_CounterUpgrades.push_back(item.entry);
    }
    return ok;
}
