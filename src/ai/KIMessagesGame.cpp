// What a computer player may ask about the game as a whole: game type, map, players and their
// stocks, the clock, and its own chance.
#include "ai/KIMessages.h"

#include "ai/KIControl.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "script/TriggerEngine.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int32_t kKIUpgradeFirst = 9000;
constexpr int32_t kKIUpgradeLast = 11999;
constexpr int32_t kKIRandomMax = 32767;
constexpr int32_t kKILivingSpaceOffered = 6;
constexpr int32_t kKILivingSpaceUsed = 5;
constexpr size_t kKIChatTextMax = 1024;

const CPlayer* PlayerOf(KIMessageContext& c, int32_t slot) { return c.Game().GetPlayer(c.Get(slot)); }

void GetNation(KIMessageContext& c)
{
    const CPlayer* p = PlayerOf(c, 1);
    c.Set(0, p ? p->GetNationID() : -1);
}
void IsGameTypeNegative(KIMessageContext& c) { c.Set(0, c.Game().GetGameType() < 0 ? 1 : 0); }
void GetGameType(KIMessageContext& c) { c.Set(0, c.Game().GetGameType()); }
void CountActivePlayers(KIMessageContext& c)
{
    int32_t count = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        count += c.Game().GetPlayer(i)->IsPlayerActive() ? 1 : 0;
    c.Set(0, count);
}
void GetPlayerType(KIMessageContext& c)
{
    const CPlayer* p = PlayerOf(c, 1);
    c.Set(0, p ? p->GetType() : PLAYER_TYPE_NONE);
}
void GetMapWidth(KIMessageContext& c) { c.Set(0, c.Manager().GetLevelXSize()); }
void GetMapHeight(KIMessageContext& c) { c.Set(0, c.Manager().GetLevelZSize()); }
void GetStrength(KIMessageContext& c)
{
    // A single-player level: the difficulty (1 reads as 3, 2 as 5); otherwise 5 minus the
    // handicap, 3 when the player does not exist.
    int32_t answer = 3;
    if (c.Game().GetGameType() == GAMETYPE_SINGLE_LEVEL) {
        const int32_t level = c.Game().GetDifficultyLevel();
        answer = level == 1 ? 3 : level == 2 ? 5 : level;
    } else if (const CPlayer* p = c.Game().GetPlayer(c.Player())) {
        answer = 5 - p->GetHandicap();
    }
    c.Set(0, answer < 0 ? 3 : answer);
}
void Random(KIMessageContext& c)
{
    CKIControl* ai = c.Game().GetKIEngine();
    const int64_t r = ai ? ai->NextRandom() : 0;
    const int64_t lo = c.Get(1);
    const int64_t hi = c.Get(2);
    // 64 bits: a script's bounds may be anything; the answer wraps into 32 bits as the
    // module's arithmetic does.
    const int64_t value = lo + (r * (hi - lo + 1) - 1) / kKIRandomMax;
    c.Set(0, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
}
void GetFixedSetting(KIMessageContext& c) { c.Set(0, c.Game().GetEngineValue2()); }
void IsGuidInUpgradeRange(KIMessageContext& c)
{
    c.Set(0, c.Get(1) >= kKIUpgradeFirst && c.Get(1) <= kKIUpgradeLast ? 1 : 0);
}
void GetResource(KIMessageContext& c)
{
    const CPlayer* p = PlayerOf(c, 1);
    c.Set(0, p ? p->GetResource(c.Get(2)) : 0);
}
void GetMaxLivingSpace(KIMessageContext& c) { c.Set(0, c.Game().GetMaxLivingSpace()); }
void GetFreeLivingSpace(KIMessageContext& c)
{
    const CPlayer* p = PlayerOf(c, 1);
    c.Set(0, p ? p->GetResource(kKILivingSpaceOffered) - p->GetResource(kKILivingSpaceUsed) : 0);
}
void GetLivingSpace(KIMessageContext& c)
{
    const CPlayer* p = PlayerOf(c, 1);
    c.Set(0, p ? p->GetResource(kKILivingSpaceOffered) : 0);
}
void GetWaterPart(KIMessageContext& c) { c.Set(0, c.Game().GetWaterPart()); }
void CountInProduction(KIMessageContext& c) { c.Set(0, c.Manager().GetGuidGroups().GetMakingGuidCount(c.Player(), c.Get(1))); }
void GetPlayerParity(KIMessageContext& c) { c.Set(0, c.Player() & 1); }
void IsOwnColor(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h && h->GetColorID() == c.Manager().Services().GetPlayerColor(c.Player()) ? 1 : 0);
}
// {own, text id}: the text of the table goes to every player as the module player's chat line.
// Without a text table (a headless run) or for an unknown id nothing is said.
void SendChatText(KIMessageContext& c)
{
    const IGameFrontEnd* texts = c.Game().GetFrontEnd();
    const std::u16string text = texts ? texts->GetText(c.Get(1)) : std::u16string();
    if (text.empty())
        return;
    // The chat command takes no longer text.
    const size_t length = std::min<size_t>(text.size(), kKIChatTextMax);
    std::vector<int32_t> params = {c.Player(), -1, static_cast<int32_t>(length)};
    for (size_t i = 0; i < length; ++i)
        params.push_back(text[i]);
    c.Post(PCMD_CHAT, params);
}
// Player settings: posted as the module's player, so the executor keeps a script to its own
// player whatever slot 0 names (and refuses a human's).
void SetPlayerAttackMode(KIMessageContext& c) { c.Post(PCMD_SET_PLAYER_ATTACK_MODE, {c.Get(0), c.Get(1), c.Get(2)}); }
void SetPlayerFightMode(KIMessageContext& c) { c.Post(PCMD_SET_PLAYER_FIGHT_MODE, {c.Get(0), c.Get(1)}); }
void SetPlayerBehaviour(KIMessageContext& c)
{
    c.Post(PCMD_SET_PLAYER_BEHAVIOUR, {c.Get(0), c.Get(1), c.Get(2), c.Get(3), c.Get(4)});
}
// The one-object commands name the object first: the block's player slot is not passed on (it
// would be read as the object), and the executor takes the player from the object.
void SetObjectAttackMode(KIMessageContext& c) { c.Post(PCMD_SET_HANDLE_ATTACK_MODE, {c.Get(1), c.Get(2), 0}); }
void SetObjectBehaviour(KIMessageContext& c)
{
    c.Post(PCMD_SET_HANDLE_BEHAVIOUR, {c.Get(1), c.Get(2), c.Get(3), c.Get(4), 0});
}
void AddResource(KIMessageContext& c) { c.Post(PCMD_ADD_RESOURCE, {c.Get(0), c.Get(1), c.Get(2)}); }
// The bits are those GetRelation answers: 1 friend, 2 enemy, 4 shared view.
void SetRelation(KIMessageContext& c)
{
    const int32_t a = c.Get(1);
    const int32_t b = c.Get(2);
    const int32_t bits = c.Get(3);
    c.Post(PCMD_SET_SHARED_VIEW, {a, b, (bits >> 2) & 1});
    constexpr int32_t kDiplomacyOf[] = {2, 0, 1};
    if ((bits & 3) != 3)
        c.Post(PCMD_SET_DIPLOMACY, {a, b, kDiplomacyOf[bits & 3]});
}
void SetWeather(KIMessageContext& c) { c.Game().SetWeather(c.Get(0)); }
void HasCounterUpgrade(KIMessageContext& c) { c.Set(0, c.Manager().GetUpgrades().CountRunningCounterUpgrades(c.Get(1)) > 0 ? 1 : 0); }
void IsFriendColor(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    c.Set(0, h && c.Manager().GetFog().IsFriend(c.Manager().Services().FindPlayerByColor(h->GetColorID()), c.Player()) ? 1 : 0);
}
bool IsPlayer(int32_t p) { return p >= 0 && p < MAX_PLAYERS; }
void CountConstructingWorkers(KIMessageContext& c)
{
    const int32_t p = c.Player();
    c.Set(0, IsPlayer(p) ? static_cast<int32_t>(c.Manager().GetEconomy().WorkerPool().GetConstructingPool(p).size()) : 0);
}
void GetConstructingWorker(KIMessageContext& c)
{
    const int32_t p = c.Player();
    const int32_t i = c.Get(1);
    int32_t answer = 0;
    if (IsPlayer(p) && i >= 0) {
        const auto& pool = c.Manager().GetEconomy().WorkerPool().GetConstructingPool(p);
        if (static_cast<size_t>(i) < pool.size())
            answer = *std::next(pool.begin(), i);
    }
    c.Set(0, answer);
}
void SetFreeWorkers(KIMessageContext& c)
{
    const int32_t p = c.Player();
    if (!IsPlayer(p))
        return;
    int32_t total = c.Manager().GetEconomy().WorkerPool().GetWorkerCount(p);
    const int32_t n = std::min(c.Get(1), total);
    if (total == 0)
        total = 1;
    c.Post(PCMD_SET_WORKER_RATIO, {100 - n * 100 / total, p});
}
void SetWorkerRates(KIMessageContext& c)
{
    const int32_t p = c.Player();
    c.Post(PCMD_SET_WORKER_RATES, {c.Get(1), c.Get(2), c.Get(3), p});
    c.Post(PCMD_SET_TAX, {p, c.Get(4)});
}
// The AI debugger's step: the level scripts run one pass with the AI, paused or not.
void DebugStep(KIMessageContext& c)
{
    constexpr int32_t kKIDebugStepMs = 50;
    for (auto& [id, engine] : c.Game().GetTriggerEngineMap())
        if (engine)
            engine->RunTriggers(kKIDebugStepMs);
}
void GetGameTick(KIMessageContext& c) { c.Set(0, c.Manager().Tick().GetGameTickCounter()); }
void GetRelation(KIMessageContext& c)
{
    const CHandleManager& hm = c.Manager();
    const int32_t a = c.Get(1);
    const int32_t b = c.Get(2);
    c.Set(0, (hm.GetFog().IsFriend(a, b) ? 1 : 0) + (hm.GetFog().IsEnemy(a, b) ? 2 : 0) + (hm.GetFog().HasSharedView(a, b) ? 4 : 0));
}

