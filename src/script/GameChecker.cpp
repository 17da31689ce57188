/*
 * Decides whether the rule stored for a game type and nation holds for a player. Check fetches the
 * rule, Evaluate walks its OR and AND blocks recursively, and EvaluateCommand settles each test by
 * asking the engine, the player's record or the handle manager. Nothing is kept between calls, so
 * each answer reflects the game at that moment. Without an engine, counts and resources read as 0
 * and count-downs as run out.
 */
#include "script/GameChecker.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "script/TriggerEngine.h"

const GameRule* CGameChecker::GetRule(int32_t gameType, int32_t nation) const
{
    // Must come before the casts below, which would turn a negative number into a huge index.
    if (gameType < 0 || gameType >= GAME_TYPE_COUNT || nation < 0 || nation >= NATION_COUNT)
        return nullptr;
    return m_Rules[static_cast<size_t>(gameType)][static_cast<size_t>(nation)].get();
}

bool CGameChecker::Check(int32_t gameType, int32_t nation, int32_t player) const
{
    const GameRule* rule = GetRule(gameType, nation);
    return rule && Evaluate(*rule, player);
}

bool CGameChecker::Evaluate(const GameRule& rule, int32_t player) const
{
    if (rule.m_Type != GameRule::TYPE_OR && rule.m_Type != GameRule::TYPE_AND)
        return EvaluateCommand(rule, player);
    // The block's own mark inverts each child's result; a test's mark is not read.
    const bool isOr = rule.m_Type == GameRule::TYPE_OR;
    for (const auto& child : rule.m_Children) {
        // Since the mark works on the children, a marked AND holds when none of them does, and a
        // marked OR when at least one fails. Two false children make a marked AND true.
        const bool result = Evaluate(*child, player) != rule.m_Negate;
        if (isOr && result)
            return true;
        if (!isOr && !result)
            return false;
    }
    // Reached when no child settled the matter; an empty OR is false and an empty AND true.
    return !isOr;
}

int32_t CGameChecker::CountDownSeconds(int32_t id) const
{
    // The game's count-down with that id (the flag games run count-down 0); one that does not
    // exist has run out.
    return m_GameEngine ? m_GameEngine->GetCountDownTime(id) : 0;
}

int32_t CGameChecker::CountMatching(int32_t target, int32_t player) const
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    MatchRule rule;
    if (!hm || !hm->Services().GetButtonCommand(target, rule))
        return 0;
    return hm->Areas().CountMatchingHandles(player, rule);
}

bool CGameChecker::EvaluateCommand(const GameRule& rule, int32_t player) const
{
    // A missing argument reads as 0, so a "greater than" test given only its first argument asks
    // for more than 0.
    const auto arg = [&rule](size_t i) { return i < rule.m_Arguments.size() ? rule.m_Arguments[i] : 0; };
    const CPlayer* record = m_GameEngine ? m_GameEngine->GetPlayer(player) : nullptr;
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    switch (rule.m_Type) {
    case RULE_MATCHLOWERTHAN: return CountMatching(arg(0), player) < arg(1);
    case RULE_MATCHGREATERTHAN: return CountMatching(arg(0), player) > arg(1);
    case RULE_RESOURCELOWERTHAN: return (record ? record->GetResource(arg(0)) : 0) < arg(1);
    case RULE_RESOURCEGREATERTHAN: return (record ? record->GetResource(arg(0)) : 0) > arg(1);
    case RULE_CHECKGUIDTRIGGER: {
        MatchRule match;
        if (!hm || !hm->Services().GetButtonCommand(arg(0), match))
            return false;
        // Only the first matching object is asked for the flag, even if others match.
        const CHandle* first = hm->Areas().FindFirstMatchingHandle(match, player);
        return first && hm->Players().HasTriggerFlag(first->GetHID(), arg(1));
    }
    case RULE_CHECKPLAYERID: return player == arg(0);
    case RULE_CHECKTIMER: return CountDownSeconds(arg(0)) <= 0;
    case RULE_CHECKENEMY: {
        if (!m_GameEngine || !hm)
            return true;
        for (int32_t other = 0; other < MAX_PLAYERS; ++other) {
            const CPlayer* p = m_GameEngine->GetPlayer(other);
            // Hostility in either direction counts, so the test fails while any active, still
            // playing player is an enemy from one side alone.
            if (p && p->IsPlayerActive() && p->GetGameEndStatus() == GAMEEND_PLAYING &&
                (hm->GetFog().IsEnemy(player, other) || hm->GetFog().IsEnemy(other, player)))
                return false;
        }
        return true;
    }
    case RULE_CHECKFLAGOWNER: return m_GameEngine && m_GameEngine->GetFlagOwner() == player;
    default: Logger().Info("no valid command found\n"); return true;
    }
}
