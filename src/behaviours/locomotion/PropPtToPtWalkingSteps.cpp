// The walking step of one game tick, the extension of the step window, the collision pairs
// filed during a tick, and the frame display between ticks.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "path/SectorGridStepCosts.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "behaviours/locomotion/PropertyStand.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "path/CollisionPairs.h"
#include "path/PathPlanner.h"
#include "path/StepHelpers.h"
#include "world/TerrainHeights.h"

#include <algorithm>

using namespace walking;

namespace {
constexpr float kDegreesToYaw = 90.0f;
using walk_tuning::kWalkContactSearch;

// The point of the leg from -> to where the walker first touches a unit at `centre` (distance
// `contact`); `from` lies at or beyond that distance and `to` inside it. The point returned lies
// exactly at the contact distance where one can be found, else just outside it: touching counts
// as in reach, while the smallest overlap would make the two a hard collision pair.
CPoint2D WalkContactPointOnLeg(const CPoint2D& from, const CPoint2D& to, const CPoint2D& centre, Fixed contact)
{
    const int64_t dx = int64_t{to.m_x} - from.m_x;
    const int64_t dz = int64_t{to.m_z} - from.m_z;
    const auto along = [&](int64_t t) {
        return CPoint2D(static_cast<Fixed>(from.m_x + dx * t / FIXED_ONE), static_cast<Fixed>(from.m_z + dz * t / FIXED_ONE));
    };
    int64_t outside = 0, inside = FIXED_ONE;
    while (inside - outside > 1) {
        const int64_t mid = (outside + inside) / 2;
        (PointDistance(along(mid), centre) >= contact ? outside : inside) = mid;
    }
    CPoint2D best = along(outside);
    Fixed bestGap = PointDistance(best, centre) - contact;
    for (Fixed ox = -kWalkContactSearch; ox <= kWalkContactSearch && bestGap > 0; ++ox)
        for (Fixed oz = -kWalkContactSearch; oz <= kWalkContactSearch; ++oz) {
            const CPoint2D p(best.m_x + ox, best.m_z + oz);
            if (PointDistance(p, centre) == contact) {
                best = p;
                bestGap = 0;
                break;
            }
        }
    return best;
}
} // namespace

void CPropPtToPtWalking::DoWalk()
{
    if (m_Trajectory.empty()) {
        if (m_EndeErreicht == PLAN_BLOCKED || m_EndeErreicht == PLAN_BLOCKED_FINAL) {
            ReissueAsPointOrder();
            return;
        }
        OnPathEnd();
        WalkLog("Ziel erreicht (%d, %d, %f).\n", m_Handle->GetPosX(), m_Handle->GetPosZ(),
                 static_cast<double>(FixedToFloat(m_Handle->GetAbsoluteDirection())));
        return;
    }
    const int32_t r = WalkStep(m_Trajectory.front());
    if (r == 1) {
        WalkLog("DoWalk GoTo failed\n");
        ReissueAsPointOrder();
        return;
    }
    if (r == 2 || m_Trajectory.empty())
        return;
    // The window grows from its last step, which taking the first one leaves as it is (or, for a
    // window of one, takes): copied only when the window grows.
    if (m_EndeErreicht == PLAN_GO_ON && m_Trajectory.size() - 1 < static_cast<size_t>(TRAJECTORY_WINDOW)) {
        const BStarStep previous = m_Trajectory.back();
        m_Trajectory.pop_front();
        BStarStep next;
        m_EndeErreicht = ExtendTrajectory(previous, next);
        m_Trajectory.push_back(next);
    } else {
        m_Trajectory.pop_front();
    }
    if (m_EndeErreicht == PLAN_BLOCKED && !m_IsFollowingBStar && !m_Trajectory.empty())
        ProjectPath(m_Trajectory.back().m_pos);
}

