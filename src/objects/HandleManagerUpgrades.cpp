// Player upgrades, the upgrade stack, upgrade bits and counter upgrades of the handle manager.
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/ButtonMouseMode.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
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
// The ground's upgrades: these bases plus the level's terrain id.
constexpr GUID kTerrainUpgradeBases[] = {19500, 19510, 19520};
constexpr int32_t kTerrainUpgradeIdLast = 3;

bool IsTarget(const std::vector<GUID>& targets, GUID guid)
{
    return std::find(targets.begin(), targets.end(), guid) != targets.end();
}

template <class F> void ForEachTarget(CHandleManager& hm, int32_t list, const std::vector<GUID>& targets, F&& f)
{
    for (int32_t slot = 0; slot < hm.GetMaxHandleCount(list); ++slot)
        if (CHandle* h = hm.GetHandleInSlot(list, slot))
            if (IsTarget(targets, h->GetTypeGUID()))
                f(*h);
}
} // namespace

std::vector<GUID> CHandleManager::GetUpgradeTargets(GUID upgrade) const
{
    std::vector<GUID> targets;
    if (m_GameEngine)
        m_GameEngine->GetProjectCatalog().GetObjectUpgrades(upgrade, targets);
    return targets;
}

const std::list<int32_t>& CHandleManager::GetUpgradeList(int32_t list) const
{
    static const std::list<int32_t> none;
    return list >= 0 && list < UPGRADE_LIST_COUNT ? GetEconomy().m_UpgradeList[list] : none;
}

void CHandleManager::ApplyUpgrade(int32_t list, GUID upgrade, bool timed)
{
    AddGuidCount(list, upgrade, 1);
    if (upgrade == kEliteDrawGuid) {
        DrawTournamentEliteUnits(list);
        return;
    }
    Logger().Info("Upgrade GUID %d wird ausgef\xfchrt:\n", upgrade);
    const std::vector<GUID> targets = GetUpgradeTargets(upgrade);
    CHandleManagerEconomy& e = GetEconomy();
    if (!timed)
        ForEachTarget(*this, list, targets, [](CHandle& h) { h.RemoveFromPlayerStats(); });
    for (GUID target : targets) {
        for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v) {
            const int32_t percent = GetConfigValue(list, upgrade, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET));
            if (percent == 0)
                continue;
            Logger().Info("F\xfcr GUID %d in HandleList %d wird Wert %d um %d%% ver\xe4ndert\n", target, list, v, percent);
            if (list >= 0 && list < UPGRADE_LIST_COUNT) {
                std::unique_ptr<CUpgradeTable>& table = e.m_GuidUpgrades[list][target];
                if (!table)
                    table = std::make_unique<CUpgradeTable>();
                table->SetPercent(upgrade, v, percent);
            }
        }
        if (timed)
            ForEachTarget(*this, list, {target}, [](CHandle& h) { ++h.m_ShowCounterUpgrade; });
    }
    if (timed)
        return;
    if (std::find(std::begin(kFireguardUpgrades), std::end(kFireguardUpgrades), upgrade) != std::end(kFireguardUpgrades))
        SetFireSetting(list, kUpgradeFireguardEfficiency, 1);
    if (list >= 0 && list < UPGRADE_LIST_COUNT)
        e.m_UpgradeList[list].push_back(upgrade);
    if (list >= 0 && list < kUpgradePlayers && m_GameEngine)
        if (CPlayer* player = m_GameEngine->GetPlayer(list)) {
            player->AddResource(RESOURCE_LIVINGSPACE_USED, GetConfigValue(list, upgrade, kValueHousing));
            player->AddResource(RESOURCE_LIVINGSPACE, GetConfigValue(list, upgrade, kValueLivingSpace));
        }
    ForEachTarget(*this, list, targets, [](CHandle& h) { h.AddToPlayerStats(kAllBits, 0); });
}

void CHandleManager::SetTerrainUpgradeID(int32_t id)
{
    if (id == m_TerrainUpgradeID)
        return;
    const int32_t old = m_TerrainUpgradeID;
    if (old >= 0 && old <= kTerrainUpgradeIdLast)
        for (int32_t list = 0; list <= HANDLE_LIST_NEUTRAL; ++list)
            for (GUID base : kTerrainUpgradeBases)
                RemoveUpgrade(list, base + old);
    for (int32_t list = 0; list <= HANDLE_LIST_NEUTRAL; ++list)
        for (GUID base : kTerrainUpgradeBases)
            ApplyUpgrade(list, base + id, false);
    m_TerrainUpgradeID = id;
}

