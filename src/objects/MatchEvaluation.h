/*
 * Decides whether one candidate object passes a filter. EvaluateMatch starts EvaluateChain, which
 * runs EvaluateNode on one node at a time and reads the link bits to see whether the rest of the
 * chain still matters. Inside a node, early guards can reject the object outright; the tests after
 * them share one running result and stop as soon as the outcome is settled, so their order is part
 * of the behaviour. The fault flag travels by reference through nested calls back to
 * EvaluateMatch, where it overrides a true result.
 */
#pragma once
// The one evaluator of match-rule chains, for live objects (CHandle::Match) and for the fog
// snapshots that remember them (CDiscoveredHandle::Match). A subject answers what every node
// may ask (list, status, values, behaviours, match bits, cell); Live() gives the object itself
// for the tests that need it (messages, questioner, position), and a snapshot, which has none,
// fails those tests.
//
// A chain reads left to right without precedence: A AND B OR C is A AND (B OR C). A link
// without a next node, or a chain longer than MATCH_CHAIN_MAX nodes (a cycle built in code),
// makes the whole chain false with one log line per faulty node.
#include "core/Logger.h"
#include "objects/FogState.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"

#include <cstdint>

class CHandle;

namespace match_detail {

inline constexpr int32_t kValueHitPoints = 14;
inline constexpr int32_t kValueExtraEnergy = 15;
inline constexpr int32_t kLoadWood = 1;
inline constexpr int32_t kLoadFood = 2;
inline constexpr int32_t kLoadGold = 3;
inline constexpr uint32_t kLowByte = 0xFFu;
inline constexpr int32_t kOwnMatchInt = 0xFF;
inline constexpr int32_t kMoreThan70 = 70;
// HitPointFraction counts in thousandths of a percent, so 70000 stands for 70 percent.
inline constexpr int32_t kFractionPerPercent = 1000;
inline constexpr int32_t kFireLimit = 7000;
inline constexpr GUID kPitchGuid = 914;
// Tells whether a node asks about the owner list at all; without one of these bits the list step
// takes a neutral result.
inline constexpr uint32_t kListBits =
    MM_HL_MYLIST | MM_HL_NOMANSLIST | MM_HL_TREELIST | MM_HL_FRIENDLIST | MM_HL_ENEMYLIST | MM_HL_PLAYERLIST;

// The steps that only a live object can answer (HandleMatch.cpp). Each returns the step's r.
struct LiveSteps {
    static bool IsComputerPlayer(const CHandle& object, const MatchRule& rule);
    static bool NotTooManyOpponents(const CHandle& object, const MatchRule& rule);
    static bool CallMethod(const CHandle& object, const MatchRule& rule);
    static bool IsAttacking(const CHandle& object, const MatchRule& rule, int32_t player);
    static bool InVisionCone(const CHandle& object, const MatchRule& rule);
    static bool CanFightFar(const CHandle& object);
    static bool InWeaponRange(const CHandle& object, const MatchRule& rule);
    static bool IsVulnerable(const CHandle& object, const MatchRule& rule);
    static bool CanBeCrew(const CHandle& object);
    static bool InQuestionerRegion(const CHandle& object, const MatchRule& rule);
    static bool CheckAttackPosition(const CHandle& object, const MatchRule& rule, int32_t* outPosition);
    static bool IsSeenByEnemy(const CHandle& object);
    static bool HasKISelection(const CHandle& object, int32_t player);
    static int32_t HitPointFraction(const CHandle& object);
    static int32_t FireStatus(const CHandle& object);
};

// Logs a faulty link once per node.
inline void ReportChainFault(const MatchRule& node, const char* what)
{
    // The flag is mutable so that a const rule can be marked. CopyNode doesn't copy it, so a newly
    // constructed copy logs its own fault once.
    if (node.m_FaultReported)
        return;
    node.m_FaultReported = true;
    Logger().Warning("CHandle::Match: Regelkette fehlerhaft (%s), Regel gilt als nicht erf\xfc" "llt\n", what);
}

// Steps 1 to 33 of one node. Returns the node's result R.
template <class Subject>
bool EvaluateNode(const Subject& s, const MatchRule& rule, int32_t player, int32_t* outPosition)
{
    const uint32_t mode = rule.m_Mode;
    const uint32_t mode2 = rule.m_Mode2;
    const bool andAll = (mode & MM_ANDALL) != 0;
    const int32_t list = s.List();
    const uint32_t status = s.Status();
    const CHandle* live = s.Live();
    const CHandleManager* hm = s.Manager();
    bool r = false;
    // With MM_ANDALL a false r ends the node false, without it a true r ends it true.
    const auto decides = [&](bool t) {
        // Callers return r when this yields true. If no test settles the node, r ends as the last
        // test's result: true with MM_ANDALL, since all passed, and false without it, since none
        // did.
        r = t;
        return andAll ? !t : t;
    };

    // These guards come before the tests and reject the object whatever MM_ANDALL says; not even
    // MM2_RETURNTRUE gets past them.
    if (!(mode & MM_RETURN_DIED) && (status & STATUS_DIED))
        return false;
    if (!(mode2 & MM2_DONOTIGNOREQUARTEREDUNITS) && (status & STATUS_QUARTERED))
        return false;
    // Trees and resources are exempt from the hit point guard, and so is a search whose player is
    // one of those two lists.
    if (!(mode2 & MM2_NOHITPOINTS) && list != HANDLE_LIST_TREES && player != HANDLE_LIST_TREES &&
        list != HANDLE_LIST_RESOURCES && player != HANDLE_LIST_RESOURCES && s.HitPoints() <= 0)
        return false;
    if (mode & MM_RETURNFALSE)
        return false;
    if (mode2 & MM2_FALSE_IF_KIPLAYER) {
        if (!live || LiveSteps::IsComputerPlayer(*live, rule))
            return false;
    }
    if (mode2 & (MM2_CHECKMAKEGUID | MM2_CHECKNOTMAKEGUID)) {
        // Without a manager the count test is false, which the NOT form then turns into true. If
        // both bits are set, the NOT form wins.
        bool t = hm && hm->GetGuidGroups().GetGuidCount(player, rule.m_MatchGUID) > 0;
        if (mode2 & MM2_CHECKNOTMAKEGUID)
            t = !t;
        if (decides(t))
            return r;
    }
    // Placed after the make-GUID test, so with MM_ANDALL a failed make-GUID test has already ended
    // the node false.
    if (mode2 & MM2_RETURNTRUE)
        return true;
    if (mode & (MM_CHECKSTATUS | MM_CHECKNOTSTATUS)) {
        const uint32_t st = s.StatusWithMount();
        bool t = (st & rule.m_StatusMask) != 0;
        if (mode & MM_CHECKNOTSTATUS)
            t = !t;
        // A status word of 0 can't share a bit with the mask; this lets it pass the positive form
        // too.
        if ((mode2 & MM2_CHECKSTATUSOREMPTY) && st == 0)
            t = true;
        if (decides(t))
            return r;
    }
    if (mode & (MM_CHECKHANDLETYPE | MM_CHECKHANDLETYPE_ANDMODE | MM_CHECKNOTHANDLETYPE)) {
        // The low byte of m_MatchCode selects which match word to read and the upper 24 bits are
        // the pattern. For 0x0305 that is word 5 and pattern 0x300. If the word holds 0x1FF, its
        // upper part is 0x100: the plain form passes on the shared bit, while the AND and exact
        // forms fail. A word the subject doesn't have counts as no match, so the NOT form passes.
        const uint32_t bits = static_cast<uint32_t>(rule.m_MatchCode) & ~kLowByte;
        const int32_t id = rule.m_MatchCode & static_cast<int32_t>(kLowByte);
        uint32_t m = 0;
        bool t = false;
        if (s.MatchInt(id, m)) {
            m &= ~kLowByte;
            if (mode & MM_CHECKHANDLETYPE_ANDMODE)
                t = (m & bits) == bits;
            else if (mode & MM_CHECKHANDLETYPE_EXACT)
                t = m == bits;
            else
                t = (m & bits) != 0;
        }
        if (mode & MM_CHECKNOTHANDLETYPE)
            t = !t;
        if (decides(t))
            return r;
    }
    if (mode & (MM_CHECKPROPERTY | MM_CHECKNOTPROPERTY)) {
        bool t = s.HasProperty(rule.m_PropertyId);
        if (mode & MM_CHECKNOTPROPERTY)
            t = !t;
        if (decides(t))
            return r;
    }
    if (mode & (MM_CHECKGUID | MM_CHECKNOTGUID)) {
        bool t = rule.m_MatchGUID == s.Guid();
        if (mode & MM_CHECKNOTGUID)
            t = !t;
        if (decides(t))
            return r;
    }
    if (mode2 & MM2_NOT_TOO_MANY_OPPONENTS) {
        // A snapshot passes here and at MM_CHECKNOTKISELECTED, whereas the other steps that need a
        // live object fail without one.
        if (decides(!live || LiveSteps::NotTooManyOpponents(*live, rule)))
            return r;
    }
    if (mode & (MM_CHECKLOADGOLD | MM_CHECKLOADWOOD | MM_CHECKLOADFOOD)) {
        int32_t amount = 0, kind = -1;
        s.Load(amount, kind);
        // An empty load matches no kind, so with MM_CHECKNOTLOAD an object carrying nothing
        // passes. MM_CHECKNOTLOAD alone doesn't start this step.
        bool t = amount > 0 && (((mode & MM_CHECKLOADFOOD) && kind == kLoadFood) ||
                                ((mode & MM_CHECKLOADGOLD) && kind == kLoadGold) ||
                                ((mode & MM_CHECKLOADWOOD) && kind == kLoadWood));
        if (mode & MM_CHECKNOTLOAD)
            t = !t;
        if (decides(t))
            return r;
    }
    {
        // The list bits are alternatives even under MM_ANDALL: own list plus friend list accepts
        // an object in either.
        bool t = false;
        if (mode & MM_HL_MYLIST)
            t = t || list == player;
        if (mode & MM_HL_NOMANSLIST)
            t = t || list == HANDLE_LIST_NEUTRAL;
        if (mode & MM_HL_TREELIST)
            t = t || list == HANDLE_LIST_TREES;
        if (mode & MM_HL_FRIENDLIST)
            t = t || (hm && hm->GetFog().IsFriend(player, list));
        if (mode & MM_HL_ENEMYLIST) {
            t = t || (hm && hm->GetFog().IsEnemy(player, list));
            // Only what can be fought counts, whatever the other list bits said.
            if (!s.HasProperty(PROPERTY_TOWER) && !s.HasProperty(PROPERTY_PATTERN) &&
                !s.HasProperty(PROPERTY_BUILDING) && !s.HasAnyProperty(PROPERTY_WALKING))
                t = false;
        }
        // Tested after the enemy step, so this bit can make t true again for an object that step
        // has just ruled out.
        if (mode & MM_HL_PLAYERLIST)
            t = t || (list >= 0 && list < HANDLE_LIST_PLAYER_COUNT);
        // A node without list bits must not be decided here: true lets an MM_ANDALL node go on,
        // false lets the other kind go on. A node with no tests at all therefore ends true with
        // MM_ANDALL and false without it.
        if (!(mode & kListBits))
            t = andAll;
        if (decides(t))
            return r;
    }
    if (mode & MM_ENERGYLOST) {
        if (decides(s.EnergyLost()))
            return r;
    }
    if ((mode2 & MM2_CHECKFOGDISCOVERED) || (mode & MM_CHECKFOG)) {
        // The asking player of the node; a code-made node (-1) asks for the chain's player,
        // never for whoever sits at this machine, so every machine of a game decides alike.
        const int32_t viewer = rule.m_Player < 0 ? player : rule.m_Player;
        const auto fogTest = [&](int32_t bits) {
            // A masked object ignores the fog map for other viewers. It shows only while waiting
            // to be killed, and only if the live object reports being seen by an enemy.
            if ((status & STATUS_MASKED) && viewer != list)
                return (status & STATUS_WAITING4KILLING) != 0 && live && LiveSteps::IsSeenByEnemy(*live);
            return hm && (hm->FogQueries().GetFogState(s.CellX(), s.CellZ(), viewer) & bits) != 0;
        };
        // The limit is checked on the node's own m_Player, so -1 still runs the test. A value at
        // or above the player count skips both fog tests and leaves r as it was.
        if ((mode2 & MM2_CHECKFOGDISCOVERED) && rule.m_Player < HANDLE_LIST_PLAYER_COUNT &&
            decides(fogTest(FOG_DISCOVERED | FOG_VISIBLE)))
            return r;
        if ((mode & MM_CHECKFOG) && rule.m_Player < HANDLE_LIST_PLAYER_COUNT && decides(fogTest(FOG_VISIBLE)))
            return r;
    }
    if (mode & MM_CHECKNOTKISELECTED) {
        if (decides(!live || !LiveSteps::HasKISelection(*live, rule.m_Player)))
            return r;
    }
    if (mode2 & MM2_EXTRAENERGYLOST) {
        if (decides(s.ExtraEnergyLost()))
            return r;
    }
    if (mode2 & MM2_CALLMETHOD) {
        if (decides(live && LiveSteps::CallMethod(*live, rule)))
            return r;
    }
    if (mode2 & MM2_IS_ATTACKING) {
        if (decides(live && LiveSteps::IsAttacking(*live, rule, player)))
            return r;
    }
    if (mode2 & MM2_IN_VISION_CONE) {
        if (decides(live && LiveSteps::InVisionCone(*live, rule)))
            return r;
    }
    // Settles the node as true without MM_ANDALL; with MM_ANDALL the bit changes nothing.
    if ((mode2 & MM2_SHOOTABLE) && !andAll)
        return true;
    if (mode2 & MM2_CAN_FIGHT_FAR) {
        if (decides(live && LiveSteps::CanFightFar(*live)))
            return r;
    }
    if (mode2 & MM2_IS_IN_WEAPON_RANGE) {
        if (decides(live && LiveSteps::InWeaponRange(*live, rule)))
            return r;
    }
    if (mode2 & MM2_MORETHAN70) {
        // Integer division rounds down: 69999 gives 69 and fails, 70000 gives 70 and passes.
        if (decides(live && LiveSteps::HitPointFraction(*live) / kFractionPerPercent >= kMoreThan70))
            return r;
    }
    if (mode2 & (MM2_ISVULNERABLEBYQUESTIONER | MM2_ISNOTVULNERABLEBYQUESTIONER)) {
        bool t = false;
        // The questioner must still exist. If it doesn't, both forms fail, so the NOT form is not
        // simply the opposite of the other.
        if (live && hm && hm->GetHandle(static_cast<HID>(rule.m_QuestionerHID), false)) {
            const bool vulnerable = LiveSteps::IsVulnerable(*live, rule);
            t = (mode2 & MM2_ISVULNERABLEBYQUESTIONER) ? vulnerable : !vulnerable;
        }
        if (decides(t))
            return r;
    }
    if (mode2 & MM2_CAN_BE_CREW) {
        if (decides(live && LiveSteps::CanBeCrew(*live)))
            return r;
    }
    if (mode2 & MM2_CHECKPECH) {
        // Counts for the object's own list, not for the asking player as the make-GUID test does.
        if (decides(hm && hm->GetGuidGroups().GetGuidCount(list, kPitchGuid) > 0))
            return r;
    }
    if (mode2 & MM2_LESSTHAN70PERCENTFIRE) {
        if (decides(live && LiveSteps::FireStatus(*live) < kFireLimit))
            return r;
    }
    if (mode & MM_CHECKREGION) {
        if (decides(live && LiveSteps::InQuestionerRegion(*live, rule)))
            return r;
    }
    // As the last test it can set r directly: getting here means the earlier tests left the result
    // open. It is also the one step that receives outPosition, which stays untouched if the node
    // ended sooner.
    if (mode2 & MM2_CHECKATTACKPOSITION)
        r = live && LiveSteps::CheckAttackPosition(*live, rule, outPosition);
    return r;
}

// The chain from first on. A fault anywhere makes the whole evaluation false.
template <class Subject>
bool EvaluateChain(const Subject& s, const MatchRule& first, int32_t player, int32_t* outPosition, int32_t depth,
                   bool& fault)
{
    // A negative player means the object's own list, fixed here for the whole chain, so
    // MM_HL_MYLIST then matches.
    if (player < 0)
        player = s.List();
    const MatchRule* node = &first;
    for (;; ++depth) {
        // Nested calls continue the same count, so at most 64 nodes, depth 0 to 63, are evaluated
        // even when a cycle runs through NOT links.
        if (depth >= MATCH_CHAIN_MAX) {
            ReportChainFault(*node, "Zyklus oder zu lang");
            fault = true;
            return false;
        }
        const bool r = EvaluateNode(s, *node, player, outPosition);
        const uint32_t mode = node->m_Mode;
        const bool andLink = (mode & (MM_ANDNEXTMATCH | MM_ANDNOTNEXTMATCH)) != 0;
        const bool orLink = !andLink && (mode & (MM_ORNEXTMATCH | MM_ORNOTNEXTMATCH)) != 0;
        if (!andLink && !orLink)
            return r;
        // False before AND, or true before OR, settles the chain. The rest isn't visited, so a
        // broken link there goes unnoticed in this evaluation.
        if (andLink ? !r : r)
            return r;
        if (!node->m_Next) {
            ReportChainFault(*node, "Verkn\xfcpfung ohne Folgeregel");
            fault = true;
            return false;
        }
        const bool goOn = andLink ? (mode & MM_ANDNEXTMATCH) != 0 : (mode & MM_ORNEXTMATCH) != 0;
        // A NOT link negates the whole rest, not just the next node: A ANDNOT B OR C is A AND NOT
        // (B OR C). With both the plain and the NOT bit set, the plain one wins.
        if (!goOn)
            return !EvaluateChain(s, *node->m_Next, player, nullptr, depth + 1, fault);
        node = node->m_Next;
        // Only the first node may write the position; later nodes get null.
        outPosition = nullptr;
    }
}

template <class Subject> bool EvaluateMatch(const Subject& s, const MatchRule& first, int32_t player, int32_t* out)
{
    bool fault = false;
    const bool r = EvaluateChain(s, first, player, out, 0, fault);
    // A fault inside a negated rest returns false and is flipped to true on the way out, so r
    // alone can't be relied on.
    return r && !fault;
}

} // namespace match_detail
