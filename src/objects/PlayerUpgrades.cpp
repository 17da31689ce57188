// Player upgrades, the upgrade stack, upgrade bits and counter upgrades.
#include "objects/PlayerUpgrades.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/ButtonMouseMode.h"
#include "objects/Handle.h"
#include "objects/FireSettings.h"
#include "objects/HandleManager.h"
#include "core/TextArchive.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ManagerRecords.h"
#include "objects/TargetDefinitions.h"
#include "objects/Tournament.h"
#include "behaviours/Property.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int32_t kUpgradePlayers = 8;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr GUID kEliteDrawGuid = 9305;
constexpr int32_t kValueHousing = 22;
constexpr int32_t kValueLivingSpace = 27;
constexpr int32_t kUpgradeValueTime = 13;
constexpr int32_t kCounterUpgradeMinMs = 1000;
constexpr int32_t kCounterUpgradeDefaultMs = 10000;
constexpr int32_t kPayPercent = -100;
constexpr uint32_t kInfoAtBuilding = 0x10000;
constexpr int32_t kHudSelected = -1;
// The three nations' fire-guard training lets their guards douse at full strength.
constexpr GUID kFireguardUpgrades[] = {9390, 9790, 10190};
constexpr int32_t kUpgradeFireguardEfficiency = 1;

bool IsTarget(const std::vector<GUID>& targets, GUID guid)
{
    return std::find(targets.begin(), targets.end(), guid) != targets.end();
}

// Walks the slots of one list and calls f for each occupied one of a target type. An object is
// visited once even if its type is listed twice.
template <class F> void ForEachTarget(CHandleManager& hm, int32_t list, const std::vector<GUID>& targets, F&& f)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = hm.Registry().InSlot(list, slot))
            if (IsTarget(targets, h->GetTypeGUID()))
                f(*h);
}
} // namespace

std::vector<GUID> CPlayerUpgrades::GetUpgradeTargets(GUID upgrade) const
{
    std::vector<GUID> targets;
    if (m_Manager.GetGameEngine())
        m_Manager.GetGameEngine()->GetProjectCatalog().GetObjectUpgrades(upgrade, targets);
    return targets;
}

const std::list<int32_t>& CPlayerUpgrades::GetUpgradeList(int32_t list) const
{
    static const std::list<int32_t> none;
    return list >= 0 && list < UPGRADE_LIST_COUNT ? m_UpgradeList[list] : none;
}

// A permanent upgrade takes its targets out of the player statistics, changes their tables,
// records the upgrade and puts them back. A timed one counts the upgrade, writes the percentages
// and raises the objects' counter; FinishCounterUpgrade holds the opposite steps.
void CPlayerUpgrades::ApplyUpgrade(int32_t list, GUID upgrade, bool timed)
{
    m_Manager.Guids().AddGuidCount(list, upgrade, 1);
    // The draw is all this upgrade does besides its GUID count: it gets no table entry and is not
    // added to m_UpgradeList.
    if (upgrade == kEliteDrawGuid) {
        m_Manager.GetTournament().Draw(list);
        return;
    }
    Logger().Info("Upgrade GUID %d wird ausgef\xfchrt:\n", upgrade);
    const std::vector<GUID> targets = GetUpgradeTargets(upgrade);
        // The objects leave the statistics while the old percentages still hold; after the tables
        // change, what is taken out could differ from what was put in.
        if (!timed)
        ForEachTarget(m_Manager, list, targets, [](CHandle& h) { h.RemoveFromPlayerStats(); });
    for (GUID target : targets) {
        for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v) {
            // The store keeps a value's percentage under its ID plus UPGRADE_PERCENT_OFFSET.
            // Values at 0 are skipped, so an upgrade creates no table for a type it leaves
            // unchanged.
            const int32_t percent = m_Manager.GetConfigStore().GetConfigValue(list, upgrade, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET));
            if (percent == 0)
                continue;
            Logger().Info("F\xfcr GUID %d in HandleList %d wird Wert %d um %d%% ver\xe4ndert\n", target, list, v, percent);
            if (list >= 0 && list < UPGRADE_LIST_COUNT) {
                // operator[] inserts a null pointer for a new type, which is filled at once.
                // RemoveUpgrade and GetUpgradeSum dereference the tables without a null test, so
                // no empty pointer may stay in the map.
                std::unique_ptr<CUpgradeTable>& table = m_GuidUpgrades[list][target];
                if (!table)
                    table = std::make_unique<CUpgradeTable>();
                table->SetPercent(upgrade, v, percent);
            }
        }
        if (timed)
            ForEachTarget(m_Manager, list, {target}, [](CHandle& h) { h.AddShowCounterUpgrade(1); });
    }
    // The rest is permanent: the fire setting, the list entry from which the upgrade bits are
    // computed, and the living space. FinishCounterUpgrade takes none of it back, so a timed
    // upgrade must stop here.
    if (timed)
        return;
    if (std::find(std::begin(kFireguardUpgrades), std::end(kFireguardUpgrades), upgrade) != std::end(kFireguardUpgrades))
        m_Manager.Fire().SetFireSetting(list, kUpgradeFireguardEfficiency, 1);
    if (list >= 0 && list < UPGRADE_LIST_COUNT)
        m_UpgradeList[list].push_back(upgrade);
    if (list >= 0 && list < kUpgradePlayers && m_Manager.GetGameEngine())
        if (CPlayer* player = m_Manager.GetGameEngine()->GetPlayer(list)) {
            // RemoveUpgrade adds the same two values negated: a configured 5 gives +5 here and -5
            // there.
            player->AddResource(RESOURCE_LIVINGSPACE_USED, m_Manager.GetConfigStore().GetConfigValue(list, upgrade, kValueHousing));
            player->AddResource(RESOURCE_LIVINGSPACE, m_Manager.GetConfigStore().GetConfigValue(list, upgrade, kValueLivingSpace));
        }
    ForEachTarget(m_Manager, list, targets, [](CHandle& h) { h.AddToPlayerStats(kAllBits, 0); });
}

