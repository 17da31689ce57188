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
#include "objects/HandleManagerTick.h"
#include "objects/PlayerCommands.h"
#include "objects/PlayerUpgrades.h"
#include "objects/Tournament.h"

#include <algorithm>
#include <memory>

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

// The manager pointer is dereferenced at once, so it must not be null. The same pointer goes on to
// the production queue and the worker pool, which work on that manager.
CHandleManagerEconomy::CHandleManagerEconomy(CHandleManager* manager)
    : m_Manager(*manager), m_ProductionQueue(manager), m_WorkerPool(manager)
{
}

Fixed CHandleManagerEconomy::GetMarketPrice(EMarketGood good) const
{
    switch (good) {
    case MARKET_WOOD:
        return m_WoodCost;
    case MARKET_ORE:
        return m_OreCost;
    case MARKET_STONE:
        return m_StoneCost;
    // A value outside the three goods, MARKET_GOOD_COUNT included, gets the starting price instead
    // of an error; SetMarketPrice ignores such a value.
    default:
        return MARKET_PRICE_START;
    }
}

void CHandleManagerEconomy::SetMarketPrice(EMarketGood good, Fixed price)
{
    if (good == MARKET_WOOD)
        m_WoodCost = price;
    else if (good == MARKET_ORE)
        m_OreCost = price;
    else if (good == MARKET_STONE)
        m_StoneCost = price;
}

void CHandleManagerEconomy::SerializeMarketPrices(CTextArchive& a)
{
    a.MemberInt("m_WoodCost", m_WoodCost, 0);
    a.MemberInt("m_OreCost", m_OreCost, 0);
    a.MemberInt("m_StoneCost", m_StoneCost, 0);
}

void CHandleManagerEconomy::PushSignalPoint(const CPoint2D& cell)
{
    m_SignalPoints.push_front(cell);
    // The newest cell is at the front, so trimming from the back drops the oldest: a sixth signal
    // pushes out the first of the five kept.
    while (m_SignalPoints.size() > RECENT_SIGNALS)
        m_SignalPoints.pop_back();
}

void CHandleManagerEconomy::AddMapSignal(int32_t x, int32_t z, uint32_t colour, int32_t rings)
{
    PushSignalPoint(CPoint2D(x, z));
    // Only the position counts here. A second signal on the same cell with another colour or ring
    // count leaves the standing one as it is, though its cell has already gone to the signal
    // points.
    const bool standing = std::any_of(m_Signals.begin(), m_Signals.end(),
                                      [x, z](const MapSignal& s) { return s.x == x && s.z == z; });
    // The ring count is stored in flag, which AgeMapSignals counts down; age and blink start at 0.
    if (!standing)
        m_Signals.push_back({0, 0, rings, x, z, colour});
}

bool CHandleManagerEconomy::TakeLastSignal(CPoint2D& cell)
{
    // With no point left, cell keeps the caller's value, and the false result is the only sign of
    // it.
    if (m_SignalPoints.empty())
        return false;
    cell = m_SignalPoints.front();
    m_SignalPoints.pop_front();
    return true;
}

void CHandleManagerEconomy::AgeMapSignals(int32_t elapsedMs)
{
    for (auto it = m_Signals.begin(); it != m_Signals.end();) {
        it->age += elapsedMs;
        // A ring lasts up to and including SIGNAL_RING_MS. With flag 2, the first step past 2000
        // ms lowers it to 1 and starts age again at 0; the next such step lowers it to 0 and
        // erases the signal. Time beyond the limit is dropped, so one call ends at most one ring,
        // however long the frame was.
        if (it->age <= SIGNAL_RING_MS) {
            ++it;
        } else if (--it->flag > 0) {
            it->age = 0;
            ++it;
        } else {
            // erase returns the element after the removed one, so this branch must not advance the
            // iterator as the other two do.
            it = m_Signals.erase(it);
        }
    }
}

