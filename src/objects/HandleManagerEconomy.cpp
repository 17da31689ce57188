// The handle manager's share of the player commands and the economy: the state it keeps for
// them, its services to the production queues and worker pools, and the least diplomacy the
// commands need.
#include "objects/HandleManagerEconomy.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/Accounting.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommands.h"

#include <algorithm>

namespace {
constexpr int32_t kEconomyPlayers = 8;
constexpr int32_t kRelationFriend = 0;
constexpr int32_t kRelationEnemy = 1;
constexpr int32_t kRelationNeutral = 2;
constexpr int32_t kInfoFriend = 231;
constexpr int32_t kInfoEnemy = 232;
constexpr int32_t kInfoNeutral = 233;
constexpr int32_t kInfoWordOther = 0x100;

bool ValidEconomyPlayer(int32_t p) { return p >= 0 && p < kEconomyPlayers; }

constexpr const char* UPGRADES_INI = "upgrades.ini";
constexpr const char* TEMPUPGRADES_INI = "tempupgrades.ini";
constexpr const char* TOOLBAR_INI = "toolbar.ini";

} // namespace

CHandleManagerEconomy::CHandleManagerEconomy(CHandleManager* manager)
    : m_ProductionQueue(manager), m_WorkerPool(manager)
{
}

void CHandleManager::EconomyDeleter::operator()(CHandleManagerEconomy* economy) const { delete economy; }

CHandleManagerEconomy& CHandleManager::GetEconomy()
{
    if (!m_Economy)
        m_Economy.reset(new CHandleManagerEconomy(this));
    return *m_Economy;
}

const CHandleManagerEconomy& CHandleManager::GetEconomy() const
{
    return const_cast<CHandleManager*>(this)->GetEconomy();
}

void CHandleManager::ReadEconomyRules(const std::string& folder)
{
    // Missing files leave no rules: every upgrade mask is 0, no temporary upgrade and no button.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    CHandleManagerEconomy& e = GetEconomy();
    e.m_UpgradeBits = CUpgradeBits();
    e.m_UpgradeBits.Load(prefix + UPGRADES_INI);
    e.m_TempUpgrades = CTempUpgradeDefs();
    e.m_TempUpgrades.Read(prefix + TEMPUPGRADES_INI);
    e.m_Toolbar = CToolbarDefs();
    e.m_Toolbar.Read(prefix + TOOLBAR_INI);
}

CCommandSettings& CHandleManager::GetCommandSettings() { return GetEconomy().m_Settings; }
bool CHandleManager::IsDirectCommand() const { return GetEconomy().m_IsDirectCommand; }
void CHandleManager::SetGameFeedback(IGameFeedback* feedback) { GetEconomy().m_Feedback = feedback; }

IGameFeedback& CHandleManager::Feedback() const
{
    CHandleManagerEconomy& e = const_cast<CHandleManager*>(this)->GetEconomy();
    return e.m_Feedback ? *e.m_Feedback : e.m_NoFeedback;
}

void CHandleManager::SetAccounting(CAccounting* accounting) { GetEconomy().m_Accounting = accounting; }

void CHandleManager::AddAccountingEvent(int32_t list, int32_t type, int32_t parm)
{
    CAccounting* accounting = GetEconomy().m_Accounting;
    if (!accounting)
        return;
    Logger().Info("Accounting Event for %d: %d %d %d\n", list, type, m_GameTickCounter, parm);
    accounting->AddEvent(list, type, m_GameTickCounter, parm);
}

CProductionQueue& CHandleManager::GetProductionQueue() { return GetEconomy().m_ProductionQueue; }
CWorkerPool& CHandleManager::GetWorkerPool() { return GetEconomy().m_WorkerPool; }
CCounterUpgrades& CHandleManager::GetCounterUpgrades() { return GetEconomy().m_CounterUpgrades; }

