// The handling of the collision pairs a walker holds: which kind each pair is this tick
// (move-move, move-stand, standing), who yields, who waits, who plans a way around, who
// pushes through; and stepping aside for a friend.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/CollisionPairs.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

using namespace walking;

namespace {
// Answers of CHandle::CompareCollisionPriority.
constexpr int32_t kPriorityOtherYields = 3;
// An answer of 2 or 3 makes this unit leave a move-move or standing pair alone. In a move-stand
// pair only 3 matters.
constexpr int32_t kPriorityEqualOtherFirst = 2;
// Status bits of units at work (one player's workers pass through each other).
constexpr uint32_t kWorkingBits = 0x6E8;
// Status bits an idle unit may carry.
constexpr uint32_t kIdleBits = 0x1000 | STATUS_ISMOUNTED | STATUS_CARRIING | STATUS_ISMOUNTEDONBOAT |
                               STATUS_SWIMMING | STATUS_DIVING | STATUS_MASKED;
constexpr int32_t kPlaneFootprint1x1 = 0x1;
constexpr int32_t kGroupKindFirstFighting = 1;
constexpr int32_t kGroupKindLastFighting = 3;
constexpr int32_t kGroupKindLoose = 0;
constexpr int32_t kGroupKindLooseToo = 4;
constexpr int32_t kQuarryOfAttacker = 1;
using walk_tuning::kOvertakeAngle;
using walk_tuning::kMakeWayRing;
constexpr int32_t kToleranceNone = -1;

// A unit is exactly one of moving, waiting or still. STATUS_WALK_WAITING wins over STATUS_MOVE, so
// a walker carrying both bits counts as waiting.
bool IsMovingUnit(const CHandle& h) { return h.HasStatus(STATUS_MOVE) && !h.HasStatus(STATUS_WALK_WAITING); }
bool IsWaitingUnit(const CHandle& h) { return h.HasStatus(STATUS_WALK_WAITING); }
bool IsStillUnit(const CHandle& h) { return !h.HasStatus(STATUS_MOVE) && !h.HasStatus(STATUS_WALK_WAITING); }

// The message block is a temporary, so only the return value reaches the caller. A message that
// answers through its parameters needs a named block, as MayPassUnit uses for the first high
// points.
int32_t AskUnit(CHandle& h, int32_t id, std::initializer_list<int32_t> params = {})
{
    return h.SendMessage(CMessageBlock(id, params));
}

// a may overtake b: faster and heading the same way within 23 degrees.
bool CanOvertakeUnit(CHandle& a, CHandle& b)
{
    // Equal speeds do not count, since a unit no faster than the other would not get past it.
    if (AskUnit(a, PMSG_PTTOPT_GETSPEED) <= AskUnit(b, PMSG_PTTOPT_GETSPEED))
        return false;
    const Fixed turn = FixedNormalizeAngle(WrapSub(a.GetAbsoluteDirection(), b.GetAbsoluteDirection()));
    return turn <= kOvertakeAngle && turn >= -kOvertakeAngle;
}

unsigned Hex(HID hid) { return static_cast<unsigned>(hid); }

// Asked without a point the message always answers 0; asked with the unit's own position it
// tells whether the unit stands at the end of its path (-1 without a walking behaviour).
int32_t IsAtPathEnd(CHandle& h) { return AskUnit(h, PMSG_PTTOPT_ISHIGHPATHEND, {h.GetPosX(), h.GetPosZ()}); }
} // namespace

CCollisionPair* CPropPtToPtWalking::FindCollisionRecord(HID lower, HID higher) const
{
    CHandleManager* manager = GetManager();
    CCollisionPairs* pairs = manager ? manager->GetCollisionPairs() : nullptr;
    return pairs ? pairs->Find(lower, higher) : nullptr;
}

bool CPropPtToPtWalking::IsOwnerIdle() const { return (m_Handle->GetStatus() & ~kIdleBits) == 0; }

