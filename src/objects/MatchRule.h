#pragma once
// MatchRule: one node of a match-rule chain, the filter of every search for objects
// (CHandle::Match evaluates it). Built on the stack by code or read from the rule files.
#include "core/Fixed.h"
#include "core/Point2D.h"

#include <cstdint>
#include <memory>

// MM_MODE bits (m_Mode).
inline constexpr uint32_t MM_CHECKSTATUS = 0x1;
inline constexpr uint32_t MM_CHECKHANDLETYPE = 0x2;
inline constexpr uint32_t MM_CHECKPROPERTY = 0x4;
inline constexpr uint32_t MM_CHECKGUID = 0x8;
inline constexpr uint32_t MM_ANDALL = 0x10;
inline constexpr uint32_t MM_CHECKHANDLETYPE_ANDMODE = 0x40;
inline constexpr uint32_t MM_HL_MYLIST = 0x100;
inline constexpr uint32_t MM_HL_NOMANSLIST = 0x200;
inline constexpr uint32_t MM_HL_ENEMYLIST = 0x400;
inline constexpr uint32_t MM_HL_FRIENDLIST = 0x800;
inline constexpr uint32_t MM_HL_TREELIST = 0x1000;
inline constexpr uint32_t MM_CHECKNOTSTATUS = 0x2000;
inline constexpr uint32_t MM_CHECKNOTHANDLETYPE = 0x4000;
inline constexpr uint32_t MM_CHECKNOTPROPERTY = 0x8000;
inline constexpr uint32_t MM_CHECKNOTGUID = 0x10000;
inline constexpr uint32_t MM_CHECKNOTLOAD = 0x20000;
inline constexpr uint32_t MM_HL_PLAYERLIST = 0x40000;
inline constexpr uint32_t MM_CHECKLOADGOLD = 0x100000;
inline constexpr uint32_t MM_CHECKLOADWOOD = 0x200000;
inline constexpr uint32_t MM_CHECKLOADFOOD = 0x400000;
inline constexpr uint32_t MM_ENERGYLOST = 0x800000;
inline constexpr uint32_t MM_CHECKFOG = 0x2000000;
inline constexpr uint32_t MM_RETURN_DIED = 0x4000000;
inline constexpr uint32_t MM_RETURNFALSE = 0x8000000;
inline constexpr uint32_t MM_ANDNEXTMATCH = 0x10000000;
inline constexpr uint32_t MM_ORNEXTMATCH = 0x20000000;
inline constexpr uint32_t MM_ANDNOTNEXTMATCH = 0x40000000;
inline constexpr uint32_t MM_ORNOTNEXTMATCH = 0x80000000;

// Mode bits set only by code that builds rules (no keyword in the rule files).
inline constexpr uint32_t MM_CHECKREGION = 0x20;
inline constexpr uint32_t MM_CHECKHANDLETYPE_EXACT = 0x80;
inline constexpr uint32_t MM_CHECKNOTKISELECTED = 0x80000;
// Any of these links a node to the rest of its chain.
inline constexpr uint32_t MM_LINKBITS = MM_ANDNEXTMATCH | MM_ORNEXTMATCH | MM_ANDNOTNEXTMATCH | MM_ORNOTNEXTMATCH;

// MM_MODE2 bits (m_Mode2).
inline constexpr uint32_t MM2_EXTRAENERGYLOST = 0x1;
inline constexpr uint32_t MM2_CALLMETHOD = 0x2;
inline constexpr uint32_t MM2_DONOTIGNOREQUARTEREDUNITS = 0x4;
inline constexpr uint32_t MM2_IN_VISION_CONE = 0x8;
inline constexpr uint32_t MM2_NOHITPOINTS = 0x10;
inline constexpr uint32_t MM2_SHOOTABLE = 0x20;
inline constexpr uint32_t MM2_NOT_TOO_MANY_OPPONENTS = 0x40;
inline constexpr uint32_t MM2_RETURNTRUE = 0x80;
inline constexpr uint32_t MM2_CAN_FIGHT_FAR = 0x100;
inline constexpr uint32_t MM2_IS_IN_WEAPON_RANGE = 0x200;
inline constexpr uint32_t MM2_IS_ATTACKING = 0x400;
inline constexpr uint32_t MM2_MORETHAN70 = 0x800;
inline constexpr uint32_t MM2_POSITIONALLOWED = 0x1000;
inline constexpr uint32_t MM2_ISVULNERABLEBYQUESTIONER = 0x2000;
inline constexpr uint32_t MM2_ISNOTVULNERABLEBYQUESTIONER = 0x4000;
inline constexpr uint32_t MM2_CAN_BE_CREW = 0x8000;
inline constexpr uint32_t MM2_CHECKSTATUSOREMPTY = 0x10000;
inline constexpr uint32_t MM2_CHECKFOGDISCOVERED = 0x20000;
inline constexpr uint32_t MM2_LESSTHAN70PERCENTFIRE = 0x40000;
inline constexpr uint32_t MM2_CHECKMAKEGUID = 0x80000;
inline constexpr uint32_t MM2_CHECKNOTMAKEGUID = 0x100000;
inline constexpr uint32_t MM2_CHECKPECH = 0x200000;
inline constexpr uint32_t MM2_FALSE_IF_KIPLAYER = 0x400000;
// The questioner can attack the object from where it stands or from a position the path
// planner finds (walking and attack positions use this mode with an out position).
inline constexpr uint32_t MM2_CHECKATTACKPOSITION = 0x800000;