void CHandleManager::DoEconomyTick()
{
    if (const GUID ended = GetEconomy().m_CounterUpgrades.Tick())
        FinishCounterUpgrade(ended);
    GetEconomy().m_WorkerPool.Tick();
    GetEconomy().m_ProductionQueue.Tick();
}

void CHandleManager::InstallEconomyServices()
{
    SetUpgradeHandler([](CHandleManager& hm, int32_t list, GUID upgrade, bool apply) {
        if (apply)
            hm.ApplyUpgrade(list, upgrade, false);
        else
            hm.RemoveUpgrade(list, upgrade);
    });
    SetTickService(TICKSERVICE_COUNTER_UPGRADES, [](CHandleManager& hm, int32_t) {
        if (const GUID ended = hm.GetEconomy().m_CounterUpgrades.Tick())
            hm.FinishCounterUpgrade(ended);
    });
    SetTickService(TICKSERVICE_WORKER_POOLS, [](CHandleManager& hm, int32_t) { hm.GetEconomy().m_WorkerPool.Tick(); });
    SetTickService(TICKSERVICE_TOURNAMENT_TIMERS, [](CHandleManager& hm, int32_t ms) { hm.TickTournament(ms); });
    SetTickService(TICKSERVICE_PRODUCTION_QUEUES,
                   [](CHandleManager& hm, int32_t) { hm.GetEconomy().m_ProductionQueue.Tick(); });
}

bool CHandleManager::IsPlayerActive(int32_t list) const
{
    const CPlayer* player = m_GameEngine ? m_GameEngine->GetPlayer(list) : nullptr;
    return player && player->IsPlayerActive();
}

bool CHandleManager::HasHandleWithProperty(int32_t list, int32_t property) const
{
    for (int32_t slot = 0; slot < GetMaxHandleCount(list); ++slot)
        if (const CHandle* h = GetHandleInSlot(list, slot))
            if (h->HasProperty(property, false))
                return true;
    return false;
}

CHandle* CHandleManager::FindNearestToOrigin(int32_t list, GUID guid) const
{
    CHandle* best = nullptr;
    int64_t bestDistance = 0;
    for (int32_t slot = 0; slot < GetMaxHandleCount(list); ++slot) {
        CHandle* h = GetHandleInSlot(list, slot);
        if (!h || h->GetTypeGUID() != guid || h->HasStatus(STATUS_DIED))
            continue;
        const int64_t x = h->GetPosX(), z = h->GetPosZ();
        const int64_t d = x * x + z * z;
        if (!best || d < bestDistance) {
            best = h;
            bestDistance = d;
        }
    }
    return best;
}

bool CHandleManager::ReadToolbarIni(const std::string& path) { return GetEconomy().m_Toolbar.Read(path); }

bool CHandleManager::GetToolbarButton(int32_t buttonMsg, ButtonDef& out) const
{
    return GetEconomy().m_Toolbar.GetToolbarButton(buttonMsg, out);
}

void CHandleManager::RefreshHud(int32_t list, int32_t flags)
{
    if (list == m_LocalPlayer)
        Feedback().RefreshHud(flags);
}

void CHandleManager::SetDiplomacy(int32_t a, int32_t b, int32_t relation)
{
    if (!ValidEconomyPlayer(a) || !ValidEconomyPlayer(b))
        return;
    int32_t info = 0;
    switch (relation) {
    case kRelationFriend:
        SetEnemy(a, b, false);
        SetFriend(a, b, true);
        info = kInfoFriend;
        break;
    case kRelationEnemy:
        SetEnemy(a, b, true);
        SetFriend(a, b, false);
        info = kInfoEnemy;
        break;
    case kRelationNeutral:
        SetEnemy(a, b, false);
        SetFriend(a, b, false);
        info = kInfoNeutral;
        break;
    default:
        return;
    }
    Feedback().ShowInfoMessage(info, ((kInfoWordOther | b) << 8) | a, 0);
}