void CPlayerUpgrades::RemoveUpgrade(int32_t list, GUID upgrade)
{
    if (list < 0 || list >= kUpgradePlayers)
        return;
    m_Manager.Guids().AddGuidCount(list, upgrade, -1);
        // Only the first match is erased, so an upgrade applied twice stays in the list once.
        auto it = std::find(m_UpgradeList[list].begin(), m_UpgradeList[list].end(), upgrade);
    if (it != m_UpgradeList[list].end())
        m_UpgradeList[list].erase(it);
    const std::vector<GUID> targets = GetUpgradeTargets(upgrade);
    ForEachTarget(m_Manager, list, targets, [](CHandle& h) { h.RemoveFromPlayerStats(); });
    // Walks all tables of the list, not just the targets, so a table loses the upgrade even if the
    // catalogue does not name its type as a target.
    for (auto& [guid, table] : m_GuidUpgrades[list])
        table->RemoveUpgrade(upgrade);
    if (m_Manager.GetGameEngine())
        if (CPlayer* player = m_Manager.GetGameEngine()->GetPlayer(list)) {
            player->AddResource(RESOURCE_LIVINGSPACE_USED, -m_Manager.GetConfigStore().GetConfigValue(list, upgrade, kValueHousing));
            player->AddResource(RESOURCE_LIVINGSPACE, -m_Manager.GetConfigStore().GetConfigValue(list, upgrade, kValueLivingSpace));
        }
    ForEachTarget(m_Manager, list, targets, [](CHandle& h) { h.AddToPlayerStats(kAllBits, 0); });
}

bool CPlayerUpgrades::ReadUpgradesIni(const std::string& path) { return m_UpgradeBits.Load(path); }

uint32_t CPlayerUpgrades::GetUpgradeBits(HID hid) const
{
    const int32_t list = HIDList(hid);
    if (list >= HANDLE_LIST_TREES)
        return 0;
    const std::list<int32_t>& applied = GetUpgradeList(list);
    const CHandle* object = m_Manager.GetHandle(hid, false);
    return m_UpgradeBits.ComputeMask(std::vector<GUID>(applied.begin(), applied.end()),
                                                  [&](int32_t buttonMsg) {
                                                      const CButtonMouseMode* definition = m_Manager.GetTargets().FindTargetDefinition(buttonMsg);
                                                      // There are three answers: -1 when the definition or
                                                      // the object is missing, otherwise 1 or 0 for
                                                      // whether the object matches the definition's rules.
                                                      if (!definition || !object)
                                                          return -1;
                                                      return object->Match(definition->m_MyRules, list, nullptr) ? 1 : 0;
                                                  });
}

