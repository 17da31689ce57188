#pragma once
// Counter upgrades: bought by a player at one of its buildings, they weaken every enemy for a
// time. The list counts them down by 100 per handle-manager tick; at most one ends per tick.
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstdint>
#include <list>

struct CounterUpgradeEntry {
    GUID GUID_ = 0;
    int32_t Time = 0;
    HID InitiatorHID = HID_NONE;
};

inline constexpr int32_t COUNTER_UPGRADE_TICK_MS = 100;

class CHandleManager;

class CCounterUpgrades : public CSerializable {
public:
    // False (nothing added) when that GUID already runs.
    bool Add(GUID guid, int32_t time, HID initiator);
    bool Contains(GUID guid) const;
    // The GUID of the entry that ended in this tick, 0 when none did.
    GUID Tick();
    void EndByInitiator(HID initiator);
    const std::list<CounterUpgradeEntry>& GetEntries() const { return m_CounterUpgrades; }
    // After the objects are loaded: entries whose initiator is a HID no object of the level can
    // carry are dropped with a log line.
    void DropStrayLoadedEntries(const CHandleManager& manager);
    // "m_CounterUpgrades": elements with "GUID", "InitiatorHID", "Time".
    bool Serialize(CTextArchive& archive) override;

private:
    std::list<CounterUpgradeEntry> m_CounterUpgrades;
};
