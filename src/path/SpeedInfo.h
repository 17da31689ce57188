// How fast a unit walks and turns (Fixed raw values: map units and degrees per tick).
#pragma once

#include <cstdint>

#include "core/Fixed.h"

// TODO: the walking behaviour completes this record: m_CruisingSpeed, m_DefaultSpeed,
// m_IsRunning, the setters (SetCruisingSpeed, SetTurnSpeed, SetCurSpeed, ...) that reset the
// cached turn radius, and Serialize. Only what the step helpers read is here.
class CSpeedInfo {
public:
    // Radius of the circle walked at the current speed and full turn rate; computed once and
    // cached until a speed setter resets it to -1.
    Fixed GetTurnRadiusFwd()
    {
        if (m_TurnRadiusFwd == IntToFixed(-1))
            m_TurnRadiusFwd = FixedDiv(WrapMul(m_CurSpeed, 360), FixedMul(TWO_PI, m_TurnSpeed));
        return m_TurnRadiusFwd;
    }

    static constexpr Fixed TWO_PI = 25735;

    Fixed m_MinSpeed = 0;
    Fixed m_TurnSpeed = 0;
    Fixed m_SpinSpeed = 0;
    Fixed m_CurSpeed = 0;
    Fixed m_MaxWalkTurnAngle = FIXED_DEGREES_90;
    bool m_InstantTurn = false;
    Fixed m_TurnRadiusFwd = IntToFixed(-1);
};