constexpr KIMessageEntry kKIGameMessages[] = {
    {20000, 2, GetNation},
    {20295, 2, SendChatText},
    {20013, 1, IsGameTypeNegative},
    {20014, 1, GetGameType},
    {20015, 1, CountActivePlayers},
    {20018, 2, GetPlayerType},
    {20023, 1, GetMapWidth},
    {20024, 1, GetMapHeight},
    {20025, 1, GetStrength},
    {20026, 3, Random},
    {20028, 1, GetFixedSetting},
    {20029, 2, IsGuidInUpgradeRange},
    {20030, 3, GetResource},
    {20032, 3, GetRelation},
    {20051, 1, GetMaxLivingSpace},
    {20052, 2, GetFreeLivingSpace},
    {20053, 2, GetLivingSpace},
    {20215, 1, GetWaterPart},
    {20330, 2, CountInProduction},
    {20445, -1, SetPlayerAttackMode},
    {20475, -1, SetPlayerFightMode},
    {20760, -1, GetPlayerParity},
    {20765, -1, IsOwnColor},
    {50736, -1, GetGameTick},
    {20033, 4, SetRelation},
    {20450, -1, SetPlayerBehaviour},
    {20455, -1, SetObjectAttackMode},
    {20460, -1, SetObjectBehaviour},
    {20480, -1, SetWeather},
    {20485, -1, AddResource},
    {20750, -1, HasCounterUpgrade},
    {20770, -1, IsFriendColor},
    {50010, 1, CountConstructingWorkers},
    {50011, 2, SetFreeWorkers},
    {50012, 2, GetConstructingWorker},
    {50500, 5, SetWorkerRates},
    {30000, 1, DebugStep},
    {30001, 1, DebugStep},
};
} // namespace

std::span<const KIMessageEntry> KIGameMessages()
{
    return kKIGameMessages;
}