// Holds in both directions. Unlike the pursuit test in MayPassUnit, this unit's own quarry counts
// even when m_Attack is off.
bool CPropPtToPtWalking::IsQuarryOrAttacker(CHandle* other)
{
    const HID me = m_Handle->GetHID();
    if (m_QuarryBeliefs.m_QuarryHID == other->GetHID())
        return true;
    return AskUnit(*other, PMSG_PTTOPT_GETQUARRY, {kQuarryOfAttacker}) == static_cast<int32_t>(me);
}

// Closes the pairs that need no answer, then picks the handler from what both units are doing at
// this moment, so one record can change kind between calls. A waiting unit met by a walker counts
// as standing. When this unit waits, or stands while the other does not, the record stays as it
// is.
void CPropPtToPtWalking::DispatchCollision(HID lower, HID higher, bool)
{
    CCollisionPair* record = FindCollisionRecord(lower, higher);
    if (!record)
        return;
    CHandleManager* manager = GetManager();
    const HID otherHID = lower == m_Handle->GetHID() ? higher : lower;
    CHandle* other = manager ? manager->GetHandle(otherHID, false) : nullptr;
    if (!other) {
        record->m_State = COLLPAIR_FINISHED;
        return;
    }
    if (m_Plan.m_InObstacle || AskUnit(*other, PMSG_PTTOPT_ISINOBSTACLE) == 1) {
        WalkLog("Ignoring collision because at least one of us (%x and %x) is in an obstacle.\n", Hex(m_Handle->GetHID()),
                Hex(otherHID));
        record->m_State = COLLPAIR_FINISHED;
        return;
    }
    const uint32_t mounted = STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT;
    // Checked from both ends, because either unit may be the carrier. The link must name the other
    // unit, so a carrier keeps its pairs with third units.
    const bool carries = (m_Handle->HasStatus(STATUS_CARRIING) && m_Handle->GetLinkedHID() == otherHID) ||
                         (other->HasStatus(STATUS_CARRIING) && other->GetLinkedHID() == m_Handle->GetHID());
    if (m_Handle->HasStatus(mounted) || other->HasStatus(mounted) || carries) {
        record->m_State = COLLPAIR_FINISHED;
        return;
    }
    if (IsMovingUnit(*m_Handle)) {
        if (IsMovingUnit(*other))
            HandleMoveMove(*record, other);
        else
            HandleMoveStand(*record, other);
    } else if (IsStillUnit(*m_Handle) && IsStillUnit(*other)) {
        HandleStanding(*record, other);
    }
}

