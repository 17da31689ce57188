/*
 * Advances a walking unit by one tick and smooths the facings of a finished trajectory;
 * separately, it turns model boxes into rectangles of grid cells. TakeOneStep first checks for
 * arrival, then decides between spinning and walking, moves, and asks IsStepBlocked about the new
 * place, trying another way of turning if the first is blocked. The step itself carries the state
 * from tick to tick: status, turn side and the inside-obstacle flag. SpreadTurn works afterwards
 * on the steps marked STEP_INSTANT_TURN and spreads the sudden turn over their neighbours.
 */
#include "path/StepHelpers.h"

#include <algorithm>
#include <utility>

#include "engine/object3d/ModelInstance.h"

namespace StepHelpers {

Fixed AbsAngle(Fixed a)
{
    return a < 0 ? WrapNeg(a) : a;
}

void MoveAlong(BStarStep& step, Fixed angle, Fixed distance)
{
    // Angle 0 points along +x and 90 degrees along +z.
    step.m_pos.m_x = WrapAdd(step.m_pos.m_x, FixedMul(FixedCos(angle), distance));
    step.m_pos.m_z = WrapAdd(step.m_pos.m_z, FixedMul(FixedSin(angle), distance));
}

void MarkBlocked(BStarStep& step)
{
    // A fresh status makes the next tick choose between spinning and walking anew, and the flag
    // lets the unit walk out over static obstacle cells.
    step.m_status = STEP_FRESH;
    step.m_insideObstancle = true;
}

// What a tick does after the arrival check: turn on the spot, or walk.
enum class Phase { Spin, Walk };

}  // namespace StepHelpers

Fixed TurnToward(Fixed direction, Fixed delta, Fixed maxTurn, int32_t turnSide)
{
    // The turn stops at the wanted direction instead of overshooting: facing 10 with delta 30 and
    // maxTurn 10 gives 20, with delta 4 it gives 14. A forced side ignores the sign of delta, so
    // TURN_TO_SMALLER turns the first case to 0.
    const Fixed amount = std::min(StepHelpers::AbsAngle(delta), maxTurn);
    bool positive;
    if (turnSide == TURN_SHORTER)
        positive = delta >= 0;
    else
        positive = turnSide == TURN_TO_LARGER;
    return FixedNormalizeAngle(positive ? WrapAdd(direction, amount) : WrapSub(direction, amount));
}

bool IsInTurnCircle(Fixed direction, Fixed delta, Fixed dx, Fixed dz, Fixed radius)
{
    // The circle's centre lies one radius to the side the unit turns to. Facing 0 with radius 2
    // and a positive delta puts it at (0, 2); a target at (0.5, 1.5) is about 0.71 from it, so
    // walking at full turn rate would only circle around it.
    const Fixed side = delta > 0 ? WrapAdd(direction, FIXED_DEGREES_90) : WrapSub(direction, FIXED_DEGREES_90);
    const Fixed angle = FixedNormalizeAngle(side);
    const Fixed centreX = FixedMul(FixedCos(angle), radius);
    const Fixed centreZ = FixedMul(FixedSin(angle), radius);
    return FixedLength2D(WrapSub(dx, centreX), WrapSub(dz, centreZ)) < radius;
}

bool IsStepBlocked(int mode, BStarStep& step, int32_t plane, CHandle* unit, const IStepCosts& costs)
{
    // A unit already inside an obstacle is judged by static cost in every mode, and only the map's
    // edge stops it, so it can get out. The flag drops at the first place of cost 0.
    if (mode == STEP_MODE_STATIC || step.m_insideObstancle) {
        const int32_t cost = costs.GetStaticCostForUnit(step.m_pos.m_x, step.m_pos.m_z, unit, plane);
        const bool blocked =
            cost == STEP_COST_OUTSIDE_MAP || (cost == STEP_COST_STATIC_OBSTACLE && !step.m_insideObstancle);
        if (cost == 0)
            step.m_insideObstancle = false;
        return blocked;
    }
    return costs.GetPositionCost(step.m_pos.m_x, step.m_pos.m_z, unit, plane, mode == STEP_MODE_BARGING) >
           STEP_COST_LIMIT;
}

