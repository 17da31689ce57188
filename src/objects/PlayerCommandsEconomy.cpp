// Player, economy and game commands: resources, tribute, the market, the worker pools,
// upgrades, diplomacy, fighting behaviour, map signals, chat with its cheat codes, and saving.
#include "core/Fixed.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/WorkerPool.h"
#include "objects/AttackModeMsg.h"
#include "objects/BehaviourSettingsMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ObjectEffects.h"
#include "objects/PlayerCommands.h"

#include <algorithm>
#include <map>

namespace {
constexpr int32_t kCommandPlayers = 8;
constexpr int32_t INFO_TRIBUTE = 230;
constexpr int32_t INFO_WORD_OTHER = 0x100;
constexpr uint32_t INFO_SHORT_TRIBUTE = 0x10000;
constexpr int32_t SHORT_RESOURCE_MESSAGE[4] = {4, 1, 0, 2};
constexpr int32_t ACTION_ALARM = 12, ACTION_ALARM_KIND = 34;
constexpr int32_t APP_SAVING_PAGE = 6;
constexpr int32_t APP_WRITE_SAVEGAME = 11;
constexpr int32_t APP_WRITE_CHECKSUM_DUMP = 30;
constexpr int32_t MAX_NAME_LENGTH = 260;
constexpr int32_t MAX_TEXT_LENGTH = 1024;
// Market: a trade of 100 units, a 25 % margin, prices kept within 0.5 .. 1.5.
constexpr int32_t TRADE_AMOUNT = 100;
constexpr Fixed TRADE_MARGIN = 5120;
constexpr Fixed PRICE_MIN = 2048;
constexpr Fixed PRICE_MAX = 6144;
constexpr int32_t PRICE_MOVE_DIVISOR = 5;
constexpr uint32_t SIGNAL_COLOURS[] = {0xFFFFCE0D, 0xFF0073E6, 0xFF17A710, 0xFFC41800, 0xFF8201D8,
                                       0xFFB90066, 0xFFFF9F14, 0xFF00A8A8, 0xFFACACAC};
constexpr int32_t SIGNAL_RINGS = 1;
constexpr int32_t GAME_END_WON = 2;
constexpr int32_t INFO_SLOWER = 10, INFO_FASTER = 9;
constexpr uint32_t INFO_SPEED_FLAGS = 0x3010000;

bool ValidCommandPlayer(int32_t p) { return p >= 0 && p < kCommandPlayers; }

// A file name that stays in its folder: no separators, no "..", no drive colon, no control
// characters, not empty.
bool IsBareCommandFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || c == '/' || c == '\\' || c == ':' || u == 0x7F;
    });
}

// Text words: a length, then that many words each holding one character.
bool ReadTextWords(const CMessageBlock& cmd, int32_t lengthParam, uint32_t mask, std::u16string& out)
{
    const int32_t n = cmd.Param(lengthParam);
    if (lengthParam >= cmd.Count() || n < 0 || n > cmd.Count() - lengthParam - 1 || n > MAX_TEXT_LENGTH)
        return false;
    out.clear();
    for (int32_t i = 0; i < n; ++i)
        out += static_cast<char16_t>(static_cast<uint32_t>(cmd.Param(lengthParam + 1 + i)) & mask);
    return true;
}

struct Market {
    EMarketGood good;
    int32_t paying;
    int32_t getting;
    bool buying;
};
const Market MARKET_KINDS[6] = {
    {MARKET_WOOD, RESOURCE_GOLD, RESOURCE_WOOD, true},
    {MARKET_ORE, RESOURCE_GOLD, RESOURCE_ORE, true},
    {MARKET_STONE, RESOURCE_GOLD, RESOURCE_STONE, true},
    {MARKET_WOOD, RESOURCE_WOOD, RESOURCE_GOLD, false},
    {MARKET_ORE, RESOURCE_ORE, RESOURCE_GOLD, false},
    {MARKET_STONE, RESOURCE_STONE, RESOURCE_GOLD, false},
};