// The first grant that fits wins. Up to the quarter question the grants do not depend on a group;
// after it only members of one group can pass, and only if the group, both footprints and the
// group's kind agree. groupTest and quarryTest switch off whole sets of grants, so the same two
// units can get different answers.
bool CPropPtToPtWalking::MayPassUnit(CHandle* x, bool groupTest, bool quarryTest)
{
    CHandleManager* manager = GetManager();
    const HID me = m_Handle->GetHID();
    if (m_Plan.m_InObstacle)
        return true;
    // A barging unit passes whoever is not an enemy, and an enemy only if it is the one in
    // m_HIDToEscape.
    if (m_Collisions.m_IsBarging && (x->GetHID() == m_HIDToEscape ||
                        (manager && !manager->GetFog().IsEnemy(m_Handle->GetHandleList(), x->GetHandleList()))))
        return true;
    // Both units need a working bit; a worker meeting an idle unit gets nothing from this rule.
    if (m_Handle->GetHandleList() == x->GetHandleList() && (m_Handle->GetStatus() & kWorkingBits) != 0 &&
        (x->GetStatus() & kWorkingBits) != 0)
        return true;
    if (quarryTest && ((m_QuarryBeliefs.m_Attack && m_QuarryBeliefs.m_QuarryHID == x->GetHID()) ||
                       AskUnit(*x, PMSG_PTTOPT_GETQUARRY, {kQuarryOfAttacker}) == static_cast<int32_t>(me)))
        return true;
    if (AskUnit(*m_Handle, PMSG_QUARTER_ARRIVED, {x->GetHID()}) == 1 || AskUnit(*x, PMSG_QUARTER_ARRIVED, {me}) == 1)
        return true;
    // A negative id means no group. Without that test two ungrouped units could match on the same
    // negative id and be treated as members of one group.
    if (!groupTest || m_GroupID < 0 || AskUnit(*x, PMSG_PTTOPT_GETGROUPID) != m_GroupID)
        return false;
    const CUnitGroup* group = FindOwnGroup();
    if (!group || !group->AllowsPassThrough())
        return false;
    const int32_t otherPlane = AskUnit(*x, PMSG_PTTOPT_GETPPHANDLE_NXN);
    if ((PlaneDefinition(m_PPHandleNxN) & kPlaneFootprint1x1) == 0 ||
        (PlaneDefinition(otherPlane) & kPlaneFootprint1x1) == 0)
        return false;
    const int32_t kind = group->GetKind();
    // Kinds 1 to 3 let a member through only while x is not fighting, so a pass given earlier can
    // be withdrawn on a later call.
    if (kind >= kGroupKindFirstFighting && kind <= kGroupKindLastFighting)
        return !x->HasStatus(STATUS_FIGHTING);
    if (kind == kGroupKindLoose || kind == kGroupKindLooseToo) {
        CMessageBlock mine(PMSG_PTTOPT_GETFIRSTHIGHPOINT, {0, 0});
        CMessageBlock theirs(PMSG_PTTOPT_GETFIRSTHIGHPOINT, {0, 0});
        m_Handle->SendMessage(mine);
        x->SendMessage(theirs);
        // The first high points must lie further apart than both collision distances together, so
        // that units bound for the same place do not merge. With distances of 0.5 each, points 1.2
        // apart allow passing and points exactly 1.0 apart do not.
        const Fixed apart = PointDistance(CPoint2D(mine.Param(0), mine.Param(1)), CPoint2D(theirs.Param(0), theirs.Param(1)));
        return apart > WrapAdd(m_Handle->GetCollisionDistance(*x), x->GetCollisionDistance(*m_Handle));
    }
    return true;
}

// Returns true when the mover was told to look for another path, false when it may walk through
// and the record is closed. Callers therefore tell the second unit to wait only on true. The mover
// is asked by message because it may be the other unit, as when ResolveMoveMove lets that one
// overtake.
bool CPropPtToPtWalking::Barge(CCollisionPair& record, CHandle* mover, CHandle* blocker, bool groupTest)
{
    const int32_t may = AskUnit(*mover, PMSG_PTTOPT_MAYPASSUNIT, {blocker->GetHID(), groupTest ? 1 : 0});
    if (may == 0) {
        // The blocker is named only for a hard pair; for a soft one the request names no unit.
        AskUnit(*mover, PMSG_PTTOPT_WAITFORPATH, {record.m_IsHard ? blocker->GetHID() : HID_INVALID});
        return true;
    }
    record.m_State = COLLPAIR_FINISHED_NEAR;
    if (may == 1)
        WalkLog("~~~~~~~~~~Barging(RiN)~~~~~~~~~~~~~~\n");
    else
        WalkLog("~~~~~~~~~~Barging-BadHID=%x~~~~~~~~~~~~~~\n", Hex(blocker->GetHID()));
    return false;
}