CHandleManagerEconomy& CHandleManager::GetEconomy()
{
    // The economy is made on first use, so callers need no set-up step before asking for it.
    if (!m_Economy)
        m_Economy = std::make_unique<CHandleManagerEconomy>(this);
    return *m_Economy;
}

const CHandleManagerEconomy& CHandleManager::GetEconomy() const
{
    // The cast lets a const manager create the economy on first use too, so both overloads return
    // the same object.
    return const_cast<CHandleManager*>(this)->GetEconomy();
}

void CHandleManagerEconomy::ReadEconomyRules(const std::string& folder)
{
    // Missing files leave no rules: every upgrade mask is 0, no temporary upgrade and no button.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    CPlayerUpgrades& upgrades = m_Manager.GetUpgrades();
    // Each rule set is replaced by an empty one before its file is read. Otherwise the rules of a
    // folder read earlier would survive where the new folder lacks the file.
    upgrades.UpgradeBits() = CUpgradeBits();
    upgrades.UpgradeBits().Load(prefix + UPGRADES_INI);
    upgrades.TempUpgrades() = CTempUpgradeDefs();
    upgrades.TempUpgrades().Read(prefix + TEMPUPGRADES_INI);
    m_Toolbar = CToolbarDefs();
    m_Toolbar.Read(prefix + TOOLBAR_INI);
}

void CHandleManagerEconomy::AddAccountingEvent(int32_t list, int32_t type, int32_t parm)
{
    CAccounting* accounting = GetAccounting();
    if (!accounting)
        return;
    Logger().Info("Accounting Event for %d: %d %d %d\n", list, type, m_Manager.Tick().GetGameTickCounter(), parm);
    // The event is stamped with the game tick counter, so its time follows the simulation and not
    // the clock.
    accounting->AddEvent(list, type, m_Manager.Tick().GetGameTickCounter(), parm);
}

void CHandleManagerEconomy::DoEconomyTick()
{
    // The services set by InstallEconomyServices do these same three steps, so a run that uses
    // those must not call this as well, or everything would advance twice in a tick.
    m_Manager.GetUpgrades().TickCounterUpgrades();
    m_WorkerPool.Tick();
    m_ProductionQueue.Tick();
}

void CHandleManagerEconomy::InstallEconomyServices()
{
    // The handler and the services below capture nothing and reach their parts through the manager
    // they are handed at each call. They therefore hold no pointer to this economy object.
    m_Manager.GetUpgrades().SetUpgradeHandler([](CHandleManager& hm, int32_t list, GUID upgrade, bool apply) {
        if (apply)
            hm.GetUpgrades().ApplyUpgrade(list, upgrade, false);
        else
            hm.GetUpgrades().RemoveUpgrade(list, upgrade);
    });
    CHandleManagerTick& tick = m_Manager.Tick();
    tick.SetTickService(TICKSERVICE_COUNTER_UPGRADES,
                        [](CHandleManager& hm, int32_t) { hm.GetUpgrades().TickCounterUpgrades(); });
    tick.SetTickService(TICKSERVICE_WORKER_POOLS, [](CHandleManager& hm, int32_t) { hm.GetEconomy().WorkerPool().Tick(); });
    tick.SetTickService(TICKSERVICE_TOURNAMENT_TIMERS, [](CHandleManager& hm, int32_t ms) { hm.GetTournament().Tick(ms); });
    tick.SetTickService(TICKSERVICE_PRODUCTION_QUEUES,
                        [](CHandleManager& hm, int32_t) { hm.GetEconomy().ProductionQueue().Tick(); });
}

bool CHandleManagerEconomy::SerializeEconomy(CTextArchive& a)
{
    // The sequence of these calls is the sequence of the data in the archive, so moving one
    // changes the save format. The result is that of the production queue alone.
    CPlayerUpgrades& upgrades = m_Manager.GetUpgrades();
    upgrades.SerializeGuidUpgrades(a);
    upgrades.SerializeUpgradeList(a);
    SerializeMarketPrices(a);
    upgrades.SerializeTempUpgrades(a);
    m_WorkerPool.Serialize(a);
    upgrades.SerializeCounterUpgrades(a);
    return m_ProductionQueue.Serialize(a);
}