using CheatEffect = void (*)(CHandleManager&, CPlayer&, int32_t player);
struct Cheat {
    bool alsoChat;
    CheatEffect effect;
};
const std::map<std::string, Cheat>& Cheats()
{
    static const std::map<std::string, Cheat> cheats = {
        {"bigwave", {false, [](CHandleManager&, CPlayer& p, int32_t) { p.AddResource(RESOURCE_STONE, 1000); }}},
        {"zix", {false, [](CHandleManager&, CPlayer& p, int32_t) { p.AddResource(RESOURCE_WOOD, 1000); }}},
        {"seraphs", {false, [](CHandleManager&, CPlayer& p, int32_t) { p.AddResource(RESOURCE_ORE, 1000); }}},
        {"taxhaven", {false, [](CHandleManager&, CPlayer& p, int32_t) { p.AddResource(RESOURCE_GOLD, 1000); }}},
        {"crownsweighheavily", {false, [](CHandleManager&, CPlayer& p, int32_t) {
             for (int32_t r : {RESOURCE_STONE, RESOURCE_WOOD, RESOURCE_ORE, RESOURCE_GOLD})
                 p.AddResource(r, 10000);
         }}},
        {"sendmorefolk", {false, [](CHandleManager& hm, CPlayer&, int32_t player) {
             hm.PlayerFactors().SetHitFactor(player, hm.Services().GetHitFactor(player) < 1 ? 100 : 0);
         }}},
        {"copperwindmill", {true, [](CHandleManager& hm, CPlayer&, int32_t) { hm.GetEconomy().Feedback().SetWeather(1); }}},
        {"moonwheel", {true, [](CHandleManager& hm, CPlayer&, int32_t) { hm.GetEconomy().Feedback().SetWeather(0); }}},
        {"ourgatesholdfast", {false, [](CHandleManager& hm, CPlayer& p, int32_t) {
             if (hm.GetGameEngine())
                 p.SetResource(RESOURCE_LIVINGSPACE, hm.GetGameEngine()->GetMaxLivingSpace());
         }}},
        {"pitifulme", {false, [](CHandleManager& hm, CPlayer&, int32_t player) {
             if (hm.GetGameEngine())
                 hm.GetGameEngine()->SetGameEndStatus(player, GAME_END_WON);
         }}},
        {"quickmarch", {false, [](CHandleManager& hm, CPlayer&, int32_t player) {
             if (hm.GetGameEngine())
                 hm.GetGameEngine()->SetGameEndStatus(player, GAME_END_WON);
         }}},
        {"revealworld", {false, [](CHandleManager& hm, CPlayer&, int32_t) { hm.GetFog().SetShowMode(-1); }}},
        {"rivermud", {false, [](CHandleManager&, CPlayer&, int32_t) {
             if (IObjectEffects* effects = GetObjectEffects())
                 effects->ToggleBloodMode();
         }}},
    };
    return cheats;
}
} // namespace

void CPlayerCommands::AddResource(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0);
    CPlayer* p = Player(player);
    if (cmd.Count() < 3 || !p)
        return;
    // Resources from nothing: the game's own commands, or a player's for itself where cheats count.
    if (!IsGameSender() && !(m_Sender == player && CheatsAllowed())) {
        Refuse(cmd, "Rohstoffe f\xfcr einen anderen Spieler");
        return;
    }
    // Saturated: a stock that wrapped round would turn a gift into a loss.
    const int32_t index = cmd.Param(1);
    if (index < 0 || index >= PLAYER_RESOURCE_COUNT)
        return;
    p->SetResourceFixed(index, SaturateToInt32(static_cast<int64_t>(p->GetResourceFixed(index)) +
                                               static_cast<int64_t>(cmd.Param(2)) * IntToFixed(1)));
}

void CPlayerCommands::SendTribute(const CMessageBlock& cmd)
{
    if (cmd.Count() < 4)
        return;
    const int32_t a = cmd.Param(0), mask = cmd.Param(1), r = cmd.Param(2), m = cmd.Param(3);
    CPlayer* sender = Player(a);
    if (!sender || r < 0 || r >= PLAYER_RESOURCE_COUNT)
        return;
    if (!MayActFor(a) || m < 0) {
        Refuse(cmd, "Tribut aus fremden Vorr\xe4ten");
        return;
    }
    for (int32_t i = 0; i < kCommandPlayers; ++i) {
        CPlayer* receiver = Player(i);
        if (i == a || !((mask >> i) & 1) || !receiver)
            continue;
        if (sender->GetResource(r) < m) {
            if (a == m_Manager.GetLocalPlayer() && r < 4)
                m_Manager.GetEconomy().Feedback().ShowInfoMessage(SHORT_RESOURCE_MESSAGE[r], -1, INFO_SHORT_TRIBUTE);
            return;
        }
        sender->AddResource(r, -m);
        receiver->AddResource(r, m);
        m_Manager.GetEconomy().Feedback().ShowInfoMessage(INFO_TRIBUTE, ((INFO_WORD_OTHER | i) << 8) | a, 0);
    }
}

