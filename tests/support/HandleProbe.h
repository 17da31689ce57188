/*
 * Exposes chosen members of one CHandle as references, so a test can put an object into a state
 * directly or check what a call left behind. Reads show the object's present values, not those
 * from when the probe was made. The object must live longer than the probe, and assigning here
 * runs none of the object's own methods.
 */
#pragma once
// The object's private record for tests, by reference, so a test sets up or reads what callers
// only reach through methods.
#include "objects/Handle.h"

struct CHandleProbe {
    // Explicit, so a CHandle is not turned into a probe by accident where a function takes one.
    explicit CHandleProbe(CHandle& h)
        : m_IsWaiting(h.m_IsWaiting),
          m_KISelectionFlag(h.m_KISelectionFlag),
          m_Changed(h.m_Changed),
          m_ShowCounterUpgrade(h.m_ShowCounterUpgrade),
          m_HefList(h.m_HefList),
          m_MoveMsgHID(h.m_MoveMsgHID),
          m_MoveMsg(h.m_MoveMsg),
          m_BlendingEnabled(h.m_BlendingEnabled),
          m_SpecialTimeCounter(h.m_SpecialTimeCounter),
          m_LinkedEffects(h.m_LinkedEffects),
          m_LastAttackerHID(h.m_LastAttackerHID),
          m_NumTicksSinceLastAttack(h.m_NumTicksSinceLastAttack),
          m_lastAnimNr(h.m_lastAnimNr),
          m_newAnimNr(h.m_newAnimNr),
          m_newAnimSpeed(h.m_newAnimSpeed),
          m_NewAnimTimeIndex(h.m_NewAnimTimeIndex),
          m_NewAnimFlag(h.m_NewAnimFlag),
          m_ShownAnimNr(h.m_ShownAnimNr),
          m_IsInvulnerable(h.m_IsInvulnerable),
          m_IsClearingUp(h.m_IsClearingUp),
          m_QuarterParent(h.m_QuarterParent),
          m_ObjectBlockPath(h.m_ObjectBlockPath),
          m_TempUpgradeList(h.m_TempUpgradeList),
          m_LastExperienceRank(h.m_LastExperienceRank),
          m_BlinkTime(h.m_BlinkTime),
          m_OrderAnimCount(h.m_OrderAnimCount),
          m_BannerEffectID(h.m_BannerEffectID),
          m_FireStatus(h.m_FireStatus),
          m_VisionConeAngle(h.m_VisionConeAngle),
          m_Direction(h.m_Direction)
    {
    }

    bool& m_IsWaiting;
    int32_t& m_KISelectionFlag;
    bool& m_Changed;
    int32_t& m_ShowCounterUpgrade;
    // The object's own list, not a snapshot: take a copy before a call if the test compares before
    // and after.
    std::list<std::string>& m_HefList;
    HID& m_MoveMsgHID;
    int32_t& m_MoveMsg;
    bool& m_BlendingEnabled;
    int32_t& m_SpecialTimeCounter;
    // Look keys up with find or count when only reading, since operator[] on a missing key adds an
    // entry with value 0 to the object's map.
    std::map<int32_t, int32_t>& m_LinkedEffects;
    HID& m_LastAttackerHID;
    int32_t& m_NumTicksSinceLastAttack;
    int32_t& m_lastAnimNr;
    int32_t& m_newAnimNr;
    float& m_newAnimSpeed;
    int32_t& m_NewAnimTimeIndex;
    bool& m_NewAnimFlag;
    int32_t& m_ShownAnimNr;
    bool& m_IsInvulnerable;
    bool& m_IsClearingUp;
    HID& m_QuarterParent;
    bool& m_ObjectBlockPath;
    std::list<TempUpgradeEntry>& m_TempUpgradeList;
    int32_t& m_LastExperienceRank;
    int32_t& m_BlinkTime;
    int32_t& m_OrderAnimCount;
    int32_t& m_BannerEffectID;
    int32_t& m_FireStatus;
    int32_t& m_VisionConeAngle;
    // The stored facing without the yaw SetDirection works out.
    Fixed& m_Direction;
};

// Lets a test write HandleProbe(h).m_BlinkTime = 3 in one expression; the temporary probe goes,
// the value stays in h.
inline CHandleProbe HandleProbe(CHandle& h) { return CHandleProbe(h); }
// A test reads a const object the same way; the probe never writes through it.
inline CHandleProbe HandleProbe(const CHandle& h) { return CHandleProbe(const_cast<CHandle&>(h)); }
