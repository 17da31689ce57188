#pragma once
// CHandleManagerEconomy: the economy's state of the handle manager. The state of the command
// being run and the game settings commands are checked against, market prices, map signals,
// toolbar buttons, production queues and worker pools, and the presentation and accounting
// services the economy reports to.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "game/GameFeedback.h"
#include "game/ProductionQueue.h"
#include "game/WorkerPool.h"
#include "objects/ManagerRecords.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PlayerUpgrades.h"
#include "objects/ToolbarDefs.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CAccounting;
class CHandleManager;
class CTextArchive;
struct TempUpgradeDef;

// Settings of the running game that decide which commands are accepted. Part of the host's
// game description, so that every machine of a networked game holds the same values.
struct CCommandSettings {
    bool m_IsNetworkGame = false;
    // Cheat codes in a networked game; off unless the host's game description turns it on.
    bool m_CheatsInNetworkGame = false;
    // The host may set game-wide values (speed, sync count, game end of others, saves).
    int32_t m_HostPlayer = 0;
    bool m_UnitResponse = true;
};

struct MapSignal {
    int32_t age = 0;
    int32_t blink = 0;
    int32_t flag = 0;
    int32_t x = 0;
    int32_t z = 0;
    uint32_t colour = 0;
};

inline constexpr Fixed MARKET_PRICE_START = 4096;

// The goods of the market, each with its price in gold.
enum EMarketGood : int32_t { MARKET_WOOD, MARKET_ORE, MARKET_STONE, MARKET_GOOD_COUNT };

class CHandleManagerEconomy {
public:
    explicit CHandleManagerEconomy(CHandleManager* manager);

    // Upgrades.ini, tempupgrades.ini and toolbar.ini of the folder (the level set-up reads them
    // beside the type catalogue); a missing file leaves no rules.
    void ReadEconomyRules(const std::string& folder);
    // The upgrade handler and the tick services of the counter upgrades, worker pools and
    // production queues (the level set-up installs them).
    void InstallEconomyServices();
    // Counter upgrades, worker pools and production queues in the order of the tick's second
    // half (for tools and tests that run the economy without objects).
    void DoEconomyTick();
    // Market prices, upgrades, counter and temporary upgrades, production queues, worker pools:
    // the economy's members in the order of the manager's savegame, without the rest.
    bool SerializeEconomy(CTextArchive& archive);

    CProductionQueue& ProductionQueue() { return m_ProductionQueue; }
    CWorkerPool& WorkerPool() { return m_WorkerPool; }
    CToolbarDefs& Toolbar() { return m_Toolbar; }
    const CToolbarDefs& Toolbar() const { return m_Toolbar; }
    CCommandSettings& Settings() { return m_Settings; }
    const CCommandSettings& Settings() const { return m_Settings; }

    Fixed GetMarketPrice(EMarketGood good) const;
    void SetMarketPrice(EMarketGood good, Fixed price);
    // Sold (quantity >= 0): quantity x price x 1.25; bought: |quantity| / price x 1.25.
    int32_t GetTradeValue(EMarketGood good, int32_t quantity) const;
    // Positive quantity: sold for gold; negative: bought. Whole units.
    int32_t GetWoodTradeValue(int32_t quantity) const;
    int32_t GetOreTradeValue(int32_t quantity) const;
    int32_t GetStoneTradeValue(int32_t quantity) const;
    // Dropped while the economy has no accounting.
    void AddAccountingEvent(int32_t list, int32_t type, int32_t parm);
    // False for the neutral lists.
    bool IsComputerList(int32_t list) const;
    bool IsPlayerActive(int32_t list) const;
    // The presentation's refresh of the HUD, for the local player only.
    void RefreshHud(int32_t list, int32_t flags);
    // Through the upgrade stack of the tick.
    void QueueApplyUpgrade(int32_t list, GUID upgrade);
    void QueueRemoveUpgrade(int32_t list, GUID upgrade);
    // Starts the definition on every object of a player list whose GUID the upgrade targets.
    void ApplyTempUpgradeToList(int32_t list, const TempUpgradeDef& def);
    // Relation 0 friend, 1 enemy, 2 neutral of player a towards b, with its info message.
    void SetDiplomacy(int32_t a, int32_t b, int32_t relation);
    // "m_WoodCost", "m_OreCost", "m_StoneCost".
    void SerializeMarketPrices(CTextArchive& archive);

    // The command being run: whether it came directly, and its sender.
    bool IsDirectCommand() const { return m_IsDirectCommand; }
    void SetDirectCommand(bool direct) { m_IsDirectCommand = direct; }
    int32_t GetCommandSender() const { return m_CommandSender; }
    void SetCommandSender(int32_t sender) { m_CommandSender = sender; }
    // The count of unit responses so far (the value before this one).
    int32_t NextUnitResponse() { return m_UnitResponseCounter++; }

    // A signal at a map position goes to the signal points (PushSignalPoint) and stands on the
    // map unless one stands there already, for `rings` rings of SIGNAL_RING_MS each.
    static constexpr size_t RECENT_SIGNALS = 5;
    static constexpr int32_t SIGNAL_RING_MS = 2000;
    void AddMapSignal(int32_t x, int32_t z, uint32_t colour, int32_t rings);
    // The cell goes to the front of the signal points, which keep the newest RECENT_SIGNALS
    // (a cell signalled twice is there twice).
    void PushSignalPoint(const CPoint2D& cell);
    // Frame time, never the simulation's: the rings grow and end by the drawing's clock.
    void AgeMapSignals(int32_t elapsedMs);
    const std::list<CPoint2D>& GetSignalPoints() const { return m_SignalPoints; }
    // Takes the newest signal point out: repeated calls visit them newest first, each once.
    bool TakeLastSignal(CPoint2D& cell);
    const std::vector<MapSignal>& GetMapSignals() const { return m_Signals; }

    // The presentation services; without one nothing is shown or played.
    void SetFeedback(IGameFeedback* feedback) { m_Feedback = feedback; }
    IGameFeedback& Feedback() const { return m_Feedback ? *m_Feedback : m_NoFeedback; }
    // The application's accounting; null while none is set.
    void SetAccounting(CAccounting* accounting) { m_Accounting = accounting; }
    CAccounting* GetAccounting() const { return m_Accounting; }

private:
    CHandleManager& m_Manager;
    CProductionQueue m_ProductionQueue;
    CWorkerPool m_WorkerPool;
    CToolbarDefs m_Toolbar;
    Fixed m_WoodCost = MARKET_PRICE_START;
    Fixed m_OreCost = MARKET_PRICE_START;
    Fixed m_StoneCost = MARKET_PRICE_START;

    bool m_IsDirectCommand = true;
    int32_t m_CommandSender = COMMAND_SENDER_GAME;
    int32_t m_UnitResponseCounter = 0;
    CCommandSettings m_Settings;

    // Not saved: a loaded game has none to jump to.
    std::list<CPoint2D> m_SignalPoints;
    std::vector<MapSignal> m_Signals;

    IGameFeedback* m_Feedback = nullptr;
    mutable IGameFeedback m_NoFeedback;
    CAccounting* m_Accounting = nullptr;
};
