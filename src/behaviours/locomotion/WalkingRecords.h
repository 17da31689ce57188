#pragma once
// Small saved records of the walking behaviour: what it believes about the unit it pursues,
// and the settings (home, tether, target offset) in force.
#include "core/OrientedPoint.h"
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstdint>

struct CQuarryBeliefs : public CSerializable {
    // Saved order: m_QuarryHID, m_LastKnownPos, m_TicksSinceLastUpdate, m_Attack, m_Escort,
    // m_OnWall.
    bool Serialize(CTextArchive& archive) override;

    HID m_QuarryHID = HID_INVALID;
    CPoint2D m_LastKnownPos;
    int32_t m_TicksSinceLastUpdate = 0;
    bool m_Escort = false;
    bool m_Attack = false;
    bool m_OnWall = false;
};

struct CBehaviourSettings : public CSerializable {
    CBehaviourSettings() : m_HomePosition(CPoint2D(-4096, -4096), -200 * 4096) {}
    CBehaviourSettings(const CBehaviourSettings&) = default;
    CBehaviourSettings& operator=(const CBehaviourSettings&) = default;
    ~CBehaviourSettings() override = default;

    // Saved order: m_TryToFollowVanishedUnits, m_HomePosition, m_HomeOnWall, m_TetherLength,
    // m_targetDirOffset, m_targetOffset, m_offsetInObjectSpace (m_HomeCheckCounter is saved by
    // the walking behaviour after its other members, and is not in the checksum).
    bool Serialize(CTextArchive& archive) override;

    bool m_TryToFollowVanishedUnits = true;
    COrientedPoint m_HomePosition;
    int32_t m_HomeOnWall = 0;
    Fixed m_TetherLength = -4096;
    Fixed m_targetDirOffset = 0;
    CPoint2D m_targetOffset;
    bool m_offsetInObjectSpace = false;
    int32_t m_HomeCheckCounter = -1;
};