// Runs the record through its states. A new pair is resolved, or watched if CheckCollision finds
// no hit. A resolving pair is finished once the hit is gone and goes back to new while it lasts. A
// watched pair is resolved as soon as the step-end check hits.
void CPropPtToPtWalking::HandleMoveMove(CCollisionPair& record, CHandle* other)
{
    record.m_Kind = COLLKIND_MOVE_MOVE;
    if (m_Handle->CompareCollisionPriority(*other) >= kPriorityEqualOtherFirst)
        return;
    const HID me = m_Handle->GetHID();
    if (MayPassUnit(other, true, true)) {
        record.m_State = COLLPAIR_FINISHED_NEAR;
        if (record.m_IsHard)
            WalkLog("~~~~~~~~~~Barging~~~~~~~~~~~~~~~~~~\n");
        return;
    }
    switch (record.m_State) {
    case COLLPAIR_NEW:
        WalkLog("New MoveMoveColl OtherHandle=%x\n", Hex(other->GetHID()));
        if (record.m_IsHard) {
            // Set before Barge, which replaces it with FINISHED_NEAR when the unit may pass. Set
            // afterwards, it would wipe out that result.
            record.m_State = COLLPAIR_RESOLVING;
            if (Barge(record, m_Handle, other, true)) {
                WalkLog("Repathing to avoid hard MM with %x.\n", Hex(other->GetHID()));
                AskUnit(*other, PMSG_PTTOPT_WALK_WAIT, {me});
            }
        } else if (IsQuarryOrAttacker(other)) {
            // the pursuit settles this one
        } else if (!m_Handle->CheckCollision(*other, false)) {
            WalkLog("MM with %x shouldn't happen after all.\n", Hex(other->GetHID()));
            record.m_State = COLLPAIR_WATCHED;
        } else {
            ResolveMoveMove(record, other);
        }
        break;
    case COLLPAIR_RESOLVING:
        if (m_Handle->CheckCollision(*other, false)) {
            WalkLog("MoveMove Resolving failed\n");
            record.m_State = COLLPAIR_NEW;
            WalkLog("~~~~~~~~~~~~~~~~Waiting!!~~~~~~~~~~~~~~~~~\n");
            AskUnit(*m_Handle, PMSG_PTTOPT_WAITPATIENTLY);
        } else {
            record.m_State = COLLPAIR_FINISHED;
            WalkLog("MM with %x resolved.", Hex(other->GetHID()));
        }
        break;
    case COLLPAIR_WATCHED:
        if (m_Handle->CheckStepEndCollision(*other, false))
            ResolveMoveMove(record, other);
        break;
    default:
        break;
    }
}

// Tests the collision from each side to learn who walks into whom. If both do, this unit goes
// round and the other waits. If only this unit does, it overtakes, goes round a unit at its path
// end, or waits. Otherwise the other overtakes or is told to wait, which also covers the case
// where neither test hits.
void CPropPtToPtWalking::ResolveMoveMove(CCollisionPair& record, CHandle* other)
{
    const HID me = m_Handle->GetHID();
    const HID them = other->GetHID();
    record.m_State = COLLPAIR_RESOLVING;
    WalkLog("Resolving MM with %x.\n", Hex(them));
    const bool mineHit = m_Handle->CheckCollision(*other, true);
    const bool theirsHit = other->CheckCollision(*m_Handle, true);
    if (mineHit && theirsHit) {
        if (Barge(record, m_Handle, other, true)) {
            WalkLog("Repathing to avoid MM with %x.\n", Hex(them));
            AskUnit(*other, PMSG_PTTOPT_WALK_WAIT, {me});
        }
    } else if (mineHit) {
        if (CanOvertakeUnit(*m_Handle, *other)) {
            if (Barge(record, m_Handle, other, true)) {
                WalkLog("Overtaking %x\n", Hex(them));
                AskUnit(*other, PMSG_PTTOPT_WALK_WAIT, {me});
            }
        } else if (IsAtPathEnd(*other) != 0) {
            // A unit at the end of its path will not clear the way by walking on, so waiting for
            // it would not help. The -1 of a unit without a walking behaviour leads here too.
            if (Barge(record, m_Handle, other, true))
                WalkLog("%x is spinning at destination, so we must go around.\n", Hex(them));
        } else {
            WalkLog("Waiting for %x to pass.\n", Hex(them));
            AskUnit(*m_Handle, PMSG_PTTOPT_WALK_WAIT, {them});
        }
    } else if (CanOvertakeUnit(*other, *m_Handle)) {
        // The roles are swapped: the other is the mover and this unit the blocker. groupTest is
        // off, so sharing a group is not enough to walk through.
        if (Barge(record, other, m_Handle, false)) {
            WalkLog("Allowing %x to overtake\n", Hex(them));
            AskUnit(*m_Handle, PMSG_PTTOPT_WALK_WAIT, {them});
        }
    } else {
        WalkLog("Told %x to wait for us to pass.\n", Hex(them));
        AskUnit(*other, PMSG_PTTOPT_WALK_WAIT, {me});
    }
}

