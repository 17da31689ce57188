#pragma once
// What the handle manager keeps for the player commands and the economy: the command state,
// the game settings the commands are checked against, market prices, the players' upgrades,
// counter and temporary upgrades, toolbar buttons, production queues and worker pools.
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "game/GameFeedback.h"
#include "game/ProductionQueue.h"
#include "game/WorkerPool.h"
#include "objects/CounterUpgrades.h"
#include "objects/ManagerRecords.h"
#include "objects/PlayerCommandIds.h"
#include "objects/TempUpgradeDefs.h"
#include "objects/ToolbarDefs.h"
#include "objects/UpgradeBits.h"
#include "objects/UpgradeTable.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class CAccounting;
class CHandleManager;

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

inline constexpr int32_t UPGRADE_LIST_COUNT = 9;
inline constexpr Fixed MARKET_PRICE_START = 4096;

class CHandleManagerEconomy {
public:
    explicit CHandleManagerEconomy(CHandleManager* manager);

    CProductionQueue m_ProductionQueue;
    CWorkerPool m_WorkerPool;
    CCounterUpgrades m_CounterUpgrades;
    CTempUpgradeDefs m_TempUpgrades;
    CUpgradeBits m_UpgradeBits;
    CToolbarDefs m_Toolbar;
    std::map<GUID, std::unique_ptr<CUpgradeTable>> m_GuidUpgrades[UPGRADE_LIST_COUNT];
    std::list<int32_t> m_UpgradeList[UPGRADE_LIST_COUNT];
    Fixed m_WoodCost = MARKET_PRICE_START;
    Fixed m_OreCost = MARKET_PRICE_START;
    Fixed m_StoneCost = MARKET_PRICE_START;

    // Command state: the direct flag of the command being run and its sender.
    bool m_IsDirectCommand = true;
    int32_t m_CommandSender = COMMAND_SENDER_GAME;
    int32_t m_UnitResponseCounter = 0;
    CCommandSettings m_Settings;

    std::list<CPoint2D> m_RecentSignals;
    std::vector<MapSignal> m_Signals;

    IGameFeedback* m_Feedback = nullptr;
    IGameFeedback m_NoFeedback;
    CAccounting* m_Accounting = nullptr;
    // Per player the elite units of the tournament on offer and the time the offer stays.
    TournamentResult m_TunierResult[HANDLE_LIST_PLAYER_COUNT];
};