void CPlayerCommands::MarketTrade(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0), kind = cmd.Param(1);
    CPlayer* p = Player(player);
    if (cmd.Count() < 2 || !p || kind < 0 || kind > 5 || !MayActFor(player))
        return;
    const Market& market = MARKET_KINDS[kind];
    const Fixed price = Economy().GetMarketPrice(market.good);
    const Fixed q = IntToFixed(TRADE_AMOUNT);
    const int32_t pay = market.buying ? FixedToInt(FixedMul(FixedMul(q, price), TRADE_MARGIN))
                                      : FixedToInt(FixedMul(FixedDiv(q, price), TRADE_MARGIN));
    if (pay > p->GetResource(market.paying))
        return;
    p->AddResource(market.paying, -pay);
    p->AddResource(market.getting, TRADE_AMOUNT);
    const int32_t move = (market.buying ? pay : -pay) / PRICE_MOVE_DIVISOR;
    Economy().SetMarketPrice(market.good, std::clamp(WrapAdd(price, move), PRICE_MIN, PRICE_MAX));
}

void CPlayerCommands::SetWorkerRates(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(3);
    if (cmd.Count() < 4 || !ValidCommandPlayer(player) || !MayActFor(player))
        return;
    m_Manager.GetEconomy().WorkerPool().SetRates(cmd.Param(0), cmd.Param(1), player);
}

void CPlayerCommands::SetWorkerRatio(const CMessageBlock& cmd)
{
    const int32_t value = cmd.Param(0), player = cmd.Param(1);
    if (cmd.Count() < 2 || !ValidCommandPlayer(player) || !MayActFor(player))
        return;
    Logger().Info("Spieler %d: Neues Verh\xe4ltnis: %d%% freie, %d%% Rohstoffarbeiter\n", player, 100 - value, value);
    m_Manager.GetEconomy().WorkerPool().SetResourceWorkerFactor(value, player);
}

void CPlayerCommands::SetWorkerPriorities(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0);
    if (cmd.Count() < 1 + WORKER_PRIORITY_COUNT || !ValidCommandPlayer(player) || !MayActFor(player))
        return;
    int32_t kinds[WORKER_PRIORITY_COUNT];
    for (int32_t i = 0; i < WORKER_PRIORITY_COUNT; ++i)
        kinds[i] = cmd.Param(1 + i);
    m_Manager.GetEconomy().WorkerPool().SetPriorities(player, kinds);
}

void CPlayerCommands::Alarm(const CMessageBlock& cmd)
{
    const HID buildingHid = cmd.Param(1);
    if (!ValidCommandPlayer(HIDList(buildingHid)) || !MayActFor(HIDList(buildingHid)))
        return;
    const bool on = cmd.Id() == PCMD_RING_ALARM;
    if (on)
        if (CHandle* building = AnyHandle(buildingHid))
            if (building->GetHandleList() == m_Manager.GetLocalPlayer())
                m_Manager.GetEconomy().Feedback().PlayActionSound(ACTION_ALARM, ACTION_ALARM_KIND, building->GetPlayerTypeGUID(), 0, 0);
    m_Manager.GetEconomy().WorkerPool().SetAlarm(buildingHid, on);
}

void CPlayerCommands::ReleaseWorkers(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0);
    if (cmd.Count() < 1 || !ValidCommandPlayer(player) || !MayActFor(player))
        return;
    m_Manager.GetEconomy().WorkerPool().ReleaseWorkers(player, std::nullopt);
}

void CPlayerCommands::StartCounterUpgrade(const CMessageBlock& cmd)
{
    if (cmd.Count() < 2 || !OwnUnit(cmd.Param(1)))
        return;
    m_Manager.GetUpgrades().StartCounterUpgrade(cmd.Param(0), cmd.Param(1));
}

void CPlayerCommands::ApplyUpgrade(const CMessageBlock& cmd)
{
    const int32_t list = cmd.Param(0);
    const GUID guid = cmd.Param(1);
    if (cmd.Count() < 2 || list < 0 || list > HANDLE_LIST_NEUTRAL)
        return;
    // An upgrade for nothing: the game's own commands, or a player's own where cheats count.
    if (!IsGameSender() && !(m_Sender == list && CheatsAllowed())) {
        Refuse(cmd, "Upgrade f\xfcr einen anderen Spieler");
        return;
    }
    if (guid >= 0) {
        m_Manager.GetUpgrades().ApplyUpgrade(list, guid, false);
        return;
    }
    constexpr GUID kFirstUpgrade = 9000, kLastUpgrade = 10299;
    for (GUID g = kFirstUpgrade; g <= kLastUpgrade; ++g)
        m_Manager.GetUpgrades().ApplyUpgrade(list, g, false);
}