void CHandleManager::RemoveUpgrade(int32_t list, GUID upgrade)
{
    if (list < 0 || list >= kUpgradePlayers)
        return;
    AddGuidCount(list, upgrade, -1);
    CHandleManagerEconomy& e = GetEconomy();
    auto it = std::find(e.m_UpgradeList[list].begin(), e.m_UpgradeList[list].end(), upgrade);
    if (it != e.m_UpgradeList[list].end())
        e.m_UpgradeList[list].erase(it);
    const std::vector<GUID> targets = GetUpgradeTargets(upgrade);
    ForEachTarget(*this, list, targets, [](CHandle& h) { h.RemoveFromPlayerStats(); });
    for (auto& [guid, table] : e.m_GuidUpgrades[list])
        table->RemoveUpgrade(upgrade);
    if (m_GameEngine)
        if (CPlayer* player = m_GameEngine->GetPlayer(list)) {
            player->AddResource(RESOURCE_LIVINGSPACE_USED, -GetConfigValue(list, upgrade, kValueHousing));
            player->AddResource(RESOURCE_LIVINGSPACE, -GetConfigValue(list, upgrade, kValueLivingSpace));
        }
    ForEachTarget(*this, list, targets, [](CHandle& h) { h.AddToPlayerStats(kAllBits, 0); });
}

bool CHandleManager::ReadUpgradesIni(const std::string& path) { return GetEconomy().m_UpgradeBits.Load(path); }

uint32_t CHandleManager::GetUpgradeBits(HID hid) const
{
    const int32_t list = HIDList(hid);
    if (list >= HANDLE_LIST_TREES)
        return 0;
    const std::list<int32_t>& applied = GetUpgradeList(list);
    const CHandle* object = GetHandle(hid, false);
    return GetEconomy().m_UpgradeBits.ComputeMask(std::vector<GUID>(applied.begin(), applied.end()),
                                                  [&](int32_t buttonMsg) {
                                                      const CButtonMouseMode* definition = FindTargetDefinition(buttonMsg);
                                                      if (!definition || !object)
                                                          return -1;
                                                      return object->Match(definition->m_MyRules, list, nullptr) ? 1 : 0;
                                                  });
}

int32_t CHandleManager::CountRunningCounterUpgrades(int32_t list) const
{
    int32_t n = 0;
    for (const CounterUpgradeEntry& entry : GetEconomy().m_CounterUpgrades.GetEntries())
        n += HIDList(entry.InitiatorHID) == list ? 1 : 0;
    return n;
}

bool CHandleManager::StartCounterUpgrade(GUID upgrade, HID buildingHid)
{
    CCounterUpgrades& counters = GetEconomy().m_CounterUpgrades;
    if (counters.Contains(upgrade))
        return true;
    CHandle* building = GetHandle(buildingHid, false);
    if (!building)
        return false;
    const int32_t list = building->GetHandleList();
    if (CountRunningCounterUpgrades(list) > 0)
        return false;
    const int32_t cell = (building->m_RasterPos.x << 16) | (building->m_RasterPos.y & 0xFFFF);
    if (!CanAfford(list, upgrade, false, cell))
        return false;
    ChargeCosts(list, upgrade, kPayPercent);
    int32_t duration = GetConfigValue(list, upgrade, kUpgradeValueTime) * 1000;
    if (duration < kCounterUpgradeMinMs)
        duration = kCounterUpgradeDefaultMs;
    counters.Add(upgrade, duration, buildingHid);
    if (list == m_LocalPlayer)
        Feedback().ShowInfoMessage(upgrade, cell, kInfoAtBuilding);
    for (int32_t i = 0; i < kUpgradePlayers; ++i)
        if (IsEnemy(list, i))
            ApplyUpgrade(i, upgrade, true);
    if (building->m_IsSelected)
        RefreshHud(list, kHudSelected);
    return true;
}

void CHandleManager::FinishCounterUpgrade(GUID upgrade)
{
    for (int32_t i = 0; i < kUpgradePlayers; ++i)
        if (GetGuidCount(i, upgrade) != 0)
            AddGuidCount(i, upgrade, -1);
    const std::vector<GUID> targets = GetUpgradeTargets(upgrade);
    CHandleManagerEconomy& e = GetEconomy();
    for (GUID target : targets)
        for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v)
            for (int32_t j = 0; j < kUpgradePlayers; ++j) {
                if (GetConfigValue(j, upgrade, static_cast<uint32_t>(v + UPGRADE_PERCENT_OFFSET)) == 0)
                    continue;
                Logger().Info("F\xfcr GUID %d in HandleList %d wird das tempor\xe4re Upgrade auf LVLVALID %d gel\xf6scht\n",
                              target, j, v);
                auto it = e.m_GuidUpgrades[j].find(target);
                if (it != e.m_GuidUpgrades[j].end())
                    it->second->RemoveUpgrade(upgrade);
            }
    for (int32_t list = 0; list < kUpgradePlayers; ++list)
        ForEachTarget(*this, list, targets, [](CHandle& h) { h.m_ShowCounterUpgrade = std::max(0, h.m_ShowCounterUpgrade - 1); });
}

bool CHandleManager::ReadTempUpgradesIni(const std::string& path) { return GetEconomy().m_TempUpgrades.Read(path); }

bool CHandleManager::GetTempUpgrade(GUID upgrade, TempUpgradeDef& out) const
{
    return GetEconomy().m_TempUpgrades.Get(upgrade, out);
}
