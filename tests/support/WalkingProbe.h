/*
 * Exposes a walker's members as references with the same names, so that reading or assigning a
 * probe member acts directly on the walker. WalkingProbe builds the probe from either a mutable or
 * a const walker. Nothing is copied, so a probe is only valid while its walker lives, and it sees
 * later changes the walker makes itself.
 */
#pragma once
// The walking behaviour's state for tests: every saved member and the path cursor, by reference,
// so a test sets up or reads a walk without callers getting at it.
#include "behaviours/locomotion/PropPtToPtWalking.h"

// Copying a probe gives a second view of the same walker, not a snapshot. The reference members
// also rule out assigning one probe to another.
struct CPropPtToPtWalkingProbe {
    explicit CPropPtToPtWalkingProbe(CPropPtToPtWalking& w)
        : m_EndeErreicht(w.m_EndeErreicht),
          m_SpeedInfo(w.m_SpeedInfo),
          m_HighPath(w.m_HighPath),
          m_faceThisPoint(w.m_faceThisPoint),
          m_targetDir(w.m_targetDir),
          m_targetDirTolerance(w.m_targetDirTolerance),
          m_WaitCounter(w.m_WaitCounter),
          m_WaitForHID(w.m_WaitForHID),
          m_WalkAnim(w.m_WalkAnim),
          m_RunAnim(w.m_RunAnim),
          m_DestHID(w.m_DestHID),
          m_Status(w.m_Status),
          m_IsMoving(w.m_IsMoving),
          m_QuarryBeliefs(w.m_QuarryBeliefs),
          m_BehaviourSettings(w.m_BehaviourSettings),
          m_BackupRestoreBehaviourSettings(w.m_BackupRestoreBehaviourSettings),
          m_PPHandle1x1(w.m_PPHandle1x1),
          m_PPHandleNxN(w.m_PPHandleNxN),
          m_FormationNum(w.m_FormationNum),
          m_FormationNumMounted(w.m_FormationNumMounted),
          m_BackupMsg(w.m_BackupMsg),
          m_FindToMsg(w.m_FindToMsg),
          m_CanMove(w.m_CanMove),
          m_FootprintType(w.m_FootprintType),
          m_HIDToEscape(w.m_HIDToEscape),
          m_Trajectory(w.m_Trajectory),
          m_IsFollowingBStar(w.m_IsFollowingBStar),
          m_HowManyAttackersBeforeSurrounded(w.m_HowManyAttackersBeforeSurrounded),
          m_Destination(w.m_Destination),
          m_Morale(w.m_Morale),
          m_CurMorale(w.m_CurMorale),
          m_NextTargetHighPathPos(w.m_NextTargetHighPathPos),
          m_GroupID(w.m_GroupID)
    {
    }

    // Each reference has to name the walker's member type exactly, as a non-const reference does
    // not bind through a conversion; a type changed there must be changed here too.
    int32_t& m_EndeErreicht;
    CSpeedInfo& m_SpeedInfo;
    CPropPtToPtWalking::HighPath& m_HighPath;
    CPoint2D& m_faceThisPoint;
    Fixed& m_targetDir;
    Fixed& m_targetDirTolerance;
    int32_t& m_WaitCounter;
    HID& m_WaitForHID;
    int32_t& m_WalkAnim;
    int32_t& m_RunAnim;
    HID& m_DestHID;
    int32_t& m_Status;
    bool& m_IsMoving;
    CQuarryBeliefs& m_QuarryBeliefs;
    CBehaviourSettings& m_BehaviourSettings;
    CBehaviourSettings& m_BackupRestoreBehaviourSettings;
    int32_t& m_PPHandle1x1;
    int32_t& m_PPHandleNxN;
    int32_t& m_FormationNum;
    int32_t& m_FormationNumMounted;
    COrder& m_BackupMsg;
    OptionalBlock& m_FindToMsg;
    bool& m_CanMove;
    int32_t& m_FootprintType;
    HID& m_HIDToEscape;
    CPropPtToPtWalking::Trajectory& m_Trajectory;
    bool& m_IsFollowingBStar;
    int32_t& m_HowManyAttackersBeforeSurrounded;
    CPoint3D& m_Destination;
    int32_t& m_Morale;
    int32_t& m_CurMorale;
    // An iterator of the same container type as m_HighPath. After a change to the path that
    // invalidates its iterators, set this again before reading it.
    CPropPtToPtWalking::HighPath::iterator& m_NextTargetHighPathPos;
    int32_t& m_GroupID;
};

// Returning by value is enough even for a temporary: WalkingProbe(w).m_WaitCounter = 5 leaves 5 in
// w after the probe is gone.
inline CPropPtToPtWalkingProbe WalkingProbe(CPropPtToPtWalking& w) { return CPropPtToPtWalkingProbe(w); }
// A test reads a const walker the same way; the probe never writes through it.
inline CPropPtToPtWalkingProbe WalkingProbe(const CPropPtToPtWalking& w)
{
    // The cast is needed because the probe holds non-const references. The type no longer stops a
    // write, and writing to a walker defined const is undefined behaviour.
    return CPropPtToPtWalkingProbe(const_cast<CPropPtToPtWalking&>(w));
}
