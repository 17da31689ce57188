#pragma once
// A ballistic flight path from a start point to a target point.
// TODO: the flight itself (position and height over time) comes with the shooting behaviours;
// so far it is the record and its saved form.
#include "core/Serializable.h"
#include "engine/maths/Vector3.h"

#include <cstdint>

class CTrajectory : public CSerializable {
public:
    CTrajectory() = default;
    // "m_DurationInSec", "m_Gravitation", "m_SlopeAngle", "m_StartPt", "m_StartTimeInMS",
    // "m_TargetPt", "m_Velocity", "m_YRot".
    bool Serialize(CTextArchive& archive) override;

    float m_DurationInSec = 0.0f;
    float m_Gravitation = 0.0f;
    float m_SlopeAngle = 0.0f;
    Vector3 m_StartPt;
    int32_t m_StartTimeInMS = 0;
    Vector3 m_TargetPt;
    float m_Velocity = 0.0f;
    float m_YRot = 0.0f;
};