// There is no early return on priority as in the move-move case: the other unit is not walking, so
// the walker has to deal with the pair whatever the comparison says. Priority only decides who
// searches for a path and whether the walker waits.
void CPropPtToPtWalking::HandleMoveStand(CCollisionPair& record, CHandle* other)
{
    record.m_Kind = COLLKIND_MOVE_STAND;
    const HID me = m_Handle->GetHID();
    const HID them = other->GetHID();
    if (MayPassUnit(other, true, true)) {
        record.m_State = COLLPAIR_FINISHED_NEAR;
        if (record.m_IsHard)
            WalkLog("~~~~~~~~~~Barging~~~~~~~~~~~~~~~~~~\n");
        return;
    }
    // A pursuer in reach turning on the spot to strike walks into no one: a way round the other
    // planned for it is thrown away by the next turn to strike, and a unit crowded by its own
    // fighting friends turned and re-planned beside its quarry without ever striking.
    if (IsTurningOnTheSpot() && m_QuarryBeliefs.m_Attack && m_QuarryBeliefs.m_QuarryHID != HID_INVALID) {
        record.m_State = COLLPAIR_FINISHED;
        return;
    }
    const int32_t priority = m_Handle->CompareCollisionPriority(*other);
    if (record.m_IsHard) {
        WalkLog("PMSC: Hard! Status=%d Other=%x\n", record.m_State, Hex(them));
        // A pair already passed is taken up again once the blocker fights, since MayPassUnit above
        // no longer lets this unit through.
        if (record.m_State == COLLPAIR_NEW ||
            (record.m_State == COLLPAIR_FINISHED_NEAR && other->HasStatus(STATUS_FIGHTING))) {
            WalkLog("Neuen Pfad angefordert.\n");
            if (priority == kPriorityOtherYields)
                AskUnit(*other, PMSG_PTTOPT_WAITFORPATH, {me});
            else
                AskUnit(*m_Handle, PMSG_PTTOPT_WAITFORPATH, {them});
            // Keeps the request from being repeated on the next call: a hard pair that is
            // resolving skips this block and is checked again in the switch.
            record.m_State = COLLPAIR_RESOLVING;
            return;
        }
    }
    switch (record.m_State) {
    case COLLPAIR_NEW:
        WalkLog("PMSC: Status=%d Other=%x\n", record.m_State, Hex(them));
        ResolveMoveStand(record, other);
        break;
    case COLLPAIR_RESOLVING:
        WalkLog("Resolving\n");
        if (m_Handle->CheckCollision(*other, true)) {
            // Set before the break, so that a pair whose blocker is to yield is resolved again on
            // the next call without putting this unit on hold. If the blocker is itself waiting,
            // this unit waits whatever the priority.
            record.m_State = COLLPAIR_NEW;
            if (!IsWaitingUnit(*other) && priority == kPriorityOtherYields)
                break;
            WalkLog("Predicted MoveStand with %x(R)\n", Hex(them));
            WalkLog("~~~~~~~~~~~~~~~~Waiting!!~~~~~~~~~~~~~~~~~\n");
            AskUnit(*m_Handle, PMSG_PTTOPT_WAITPATIENTLY);
        } else {
            WalkLog("Predicted no MoveStand with %x(R)\n", Hex(them));
            record.m_State = COLLPAIR_WATCHED;
        }
        break;
    case COLLPAIR_WATCHED:
        if (m_Handle->CheckStepEndCollision(*other, true))
            ResolveMoveStand(record, other);
        break;
    default:
        break;
    }
}

