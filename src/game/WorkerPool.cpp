/*
 * Shares out each player's workers between resource work (wood, stone, ore) and builder jobs.
 * Resource workers are in one of three pools or wait in m_IdleResourcePool for their due tick;
 * builders are in m_ConstructingPool, which m_IdlePool overlaps. Rebalance turns
 * m_ResourceWorkerFactor into a head count, and DistributeResourceWorkers splits that count by the
 * rates. Tick advances the clock behind the waits and offers builders the jobs that have orders,
 * in priority order. Rebalance does nothing until the first Tick, and Tick passes over a player
 * whose alarm is on.
 */
#include "game/WorkerPool.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int32_t kWorkerPoolPlayers = 8;
constexpr int32_t kHudWorkers = 64;
// Tick tries the slots from left to right, so by default a fire comes before a repair or a
// building site. JOB_IDLE stands last and takes the builders that found no other work.
constexpr int32_t kDefaultPriorities[WORKER_PRIORITY_COUNT] = {JOB_FIRE_FIGHTING, JOB_REPAIRING, JOB_CONSTRUCTING,
                                                               JOB_COOKING, JOB_IDLE};
// Used for wood and for stone alike. Ore has no rate of its own and gets the rest: 100 - 33 - 33 =
// 34.
constexpr int32_t kDefaultRate = 33;
constexpr int32_t kDefaultMorale = 50;
// Added to the wait clock when a resource factor is set, so that waiting workers come due this
// many ticks sooner.
constexpr int32_t kFactorFlushTicks = 20;
constexpr int32_t kBuildingNoFireguard = 0x100003;
// Map units around the point within which ReleaseWorkers takes builders.
constexpr Fixed kReleaseRadius = 8 * 4096;
// The target rules of the stone and ore sites; a resource search covers the whole map.
constexpr int32_t kStoneSiteCommand = 164;
constexpr int32_t kOreSiteCommand = 165;
constexpr Fixed kWholeMap = -1;