int32_t CPropPtToPtWalking::WalkStep(const BStarStep& step)
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    const int32_t cost = grid ? grid->GetStaticCostForUnit(step.m_pos.m_x, step.m_pos.m_z, m_Handle, GetPlane1x1()) : 0;
    if (cost >= (m_Plan.m_InObstacle ? PATH_COST_OUTSIDE : PATH_COST_BLOCKED))
        return 1;
    if (!m_Plan.m_InObstacle && PredictStandingCollision())
        return 2;
    // Its plane runs over land too: a boat ends its walk where the water ends.
    if (WouldRunAground(step.m_pos)) {
        WalkLog("Ufer erreicht (%d, %d)\n", m_Handle->GetPosX(), m_Handle->GetPosZ());
        StopWalking(false);
        SendSuccessMessage();
        return 2;
    }
    // The step is copied: moving the owner may make other behaviours change the step list.
    BStarStep s = step;
    CPoint2D clipped = s.m_pos;
    ClipStepAtQuarry(clipped);
    s.m_pos = clipped;
    // On a wall the height is the wall walk's, which placing on the ground adds.
    m_Handle->SetPosition(CPoint3D(s.m_pos, 0), m_Handle->HasStatus(STATUS_ONWALL), false);
    m_Handle->SetDirection(s.m_dir);
    m_Handle->SetYRot(DegToRad(FixedToFloat(m_Handle->GetAbsoluteDirection()) + kDegreesToYaw));
    if (!m_HighPath.empty() && CPoint2D(m_HighPath.front()) == s.m_pos) {
        WalkLog("REACHED HIGHPOINT (%d, %d)\n", s.m_pos.m_x, s.m_pos.m_z);
        if (m_NextTargetHighPathPos == m_HighPath.begin())
            m_NextTargetHighPathPos = m_HighPath.end();
        m_HighPath.pop_front();
    }
    if (s.m_status == STEP_SEARCH_LAST) {
        WalkLog("End of B* (%d,%d,%f)\n", s.m_pos.m_x, s.m_pos.m_z, static_cast<double>(FixedToFloat(s.m_dir)));
        m_Collisions.m_IsBarging = false;
        m_IsFollowingBStar = false;
        m_Handle->SetStatus(STATUS_PATHSEARCH_ENDED, true);
        if (m_SpeedInfo.m_CurSpeed == CSpeedInfo::SPEED_FLOOR)
            m_SpeedInfo.SetCurSpeed(m_SpeedInfo.m_CruisingSpeed);
    }
    CHandle* t = m_Handle->HasStatus(STATUS_CARRIING) ? m_Handle->GetLinkedHandle() : m_Handle;
    if (!t)
        return 0;
    if (t->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {0})) == 0) {
        SetHomeHere();
        if (t != m_Handle)
            t->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {}));
    }
    return 0;
}

bool CPropPtToPtWalking::WouldRunAground(const CPoint2D& point) const
{
    const CProperty* stand = m_Handle->GetProperty(PROPERTY_STAND);
    const IGameContext* engine = GameContextOf(m_Handle);
    if (!stand || !stand->HasMatchBits(CPropertyStand::kOnWaterCode) || !engine || !engine->GetTerrainGround())
        return false;
    // One that lies ashore already may still make its way down into the water.
    const Fixed ahead = engine->GetTerrainHeightAt(CPoint3D(point, 0));
    return ahead >= engine->GetWaterLevel() && ahead > engine->GetTerrainHeightAt(m_Handle->GetPos());
}

void CPropPtToPtWalking::ClipStepAtQuarry(CPoint2D& point) const
{
    // A pursuer heads for a point inside contact (its own step's length in) and would end its
    // last step overlapping its quarry, which the collision pairs then push apart: it stops
    // where it touches. An escort does not head for the quarry, and a far fighter stops at
    // its range.
    const CQuarryBeliefs& q = m_QuarryBeliefs;
    if (q.m_QuarryHID == HID_INVALID || q.m_Escort || m_Plan.m_InObstacle || m_Handle->GetColRadius() <= 0 ||
        (q.m_Attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false)))
        return;
    CHandleManager* manager = GetManager();
    CHandle* quarry = manager ? manager->GetHandle(q.m_QuarryHID, true) : nullptr;
    if (!quarry || quarry == m_Handle || quarry->GetColRadius() <= 0 || quarry->IsInIgnoreRegion() ||
        m_Handle->IsInIgnoreRegion())
        return;
    const CPoint2D centre(quarry->GetPos());
    const CPoint2D from(m_Handle->GetPos());
    const Fixed contact = m_Handle->GetColRadius() + quarry->GetColRadius();
    if (PointDistance(point, centre) >= contact || PointDistance(from, centre) < contact)
        return;
    point = WalkContactPointOnLeg(from, point, centre, contact);
}