// Deals first with a blocker that occupies the last waypoint, which may shift the target to the
// present position or note a reason to give up. Then, only if a hit is still predicted, it tries
// in turn to have the other step aside, to give up, to end a blocked pursuit and to ask for a
// path. The returns for a quarry and for making way leave the record's state untouched.
void CPropPtToPtWalking::ResolveMoveStand(CCollisionPair& record, CHandle* other)
{
    const HID them = other->GetHID();
    if (IsQuarryOrAttacker(other))
        return;
    bool giveUp = false;
    bool hardNow = false;
    if (m_HighPath.size() == 1) {
        // Clearing the quarry first lets a unit that has died pass the test below, which wants no
        // quarry.
        if (m_Handle->HasStatus(STATUS_DIED))
            ClearQuarry();
        // A blocker still on its way somewhere will free the target by itself, so only one at its
        // path end, or without a walking behaviour, counts as occupying it.
        if (m_QuarryBeliefs.m_QuarryHID == HID_INVALID && IsAtPathEnd(*other) != 0) {
            CSectorGrid* grid = m_Handle->GetSectorGrid();
            hardNow = grid && grid->GetOverlapCost(other, m_Handle, nullptr, nullptr, false, m_Collisions.m_IsBarging) >= FIXED_ONE;
            const CPoint2D target(m_HighPath.back());
            const CPoint2D here(m_Handle->GetPos());
            // Tells how deep the target lies inside the room the blocker takes up. Collision
            // distances of 0.5 and 0.5 with the blocker 0.3 from the target give 0.7; zero or less
            // means the target is free.
            const Fixed slack = WrapSub(WrapAdd(m_Handle->GetCollisionDistance(*other), other->GetCollisionDistance(*m_Handle)),
                                        PointDistance(CPoint2D(other->GetPos()), target));
            const Fixed toTarget = PointDistance(here, target);
            // A group member sent to face a way, whose slot a neighbour holds, ends its walk here
            // turned that way instead of giving up facing along its walk.
            const bool endHere = m_GroupID != -1 && m_targetDir != NO_DIRECTION && m_Quarry.m_MaxGoalRadius <= slack;
            if (slack > 0) {
                // With a slack of 0.7 and a goal radius of 1.0, a unit 0.6 from the target is near
                // enough and ends here, while at 0.8 it goes on to the checks below. With a radius
                // of 0.5 the unit at 0.6 gives up, unless endHere holds. A radius of -FIXED_ONE
                // accepts the present position at once.
                if (m_Quarry.m_MaxGoalRadius == -FIXED_ONE || (toTarget < m_Quarry.m_MaxGoalRadius && toTarget < slack) ||
                    endHere) {
                    WalkLog("MoveStand shifting target (%d,%d) to current pos (%d,%d)\n", target.m_x, target.m_z, here.m_x,
                            here.m_z);
                    CPoint2D& home = m_BehaviourSettings.m_HomePosition;
                    if (CPoint2D(home) == target) {
                        WalkLog("Also shifting home position.\n");
                        home.m_x = here.m_x;
                        home.m_z = here.m_z;
                    }
                    // The last waypoint, the destination and the stored order move together. If
                    // one kept the old point, planning from it would lead back to the occupied
                    // spot.
                    m_HighPath.back() = CPoint3D(here, m_HighPath.back().m_y);
                    m_Destination = CPoint3D(here, m_Destination.m_y);
                    if (m_FindToMsg && m_FindToMsg->Id() != PMSG_PTTOPT_FINDTO_UNIT && m_DestHID == HID_INVALID &&
                        m_FindToMsg->Count() >= 2) {
                        m_FindToMsg->SetParam(0, here.m_x);
                        m_FindToMsg->SetParam(1, here.m_z);
                    }
                    // The steps are planned anew before the check below, which would otherwise
                    // judge the walk to the old target.
                    PlanSteps(true, false);
                } else if (m_Quarry.m_MaxGoalRadius <= slack) {
                    giveUp = true;
                }
            }
        }
    }
    if (!m_Handle->CheckCollision(*other, true)) {
        WalkLog("Predicted no MoveStand with %x\n", Hex(them));
        record.m_State = COLLPAIR_WATCHED;
        return;
    }
    WalkLog("Predicted MoveStand with %x at (%d,%d)\n", Hex(them), other->GetPosX(), other->GetPosZ());
    // The request to make way stands last in the condition, so it is sent only when a siege engine
    // with priority faces a unit that is none. If it is granted, the pair is looked at again on a
    // later call.
    if (m_Handle->CompareCollisionPriority(*other) == kPriorityOtherYields &&
        m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, false) && !other->HasProperty(PROPERTY_SIEGE_ENGINE, false) &&
        AskUnit(*other, PMSG_PTTOPT_MAKEWAY, {m_Handle->GetHID()}) != 0)
        return;
    if (giveUp) {
        WalkLog("MoveStand giving up because max goal radius %d isn't sufficient to reach target (%d, %d)\n",
                m_Quarry.m_MaxGoalRadius, m_HighPath.back().m_x, m_HighPath.back().m_z);
        Abort();
        return;
    }
    // The way round a standing enemy was searched once already and the search could only get
    // closer (its best node): the next search from here ends the same way for as long as that
    // enemy stands, and a crowd waits in front of an enemy line while it is struck down. The
    // attacker is as close to its quarry as it gets and gives the pursuit up; its attack
    // behaviour then takes what is in reach.
    if (IsBlockedPursuit(*other)) {
        WalkLog("Stopped seeking handle %x because we're as close as we can get to it, and that's too far.\n",
                Hex(m_QuarryBeliefs.m_QuarryHID));
        Abort();
        return;
    }
    AskUnit(*m_Handle, PMSG_PTTOPT_WAITFORPATH, {hardNow || m_HighPath.empty() ? them : HID_INVALID});
    record.m_State = COLLPAIR_RESOLVING;
}

