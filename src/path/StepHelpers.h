// Free functions shared by the movement code: advancing one trajectory step per tick, smoothing
// instant turns, and turning 3D boxes into map-cell rectangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Fixed.h"
#include "core/Point2D.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "path/PathStep.h"
#include "path/SpeedInfo.h"
#include "path/StepRing.h"

class CHandle;
class IModelInstance;

// TakeOneStep results.
inline constexpr int STEP_UNDER_WAY = 0;
inline constexpr int STEP_BLOCKED = 1;
inline constexpr int STEP_ARRIVED = 2;

// IsStepBlocked modes: STEP_MODE_STATIC asks the static obstacles only; any other mode also
// asks for the units standing there.
inline constexpr int STEP_MODE_DEFAULT = 0;
inline constexpr int STEP_MODE_STATIC = 1;
inline constexpr int STEP_MODE_BARGING = 2;

// Cell costs as the sector grid reports them.
inline constexpr int32_t STEP_COST_OUTSIDE_MAP = 0x3FFFFFFF;
inline constexpr int32_t STEP_COST_STATIC_OBSTACLE = 0x3FFFFFFE;
inline constexpr int32_t STEP_COST_LIMIT = 4096;  // 1.0: more than this blocks a step

// The costs a step is checked against (the sector grid in the game, a table in tests).
class IStepCosts {
public:
    virtual ~IStepCosts() = default;
    virtual int32_t GetStaticCostForUnit(Fixed x, Fixed z, const CHandle* unit, int32_t plane) const = 0;
    // Static and unit costs together, as the walking and the local search see a position;
    // ignoreFriends lets a barging unit pass friendly units.
    virtual int32_t GetPositionCost(Fixed x, Fixed z, CHandle* unit, int32_t plane, bool ignoreFriends) const = 0;
};

// Turns direction by at most maxTurn towards delta, on the side turnSide asks for.
Fixed TurnToward(Fixed direction, Fixed delta, Fixed maxTurn, int32_t turnSide);

// True when (dx, dz) lies inside the circle the unit walks turning towards delta at full rate.
bool IsInTurnCircle(Fixed direction, Fixed delta, Fixed dx, Fixed dz, Fixed radius);

// May clear step.m_insideObstancle once the step stands on free ground.
bool IsStepBlocked(int mode, BStarStep& step, int32_t plane, CHandle* unit, const IStepCosts& costs);

// Advances step by one game tick towards target; STEP_UNDER_WAY, STEP_BLOCKED or STEP_ARRIVED.
// A blocked step keeps the attempted position; the caller decides what becomes of it.
int TakeOneStep(BStarStep& step, const CPoint2D& target, CHandle* unit, int32_t plane, CSpeedInfo& speed, int mode,
                const IStepCosts& costs);

// Smooths an instant turn at trajectory[position] over the steps before it. False when position
// names no step or the first one.
bool SpreadTurn(std::vector<BStarStep>& trajectory, std::size_t position, Fixed maxTurn);
bool SpreadTurn(CStepRing& trajectory, std::size_t position, Fixed maxTurn);

void GetCornersMinMax(const Vector3 corners[8], Vector3& minimum, Vector3& maximum);

// Rectangles: minimum column, minimum row, maximum column, maximum row, all inclusive. Cell sizes
// are the terrain's in world units; a size below 1 gives false and leaves rect untouched.
// roundNegativeDown moves negative coordinates one cell down (the helper-box rule).
bool GetCornersGridRect(int32_t rect[4], const Vector3 corners[8], const Matrix4& world, int32_t cellSizeX,
                        int32_t cellSizeZ, bool roundNegativeDown);
bool GetBoxGridRect(int32_t rect[4], IModelInstance* object, const Matrix4& world, int32_t cellSizeX, int32_t cellSizeZ);
bool GetHelperGridRect(IModelInstance* object, const std::string& helperName, const Matrix4& world, int32_t rect[4],
                       int32_t cellSizeX, int32_t cellSizeZ);

float DegToRad(float degrees);
