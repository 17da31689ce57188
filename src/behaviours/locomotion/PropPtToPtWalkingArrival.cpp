// When a walk is finished (inside the goal radius and facing the ordered way), the behaviour
// settings with home and tether, going home, and the choice of the path planes.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "core/Point2D.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "path/WalkingTuning.h"
#include "world/HeightMap.h"
#include "objects/HandleValues.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"

#include <algorithm>

using namespace walking;

namespace {
using walk_tuning::kHomeNear;
using walk_tuning::kTetherPresetLength;
// Two special lengths in a settings message: this one asks for the unit's sight value as tether,
// the next for kTetherPresetLength.
constexpr int32_t kTetherSight = -2;
constexpr int32_t kTetherPreset = -3;
constexpr int32_t kPlaneFromMatch = -2;
constexpr int32_t kValueSight = 18;
using walk_tuning::kHomeCheckEvery;
// Status bits a unit may carry and still go home; a set bit outside this mask stops GoHomeTick.
constexpr uint32_t kHomeIdleBits = 0x1000 | STATUS_CARRIING | STATUS_ONWALL;
constexpr int32_t kGoHomeFlags = 32;
using walk_tuning::kWallSteps;
constexpr int32_t kFootprintMask = 0xF8;
} // namespace

// A radius below half the default speed, the negative default of m_MaxGoalRadius included, gives
// way to the collision radius, or to a quarter cell for smaller units.
Fixed CPropPtToPtWalking::GetEffectiveGoalRadius(Fixed radius) const
{
    if (radius >= m_SpeedInfo.m_DefaultSpeed / 2)
        return radius;
    return std::max(m_Handle->GetColRadius(), WALK_QUARTER_CELL);
}

// Turns a pending point to face into a direction. The offset allows one heading on either side of
// the point, and the one nearer to the current direction wins: with the point at 90 degrees, an
// offset of 30 and a unit facing 100, 120 is 20 away and 60 is 40 away, so m_targetDir becomes
// 120. A tie goes to minus.
void CPropPtToPtWalking::SetFaceDirectionFrom(const CPoint2D& point, Fixed direction)
{
    if (point == m_faceThisPoint) {
        m_targetDir = direction;
    } else {
        const Fixed towards = point.AngleTo(m_faceThisPoint);
        const Fixed offset = m_BehaviourSettings.m_targetDirOffset;
        const Fixed plus = FixedNormalizeAngle(WrapAdd(towards, offset));
        const Fixed minus = FixedNormalizeAngle(WrapSub(towards, offset));
        const auto away = [direction](Fixed a) {
            const Fixed d = FixedNormalizeAngle(WrapSub(a, direction));
            return d < 0 ? WrapNeg(d) : d;
        };
        m_targetDir = away(plus) < away(minus) ? plus : minus;
    }
    // The point is used up; until another is set, HasReachedTarget goes by m_targetDir alone.
    m_faceThisPoint = CPoint2D(NO_POINT, NO_POINT);
}

bool CPropPtToPtWalking::IsFacing(Fixed direction) const
{
    // NO_DIRECTION is no angle to compare with, so a unit on a wall without an ordered facing
    // passes.
    if (m_Handle->HasStatus(STATUS_ONWALL) && m_targetDir == NO_DIRECTION)
        return true;
    if (m_Handle->HasStatus(STATUS_QUARTERED))
        return true;
    Fixed d = FixedNormalizeAngle(WrapSub(m_targetDir, direction));
    if (d < 0)
        d = WrapNeg(d);
    return d <= m_targetDirTolerance;
}

// Once inside the radius this overwrites point with the unit's position and may settle
// m_targetDir, even when the answer is false because the unit still has to turn.
bool CPropPtToPtWalking::HasReachedTarget(CPoint2D& point)
{
    if (m_Handle->GetDistanceToPos(point) > GetEffectiveGoalRadius(m_Quarry.m_MaxGoalRadius) || m_Plan.m_InObstacle)
        return false;
    WalkLog("target lies between goalradii\n");
    point = CPoint2D(m_Handle->GetPos());
    // Comes before the NO_DIRECTION test, since the point to face may be what supplies the
    // direction.
    if (IsPointSet(m_faceThisPoint.m_x))
        SetFaceDirectionFrom(point, m_Handle->GetAbsoluteDirection());
    if (m_targetDir == NO_DIRECTION) {
        WalkLog("No particular direction needed, so we're done\n");
        return true;
    }
    if (IsFacing(m_Handle->GetAbsoluteDirection())) {
        WalkLog("Also already facing the right way, so we're done\n");
        return true;
    }
    return false;
}