bool CHandleManagerEconomy::IsPlayerActive(int32_t list) const
{
    const CPlayer* player = m_Manager.GetGameEngine() ? m_Manager.GetGameEngine()->GetPlayer(list) : nullptr;
    return player && player->IsPlayerActive();
}

bool CHandleManagerEconomy::IsComputerList(int32_t list) const
{
    // The range is tested before the engine is asked for a player, so a neutral list or a negative
    // number never reaches GetPlayer. Without an engine the answer is false.
    const CPlayer* player = m_Manager.GetGameEngine() && list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? m_Manager.GetGameEngine()->GetPlayer(list) : nullptr;
    return player && player->GetType() == PLAYER_TYPE_COMPUTER;
}

void CHandleManagerEconomy::RefreshHud(int32_t list, int32_t flags)
{
    if (list == m_Manager.GetLocalPlayer())
        Feedback().RefreshHud(flags);
}

void CHandleManagerEconomy::SetDiplomacy(int32_t a, int32_t b, int32_t relation)
{
    // Both numbers must be 0 to 7. This also keeps them within one byte each for the message word
    // packed at the end.
    if (!ValidEconomyPlayer(a) || !ValidEconomyPlayer(b))
        return;
    int32_t info = 0;
    // The enemy and friend flags are set as a pair in each case, so a pair of players is never
    // left both friend and enemy; neutral means both are off. An unknown relation changes nothing
    // and shows no message.
    switch (relation) {
    case kRelationFriend:
        m_Manager.GetFog().SetEnemy(a, b, false);
        m_Manager.GetFog().SetFriend(a, b, true);
        info = kInfoFriend;
        break;
    case kRelationEnemy:
        m_Manager.GetFog().SetEnemy(a, b, true);
        m_Manager.GetFog().SetFriend(a, b, false);
        info = kInfoEnemy;
        break;
    case kRelationNeutral:
        m_Manager.GetFog().SetEnemy(a, b, false);
        m_Manager.GetFog().SetFriend(a, b, false);
        info = kInfoNeutral;
        break;
    default:
        return;
    }
    // The low byte holds a, the next byte b, and the bit above marks that a second player is
    // present. For a = 1 and b = 2 this is (0x102 << 8) | 1 = 0x10201.
    Feedback().ShowInfoMessage(info, ((kInfoWordOther | b) << 8) | a, 0);
}

int32_t CHandleManagerEconomy::GetTradeValue(EMarketGood good, int32_t quantity) const
{
    constexpr Fixed kMarketMarkup = 5120; // 1.25
    const Fixed price = GetMarketPrice(good);
    const Fixed amount = IntToFixed(quantity < 0 ? -quantity : quantity);
    // The sign only selects the formula; the amount is positive either way. At a price of 8192,
    // which is 2.0, selling 100 gives 100 x 2 x 1.25 = 250, while -200 gives 200 / 2 x 1.25 = 125.
    const Fixed value = quantity >= 0 ? FixedMul(amount, price) : FixedDiv(amount, price);
    return FixedToInt(FixedMul(value, kMarketMarkup));
}

int32_t CHandleManagerEconomy::GetWoodTradeValue(int32_t quantity) const
{
    return GetTradeValue(MARKET_WOOD, quantity);
}

int32_t CHandleManagerEconomy::GetOreTradeValue(int32_t quantity) const
{
    return GetTradeValue(MARKET_ORE, quantity);
}

int32_t CHandleManagerEconomy::GetStoneTradeValue(int32_t quantity) const
{
    return GetTradeValue(MARKET_STONE, quantity);
}