int32_t CPlayerUpgrades::CountRunningCounterUpgrades(int32_t list) const
{
    int32_t n = 0;
    for (const CounterUpgradeEntry& entry : m_CounterUpgrades.GetEntries())
        n += HIDList(entry.InitiatorHID) == list ? 1 : 0;
    return n;
}

// The refusals come before ChargeCosts, so a false return has charged and applied nothing. The
// effect goes to the lists hostile to the building's list.
bool CPlayerUpgrades::StartCounterUpgrade(GUID upgrade, HID buildingHid)
{
    CCounterUpgrades& counters = m_CounterUpgrades;
    // A running upgrade answers true at once, with no second charge and no new duration, whichever
    // list started it.
    if (counters.Contains(upgrade))
        return true;
    CHandle* building = m_Manager.GetHandle(buildingHid, false);
    if (!building)
        return false;
    const int32_t list = building->GetHandleList();
    if (CountRunningCounterUpgrades(list) > 0)
        return false;
    // Both raster coordinates share one integer: x = 3 and y = 5 give 3 * 65536 + 5 = 196613. The
    // mask keeps the sign bits of a negative y out of the upper half.
    const int32_t cell = (building->GetRasterPos().x << 16) | (building->GetRasterPos().y & 0xFFFF);
    if (!m_Manager.Costs().CanAfford(list, upgrade, false, cell))
        return false;
    m_Manager.Costs().ChargeCosts(list, upgrade, kPayPercent);
    // The configured time becomes milliseconds: 30 gives 30000. A result below 1000, such as from
    // a configured 0, is replaced by the default of 10000.
    int32_t duration = m_Manager.GetConfigStore().GetConfigValue(list, upgrade, kUpgradeValueTime) * 1000;
    if (duration < kCounterUpgradeMinMs)
        duration = kCounterUpgradeDefaultMs;
    counters.Add(upgrade, duration, buildingHid);
    if (list == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().ShowInfoMessage(upgrade, cell, kInfoAtBuilding);
    for (int32_t i = 0; i < kUpgradePlayers; ++i)
        if (m_Manager.GetFog().IsEnemy(list, i))
            ApplyUpgrade(i, upgrade, true);
    building->RefreshHudIfSelected(kHudSelected);
    return true;
}

// Gets only the GUID, so it goes through all player lists instead of asking which ones were
// hostile at the start; that may have changed since.
void CPlayerUpgrades::FinishCounterUpgrade(GUID upgrade)
{
    // Lists that did not receive the upgrade have a count of 0 and must not drop to -1.
    for (int32_t i = 0; i < kUpgradePlayers; ++i)
        if (m_Manager.GetGuidGroups().GetGuidCount(i, upgrade) != 0)
            m_Manager.Guids().AddGuidCount(i, upgrade, -1);
    const std::vector<GUID> targets = GetUpgradeTargets(upgrade);
        for (GUID target : targets)
        for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v)
            for (int32_t j = 0; j < kUpgradePlayers; ++j) {
                if (m_Manager.GetConfigStore().GetConfigValue(j, upgrade, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET)) == 0)
                    continue;
                Logger().Info("F\xfcr GUID %d in HandleList %d wird das tempor\xe4re Upgrade auf LVLVALID %d gel\xf6scht\n",
                              target, j, v);
                // find is used because operator[] would insert an empty pointer for a type without
                // a table.
                auto it = m_GuidUpgrades[j].find(target);
                if (it != m_GuidUpgrades[j].end())
                    it->second->RemoveUpgrade(upgrade);
            }
    for (int32_t list = 0; list < kUpgradePlayers; ++list)
        ForEachTarget(m_Manager, list, targets, [](CHandle& h) { h.AddShowCounterUpgrade(-1); });
}

bool CPlayerUpgrades::ReadTempUpgradesIni(const std::string& path) { return m_TempUpgrades.Read(path); }

bool CPlayerUpgrades::GetTempUpgrade(GUID upgrade, TempUpgradeDef& out) const
{
    return m_TempUpgrades.Get(upgrade, out);
}

CPlayerUpgrades::CPlayerUpgrades(CHandleManager& manager) : m_Manager(manager) {}
CPlayerUpgrades::~CPlayerUpgrades() = default;