void CPropPtToPtWalking::OnPathEnd()
{
    if (m_Handle->HasStatus(STATUS_DIED))
        ClearQuarry();
    if (m_QuarryBeliefs.m_QuarryHID != HID_INVALID) {
        PursueQuarry(true, true);
        return;
    }
    COrientedPoint goal;
    const bool hasGoal = m_FindToMsg && GetOrderPosition(&*m_FindToMsg, goal);
    // A copy, as HasReachedTarget overwrites it while the cost test below needs the ordered goal.
    CPoint2D p = goal;
    if (!m_FindToMsg || (hasGoal && HasReachedTarget(p))) {
        m_Plan.m_OrderRetried = false;
        StopWalking(false);
        SendSuccessMessage();
        return;
    }
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    const bool free = hasGoal && grid &&
                      grid->GetPositionCost(goal.m_x, goal.m_z, m_Handle, GetPlane1x1(), false, false) < FIXED_ONE;
    // A missed goal that is free gets one retry. The flag is set before the order goes out again,
    // so a second end short of the goal clears it and aborts.
    if (!m_Plan.m_OrderRetried && free) {
        m_Plan.m_OrderRetried = true;
        // Copied, because handling the order again may replace m_FindToMsg while it is being read.
        const CMessageBlock again = *m_FindToMsg;
        ReissueOrder(again);
        return;
    }
    m_Plan.m_OrderRetried = false;
    Abort();
}

bool CPropPtToPtWalking::IsBeyondTether(const CPoint3D& point)
{
    const CBehaviourSettings& s = m_BehaviourSettings;
    // A negative length means no tether, and a unit whose target was not chosen automatically is
    // not held to it.
    if (s.m_TetherLength < 0 || m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_ISAUTOMATICTARGET, {})) != 1)
        return false;
    const bool onWall = m_Handle->HasStatus(STATUS_ONWALL);
    const bool farFighter = m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false);
    if (farFighter && onWall && m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GET_HEIGHT, {2})) > 0)
        return false;
    const CPoint2D home = s.m_HomePosition;
    if (!onWall || s.m_TetherLength > 0)
        return PointDistance(home, point) > s.m_TetherLength;
    // On a wall a unit that cannot shoot from it must stay on the level of its home wall.
    CHandleManager* manager = GetManager();
    const CHeightMap* heights = manager ? manager->World().GetHeightMap() : nullptr;
    if (!farFighter && heights && heights->GetXSize() > 0) {
        const Fixed aboveGround =
            WrapSub(point.m_y, heights->GetTerrainHeight(FixedToInt(point.m_x), FixedToInt(point.m_z)));
        if (aboveGround != s.m_HomeOnWall)
            return true;
    }
    // Steps are counted along the cell axes: home cell (10,10) and point cell (13,8) are 3 + 2 = 5
    // apart, and 5 is compared with kWallSteps.
    const int32_t dx = FixedToInt(home.m_x) - FixedToInt(point.m_x), dz = FixedToInt(home.m_z) - FixedToInt(point.m_z);
    return (dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz) > kWallSteps;
}

// Parameters: 0 follow vanished units, 1 tether wanted, 2 its length, 3 abort the unit's
// properties, 4 back up the old settings. Home moves to where the unit stands even without a
// tether.
int32_t CPropPtToPtWalking::ApplyBehaviourSettings(const CMessageBlock& msg)
{
    CBehaviourSettings& s = m_BehaviourSettings;
    // Must precede the changes below, or the backup would hold the new settings.
    if (msg.Param(4) == 1)
        m_BackupRestoreBehaviourSettings = s;
    s.m_targetDirOffset = 0;
    s.m_targetOffset = CPoint2D();
    s.m_offsetInObjectSpace = false;
    s.m_TryToFollowVanishedUnits = msg.Param(0) == 1;
    SetHomeHere();
    if (msg.Param(1) == 1) {
        int32_t length = msg.Param(2);
        if (length == kTetherSight) {
            CHandle* carried = m_Handle->HasStatus(STATUS_CARRIING) ? m_Handle->GetLinkedHandle() : nullptr;
            length = carried ? carried->SendMessage(CMessageBlock(PMSG_PTTOPT_GETTETHERLENGTH, {}))
                             : IntToFixed10(m_Handle->GetValues().GetCurrent(kValueSight));
        } else if (length == kTetherPreset) {
            length = kTetherPresetLength;
        }
        s.m_TetherLength = length;
    } else {
        s.m_TetherLength = NO_TETHER;
    }
    if (msg.Param(3) == 1)
        return m_Handle->AbortAllProperties() ? 1 : 0;
    return msg.Param(3);
}

