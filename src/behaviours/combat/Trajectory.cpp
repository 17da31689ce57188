/*
 * Computes a projectile's flight in closed form, so any moment can be asked for without stepping
 * through the earlier ones. A setup method has to run first: it fixes the end points, ground
 * speed, duration and slope, and for an arc also the bend. The height is then start + w * t + g *
 * t * t, with w from VerticalSpeed and g in m_Gravitation, which is 0 for a straight shot.
 */
#include "behaviours/combat/Trajectory.h"

#include "core/TextArchive.h"

#include <algorithm>

namespace {
constexpr Fixed kFlightDefaultVelocity = IntToFixed(5);
constexpr Fixed kFlightRaise = IntToFixed(15);
constexpr Fixed kFlightMaxRaisedAngle = IntToFixed(70);
constexpr Fixed kFlightHalf = 2048;
constexpr Fixed kFlightMaxSeconds = IntToFixed(30);
constexpr Fixed kFlightSmallestStep = 1;

Fixed FlightGroundDistance(const CPoint3D& a, const CPoint3D& b) { return PointDistance(a, b); }

int32_t FlightHeading(const CPoint3D& start, const CPoint3D& target)
{
    // Adding 450 turns the angle by 90 degrees and keeps it positive: a target along +x has angle
    // 0 and heading 90, one along +z has angle 90 and heading 180.
    const int32_t degrees = FixedToInt(FixedAtan2(WrapSub(target.m_z, start.m_z), WrapSub(target.m_x, start.m_x)));
    return ((degrees + 450) % 360 + 360) % 360;
}
} // namespace

bool CTrajectory::Serialize(CTextArchive& a)
{
    a.MemberInt("m_DurationInSec", m_DurationInSec, 0);
    a.MemberInt("m_Gravitation", m_Gravitation, 0);
    a.MemberInt("m_SlopeAngle", m_SlopeAngle, 0);
    a.MemberPoint3D("m_StartPt", m_StartPt, 0);
    a.MemberInt("m_StartTimeInMS", m_StartTimeInMS, 0);
    a.MemberPoint3D("m_TargetPt", m_TargetPt, 0);
    a.MemberInt("m_Velocity", m_Velocity, 0);
    a.MemberInt("m_YRot", m_YRot, 0);
    return true;
}

bool CTrajectory::Setup(const CPoint3D& start, const CPoint3D& target, Fixed velocity, int32_t clockMs)
{
    m_StartTimeInMS = clockMs;
    m_StartPt = start;
    m_TargetPt = target;
    m_Gravitation = 0;
    m_Velocity = velocity;
    const Fixed dist = FlightGroundDistance(start, target);
    m_DurationInSec = FixedDiv(dist, velocity);
    // A shared ground point has no heading, so slope and heading keep their former values.
    if (start.m_x == target.m_x && start.m_z == target.m_z)
        return false;
    m_SlopeAngle = FixedAtan2(WrapSub(target.m_y, start.m_y), dist);
    m_YRot = FlightHeading(start, target);
    return true;
}

bool CTrajectory::SetupDefault(const CPoint3D& start, const CPoint3D& target, int32_t clockMs)
{
    return Setup(start, target, kFlightDefaultVelocity, clockMs);
}

bool CTrajectory::SetupBallistic(const CPoint3D& start, const CPoint3D& target, Fixed v, Fixed minAngle,
                                 int32_t clockMs)
{
    if (start.m_x == target.m_x && start.m_z == target.m_z)
        return false;
    m_StartTimeInMS = clockMs;
    m_StartPt = start;
    m_TargetPt = target;
    m_Gravitation = 0;
    m_Velocity = v;
    const Fixed dist = FlightGroundDistance(start, target);
    const Fixed t = FixedDiv(dist, v);
    m_DurationInSec = t;
    const Fixed dy = WrapSub(target.m_y, start.m_y);
    Fixed raised = WrapAdd(FixedAtan2(dy < 0 ? WrapNeg(dy) : dy, dist < 0 ? WrapNeg(dist) : dist), kFlightRaise);
    if (raised < 0)
        raised = 0;
    // The launch is 15 degrees steeper than the line between the points, capped at 70, but a
    // larger minAngle wins uncapped. For dy = dist the line has 45, so the launch gets 60; with
    // minAngle 65 it gets 65.
    const Fixed alpha = minAngle > raised ? minAngle : std::min(raised, kFlightMaxRaisedAngle);
    m_SlopeAngle = alpha;
    m_YRot = FlightHeading(start, target);
    const Fixed w = VerticalSpeed();
    // A very short flight can square to 0 in Fixed; the smallest step keeps the division below
    // defined.
    Fixed d = FixedMul(t, t);
    if (d < kFlightSmallestStep)
        d = kFlightSmallestStep;
    // Solves dy = w * t + g * t * t for g. With speed 5, distance 10, level ground and 45 degrees,
    // t = 2 and w = 5, so g = -10 / 4 = -2.5.
    m_Gravitation = FixedDiv(WrapSub(dy, FixedMul(w, t)), d);
    return m_Gravitation <= 0;
}