int32_t CPropPtToPtWalking::ExtendTrajectory(const BStarStep& previous, BStarStep& next)
{
    next = previous;
    if (HasNextTarget()) {
        CSectorGridStepCosts costs(m_Handle->GetSectorGrid());
        const CPoint2D target(*m_NextTargetHighPathPos);
        const int s = TakeOneStep(next, target, m_Handle, GetPlane1x1(), m_SpeedInfo, STEP_MODE_STATIC, costs);
        if (m_SpeedInfo.m_InstantTurn && next.m_status == STEP_INSTANT_TURN) {
            m_Trajectory.push_back(next);
            SpreadTurn(m_Trajectory, m_Trajectory.size() - 1, m_SpeedInfo.m_TurnSpeed);
            next = m_Trajectory.back();
            m_Trajectory.pop_back();
        }
        switch (s) {
        case STEP_UNDER_WAY:
            return PLAN_GO_ON;
        case STEP_BLOCKED:
            return PLAN_BLOCKED;
        case STEP_ARRIVED:
            ++m_NextTargetHighPathPos;
            return IsAtStepTarget(next) ? PLAN_DONE : PLAN_GO_ON;
        default:
            WalkLog("BUG!  TakeOneStep returned out-of-range value");
            return PLAN_BAD_STEP;
        }
    }
    if (IsPointSet(m_faceThisPoint.m_x))
        SetFaceDirectionFrom(previous.m_pos, previous.m_dir);
    // Without a required facing there is nothing to turn to (the step window ends here).
    if (m_targetDir == NO_DIRECTION)
        return PLAN_DONE;
    if (m_targetDir == previous.m_dir)
        m_targetDir = FixedNormalizeAngle(WrapAdd(m_targetDir, 1));
    next.m_dir = TurnToward(previous.m_dir, FixedNormalizeAngle(WrapSub(m_targetDir, previous.m_dir)),
                            m_SpeedInfo.m_SpinSpeed, TURN_SHORTER);
    next.m_status = STEP_SPINNING;
    return IsFacing(next.m_dir) ? PLAN_DONE : PLAN_GO_ON;
}

// ---- collision pairs ----

void CPropPtToPtWalking::AddPair(PairSet& set, const HidPair& pair)
{
    set.try_emplace(pair, true);
}

bool CPropPtToPtWalking::IsEmpty(const PairSet& set) { return set.empty(); }

void CPropPtToPtWalking::FileCollision(HID lower, HID higher, bool hard)
{
    AddPair(hard ? m_HardPairs : m_SoftPairs, {lower, higher});
}

bool CPropPtToPtWalking::PredictStandingCollision()
{
    if (!IsEmpty(m_HardPairs) || IsEmpty(m_SoftPairs) || m_Trajectory.empty())
        return false;
    CHandleManager* manager = GetManager();
    if (!manager)
        return false;
    for (const auto& [pair, filed] : m_SoftPairs) {
        CCollisionPair* record = FindCollisionRecord(pair.first, pair.second);
        if (!record || record->m_State == COLLPAIR_FINISHED_NEAR)
            continue;
        const HID otherHID = pair.first == m_Handle->GetHID() ? pair.second : pair.first;
        CHandle* other = manager->GetHandle(otherHID, true);
        if (!other)
            continue;
        if (m_Handle->CheckCollision(*other, record->m_Kind != COLLKIND_MOVE_MOVE)) {
            record->m_State = COLLPAIR_NEW;
            return true;
        }
    }
    return false;
}