bool PoolContains(const std::list<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }
bool Erase(std::list<int32_t>& list, int32_t v)
{
    auto it = std::find(list.begin(), list.end(), v);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
// In a DueList entry x is the worker and y the tick it has to wait out.
bool EraseDue(CWorkerPool::DueList& list, int32_t v)
{
    auto it = std::find_if(list.begin(), list.end(), [v](const auto& e) { return e.x == v; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
} // namespace

CWorkerPool::CWorkerPool(CHandleManager* manager) : m_Manager(manager)
{
    for (int32_t p = 0; p < kWorkerPoolPlayers; ++p) {
        std::copy(std::begin(kDefaultPriorities), std::end(kDefaultPriorities), m_priorities[p]);
        m_LumberingRate[p] = kDefaultRate;
        m_StoneCuttingRate[p] = kDefaultRate;
        m_Morale[p] = kDefaultMorale;
    }
}

bool CWorkerPool::Exists(HID worker) const { return m_Manager->GetHandle(worker, false) != nullptr; }

int32_t CWorkerPool::AskJob(HID worker) const
{
    CHandle* h = m_Manager->GetHandle(worker, false);
    return h ? h->SendMessage(CMessageBlock(PMSG_BONDSLAVE_GETSTATUS, {0})) : -1;
}

// AssignJobs takes -1 as a refusal, DistributeResourceWorkers any negative answer; a worker
// without a handle gives -1 as well.
int32_t CWorkerPool::GiveJob(HID worker, int32_t kind, int32_t flag) const
{
    CHandle* h = m_Manager->GetHandle(worker, false);
    return h ? h->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {kind, flag, -1})) : -1;
}

void CWorkerPool::RefreshHud(int32_t player) const { m_Manager->GetEconomy().RefreshHud(player, kHudWorkers); }

// Every kind except lumbering and stone cutting ends up at the ore pool, so callers must pass a
// resource job. DistributeResourceWorkers counts up from JOB_LUMBERING, which needs the three job
// values to be consecutive in the order wood, stone, ore.
CWorkerPool::HidList& CWorkerPool::ResourcePool(int32_t kind, int32_t player)
{
    const int32_t p = Index(player);
    return kind == JOB_LUMBERING ? m_LumberingPool[p] : kind == JOB_STONE_CUTTING ? m_StoneCuttingPool[p] : m_OreMiningPool[p];
}

const CWorkerPool::HidList& CWorkerPool::GetResourcePool(int32_t kind, int32_t player) const
{
    return const_cast<CWorkerPool*>(this)->ResourcePool(kind, player);
}

// m_IdlePool is left out because AddWorker enters a worker both there and in the constructing
// pool, and adding it would count that worker twice. A worker that ChangeJob made idle for the
// player is in m_IdlePool alone and does not count.
int32_t CWorkerPool::GetWorkerCount(int32_t player) const
{
    if (!Valid(player))
        return 0;
    return static_cast<int32_t>(m_LumberingPool[player].size() + m_StoneCuttingPool[player].size() +
                                m_OreMiningPool[player].size() + m_IdleResourcePool[player].size() +
                                m_ConstructingPool[player].size());
}

// A new worker starts as an idle builder. Rebalance may then move it, or another builder, to the
// resource side if the larger head count raises the target.
void CWorkerPool::AddWorker(HID worker, int32_t player)
{
    if (!Valid(player))
        return;
    m_IdlePool[player].push_back(worker);
    m_ConstructingPool[player].push_back(worker);
    if (CHandle* h = m_Manager->GetHandle(worker, false))
        h->SendMessage(CMessageBlock(PMSG_PTTOPT_SETMORALE, {m_Morale[player], 1}));
    Rebalance(player);
}

// Builders and resource workers are kept apart, so a hit in the constructing pool ends the search.
// The idle pool overlaps the builders and is therefore cleared before that return. The shares are
// not rebalanced here.
void CWorkerPool::RemoveWorker(HID worker, int32_t player)
{
    if (!Valid(player))
        return;
    const bool builder = Erase(m_ConstructingPool[player], worker);
    Erase(m_IdlePool[player], worker);
    if (builder)
        return;
    if (Erase(m_LumberingPool[player], worker) || Erase(m_StoneCuttingPool[player], worker) ||
        Erase(m_OreMiningPool[player], worker))
        return;
    EraseDue(m_IdleResourcePool[player], worker);
}

// Does not check the player; callers must have done so with Valid.
void CWorkerPool::RemoveFromAllPools(HID worker, int32_t player)
{
    Erase(m_LumberingPool[player], worker);
    Erase(m_StoneCuttingPool[player], worker);
    Erase(m_OreMiningPool[player], worker);
    EraseDue(m_IdleResourcePool[player], worker);
    Erase(m_ConstructingPool[player], worker);
    Erase(m_IdlePool[player], worker);
}

// Moves a worker to the pool of its new job. With JOB_CHANGE_BY_PLAYER the resulting distribution
// also becomes the player's new rates and factor, so that the next rebalancing keeps what the
// player set up by hand.
void CWorkerPool::ChangeJob(HID worker, int32_t kind, int32_t player, int32_t mode)
{
    if (!Valid(player))
        return;
    // Has to be found out before RemoveFromAllPools, which wipes the evidence.
    const bool wasResource = PoolContains(m_LumberingPool[player], worker) || PoolContains(m_StoneCuttingPool[player], worker) ||
                             PoolContains(m_OreMiningPool[player], worker) ||
                             std::any_of(m_IdleResourcePool[player].begin(), m_IdleResourcePool[player].end(),
                                         [worker](const auto& e) { return e.x == worker; });
    RemoveFromAllPools(worker, player);
    // A resource worker that ran out of work by itself stays on the resource side and waits for
    // its due tick, instead of turning into a builder.
    if (mode == JOB_CHANGE_AUTOMATIC && kind == JOB_IDLE && wasResource) {
        m_IdleResourcePool[player].push_back({worker, m_IdleResourceTimer + WORKER_IDLE_WAIT_TICKS});
    } else if (kind >= JOB_LUMBERING && kind <= JOB_ORE_MINING) {
        ResourcePool(kind, player).push_back(worker);
    } else if (kind == JOB_IDLE) {
        m_IdlePool[player].push_back(worker);
        // A worker sent idle by the player stays out of the constructing pool, so Tick gives it no
        // job until ReleaseWorkers puts it back.
        if (mode != JOB_CHANGE_BY_PLAYER)
            m_ConstructingPool[player].push_back(worker);
    } else if (kind >= JOB_FIRE_FIGHTING && kind <= JOB_COOKING) {
        m_ConstructingPool[player].push_back(worker);
    }
    if (mode == JOB_CHANGE_BY_PLAYER) {
        const int32_t lumber = static_cast<int32_t>(m_LumberingPool[player].size());
        const int32_t stone = static_cast<int32_t>(m_StoneCuttingPool[player].size());
        const int32_t g = lumber + stone + static_cast<int32_t>(m_OreMiningPool[player].size()) +
                          static_cast<int32_t>(m_IdleResourcePool[player].size());
        // Without resource workers there is no split to read off, so the old rates stay. Both
        // rates round down and ore takes the remainder: one worker in each pool gives 33 and 33,
        // leaving 34.
        if (g > 0) {
            m_LumberingRate[player] = lumber * 100 / g;
            m_StoneCuttingRate[player] = stone * 100 / g;
        }
        const int32_t h = GetWorkerCount(player);
        // The + 1 makes up for the division in Rebalance, which also rounds down. With 3 resource
        // workers out of 7, 300 / 7 is 42; stored as 43 it gives back 7 * 43 / 100 = 3, where 42
        // would give 2 and cost the player a worker.
        if (h > 0)
            m_ResourceWorkerFactor[player] = g * 100 / h + 1;
    }
    RefreshHud(player);
}

// A building is entered once at most, so one RemoveOrder clears its order completely.
void CWorkerPool::AddOrder(HidList (&lists)[8], HID building, int32_t player)
{
    if (Valid(player) && !PoolContains(lists[player], building))
        lists[player].push_back(building);
}

void CWorkerPool::RemoveOrder(HidList (&lists)[8], HID building, int32_t player)
{
    if (Valid(player))
        Erase(lists[player], building);
}

void CWorkerPool::AddFireguardingOrder(HID building, int32_t player)
{
    CHandle* h = m_Manager->GetHandle(building, false);
    if (!h || !h->HasProperty(PROPERTY_BUILDING, false) || h->CheckMatchBits(kBuildingNoFireguard))
        return;
    AddOrder(m_FireguardingOrders, building, player);
}

// The order is erased before the guards hear of it, so a guard that looks for another target no
// longer finds this building in the list. If it was the last order, NotifyFireguards sends
// nothing.
void CWorkerPool::RemoveFireguardingOrder(HID building, int32_t player)
{
    RemoveOrder(m_FireguardingOrders, building, player);
    NotifyFireguards(player, building);
}

void CWorkerPool::NotifyFireguards(int32_t player, HID building)
{
    if (!Valid(player) || m_FireguardingOrders[player].empty())
        return;
    // Walks a copy, so the loop stays valid even if handling the message changes the constructing
    // pool.
    for (HID worker : HidList(m_ConstructingPool[player]))
        if (AskJob(worker) == JOB_FIRE_FIGHTING)
            if (CHandle* h = m_Manager->GetHandle(worker, false))
                h->SendMessage(CMessageBlock(PMSG_FIREGUARDING_CHECK_TARGET, {building}));
}

// Wood has precedence and stone is cut to what is left: 70 and 50 become 70 and 30, with nothing
// for ore. This keeps the sum within 100, so the ore rate in GetRates cannot fall below 0. The
// number of resource workers stays the same; only their split changes.
void CWorkerPool::SetRates(int32_t lumbering, int32_t stone, int32_t player)
{
    if (!Valid(player))
        return;
    const int32_t l = std::clamp(lumbering, 0, 100);
    m_LumberingRate[player] = l;
    m_StoneCuttingRate[player] = l >= 100 ? 0 : std::clamp(stone, 0, 100 - l);
    const int32_t resourceWorkers = static_cast<int32_t>(
        m_LumberingPool[player].size() + m_StoneCuttingPool[player].size() + m_OreMiningPool[player].size() +
        m_IdleResourcePool[player].size());
    DistributeResourceWorkers(resourceWorkers, player);
}

void CWorkerPool::GetRates(int32_t player, int32_t& lumbering, int32_t& stone, int32_t& ore) const
{
    const int32_t p = Index(player);
    lumbering = m_LumberingRate[p];
    stone = m_StoneCuttingRate[p];
    ore = 100 - lumbering - stone;
}

void CWorkerPool::SetResourceWorkerFactor(int32_t percent, int32_t player)
{
    if (!Valid(player))
        return;
    m_ResourceWorkerFactor[player] = std::clamp(percent, 0, 100);
    // The clock is shared, so this shortens the waits of all players, not just this one's. It runs
    // before Rebalance so that workers who come due through it are distributed in the same call.
    m_IdleResourceTimer += kFactorFlushTicks;
    Rebalance(player);
}

int32_t CWorkerPool::GetResourceWorkerFactor(int32_t player) const { return m_ResourceWorkerFactor[Index(player)]; }

// Takes effect with the next Tick; jobs already given are not withdrawn here.
void CWorkerPool::SetPriorities(int32_t player, const int32_t (&kinds)[WORKER_PRIORITY_COUNT])
{
    if (Valid(player))
        std::copy(std::begin(kinds), std::end(kinds), m_priorities[player]);
}

// Only stores the value, which AddWorker sends to workers added later. Workers already in the
// pools are not told from here.
void CWorkerPool::SetMorale(int32_t player, int32_t morale)
{
    if (Valid(player))
        m_Morale[player] = morale;
}

int32_t CWorkerPool::GetMorale(int32_t player) const { return m_Morale[Index(player)]; }

// n counts from 0 in list order. The list is walked from its start on each call, and the order
// changes as workers move between pools.
HID CWorkerPool::GetConstructingWorker(int32_t player, int32_t n) const
{
    if (!Valid(player) || n < 0 || n >= static_cast<int32_t>(m_ConstructingPool[player].size()))
        return HID_NONE;
    return *std::next(m_ConstructingPool[player].begin(), n);
}

HID CWorkerPool::GetAlarm(int32_t player) const { return m_Alarm[Index(player)]; }

void CWorkerPool::Tick()
{
    ++m_IdleResourceTimer;
    if (!m_FirstTickDone) {
        // Must be set before the loop, since Rebalance returns at once while it is false.
        m_FirstTickDone = true;
        for (int32_t p = 0; p < kWorkerPoolPlayers; ++p)
            Rebalance(p);
    }
    for (int32_t p = 0; p < kWorkerPoolPlayers; ++p) {
        if (!m_Manager->GetEconomy().IsPlayerActive(p) || m_Alarm[p] != 0)
            continue;
        // Builders are struck off this copy as they take a job, so each is placed in at most one
        // slot per tick while the real pool keeps them.
        HidList work = m_ConstructingPool[p];
        // Indexed by kind - JOB_FIRE_FIGHTING, so the entries must stand in the order of the job
        // values.
        const HidList* orders[] = {&m_FireguardingOrders[p], &m_RepairingOrders[p], &m_ConstructingOrders[p],
                                   &m_CookingOrders[p]};
        for (int32_t slot = 0; slot < WORKER_PRIORITY_COUNT && !work.empty(); ++slot) {
            const int32_t kind = m_priorities[p][slot];
            // JOB_IDLE needs no order. A slot without orders is skipped, and its builders go on to
            // the next one.
            if (kind == JOB_IDLE || (kind >= JOB_FIRE_FIGHTING && kind <= JOB_COOKING && !orders[kind - JOB_FIRE_FIGHTING]->empty()))
                AssignJobs(kind, work, p);
        }
        // The count includes those still waiting, so the total does not change; the call serves to
        // put workers to use whose wait has run out.
        if (!m_IdleResourcePool[p].empty())
            DistributeResourceWorkers(static_cast<int32_t>(m_LumberingPool[p].size() + m_StoneCuttingPool[p].size() +
                                                           m_OreMiningPool[p].size() + m_IdleResourcePool[p].size()),
                                      p);
    }
}

// Offers one kind of job to every builder left in work. Whoever accepts, or already does it, is
// taken off the list; whoever refuses stays on it for the next priority.
void CWorkerPool::AssignJobs(int32_t kind, HidList& work, int32_t player)
{
    for (auto it = work.begin(); it != work.end();) {
        const HID worker = *it;
        if (!Exists(worker)) {
            RemoveWorker(worker, player);
            it = work.erase(it);
            continue;
        }
        bool done = true;
        if (AskJob(worker) != kind && GiveJob(worker, kind, 0) == -1)
            done = false;
        // Asks again instead of relying on kind, so that the idle pool follows what the worker
        // really does after the offer, including a refused one.
        if (AskJob(worker) == JOB_IDLE) {
            if (!PoolContains(m_IdlePool[player], worker))
                m_IdlePool[player].push_back(worker);
        } else {
            Erase(m_IdlePool[player], worker);
        }
        it = done ? work.erase(it) : std::next(it);
    }
}

// Brings the resource side up to its share. With 10 workers, a factor of 45 and 3 resource workers
// the target is 450 / 100 = 4, so one builder moves over. When there are too many, missing is
// negative and DistributeResourceWorkers sends the surplus from the three pools back to the
// builders.
void CWorkerPool::Rebalance(int32_t player)
{
    // Workers added before the first tick are only collected; Tick then rebalances every player
    // once.
    if (!Valid(player) || !m_FirstTickDone)
        return;
    const int32_t target = GetWorkerCount(player) * m_ResourceWorkerFactor[player] / 100;
    int32_t missing = target - static_cast<int32_t>(m_IdleResourcePool[player].size() + m_OreMiningPool[player].size() +
                                                    m_StoneCuttingPool[player].size() + m_LumberingPool[player].size());
    while (missing > 0 && !m_ConstructingPool[player].empty()) {
        const HID worker = m_ConstructingPool[player].back();
        m_ConstructingPool[player].pop_back();
        Erase(m_IdlePool[player], worker);
        // The worker is not given a resource job right here. It counts towards the target at once
        // but waits like any other idle resource worker.
        m_IdleResourcePool[player].push_back({worker, m_IdleResourceTimer + WORKER_IDLE_WAIT_TICKS});
        --missing;
    }
    DistributeResourceWorkers(target, player);
}

// Looks for sites on the map and shifts the rates away from what is not found. The rates are
// overwritten: a stone rate set to 0 stays so until SetRates or a change by the player sets it
// anew. False when neither trees nor ore are found.
bool CWorkerPool::CheckResourceSites(int32_t player)
{
    const CSectorGrid* grid = m_Manager->GetSectorGrid();
    const CGameEngine* engine = m_Manager->GetGameEngine();
    const CPlayer* owner = engine ? engine->GetPlayer(player) : nullptr;
    // A human player looks for sites only as himself; the others search unrestricted.
    const int32_t asking = owner && owner->GetType() == PLAYER_TYPE_HUMAN ? player : -1;
    const CPoint2D anywhere(0, 0);
    const auto found = [&](const MatchRule& rule) {
        return grid && grid->FindNearest(anywhere, rule, kWholeMap, asking, -1) != nullptr;
    };
    // The rule that a site must meet comes from its button command; if that command gives no rule,
    // the site counts as not found.
    const auto siteOf = [&](int32_t command) {
        MatchRule rule;
        return m_Manager->Services().GetButtonCommand(command, rule) && found(rule);
    };
    MatchRule treeRule;
    treeRule.m_Mode = MM_HL_TREELIST | MM_ANDALL | MM_CHECKPROPERTY;
    treeRule.m_PropertyId = PROPERTY_TREE;
    const bool tree = found(treeRule);
    const bool stone = siteOf(kStoneSiteCommand);
    const bool ore = siteOf(kOreSiteCommand);
    if (!tree)
        m_LumberingRate[player] = 0;
    if (!stone)
        m_StoneCuttingRate[player] = 0;
    if (!ore) {
        if (!tree)
            return false;
        // Wood takes over the share of ore: with 33 for stone it rises to 67.
        m_LumberingRate[player] = 100 - m_StoneCuttingRate[player];
    }
    return true;
}

// Makes the three resource pools match count and the rates. First it gathers the workers free to
// move, those whose wait is over and the surplus of each pool, then fills the gaps from them and
// turns the rest into builders. Workers still waiting are part of count, so a pool can stay below
// its target until they come due.
void CWorkerPool::DistributeResourceWorkers(int32_t count, int32_t player)
{
    if (!Valid(player))
        return;
    std::list<int32_t> reorder;
    DueList& waiting = m_IdleResourcePool[player];
    for (auto it = waiting.begin(); it != waiting.end();) {
        // Strictly less, so a worker due at tick 50 is first taken when the clock shows 51.
        if (it->y < m_IdleResourceTimer) {
            reorder.push_back(it->x);
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    char line[96];
    std::snprintf(line, sizeof line, "waitingWorkers: %d\nreorderlist: %d\n", static_cast<int32_t>(waiting.size()),
                  static_cast<int32_t>(reorder.size()));
    Logger().DebugTagged(0, -1, line);
    // Changes the rates, so it has to run before the targets are worked out. With a count of 0 all
    // three pools are emptied below.
    if (count > 0 && !CheckResourceSites(player)) {
        m_ResourceWorkerFactor[player] = 0;
        count = 0;
    }
    // Adding 50 rounds to the nearest whole worker. A count of 10 at 33 and 33 gives 380 / 100 = 3
    // for wood and for stone, and the remaining 4 go to ore.
    const int32_t b = (count * m_LumberingRate[player] + 50) / 100;
    int32_t c = (count * m_StoneCuttingRate[player] + 50) / 100;
    int32_t n = count - b - c;
    // Rounding both up can exceed the count: 1 worker at 50 and 50 gives 1 and 1, so n is -1.
    // Stone then gives way, leaving 1, 0 and 0.
    if (n < 0) {
        c = count - b;
        n = 0;
    }
    const int32_t targets[3] = {b, c, n};
    // All pools are trimmed before any is filled, so that the surplus of a later pool can fill a
    // gap in an earlier one.
    for (int32_t k = 0; k < 3; ++k) {
        HidList& pool = ResourcePool(JOB_LUMBERING + k, player);
        while (static_cast<int32_t>(pool.size()) > targets[k]) {
            reorder.push_back(pool.front());
            pool.pop_front();
        }
    }
    for (int32_t k = 0; k < 3; ++k) {
        HidList& pool = ResourcePool(JOB_LUMBERING + k, player);
        int32_t take = std::min(targets[k] - static_cast<int32_t>(pool.size()), static_cast<int32_t>(reorder.size()));
        for (; take > 0; --take) {
            const HID worker = reorder.back();
            reorder.pop_back();
            // The worker has already left its old pool or the waiting list, so skipping it here
            // drops it for good. It still uses up one of the take rounds.
            if (!Exists(worker))
                continue;
            pool.push_back(worker);
            if (GiveJob(worker, JOB_LUMBERING + k, 0) < 0) {
                // A refusal undoes the entry just made and puts the worker on a new wait, so that
                // it is tried again later and not on every tick.
                RemoveFromAllPools(worker, player);
                waiting.push_back({worker, m_IdleResourceTimer + WORKER_IDLE_WAIT_TICKS});
            }
        }
    }
    // Whoever fits no target becomes a builder. AssignJobs enters it in the idle pool once it
    // reports JOB_IDLE there.
    while (!reorder.empty()) {
        const HID worker = reorder.back();
        reorder.pop_back();
        if (!Exists(worker))
            continue;
        m_ConstructingPool[player].push_back(worker);
        GiveJob(worker, JOB_IDLE, 0);
    }
    RefreshHud(player);
}

// Calls a player's workers to a building or sends them back to work. The player comes from the
// building's HID.
void CWorkerPool::SetAlarm(HID building, bool on)
{
    const int32_t player = HIDList(building);
    if (!Valid(player))
        return;
    // One alarm per player: while it is on, a second building does not replace the first as the
    // place to go. Switching off works through any building of that player.
    if (on == (m_Alarm[player] != 0))
        return;
    m_Alarm[player] = on ? building : 0;
    // Workers whose wait is over move into the pools first, so the loop below reaches them too.
    if (!m_IdleResourcePool[player].empty())
        DistributeResourceWorkers(static_cast<int32_t>(m_LumberingPool[player].size() + m_StoneCuttingPool[player].size() +
                                                       m_OreMiningPool[player].size() + m_IdleResourcePool[player].size()),
                                  player);
    if (on)
        ReleaseWorkers(player, std::nullopt);
    // The waiting list is not among these pools, and each pool is copied before its workers are
    // sent messages that may change it.
    const HidList* pools[] = {&m_ConstructingPool[player], &m_LumberingPool[player], &m_StoneCuttingPool[player],
                              &m_OreMiningPool[player]};
    for (const HidList* pool : pools)
        for (HID worker : HidList(*pool)) {
            CHandle* h = m_Manager->GetHandle(worker, false);
            if (!h)
                continue;
            if (on) {
                h->SendMessage(CMessageBlock(PMSG_BONDSLAVE_ALARM, {}));
                // What the worker was doing is broken off before the walk to the building is sent,
                // so the new order is not aborted with the old ones.
                h->AbortAllProperties();
                CFindToMsg walk(building, 0, false, 0);
                h->SendMessage(*walk.GetBlock());
            } else {
                h->SendMessage(CMessageBlock(PMSG_BONDSLAVE_RESUME, {}));
            }
        }
}

// Returns idle workers to the builders and gets them out of their quarters. With a point only
// those within kReleaseRadius are taken, without one all of them.
void CWorkerPool::ReleaseWorkers(int32_t player, const std::optional<CPoint2D>& point)
{
    if (!Valid(player))
        return;
    HidList& idle = m_IdlePool[player];
    for (auto it = idle.begin(); it != idle.end();) {
        CHandle* h = m_Manager->GetHandle(*it, false);
        if (!h) {
            it = idle.erase(it);
            continue;
        }
        // Steps on before any message is sent; the iterator stays valid even if handling the
        // message removes this worker from the idle pool.
        const HID worker = *it++;
        if (point && h->GetDistanceToPos(*point) > kReleaseRadius)
            continue;
        // Workers the player had set idle are missing from the constructing pool; the others are
        // in it already and must not be entered twice.
        if (!PoolContains(m_ConstructingPool[player], worker))
            m_ConstructingPool[player].push_back(worker);
        h->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {-1, JOB_CHANGE_AUTOMATIC, -1}));
        if (h->HasStatus(STATUS_QUARTERED))
            if (CHandle* quarter = m_Manager->GetHandle(h->GetQuarterParentHID(), false))
                quarter->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTER, {worker}));
    }
    Rebalance(player);
}