int TakeOneStep(BStarStep& step, const CPoint2D& target, CHandle* unit, int32_t plane, CSpeedInfo& speed, int mode,
                const IStepCosts& costs)
{
    using StepHelpers::Phase;
    BStarStep local = step;
    // Every exit passes through here, so the caller's step is replaced as a whole, on blocked
    // results too.
    const auto finish = [&](int result) {
        const int32_t keptSpeed = step.m_speed;
        step = local;
        step.m_speed = keptSpeed;
        return result;
    };

    // The mark belongs to the tick of the turn alone; carried on, it would make SpreadTurn treat
    // later steps as sudden turns.
    if (local.m_status == STEP_INSTANT_TURN)
        local.m_status = STEP_WALKING;

    // Standing on the target there is no direction to it, so the facing is kept and delta becomes
    // 0.
    const Fixed desired = (target == local.m_pos) ? local.m_dir : local.m_pos.AngleTo(target);
    Fixed delta = FixedNormalizeAngle(WrapSub(desired, local.m_dir));

    Phase phase = Phase::Walk;
    if (local.m_status == STEP_SPINNING) {
        phase = Phase::Spin;
    } else {
        // Within one tick's walk the unit is put exactly on the target, even if its facing has not
        // finished turning. A blocked target still reports STEP_BLOCKED.
        if (PointDistance(local.m_pos, target) <= speed.m_CurSpeed) {
            local.m_pos = target;
            local.m_status = STEP_FRESH;
            local.m_dir = TurnToward(local.m_dir, delta, speed.m_TurnSpeed, local.m_turnSide);
            if (IsStepBlocked(mode, local, plane, unit, costs)) {
                local.m_insideObstancle = true;
                return finish(STEP_BLOCKED);
            }
            return finish(STEP_ARRIVED);
        }
        // How to begin is decided only at a fresh start. A unit that can stand spins for a sharp
        // turn, inside an obstacle, or for a target within its turn circle. One that cannot stand
        // turns the long way round instead: delta -30 gives TURN_TO_LARGER.
        if (local.m_status == STEP_FRESH || local.m_status == STEP_SEARCH_LAST) {
            local.m_status = STEP_WALKING;
            local.m_turnSide = TURN_SHORTER;
            const bool canStand = speed.m_MinSpeed == 0;
            if (canStand && (local.m_insideObstancle || StepHelpers::AbsAngle(delta) >= speed.m_MaxWalkTurnAngle)) {
                local.m_status = STEP_SPINNING;
            } else if (IsInTurnCircle(local.m_dir, delta, WrapSub(target.m_x, local.m_pos.m_x),
                                      WrapSub(target.m_z, local.m_pos.m_z), speed.GetTurnRadiusFwd())) {
                if (canStand)
                    local.m_status = STEP_SPINNING;
                else
                    local.m_turnSide = delta < 0 ? TURN_TO_LARGER : TURN_TO_SMALLER;
            }
        }
        if (local.m_status == STEP_SPINNING)
            phase = Phase::Spin;
    }

    // Only an unfinished spin uses up the tick. With delta 90 and a spin speed of 40 the unit
    // turns 40, 40 and 10, then walks in the fourth tick; an instant turn walks in the same tick.
    if (phase == Phase::Spin) {
        if (speed.m_InstantTurn) {
            local.m_dir = desired;
            delta = 0;
            local.m_status = STEP_INSTANT_TURN;
        } else if (delta == 0) {
            local.m_status = STEP_WALKING;
        } else {
            local.m_dir = TurnToward(local.m_dir, delta, speed.m_SpinSpeed, local.m_turnSide);
            return finish(STEP_UNDER_WAY);
        }
    }

    // Walking.
    const CPoint2D startPos = local.m_pos;
    const Fixed startDir = local.m_dir;
    if (delta == 0)
        local.m_turnSide = TURN_SHORTER;
    local.m_dir = TurnToward(local.m_dir, delta, speed.m_TurnSpeed, local.m_turnSide);
    if (local.m_status == STEP_TURNING_WALK && local.m_dir == desired)
        local.m_status = STEP_WALKING;
    // STEP_WALKING follows the facing and so walks a curve; the other states go straight at the
    // target whatever the facing.
    StepHelpers::MoveAlong(local, local.m_status == STEP_WALKING ? local.m_dir : desired, speed.m_CurSpeed);

    if (!IsStepBlocked(mode, local, plane, unit, costs))
        return finish(STEP_UNDER_WAY);

    // The move already went straight at the target, so no other turn could avoid the obstacle.
    if (delta == 0 || local.m_status == STEP_TURNING_WALK) {
        StepHelpers::MarkBlocked(local);
        return finish(STEP_BLOCKED);
    }
    // The curve was blocked, so the straight line from the starting place is tried.
    if (speed.m_InstantTurn) {
        local.m_pos = startPos;
        local.m_dir = desired;
        local.m_status = STEP_INSTANT_TURN;
        StepHelpers::MoveAlong(local, desired, speed.m_CurSpeed);
        if (IsStepBlocked(mode, local, plane, unit, costs)) {
            StepHelpers::MarkBlocked(local);
            return finish(STEP_BLOCKED);
        }
        return finish(STEP_UNDER_WAY);
    }
    if (speed.m_MinSpeed != 0) {
        StepHelpers::MarkBlocked(local);
        return finish(STEP_BLOCKED);
    }
    // The move is undone and the unit spins from its old facing, otherwise this tick would add the
    // walking turn to the spin.
    local.m_pos = startPos;
    local.m_status = STEP_SPINNING;
    local.m_dir = TurnToward(startDir, delta, speed.m_SpinSpeed, local.m_turnSide);
    return finish(STEP_UNDER_WAY);
}