void CPlayerCommands::RemoveUpgrade(const CMessageBlock& cmd)
{
    const int32_t list = cmd.Param(0);
    if (cmd.Count() < 2 || !ValidCommandPlayer(list))
        return;
    if (!IsGameSender() && !(m_Sender == list && CheatsAllowed())) {
        Refuse(cmd, "Upgrade f\xfcr einen anderen Spieler");
        return;
    }
    m_Manager.GetUpgrades().RemoveUpgrade(list, cmd.Param(1));
}

void CPlayerCommands::SetDiplomacy(const CMessageBlock& cmd)
{
    const int32_t a = cmd.Param(0);
    if (cmd.Count() < 3 || !ValidCommandPlayer(a))
        return;
    if (!MayActFor(a)) {
        Refuse(cmd, "Diplomatie eines anderen Spielers");
        return;
    }
    m_Manager.GetEconomy().SetDiplomacy(a, cmd.Param(1), cmd.Param(2));
}

void CPlayerCommands::SetSharedView(const CMessageBlock& cmd)
{
    const int32_t a = cmd.Param(0);
    if (cmd.Count() < 3 || !ValidCommandPlayer(a))
        return;
    // Player a takes b's view: only b may share it.
    const int32_t b = cmd.Param(1);
    if (!MayActFor(b)) {
        Refuse(cmd, "fremde Sicht teilen");
        return;
    }
    m_Manager.GetFog().SetSharedView(a, b, cmd.Param(2) != 0);
}

void CPlayerCommands::PlayerFightCommand(const CMessageBlock& cmd)
{
    const int32_t id = cmd.Id();
    const bool oneHandle = id == PCMD_SET_HANDLE_ATTACK_MODE || id == PCMD_SET_HANDLE_BEHAVIOUR;
    CHandle* handle = oneHandle ? OwnUnit(cmd.Param(0)) : nullptr;
    const int32_t player = oneHandle ? (handle ? handle->GetHandleList() : -1) : cmd.Param(0);
    if (!Player(player) || (!oneHandle && !MayActFor(player)))
        return;
    if (Player(player)->GetType() == PLAYER_TYPE_HUMAN) {
        Logger().Error("warum will die KI meinen Kampfstatus \xe4ndern?\n");
        return;
    }
    CMessageBlock msg;
    if (id == PCMD_SET_PLAYER_ATTACK_MODE || id == PCMD_SET_HANDLE_ATTACK_MODE) {
        CAttackModeMsg attack;
        attack.SetAttackModeEx(cmd.Param(1), cmd.Param(2));
        msg = *attack.GetBlock();
    } else if (id == PCMD_SET_PLAYER_BEHAVIOUR || id == PCMD_SET_HANDLE_BEHAVIOUR) {
        CBehaviourSettingsMsg settings;
        settings.Set(cmd.Param(1) == 1, cmd.Param(2), cmd.Param(3) == 1, cmd.Param(4) == 1);
        msg = *settings.GetBlock();
    } else {
        m_Manager.Players().SetPlayerFightMode(player, cmd.Param(1));
        CAttackModeMsg attack;
        attack.SetAttackMode(cmd.Param(1), false);
        msg = *attack.GetBlock();
    }
    if (handle) {
        handle->SendMessage(msg);
        return;
    }
    m_Manager.Services().SendMessageToList(player, msg);
}

void CPlayerCommands::MapSignal(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0), mask = cmd.Param(1), x = cmd.Param(2), z = cmd.Param(3);
    if (cmd.Count() < 4 || !ValidCommandPlayer(player) || !MayActFor(player))
        return;
    const int32_t local = m_Manager.GetLocalPlayer();
    if (!ValidCommandPlayer(local) || !((mask >> local) & 1))
        return;
    m_Manager.GetEconomy().Feedback().PlaySoundEvent("SFX_SIGNAL");
    const int32_t colour = std::clamp(m_Manager.Services().GetPlayerColor(player), 0, 8);
    Economy().AddMapSignal(x, z, SIGNAL_COLOURS[colour], SIGNAL_RINGS);
}

bool CPlayerCommands::CheckCheatCode(int32_t player, const std::string& text, bool& alsoChat)
{
    alsoChat = false;
    CPlayer* p = Player(player);
    if (!p || !CheatsAllowed())
        return false;
    auto it = Cheats().find(text);
    if (it == Cheats().end())
        return false;
    it->second.effect(m_Manager, *p, player);
    alsoChat = it->second.alsoChat;
    return true;
}

