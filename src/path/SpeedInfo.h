// How fast a unit walks and turns (Fixed raw values: map cells and degrees per tick).
#pragma once

#include <cstdint>

#include "core/Fixed.h"
#include "core/Serializable.h"

class CTextArchive;

// Speed levels: the cruising speed comes from the type's speed value; running is twice the
// cruising speed; 10 (raw) is both the lowest cruising speed and the local search's crawl speed.
struct CSpeedInfo : public CSerializable {
    static constexpr Fixed TWO_PI = 25735;      // FloatToFixed(6.2831855)
    static constexpr Fixed SPEED_FLOOR = 10;    // raw: the lowest cruising speed
    static constexpr Fixed NOT_COMPUTED = -4096;  // IntToFixed(-1): turn radius to be computed

    // The members in saved order; the last two are not saved.
    bool Serialize(CTextArchive& archive) override;

    // False (and the floor of 10 kept) for a speed below 10; the current speed is not touched.
    bool SetCruisingSpeed(Fixed speed);
    // Clamped to [1 raw, 180 degrees]; false when it had to be raised to 1.
    bool SetTurnSpeed(Fixed speed);
    // Radius of the circle walked at the current speed and full turn rate; computed once and
    // cached until a speed setter resets it.
    Fixed GetTurnRadiusFwd();
    void SetCurSpeed(Fixed speed);
    bool SetDefaultSpeed(Fixed speed);
    bool StartRunning();
    bool StopRunning();
    bool StartMoving();
    bool Stop();

    Fixed m_MinSpeed = 0;
    Fixed m_CruisingSpeed = SPEED_FLOOR;
    Fixed m_DefaultSpeed = SPEED_FLOOR;
    Fixed m_TurnSpeed = 1;
    Fixed m_TurnRadiusFwd = NOT_COMPUTED;
    Fixed m_SpinSpeed = 2;
    Fixed m_CurSpeed = 0;
    bool m_IsRunning = false;
    Fixed m_MaxWalkTurnAngle = FIXED_DEGREES_90;
    bool m_InstantTurn = false;
};