namespace {
template <class Steps> bool SpreadTurnOver(Steps& trajectory, std::size_t position, Fixed maxTurn)
{
    if (position >= trajectory.size() || position == 0)
        return false;
    BStarStep& turned = trajectory[position];
    if (turned.m_status != STEP_INSTANT_TURN)
        return true;

    // Backwards: each earlier step comes within maxTurn of the step after it.
    for (std::size_t i = position - 1; i >= 1; --i) {
        const Fixed next = trajectory[i + 1].m_dir;
        const Fixed delta = FixedNormalizeAngle(WrapSub(trajectory[i].m_dir, next));
        if (StepHelpers::AbsAngle(delta) <= maxTurn) {
            turned.m_status = STEP_WALKING;
            return true;
        }
        trajectory[i].m_dir = TurnToward(next, delta, maxTurn, TURN_SHORTER);
    }

    // Not absorbed: turn forwards from the first step at maxTurn per step.
    const Fixed goal = turned.m_dir;
    // Facings 0, 0, 90 with maxTurn 30 come out as 0, 30, 60. The goal is not reached, so
    // STEP_TURNING_WALK lets TakeOneStep finish the turn while walking.
    for (std::size_t i = 1; i <= position; ++i) {
        const Fixed previous = trajectory[i - 1].m_dir;
        trajectory[i].m_dir =
            TurnToward(previous, FixedNormalizeAngle(WrapSub(goal, previous)), maxTurn, TURN_SHORTER);
        if (trajectory[i].m_dir == goal) {
            turned.m_status = STEP_WALKING;
            return true;
        }
    }
    turned.m_status = STEP_TURNING_WALK;
    return true;
}
} // namespace

bool SpreadTurn(std::vector<BStarStep>& trajectory, std::size_t position, Fixed maxTurn)
{
    return SpreadTurnOver(trajectory, position, maxTurn);
}

