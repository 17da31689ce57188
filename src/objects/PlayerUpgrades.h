#pragma once
// CPlayerUpgrades: what the players have upgraded. Per list the applied upgrades in order and
// per object type the upgrade table its values read, fixed sums set by hand, the upgrade bits,
// counter and temporary upgrades, and the stack of upgrades the tick applies. Part of the
// handle manager, which it asks for objects, configuration values, counters and players.
//
// Threads: game thread only.
#include "objects/CounterUpgrades.h"
#include "objects/HID.h"
#include "objects/TempUpgradeDefs.h"
#include "objects/UpgradeBits.h"
#include "objects/UpgradeTable.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CHandleManager;
class CTextArchive;

inline constexpr int32_t UPGRADE_LIST_COUNT = 9;

class CPlayerUpgrades {
public:
    explicit CPlayerUpgrades(CHandleManager& manager);
    ~CPlayerUpgrades();
    CPlayerUpgrades(const CPlayerUpgrades&) = delete;
    CPlayerUpgrades& operator=(const CPlayerUpgrades&) = delete;

    void ApplyUpgrade(int32_t list, GUID upgrade, bool timed);
    void RemoveUpgrade(int32_t list, GUID upgrade);
    // Applied upgrades of a list in order; empty outside 0..8.
    const std::list<int32_t>& GetUpgradeList(int32_t list) const;
    std::vector<GUID> GetPlayerUpgrades(int32_t list) const;
    // Object types whose upgrade list in the project catalogue names the upgrade.
    std::vector<GUID> GetUpgradeTargets(GUID upgrade) const;
    // The percentage of a value: the fixed sum plus the object type's upgrade table.
    int32_t GetUpgradeSum(int32_t list, GUID guid, int32_t valueId) const;
    void SetUpgradeSum(int32_t list, GUID guid, int32_t valueId, int32_t percent);
    bool HasUpgradeTable(int32_t list, GUID guid) const;

    // Upgrades.ini and tempupgrades.ini.
    bool ReadUpgradesIni(const std::string& path = "data/gifcon/upgrades.ini");
    bool ReadTempUpgradesIni(const std::string& path = "data/gifcon/tempupgrades.ini");
    bool GetTempUpgrade(GUID upgrade, TempUpgradeDef& out) const;

    CUpgradeBits& UpgradeBits() { return m_UpgradeBits; }
    uint32_t GetUpgradeBits(HID hid) const;

    CCounterUpgrades& CounterUpgrades() { return m_CounterUpgrades; }
    const CCounterUpgrades& CounterUpgrades() const { return m_CounterUpgrades; }
    bool StartCounterUpgrade(GUID upgrade, HID building);
    void FinishCounterUpgrade(GUID upgrade);
    int32_t CountRunningCounterUpgrades(int32_t list) const;
    // The counter upgrade ending now, if any, is finished.
    void TickCounterUpgrades();

    CTempUpgradeDefs& TempUpgrades() { return m_TempUpgrades; }
    const CTempUpgradeDefs& TempUpgrades() const { return m_TempUpgrades; }

    // Upgrades to apply (or remove) at the second half of the next cycle, in order; the
    // handler applies one entry (the player upgrades install it).
    using UpgradeHandler = std::function<void(CHandleManager&, int32_t list, GUID upgrade, bool apply)>;
    void SetUpgradeHandler(UpgradeHandler handler) { m_UpgradeHandler = std::move(handler); }
    void QueueUpgrade(int32_t list, GUID upgrade, bool apply);
    size_t GetUpgradeStackSize() const { return m_UpgradeStack.size(); }
    // Applies the stack as it stands; upgrades queued meanwhile wait for the next call.
    void RunUpgradeStack();

    // The manager's savegame members, each called at its place.
    void SerializeGuidUpgrades(CTextArchive& archive);
    void SerializeUpgradeList(CTextArchive& archive);
    void SerializeTempUpgrades(CTextArchive& archive);
    void SerializeUpgradeStack(CTextArchive& archive);
    void SerializeCounterUpgrades(CTextArchive& archive);

private:
    struct StackEntry {
        int32_t list;
        GUID upgrade;
        bool apply;
    };

    CHandleManager& m_Manager;
    std::map<GUID, std::unique_ptr<CUpgradeTable>> m_GuidUpgrades[UPGRADE_LIST_COUNT];
    std::list<int32_t> m_UpgradeList[UPGRADE_LIST_COUNT];
    std::map<std::tuple<int32_t, GUID, int32_t>, int32_t> m_UpgradeSums;
    CCounterUpgrades m_CounterUpgrades;
    CTempUpgradeDefs m_TempUpgrades;
    CUpgradeBits m_UpgradeBits;
    std::vector<StackEntry> m_UpgradeStack;
    UpgradeHandler m_UpgradeHandler;
};