// Adds two sources: a fixed sum of 10 and a table sum of 15 give 25. A missing source counts as 0,
// and a list that is not a player's gets 0.
int32_t CPlayerUpgrades::GetUpgradeSum(int32_t list, GUID guid, int32_t valueId) const
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return 0;
    // Sums set by hand are rare: most objects skip that look-up.
    int32_t set = 0;
    if (!m_UpgradeSums.empty())
        if (auto it = m_UpgradeSums.find({list, guid, valueId}); it != m_UpgradeSums.end())
            set = it->second;
    const auto& tables = m_GuidUpgrades[list];
    if (tables.empty())
        return set;
    auto table = tables.find(guid);
    return set + (table == tables.end() ? 0 : table->second->GetSum(valueId));
}

void CPlayerUpgrades::SetUpgradeSum(int32_t list, GUID guid, int32_t valueId, int32_t percent)
{
    // A fixed sum beside the upgrade tables, for objects whose values are set by hand.
    m_UpgradeSums[{list, guid, valueId}] = percent;
}

bool CPlayerUpgrades::HasUpgradeTable(int32_t list, GUID guid) const
{
    return list >= 0 && list < UPGRADE_LIST_COUNT && m_GuidUpgrades[list].count(guid) != 0;
}

std::vector<GUID> CPlayerUpgrades::GetPlayerUpgrades(int32_t list) const
{
    const std::list<int32_t>& applied = GetUpgradeList(list);
    return std::vector<GUID>(applied.begin(), applied.end());
}

void CPlayerUpgrades::TickCounterUpgrades()
{
    // Tick answers the GUID of an upgrade that has run out; 0 skips the finish.
    if (const GUID ended = m_CounterUpgrades.Tick())
        FinishCounterUpgrade(ended);
}

void CPlayerUpgrades::QueueUpgrade(int32_t list, GUID upgrade, bool apply)
{
    m_UpgradeStack.push_back({list, upgrade, apply});
}

void CPlayerUpgrades::RunUpgradeStack()
{
    if (m_UpgradeStack.empty())
        return;
    // Applying may queue further upgrades; those wait for the next cycle.
    const std::vector<StackEntry> stack = std::move(m_UpgradeStack);
    // A moved-from vector is valid but not guaranteed to be empty. It is cleared before the
    // handlers run, because clearing it afterwards would delete what they queue.
    m_UpgradeStack.clear();
    for (const StackEntry& entry : stack)
        if (m_UpgradeHandler)
            m_UpgradeHandler(m_Manager, entry.list, entry.upgrade, entry.apply);
}

void CPlayerUpgrades::SerializeGuidUpgrades(CTextArchive& a)
{
    // "m_GuidUpgrades": per upgrade list a map of object GUID -> owned upgrade table.
    if (a.IsLoading())
        for (auto& tables : m_GuidUpgrades)
            tables.clear();
    // The clearing above destroys the tables from before the load, so none of them survives beside
    // the loaded ones.
    a.MemberMapArray("m_GuidUpgrades", m_GuidUpgrades, UPGRADE_LIST_COUNT, 0);
}

void CPlayerUpgrades::SerializeUpgradeList(CTextArchive& a)
{
    a.MemberFixedArray("m_UpgradeList", m_UpgradeList, UPGRADE_LIST_COUNT, 0);
}

void CPlayerUpgrades::SerializeTempUpgrades(CTextArchive& a)
{
    a.MemberMap("m_TempUpgradeMap", m_TempUpgrades.GetMap(), 0);
}

// The archive works on a list of the global UpgradeStackEntry, so the vector is copied into one
// and, after loading, rebuilt from it in the same order.
void CPlayerUpgrades::SerializeUpgradeStack(CTextArchive& a)
{
    std::list<::UpgradeStackEntry> stack;
    for (const StackEntry& entry : m_UpgradeStack)
        stack.push_back({entry.list, entry.upgrade, entry.apply});
    a.MemberList("m_UpgradeStack", stack, 0);
    if (a.IsLoading()) {
        m_UpgradeStack.clear();
        for (const ::UpgradeStackEntry& entry : stack)
            m_UpgradeStack.push_back({entry.HandleList, entry.UpgradeGUID, entry.add});
    }
}

void CPlayerUpgrades::SerializeCounterUpgrades(CTextArchive& a)
{
    a.MemberObject("m_CounterUpgrades", m_CounterUpgrades, 0);
}