bool SpreadTurn(CStepRing& trajectory, std::size_t position, Fixed maxTurn)
{
    return SpreadTurnOver(trajectory, position, maxTurn);
}

void GetCornersMinMax(const Vector3 corners[8], Vector3& minimum, Vector3& maximum)
{
    minimum = corners[0];
    maximum = corners[0];
    for (int i = 1; i < 8; ++i) {
        minimum.x = std::min(minimum.x, corners[i].x);
        minimum.y = std::min(minimum.y, corners[i].y);
        minimum.z = std::min(minimum.z, corners[i].z);
        maximum.x = std::max(maximum.x, corners[i].x);
        maximum.y = std::max(maximum.y, corners[i].y);
        maximum.z = std::max(maximum.z, corners[i].z);
    }
}

namespace StepHelpers {

int32_t ToCell(float coordinate, int32_t cellSize, bool roundNegativeDown)
{
    // Truncation goes toward zero, so -5 with cells of 10 gives 0, or -1 when roundNegativeDown is
    // set.
    int32_t cell = static_cast<int32_t>(coordinate) / cellSize;
    if (roundNegativeDown && coordinate < 0.0f)
        --cell;
    return cell;
}

}  // namespace StepHelpers

bool GetCornersGridRect(int32_t rect[4], const Vector3 corners[8], const Matrix4& world, int32_t cellSizeX,
                        int32_t cellSizeZ, bool roundNegativeDown)
{
    if (cellSizeX < 1 || cellSizeZ < 1)
        return false;
    Vector3 transformed[8];
    // The corners are transformed before taking the extent, because a rotated box has a different
    // one.
    for (int i = 0; i < 8; ++i)
        Vec3TransformCoord(transformed[i], corners[i], world);
    Vector3 minimum;
    Vector3 maximum;
    GetCornersMinMax(transformed, minimum, maximum);

    // A box that only touches a cell's rim does not claim it.
    const float marginX = static_cast<float>(cellSizeX / 8);
    const float marginZ = static_cast<float>(cellSizeZ / 8);
    minimum.x += marginX;
    minimum.z += marginZ;
    maximum.x -= marginX;
    maximum.z -= marginZ;
    // A box narrower than two margins turns inside out, as 140 to 150 becomes 152 to 138; swapping
    // restores the order.
    if (minimum.x > maximum.x)
        std::swap(minimum.x, maximum.x);
    if (minimum.z > maximum.z)
        std::swap(minimum.z, maximum.z);

    rect[0] = StepHelpers::ToCell(minimum.x, cellSizeX, roundNegativeDown);
    rect[1] = StepHelpers::ToCell(minimum.z, cellSizeZ, roundNegativeDown);
    rect[2] = StepHelpers::ToCell(maximum.x, cellSizeX, roundNegativeDown);
    rect[3] = StepHelpers::ToCell(maximum.z, cellSizeZ, roundNegativeDown);
    return true;
}

bool GetBoxGridRect(int32_t rect[4], IModelInstance* object, const Matrix4& world, int32_t cellSizeX, int32_t cellSizeZ)
{
    Vector3 corners[8];
    if (object == nullptr || !object->GetBoundingCorners(false, corners))
        return false;
    // Unlike GetHelperGridRect, this rounds negative coordinates toward zero. On failure both
    // leave rect untouched.
    return GetCornersGridRect(rect, corners, world, cellSizeX, cellSizeZ, false);
}

bool GetHelperGridRect(IModelInstance* object, const std::string& helperName, const Matrix4& world, int32_t rect[4],
                       int32_t cellSizeX, int32_t cellSizeZ)
{
    Vector3 corners[8];
    if (object == nullptr || !object->GetDummyBox(helperName, corners))
        return false;
    return GetCornersGridRect(rect, corners, world, cellSizeX, cellSizeZ, true);
}

float DegToRad(float degrees)
{
    return degrees * 0.017453292f;
}
