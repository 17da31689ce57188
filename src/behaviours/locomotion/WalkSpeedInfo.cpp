/*
 * Keeps a walker's speeds within their limits and the running flag in step with them. The cruising
 * speed is the base: twice its value is the ceiling for the default and the current speed, so it
 * has to be set first. Starting, running and stopping all go through SetCurSpeed.
 */
#include "behaviours/locomotion/WalkSpeedInfo.h"

#include "core/TextArchive.h"

#include <algorithm>

namespace {
// Negative, so it cannot be mistaken for a radius; written whenever the current or the turn speed
// changes.
constexpr Fixed kRadiusUnknown = IntToFixed(-1);
}

// Also overwrites the default speed, so SetDefaultSpeed has to come after it.
bool CWalkSpeedInfo::SetCruisingSpeed(Fixed v)
{
    m_CruisingSpeed = m_DefaultSpeed = std::max(v, WALK_SPEED_MIN);
    return v >= WALK_SPEED_MIN;
}

bool CWalkSpeedInfo::SetTurnSpeed(Fixed v)
{
    if (v == m_TurnSpeed)
        return true;
    bool ok = true;
    if (v < WALK_TURN_MIN) {
        m_TurnSpeed = WALK_TURN_MIN;
        ok = false;
    } else {
        m_TurnSpeed = std::min(v, WALK_TURN_MAX);
    }
    m_TurnRadiusFwd = kRadiusUnknown;
    m_SpinSpeed = WrapMul(2, m_TurnSpeed);
    return ok;
}

// With a cruising speed of 400 and a minimum of 0, a wish for 1000 gives 800 and sets the running
// flag.
void CWalkSpeedInfo::SetCurSpeed(Fixed v)
{
    m_CurSpeed = std::min(std::max(v, m_MinSpeed), WrapMul(2, m_CruisingSpeed));
    m_TurnRadiusFwd = kRadiusUnknown;
    m_IsRunning = m_CurSpeed > m_CruisingSpeed;
}

bool CWalkSpeedInfo::SetDefaultSpeed(Fixed v)
{
    if (v < m_MinSpeed || v > WrapMul(2, m_CruisingSpeed))
        return false;
    m_DefaultSpeed = v;
    return true;
}

bool CWalkSpeedInfo::StartRunning()
{
    if (m_IsRunning)
        return false;
    SetCurSpeed(WrapMul(2, m_CruisingSpeed));
    m_IsRunning = true;
    return true;
}

// A standing walker passes the test too, which StartMoving relies on to reach the default speed.
bool CWalkSpeedInfo::StopRunning()
{
    if (m_CurSpeed != 0 && m_DefaultSpeed >= m_CurSpeed)
        return false;
    SetCurSpeed(m_DefaultSpeed);
    // The default speed may lie above cruising speed, and SetCurSpeed would then have set the
    // flag.
    m_IsRunning = false;
    return true;
}

bool CWalkSpeedInfo::StartMoving()
{
    if (m_CurSpeed > 0)
        return false;
    return StopRunning();
}

bool CWalkSpeedInfo::Stop()
{
    if (m_CurSpeed == 0)
        return false;
    SetCurSpeed(m_MinSpeed);
    m_IsRunning = false;
    return true;
}

bool CWalkSpeedInfo::Serialize(CTextArchive& archive)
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