bool CWorkerPool::Serialize(CTextArchive& a)
{
    a.MemberFixedArray("m_LumberingPool", m_LumberingPool, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_StoneCuttingPool", m_StoneCuttingPool, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_OreMiningPool", m_OreMiningPool, kWorkerPoolPlayers, 0);
    // The entries hold absolute ticks of m_IdleResourceTimer, so the two only make sense when
    // saved and loaded together.
    a.MemberFixedArray("m_IdleResourcePool", m_IdleResourcePool, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_ConstructingPool", m_ConstructingPool, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_IdlePool", m_IdlePool, kWorkerPoolPlayers, 0);
    // Stored by slot, one array over all players each, though memory holds it by player. The row
    // is filled first for saving and copied back afterwards for loading, so one path serves both.
    for (int32_t slot = 0; slot < WORKER_PRIORITY_COUNT; ++slot) {
        int32_t row[kWorkerPoolPlayers];
        for (int32_t p = 0; p < kWorkerPoolPlayers; ++p)
            row[p] = m_priorities[p][slot];
        const std::string name = "m_priorities" + std::to_string(slot);
        a.MemberIntArray(name.c_str(), row, kWorkerPoolPlayers, 0);
        for (int32_t p = 0; p < kWorkerPoolPlayers; ++p)
            m_priorities[p][slot] = row[p];
    }
    a.MemberFixedArray("m_ConstructingOrders", m_ConstructingOrders, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_RepairingOrders", m_RepairingOrders, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_FireguardingOrders", m_FireguardingOrders, kWorkerPoolPlayers, 0);
    a.MemberFixedArray("m_CookingOrders", m_CookingOrders, kWorkerPoolPlayers, 0);
    a.MemberIntArray("m_LumberingRate", m_LumberingRate, kWorkerPoolPlayers, 0);
    a.MemberIntArray("m_StoneCuttingRate", m_StoneCuttingRate, kWorkerPoolPlayers, 0);
    a.MemberInt("m_IdlePos", m_IdlePos, 0);
    a.MemberIntArray("m_Alarm", m_Alarm, kWorkerPoolPlayers, 0);
    a.MemberIntArray("m_Morale", m_Morale, kWorkerPoolPlayers, 0);
    a.MemberIntArray("m_ResourceWorkerFactor", m_ResourceWorkerFactor, kWorkerPoolPlayers, 0);
    // Only this member decides the result; m_FirstTickDone is read after it and may be absent.
    const bool ok = a.MemberInt("m_IdleResourceTimer", m_IdleResourceTimer, 0);
    // The first tick rebalances every player. A game saved after it must not do so again on
    // load, or the loaded game shares out its workers differently from the one that was
    // saved; savegames without the member rebalance once as before.
    if (a.IsLoading())
        m_FirstTickDone = false;
    a.MemberBool("m_FirstTickDone", m_FirstTickDone, -1);
    return ok;
}