// m_AttackingWho bits of MM2_IS_ATTACKING.
inline constexpr uint32_t MM_ATTACKING_ME = 0x1;
inline constexpr uint32_t MM_ATTACKING_MY_FRIEND = 0x2;
inline constexpr uint32_t MM_ATTACKING_MY_FORMATION = 0x4;

// Methods of MM2_CALLMETHOD (m_MethodIndex).
inline constexpr int32_t MM_METHOD_DOCKING_POSITION_0 = 0;
inline constexpr int32_t MM_METHOD_DOCKING_POSITION_1 = 1;
inline constexpr int32_t MM_METHOD_HOLDS_GARRISON = 2;
inline constexpr int32_t MM_METHOD_NEAR_QUESTIONER = 3;
inline constexpr int32_t MM_METHOD_HARVESTING_POSITION_FREE = 4;
inline constexpr int32_t MM_METHOD_NOT_IN_MASKED_BUILDING = 5;
inline constexpr int32_t MM_METHOD_TOURNAMENT_ELITE_0 = 6;
inline constexpr int32_t MM_METHOD_TOURNAMENT_ELITE_2 = 8;
inline constexpr int32_t MM_METHOD_TOWER_HAS_SIEGE_ENGINE = 9;
inline constexpr int32_t MM_METHOD_TOWER_HAS_OWN_SIEGE_ENGINE = 10;
inline constexpr int32_t MM_METHOD_NOT_CREW_OF_NEAR_FIGHTER = 11;
inline constexpr int32_t MM_METHOD_LAST = 11;

// The place and range part of a rule.
struct CallTarget {
    int32_t m_PlaneIndex = -1;
    int32_t m_Region = -1;
    Fixed m_MaxRange = -1;
    Fixed m_MinRange = -1;
    CPoint2D m_Point{-1, -1};
    int32_t m_SearchPosition = -1;
    int32_t m_ConeAngle = 0;
    bool m_CheckHeight = false;

    static CallTarget MakeCleared()
    {
        CallTarget target;
        target.m_PlaneIndex = target.m_Region = target.m_SearchPosition = 0;
        target.m_MaxRange = target.m_MinRange = Fixed();
        target.m_Point = CPoint2D(Fixed(), Fixed());
        return target;
    }
};

// A chain longer than this is treated as faulty rule data (a cycle built in code).
inline constexpr int32_t MATCH_CHAIN_MAX = 64;

struct MatchRule {
    // A rule built in code: property, player and method -1, everything else 0.
    MatchRule() = default;
    // A node made by the rule reader: every member 0, the place part included.
    static MatchRule MakeCleared()
    {
        MatchRule rule;
        rule.m_PropertyId = 0;
        rule.m_Player = 0;
        rule.m_MethodIndex = 0;
        rule.m_Target = CallTarget::MakeCleared();
        return rule;
    }
    // Copies the node with its link to the rest of the chain; a copy never owns that rest.
    MatchRule(const MatchRule& other) { CopyNode(other); }
    MatchRule& operator=(const MatchRule& other)
    {
        if (this != &other)
            CopyNode(other);
        return *this;
    }

    // Appends an owned node after this one and returns it.
    MatchRule* AppendOwned(std::unique_ptr<MatchRule> next)
    {
        m_OwnedNext = std::move(next);
        m_Next = m_OwnedNext.get();
        return m_OwnedNext.get();
    }

    uint32_t m_Mode = 0;
    uint32_t m_Mode2 = 0;
    uint32_t m_StatusMask = 0;
    int32_t m_MatchCode = 0;
    int32_t m_PropertyId = -1;
    int32_t m_MatchGUID = 0;
    int32_t m_Player = -1;
    int32_t m_MethodIndex = -1;
    int32_t m_QuestionerHID = 0;
    uint32_t m_AttackingWho = 0;
    CallTarget m_Target;
    // The next node; owned (m_OwnedNext) by chains the rule reader built, borrowed by copies
    // and by chains that code links on the stack.
    const MatchRule* m_Next = nullptr;
    std::unique_ptr<MatchRule> m_OwnedNext;
    // Faulty links are logged once per node, not on every evaluation.
    mutable bool m_FaultReported = false;

private:
    void CopyNode(const MatchRule& other)
    {
        m_Mode = other.m_Mode;
        m_Mode2 = other.m_Mode2;
        m_StatusMask = other.m_StatusMask;
        m_MatchCode = other.m_MatchCode;
        m_PropertyId = other.m_PropertyId;
        m_MatchGUID = other.m_MatchGUID;
        m_Player = other.m_Player;
        m_MethodIndex = other.m_MethodIndex;
        m_QuestionerHID = other.m_QuestionerHID;
        m_AttackingWho = other.m_AttackingWho;
        m_Target = other.m_Target;
        m_Next = other.m_Next;
    }
};

// Writes the questioner into the node and into every owned node its links reach.
inline void SetChainQuestioner(MatchRule* node, int32_t hid)
{
    for (int32_t n = 0; node && n < MATCH_CHAIN_MAX; ++n) {
        node->m_QuestionerHID = hid;
        if (!(node->m_Mode & MM_LINKBITS))
            break;
        node = node->m_OwnedNext.get();
    }
}

// Frees the nodes a reader appended after node (node itself belongs to its owner).
inline void FreeMatchRuleChain(MatchRule& node)
{
    // Iterative, so that a long chain cannot exhaust the stack.
    std::unique_ptr<MatchRule> rest = std::move(node.m_OwnedNext);
    node.m_Next = nullptr;
    while (rest)
        rest = std::move(rest->m_OwnedNext);
}