// Only the first and last trajectory points are compared with the present position. An empty
// trajectory does not count as turning.
bool CPropPtToPtWalking::IsTurningOnTheSpot() const
{
    return !m_Trajectory.empty() && m_Trajectory.front().m_pos == CPoint2D(m_Handle->GetPos()) &&
           m_Trajectory.back().m_pos == m_Trajectory.front().m_pos;
}

bool CPropPtToPtWalking::IsBlockedPursuit(const CHandle& other) const
{
    CHandleManager* manager = GetManager();
    return m_QuarryBeliefs.m_Attack && m_QuarryBeliefs.m_QuarryHID != HID_INVALID && m_Plan.m_SearchResult == BSTAR_BEST &&
           IsStillUnit(other) && manager && manager->GetFog().IsEnemy(m_Handle->GetHandleList(), other.GetHandleList());
}

void CPropPtToPtWalking::HandleStanding(CCollisionPair& record, CHandle* other)
{
    if (m_Handle->CompareCollisionPriority(*other) >= kPriorityEqualOtherFirst || !m_CanMove || !IsOwnerIdle())
        return;
    // A state left over from a moving kind is dropped. A record still marked as watched would
    // match neither of the last two blocks, and the overlap would stay.
    if (record.m_Kind != COLLKIND_STANDING) {
        record.m_State = COLLPAIR_NEW;
        record.m_Kind = COLLKIND_STANDING;
    }
    const HID them = other->GetHID();
    // Formation places lie closer together than two soldiers are wide: members standing at
    // their places overlap by design, and pushing one out would only start the shuffle again.
    const bool sameGroup = m_GroupID >= 0 && AskUnit(*other, PMSG_PTTOPT_GETGROUPID) == m_GroupID;
    if (record.m_IsHard && sameGroup && MayPassUnit(other, true, false)) {
        record.m_State = COLLPAIR_FINISHED;
        return;
    }
    if (!record.m_IsHard) {
        CSectorGrid* grid = m_Handle->GetSectorGrid();
        // Without a grid the cost is 0, which closes a soft pair just as a slight overlap does.
        const int32_t cost = grid ? grid->GetOverlapCost(other, m_Handle, nullptr, nullptr, false, false) : 0;
        if (cost < FIXED_ONE || MayPassUnit(other, true, true)) {
            record.m_State = COLLPAIR_FINISHED;
            return;
        }
    }
    if (record.m_State == COLLPAIR_NEW) {
        WalkLog("l\xF6st Rumstehkollision mit %x auf\n", Hex(them));
        record.m_State = COLLPAIR_RESOLVING;
    }
    // A fresh pair runs through both blocks in one call. It is closed before the path request goes
    // out, so one overlap does not ask again and again.
    if (record.m_State == COLLPAIR_RESOLVING) {
        record.m_State = COLLPAIR_FINISHED;
        AskUnit(*m_Handle, PMSG_PTTOPT_WAITFORPATH, {them});
    }
}

