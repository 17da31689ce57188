#pragma once
// A projectile's flight from a start point to a target point in map cells: a straight run over
// the ground at constant speed under a vertical parabola. All in Fixed, so that every machine
// flies the same arrow; the flying arrow positions itself with it every frame and the game
// logic samples it every tick.
#include "core/Fixed.h"
#include "core/Point3D.h"
#include "core/Serializable.h"
#include "world/HeightMap.h"
#include "world/ShotFlight.h"

#include <cstdint>

class CTrajectory : public CSerializable, public ITrajectoryHeights, public IShotFlight {
public:
    CTrajectory() = default;
    // "m_DurationInSec", "m_Gravitation", "m_SlopeAngle", "m_StartPt", "m_StartTimeInMS",
    // "m_TargetPt", "m_Velocity", "m_YRot".
    bool Serialize(CTextArchive& archive) override;

    // A straight line; false when start and target share x and z (the fields are written all
    // the same). clockMs: the game clock at the launch.
    bool Setup(const CPoint3D& start, const CPoint3D& target, Fixed velocity, int32_t clockMs = 0);
    // Setup at 5 cells per second.
    bool SetupDefault(const CPoint3D& start, const CPoint3D& target, int32_t clockMs = 0);
    // An arc launched at least at minAngle degrees; false (nothing written) when start and
    // target share x and z, false (fields set) when the arc would bend upwards.
    bool SetupBallistic(const CPoint3D& start, const CPoint3D& target, Fixed velocity, Fixed minAngle,
                        int32_t clockMs = 0);

    // Position ms after the launch; pitch in whole degrees (positive while descending), yaw m_YRot.
    void GetPositionAtTime(int32_t ms, CPoint3D& position, int32_t& pitch, int32_t& yaw) const;
    void GetCurrentPosition(int32_t clockMs, CPoint3D& position, int32_t& pitch, int32_t& yaw) const;
    void GetPosition(int32_t ms, CPoint3D& position) const;
    // Height over the ground point (x, z) given in 1/divisor cells (divisor 0 counts as 1);
    // height stays untouched when start and target share a ground point.
    void GetHeightAt(int32_t gridX, int32_t gridZ, Fixed& height, int32_t divisor) const;

    const CPoint3D& GetStartPt() const { return m_StartPt; }
    const CPoint3D& GetTargetPt() const { return m_TargetPt; }
    Fixed GetDuration() const { return m_DurationInSec; }
    Fixed GetGravitation() const { return m_Gravitation; }
    Fixed GetSlopeAngle() const { return m_SlopeAngle; }
    Fixed GetVelocity() const { return m_Velocity; }
    int32_t GetYRot() const { return m_YRot; }
    int32_t GetStartTime() const { return m_StartTimeInMS; }

    // ITrajectoryHeights: what the height map's free-path test reads.
    const CPoint3D& GetStart() const override { return m_StartPt; }
    const CPoint3D& GetTarget() const override { return m_TargetPt; }
    Fixed GetHeightOver(Fixed x, Fixed z) const override;
    // IShotFlight: what the line-of-fire test samples.
    Fixed GetFlightTime() const override { return m_DurationInSec; }
    CPoint3D GetPosition(int32_t ms) const override;

private:
    Fixed VerticalSpeed() const;

    Fixed m_Gravitation = 0;
    Fixed m_Velocity = 0;
    Fixed m_SlopeAngle = 0;
    int32_t m_StartTimeInMS = 0;
    Fixed m_DurationInSec = 0;
    CPoint3D m_StartPt;
    CPoint3D m_TargetPt;
    int32_t m_YRot = 0;
};