void CPlayerCommands::Chat(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0), mask = cmd.Param(1);
    std::u16string text;
    if (cmd.Count() < 3 || !ReadTextWords(cmd, 2, 0xFFFF, text))
        return;
    if (!ValidCommandPlayer(player) || !MayActFor(player)) {
        Refuse(cmd, "Nachricht im Namen eines anderen Spielers");
        return;
    }
    std::string narrow;
    for (char16_t c : text)
        narrow += static_cast<char>(c & 0xFF);
    bool alsoChat = false;
    if (CheckCheatCode(player, narrow, alsoChat) && !alsoChat)
        return;
    const int32_t local = m_Manager.GetLocalPlayer();
    if (ValidCommandPlayer(local) && ((mask >> local) & 1))
        m_Manager.GetEconomy().Feedback().AddChatMessage(player, text);
}

std::optional<std::string> CPlayerCommands::ReadBareName(const CMessageBlock& cmd, int32_t lengthParam) const
{
    std::u16string wide;
    if (!ReadTextWords(cmd, lengthParam, 0xFFFF, wide) || static_cast<int32_t>(wide.size()) > MAX_NAME_LENGTH)
        return std::nullopt;
    std::string name;
    for (char16_t c : wide) {
        if (c > 0xFF)
            return std::nullopt;
        name += static_cast<char>(c);
    }
    if (!IsBareCommandFileName(name))
        return std::nullopt;
    return name;
}

void CPlayerCommands::SaveGame(const CMessageBlock& cmd)
{
    // Posted by the main control of the host; every machine saves in the same turn.
    if (!IsHostSender()) {
        Refuse(cmd, "nur der Spielleiter speichert");
        return;
    }
    const std::optional<std::string> name = ReadBareName(cmd, 0);
    if (!name) {
        Refuse(cmd, "ung\xfcltiger Dateiname");
        return;
    }
    if (CGameEngine* engine = m_Manager.GetGameEngine())
        engine->SetSaveHalt(true);
    m_Manager.GetEconomy().Feedback().PostAppMessage(APP_SAVING_PAGE, *name);
    m_Manager.GetEconomy().Feedback().PostAppMessage(cmd.Id() == PCMD_SAVE_GAME ? APP_WRITE_SAVEGAME : APP_WRITE_CHECKSUM_DUMP, *name);
}

void CPlayerCommands::GameControl(const CMessageBlock& cmd)
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    const int32_t id = cmd.Id();
    if (!engine || cmd.Count() < 1)
        return;
    if (id == PCMD_SET_GAME_END_STATUS) {
        // A player may give up or win for itself; the game and the host decide for others.
        const int32_t player = cmd.Param(0);
        if (cmd.Count() < 2 || !ValidCommandPlayer(player) || (!IsHostSender() && m_Sender != player)) {
            Refuse(cmd, "Spielende eines anderen Spielers");
            return;
        }
        engine->SetGameEndStatus(player, cmd.Param(1));
        return;
    }
    // Game-wide values: the game's own commands and the host's. Which player the one machine of
    // a game without a network looks through is its own affair, also once it looks through
    // another player than the host (the way back must stay open).
    if (!IsHostSender() && id != PCMD_SET_AKT_PLAYER) {
        Refuse(cmd, "nur der Spielleiter");
        return;
    }
    switch (id) {
    case PCMD_SET_GAME_SPEED: {
        const int32_t old = engine->GetGameSpeed();
        engine->SetGameSpeed(cmd.Param(0));
        const int32_t now = engine->GetGameSpeed();
        if (now != old)
            m_Manager.GetEconomy().Feedback().ShowInfoMessage(now < old ? INFO_SLOWER : INFO_FASTER, -1, INFO_SPEED_FLAGS);
        break;
    }
    case PCMD_SET_CHECKSUM_TIME:
        engine->SetCheckSumTime(cmd.Param(0));
        break;
    case PCMD_SET_SYNC_COUNT:
        Logger().Info("Setze neuen SyncCount auf %d\n", cmd.Param(0));
        engine->SetSyncCount(cmd.Param(0));
        break;
    case PCMD_SET_AKT_PLAYER: {
        const int32_t player = cmd.Param(0);
        const IGameNetwork* network = engine->GetNetwork();
        if (Economy().Settings().m_IsNetworkGame || (network && network->IsNetworkGame()) || !ValidCommandPlayer(player))
            return;
        if (player == engine->GetAktPlayerIndex()) {
            // Chosen again, the player looks at its start.
            engine->CenterCameraOnStartPosition(player);
            break;
        }
        engine->SetAktPlayer(player);
        // The new player's view at once, not after the next fog cycle.
        m_Manager.FogDisplay().UpdateFogDisplay(true);
        break;
    }
    default:
        break;
    }
}