// Looks for a spot near the unit that is out of the friend's way and orders the unit there.
// Returns 1 only if that order was accepted; a busy or immovable unit, or one without a passable
// spot, answers 0.
int32_t CPropPtToPtWalking::MakeWayFor(HID hid)
{
    CHandleManager* manager = GetManager();
    if (!m_CanMove || !IsOwnerIdle() || !manager)
        return 0;
    CHandle* x = manager->GetHandle(hid, false);
    if (!x || !manager->FogQueries().IsFriendHandle(m_Handle, x))
        return 0;
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return 0;
    const CPoint3D home = m_Handle->GetPos();
    const int32_t plane = GetPlane1x1();
    std::vector<CPoint2D> candidates;
    for (int32_t dz = -kMakeWayRing; dz <= kMakeWayRing; ++dz)
        for (int32_t dx = -kMakeWayRing; dx <= kMakeWayRing; ++dx) {
            if (dx == 0 && dz == 0)
                continue;
            const CPoint2D p(WrapAdd(home.m_x, IntToFixed(dx)), WrapAdd(home.m_z, IntToFixed(dz)));
            const int32_t cost = grid->GetPositionCost(p.m_x, p.m_z, m_Handle, plane, false, false);
            // Unhindered spots go to the front, costlier but passable ones to the back, and
            // blocked ones are dropped. A free A, a costly B and a free C, scanned in that order,
            // end up as C, A, B.
            if (cost < FIXED_ONE)
                candidates.insert(candidates.begin(), p);
            else if (cost < PATH_COST_BLOCKED)
                candidates.push_back(p);
        }
    if (candidates.empty())
        return 0;
    // Remains the choice if the unit would still collide at each spot tried.
    CPoint2D chosen = candidates.front();
    // Tried in place only: refiling the unit in the sector grid would change the order of its
    // cell's objects, which a loaded game does not repeat.
    const Vector3 stood = m_Handle->GetSimPosition(), shown = m_Handle->GetPosition();
    for (const CPoint2D& p : candidates) {
        m_Handle->SetPosition(CPoint3D(p, home.m_y), false, true);
        if (!m_Handle->CheckCollision(*x, false)) {
            chosen = p;
            break;
        }
    }
    // The unit must be back at its true place before the order is sent, or its walk would be
    // planned from the last spot tried.
    m_Handle->SetPosition(home, false, true);
    m_Handle->StorePosition(stood);
    m_Handle->StoreShownPosition(shown);
    CMessageBlock order(PMSG_PTTOPT_FINDTO, {chosen.m_x, chosen.m_z, -FIXED_ONE, NO_DIRECTION, kToleranceNone, WALKFLAG_OWN});
    return m_Handle->SendMessage(order) == 1 ? 1 : 0;
}