void CPropPtToPtWalking::ProcessCollisions()
{
    // Both sets are empty nearly always; walking or clearing their buckets would cost a
    // walker more than its step.
    for (PairSet* set : {&m_HardPairs, &m_SoftPairs}) {
        if (IsEmpty(*set))
            continue;
        for (const auto& [pair, filed] : *set) {
            if (m_Handle->HasStatus(STATUS_WALK_WAITING))
                break;
            DispatchCollision(pair.first, pair.second, set == &m_HardPairs);
        }
        set->clear();
    }
}

const CPropPtToPtWalking::Trajectory& CPropPtToPtWalking::GetTrajectory(bool* endsWalk) const
{
    if (endsWalk)
        *endsWalk = m_EndeErreicht == PLAN_DONE;
    return m_Trajectory;
}

// ---- frame ----

void CPropPtToPtWalking::ShowOnGround()
{
    CHandleManager* manager = GetManager();
    IGameContext* engine = manager ? GameContextOf(manager) : nullptr;
    const ITerrainGround* terrain = engine ? engine->GetTerrainGround() : nullptr;
    if (!terrain)
        return;
    Vector3 world = m_Handle->GetPosition();
    world.y = terrain->GetGroundHeight(world.x, world.y, world.z);
    const bool floats = (HasMatchBits(MATCH_WALK_WATER) && (HasMatchBits(MATCH_WALK_RUN_SOUND) || !HasMatchBits(MATCH_WALK_SILENT))) ||
                        m_Handle->HasStatus(STATUS_SWIMMING);
    if (floats)
        world.y = std::max(world.y, terrain->GetWaterHeight());
    m_Handle->StoreShownPosition(world);
}

void CPropPtToPtWalking::DoFrameTick(int32_t)
{
    if (!m_Handle->HasStatus(STATUS_MOVE))
        return;
    CHandleManager* manager = GetManager();
    const int32_t since = manager ? manager->Tick().GetSinceLastGameTick(m_Handle) : 0;
    if (m_Handle->HasStatus(STATUS_WALK_WAITING) || since == 0 || m_Trajectory.empty()) {
        m_Handle->StoreShownPosition(m_Handle->GetWorldPos(m_Handle->GetPos()));
    } else if (m_Status == WALK_WALKING) {
        Fixed x, z, direction;
        GetInterpolatedPosition(since, x, z, direction);
        m_Handle->SetShownYRot(DegToRad(FixedToFloat(direction) + kDegreesToYaw));
        const Vector3 world = m_Handle->GetWorldPos(CPoint3D(CPoint2D(x, z), m_Handle->GetPos().m_y));
        Vector3 shown = m_Handle->GetPosition();
        shown.x = world.x;
        shown.z = world.z;
        m_Handle->StoreShownPosition(shown);
    }
    if (!m_Handle->HasStatus(STATUS_ONWALL | STATUS_DIVING | STATUS_ISMOUNTEDONBOAT))
        ShowOnGround();
}

void CPropPtToPtWalking::ChooseWalkAnimation()
{
    CHandle* statusOf = m_Handle;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
        if (CHandle* mount = m_Handle->GetLinkedHandle())
            statusOf = mount;
    const int32_t s = static_cast<int32_t>(statusOf->GetStatus());
    const bool turning = !m_Trajectory.empty() && m_Trajectory.front().m_pos == CPoint2D(m_Handle->GetPos()) &&
                         m_Trajectory.front().m_dir != m_Handle->GetAbsoluteDirection();
    if ((s != m_Speed.m_LastAnimState || turning != m_Speed.m_LastTurning) && (s & STATUS_MOVE)) {
        if (s & STATUS_WALK_WAITING)
            StartStandAnimation();
        else if (turning)
            StartTurnAnimation(FixedNormalizeAngle(WrapSub(m_Trajectory.front().m_dir, m_Handle->GetAbsoluteDirection())) > 0);
        else
            StartWalkAnimation();
    }
    m_Speed.m_LastAnimState = s;
    m_Speed.m_LastTurning = turning;
}
