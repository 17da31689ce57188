#pragma once
// The walker's speed record: the step helpers' CSpeedInfo plus cruising and default speed,
// the running flag and the setters that keep the cached turn radius honest. Every setter works
// on raw Fixed values (cells or degrees per tick); 10 raw is both the lowest cruising speed and
// the crawl speed of a blocked search.
// TODO: fold these members and operations into CSpeedInfo (path/SpeedInfo.h) once the path
// code takes them; the step helpers only need the base part.
#include "core/Serializable.h"
#include "path/SpeedInfo.h"

inline constexpr Fixed WALK_SPEED_MIN = 10;   // raw: lowest cruising speed, crawl speed
inline constexpr Fixed WALK_TURN_MIN = 1;     // raw: 1/4096 degree per tick
inline constexpr Fixed WALK_TURN_MAX = 180 * 4096;

class CWalkSpeedInfo : public CSpeedInfo, public CSerializable {
public:
    CWalkSpeedInfo()
    {
        m_TurnSpeed = WALK_TURN_MIN;
        m_SpinSpeed = 2 * WALK_TURN_MIN;
    }
    CWalkSpeedInfo(const CWalkSpeedInfo&) = default;
    CWalkSpeedInfo& operator=(const CWalkSpeedInfo&) = default;
    ~CWalkSpeedInfo() override = default;

    // Cruising and default speed become max(v, 10); false when v was below that.
    bool SetCruisingSpeed(Fixed v);
    // Clamped to 1 raw .. 180 degrees; false when v was below 1 raw.
    bool SetTurnSpeed(Fixed v);
    // Clamped to m_MinSpeed .. 2 x cruising.
    void SetCurSpeed(Fixed v);
    bool SetDefaultSpeed(Fixed v);
    bool StartRunning();
    bool StopRunning();
    bool StartMoving();
    bool Stop();

    // Saved order: m_MinSpeed, m_CruisingSpeed, m_DefaultSpeed, m_TurnSpeed, m_TurnRadiusFwd,
    // m_SpinSpeed, m_CurSpeed, m_IsRunning.
    bool Serialize(CTextArchive& archive) override;

    Fixed m_CruisingSpeed = WALK_SPEED_MIN;
    Fixed m_DefaultSpeed = WALK_SPEED_MIN;
    bool m_IsRunning = false;
};
