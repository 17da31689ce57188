/*
 * Flies a camera along two splines at once, one for the eye and one for the look-at point. Start
 * and StartPath both go through Build, which fills the splines and sets the clock, and then
 * TimeSegments, which replaces the provisional segment times. Advance runs the clock down and
 * evaluates both curves at the same fraction of the flight.
 */
#include "input/CameraFlight.h"

#include "core/Logger.h"
#include "game/GameRecords.h"

#include <algorithm>
#include <cmath>

bool CCameraFlight::Start(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms, int32_t type)
{
    std::vector<IGameCamera::PathPoint> points(eyes.size());
    for (std::size_t i = 0; i < eyes.size() && i < ats.size(); ++i) {
        points[i].eye = eyes[i];
        points[i].at = ats[i];
    }
    if (eyes.size() != ats.size()) {
        m_TimeLeft = 0;
        Logger().Warning("Kameraflug mit %d Augen- und %d Blickpunkten verworfen\n", int(eyes.size()), int(ats.size()));
        return false;
    }
    if (!Build(points, ms, type))
        return false;
    // The longer curve as a whole sets the pace; both splines share its segment times.
    float eyeTotal = 0.0f, atTotal = 0.0f;
    for (int32_t i = 0; i < m_Eye.GetKeyCount(); ++i) {
        eyeTotal += m_Eye.GetSegmentLength(i);
        atTotal += m_At.GetSegmentLength(i);
    }
    // The lengths exist only after Build, so the mode is filled in afterwards; on a tie the eye
    // sets the pace.
    for (IGameCamera::PathPoint& p : points)
        p.mode = eyeTotal >= atTotal ? CameraKey::MODE_EYE : CameraKey::MODE_AT;
    TimeSegments(points);
    return true;
}

bool CCameraFlight::StartPath(const std::vector<IGameCamera::PathPoint>& points, int32_t ms, int32_t type)
{
    if (!Build(points, ms, type))
        return false;
    TimeSegments(points);
    return true;
}

bool CCameraFlight::Build(const std::vector<IGameCamera::PathPoint>& points, int32_t ms, int32_t type)
{
    // Cleared before the checks, so a refused start also ends a flight in progress.
    m_TimeLeft = 0;
    if (points.empty() || ms < 1) {
        Logger().Warning("Kameraflug ohne Punkte oder Zeit (%d Punkte, %d ms) verworfen\n", int(points.size()), ms);
        return false;
    }
    m_Eye.Clear();
    m_At.Clear();
    for (const IGameCamera::PathPoint& p : points) {
        m_Eye.AddPoint(p.eye, p.tangent, 1.0f, type);
        m_At.AddPoint(p.at, p.tangent, 1.0f, type);
    }
    m_Duration = ms;
    m_TimeLeft = ms;
    return true;
}

void CCameraFlight::TimeSegments(const std::vector<IGameCamera::PathPoint>& points)
{
    const int32_t keys = m_Eye.GetKeyCount();
    std::vector<float> lengths(std::size_t(keys), 0.0f);
    float total = 0.0f;
    for (int32_t i = 0; i < keys && std::size_t(i) < points.size(); ++i) {
        const float eye = m_Eye.GetSegmentLength(i), at = m_At.GetSegmentLength(i);
        const int32_t mode = points[std::size_t(i)].mode;
        lengths[std::size_t(i)] = mode == CameraKey::MODE_EYE ? eye : mode == CameraKey::MODE_AT ? at : std::max(eye, at);
        total += lengths[std::size_t(i)];
    }
    // Segments 30 and 10 long get 0.75 and 0.25 of the time. Both splines take the same share, so
    // eye and look-at point reach their stored places together.
    for (int32_t i = 0; i < keys; ++i) {
        // Segments of no length (a flight that stands still) share the time evenly.
        const float share = total > 0.0f ? lengths[std::size_t(i)] / total : 1.0f / float(keys);
        m_Eye.SetKeyTime(i, share);
        m_At.SetKeyTime(i, share);
    }
}

bool CCameraFlight::Advance(int32_t ms, Vector3& eye, Vector3& at)
{
    if (m_TimeLeft <= 0)
        return false;
    // A negative ms counts as 0 and an overshoot is cut: with 16 ms left, a step of 40 gives t =
    // 1. The end is thus shown once before the next call returns false.
    m_TimeLeft = std::max(0, m_TimeLeft - std::max(0, ms));
    const float t = float(m_Duration - m_TimeLeft) / float(m_Duration);
    eye = m_Eye.Evaluate(t);
    at = m_At.Evaluate(t);
    return true;
}
