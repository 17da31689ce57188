/*
 * Keeps a unit's walking, running and turning speeds consistent with each other. The setters clamp
 * or refuse values and drop the cached turn radius when one of its inputs changes; the start and
 * stop methods go through SetCurSpeed, so its limits hold for them too.
 */
#include "path/SpeedInfo.h"

#include <algorithm>

#include "core/TextArchive.h"
#include "path/WalkingTuning.h"

namespace {

using walk_tuning::MAX_TURN_SPEED;

}  // namespace

bool CSpeedInfo::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_MinSpeed", m_MinSpeed, 0);
    archive.MemberInt("m_CruisingSpeed", m_CruisingSpeed, 0);
    archive.MemberInt("m_DefaultSpeed", m_DefaultSpeed, 0);
    archive.MemberInt("m_TurnSpeed", m_TurnSpeed, 0);
    archive.MemberInt("m_TurnRadiusFwd", m_TurnRadiusFwd, 0);
    archive.MemberInt("m_SpinSpeed", m_SpinSpeed, 0);
    archive.MemberInt("m_CurSpeed", m_CurSpeed, 0);
    archive.MemberBool("m_IsRunning", m_IsRunning, 0);
    return true;
}

bool CSpeedInfo::SetCruisingSpeed(Fixed speed)
{
    // The default speed is overwritten as well, so a different default has to be set after this
    // call.
    m_CruisingSpeed = m_DefaultSpeed = std::max(speed, SPEED_FLOOR);
    return speed >= SPEED_FLOOR;
}

bool CSpeedInfo::SetTurnSpeed(Fixed speed)
{
    if (speed == m_TurnSpeed)
        return true;
    bool ok = true;
    if (speed < 1) {
        m_TurnSpeed = 1;
        ok = false;
    } else {
        m_TurnSpeed = std::min(speed, MAX_TURN_SPEED);
    }
    m_TurnRadiusFwd = NOT_COMPUTED;
    // Turning on the spot is twice as fast as turning while walking.
    m_SpinSpeed = WrapMul(m_TurnSpeed, 2);
    return ok;
}

Fixed CSpeedInfo::GetTurnRadiusFwd()
{
    // Circumference is speed times the ticks of a full turn: 0.5 cells and 10 degrees per tick
    // give 0.5 * 360 / (2 * pi * 10), about 2.86 cells.
    if (m_TurnRadiusFwd == NOT_COMPUTED)
        m_TurnRadiusFwd = FixedDiv(WrapMul(m_CurSpeed, 360), FixedMul(TWO_PI, m_TurnSpeed));
    return m_TurnRadiusFwd;
}

void CSpeedInfo::SetCurSpeed(Fixed speed)
{
    // The upper limit is applied last, so it wins if the minimum exceeds twice the cruising speed.
    m_CurSpeed = std::min(std::max(speed, m_MinSpeed), WrapMul(m_CruisingSpeed, 2));
    m_TurnRadiusFwd = NOT_COMPUTED;
    m_IsRunning = m_CurSpeed > m_CruisingSpeed;
}

bool CSpeedInfo::SetDefaultSpeed(Fixed speed)
{
    if (speed < m_MinSpeed || speed > WrapMul(m_CruisingSpeed, 2))
        return false;
    m_DefaultSpeed = speed;
    return true;
}

bool CSpeedInfo::StartRunning()
{
    if (m_IsRunning)
        return false;
    SetCurSpeed(WrapMul(m_CruisingSpeed, 2));
    m_IsRunning = true;
    return true;
}

bool CSpeedInfo::StopRunning()
{
    // A speed of 0 passes this test on purpose: StartMoving relies on it to bring a standing unit
    // to its default speed.
    if (m_CurSpeed != 0 && m_DefaultSpeed >= m_CurSpeed)
        return false;
    SetCurSpeed(m_DefaultSpeed);
    m_IsRunning = false;
    return true;
}

bool CSpeedInfo::StartMoving()
{
    if (m_CurSpeed > 0)
        return false;
    return StopRunning();
}

bool CSpeedInfo::Stop()
{
    if (m_CurSpeed == 0)
        return false;
    // A unit with a minimum speed above 0 does not come to rest here; it slows to that minimum.
    SetCurSpeed(m_MinSpeed);
    m_IsRunning = false;
    return true;
}
