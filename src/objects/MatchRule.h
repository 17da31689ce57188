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

// MM_MODE2 bits (m_Mode2) that are evaluated so far.
inline constexpr uint32_t MM2_EXTRAENERGYLOST = 0x1;
inline constexpr uint32_t MM2_DONOTIGNOREQUARTEREDUNITS = 0x4;
inline constexpr uint32_t MM2_NOHITPOINTS = 0x10;
inline constexpr uint32_t MM2_RETURNTRUE = 0x80;
inline constexpr uint32_t MM2_CAN_BE_CREW = 0x8000;
inline constexpr uint32_t MM2_CHECKSTATUSOREMPTY = 0x10000;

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
};

struct MatchRule {
    MatchRule() = default;
    // Copies the node only; a copy never shares or owns the caller's chain.
    MatchRule(const MatchRule& other) { CopyNode(other); }
    MatchRule& operator=(const MatchRule& other)
    {
        if (this != &other)
            CopyNode(other);
        return *this;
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
    // Owned by the head that a rule reader built; a copied node borrows it.
    const MatchRule* m_Next = nullptr;
    std::unique_ptr<MatchRule> m_OwnedNext;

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