Fixed CTrajectory::VerticalSpeed() const
{
    // m_Velocity is the speed over the ground, so the climb is its product with the tangent: 5 at
    // 45 degrees gives 5.
    return FixedMul(FixedSin(m_SlopeAngle), FixedDiv(m_Velocity, FixedCos(m_SlopeAngle)));
}

void CTrajectory::GetPositionAtTime(int32_t ms, CPoint3D& position, int32_t& pitch, int32_t& yaw) const
{
    if (m_DurationInSec == 0) {
        position = m_StartPt;
        pitch = 0;
        yaw = 0;
        return;
    }
    // The 64-bit product keeps long times from overflowing: 1500 ms becomes 6144, or 1.5 seconds.
    // Times before the launch count as 0.
    const Fixed s = std::clamp<Fixed>(static_cast<Fixed>(static_cast<int64_t>(IntToFixed(1)) * ms / 1000), 0, kFlightMaxSeconds);
    const Fixed w = VerticalSpeed();
    // The share is not capped at 1, so a time past the duration continues beyond the target.
    const Fixed f = FixedDiv(s, m_DurationInSec);
    position.m_x = WrapAdd(m_StartPt.m_x, FixedMul(f, WrapSub(m_TargetPt.m_x, m_StartPt.m_x)));
    position.m_z = WrapAdd(m_StartPt.m_z, FixedMul(f, WrapSub(m_TargetPt.m_z, m_StartPt.m_z)));
    position.m_y = WrapAdd(WrapAdd(m_StartPt.m_y, FixedMul(w, s)), FixedMul(m_Gravitation, FixedMul(s, s)));
    // The climb rate is the derivative w + 2 * g * s. Level flight gives 90 - 90 = 0, and sinking
    // as fast as it moves forward gives 135 - 90 = 45.
    pitch = FixedToInt(WrapSub(FixedAtan2(m_Velocity, WrapAdd(w, WrapMul(2, FixedMul(m_Gravitation, s)))), IntToFixed(90)));
    yaw = m_YRot;
}

void CTrajectory::GetCurrentPosition(int32_t clockMs, CPoint3D& position, int32_t& pitch, int32_t& yaw) const
{
    GetPositionAtTime(clockMs - m_StartTimeInMS, position, pitch, yaw);
}

void CTrajectory::GetPosition(int32_t ms, CPoint3D& position) const
{
    int32_t pitch = 0, yaw = 0;
    GetPositionAtTime(ms, position, pitch, yaw);
}

CPoint3D CTrajectory::GetPosition(int32_t ms) const
{
    CPoint3D position;
    GetPosition(ms, position);
    return position;
}

Fixed CTrajectory::GetHeightOver(Fixed x, Fixed z) const
{
    const Fixed dist = FlightGroundDistance(m_StartPt, m_TargetPt);
    if (dist == 0)
        return m_StartPt.m_y;
    // Turns the distance from the start into flight time: 5 cells out of 10 in a 2 second flight
    // is 1 second. Direction is not considered, so a point beside the path counts like one on it.
    const Fixed t = FixedDiv(FixedMul(m_DurationInSec, PointDistance(m_StartPt, CPoint2D(x, z))), dist);
    return WrapAdd(WrapAdd(m_StartPt.m_y, FixedMul(m_Gravitation, FixedMul(t, t))), FixedMul(VerticalSpeed(), t));
}

void CTrajectory::GetHeightAt(int32_t gridX, int32_t gridZ, Fixed& height, int32_t divisor) const
{
    if (divisor == 0)
        divisor = 1;
    if (FlightGroundDistance(m_StartPt, m_TargetPt) == 0)
        return;
    // Half a cell is added after the division: gridX 3 with divisor 1 is read at 3.5, gridX 7 with
    // divisor 2 at 4.
    height = GetHeightOver(WrapAdd(IntToFixed(gridX) / divisor, kFlightHalf), WrapAdd(IntToFixed(gridZ) / divisor, kFlightHalf));
}

bool IsDefaultShotFree(CHeightMap& map, const CPoint3D& start, const CPoint3D& end)
{
    CTrajectory trajectory;
    trajectory.SetupDefault(start, end);
    return map.IsTrajectoryFree(trajectory);
}