void CPropPtToPtWalking::SetHomeHere()
{
    CBehaviourSettings& s = m_BehaviourSettings;
    s.m_HomePosition = COrientedPoint(CPoint2D(m_Handle->GetPos()), m_Handle->GetAbsoluteDirection());
    s.m_HomeOnWall =
        m_Handle->HasStatus(STATUS_ONWALL) ? m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GET_HEIGHT, {0})) : 0;
}

void CPropPtToPtWalking::SetPlaneNxN(int32_t a)
{
    if (a == kPlaneFromMatch) {
        a = PlaneForMoveFlags(m_MatchInt >> 8);
    } else if (a < 0) {
        const int32_t base = PlaneDefinition(m_PPHandleNxN) & kFootprintMask;
        const Fixed r = m_Handle->GetColRadius(), v = m_SpeedInfo.m_CruisingSpeed;
        // The speed is taken off the limits. At a speed of 0.1 cells a radius of 0.3 is below 0.4
        // and gives 0x1, 0.45 is below 0.9 and gives 0x2, and 1.0 gives 0x4.
        const int32_t footprint = r < WrapSub(FIXED_HALF, v) ? 0x1 : (r < WrapSub(FIXED_ONE, v) ? 0x2 : 0x4);
        const int32_t wanted = base | footprint;
        a = -1;
        // Runs through all four and keeps the last match; without one both planes stay as they
        // were.
        for (int32_t i = 0; i < 4; ++i)
            if (PlaneDefinition(i) == wanted)
                a = i;
        if (a < 0)
            return;
    }
    if (a >= PATH_PLANE_COUNT)
        a = 0;
    m_PPHandleNxN = a;
    // The diving plane is its own single-cell plane.
    if (PlaneDefinition(a) & (0x1 | PATH_DEF_DIVING))
        m_PPHandle1x1 = a;
}

void CPropPtToPtWalking::GoHomeTick()
{
    CHandle* asked = m_Handle;
    if (m_Handle->HasStatus(STATUS_CARRIING)) {
        asked = m_Handle->GetLinkedHandle();
        if (!asked) {
            m_Handle->SetStatus(STATUS_CARRIING, false);
            asked = m_Handle;
        }
    }
    const int32_t answer = asked->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {0}));
    CBehaviourSettings& s = m_BehaviourSettings;
    if (s.m_TetherLength == NO_TETHER || (m_Handle->GetStatus() & ~kHomeIdleBits) != 0)
        return;
    // The counter rises only while the unit is tethered and idle, and goes on rising while the
    // answer is not 1. Once it is past kHomeCheckEvery, the first answer of 1 acts at once.
    if (++s.m_HomeCheckCounter <= kHomeCheckEvery || answer != 1)
        return;
    s.m_HomeCheckCounter = 0;
    if (CHandleManager* manager = GetManager(); manager && manager->GetBanners().IsBannerLeader(m_Handle->GetHID())) {
        manager->GetBanners().ReformBanner(m_Handle->GetHID());
        return;
    }
    const CPoint2D home = s.m_HomePosition;
    // Being near is not enough: a unit at the foot of its home wall is not home yet.
    const bool wallMatches = m_Handle->HasStatus(STATUS_ONWALL) == (s.m_HomeOnWall != 0);
    if (m_Handle->GetDistanceToPos(home) <= kHomeNear && wallMatches) {
        m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {1}));
        return;
    }
    WalkLog("Going home (%d,%d)\n", home.m_x, home.m_z);
    if (s.m_HomeOnWall != 0) {
        m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_GOTO_WALL, {home.m_x, home.m_z, s.m_HomeOnWall, 0, -1, -1, -1}));
        return;
    }
    // Six parameters, the form from which GetOrderPosition reads x, z and, at index 3, the facing.
    CMessageBlock order(PMSG_PTTOPT_FINDTO, {home.m_x, home.m_z, 0, s.m_HomePosition.m_diroriented, 5, kGoHomeFlags});
    // A refused order makes this place the new home; otherwise the same walk would be tried again
    // after each round of the counter.
    if (HandleMessage(order) != 1)
        SetHomeHere();
}
