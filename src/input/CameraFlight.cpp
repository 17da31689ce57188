#include "input/CameraFlight.h"

#include "core/Logger.h"

#include <algorithm>
#include <cmath>

bool CCameraFlight::Start(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms, int32_t type)
{
    m_TimeLeft = 0;
    if (eyes.empty() || eyes.size() != ats.size() || ms < 1) {
        Logger().Warning("Kameraflug ohne Punkte oder Zeit (%d Punkte, %d ms) verworfen\n", int(eyes.size()), ms);
        return false;
    }
    m_Eye.Clear();
    m_At.Clear();
    for (std::size_t i = 0; i < eyes.size(); ++i) {
        m_Eye.AddPoint(eyes[i], Vector3(0.0f, 0.0f, 0.0f), 1.0f, type);
        m_At.AddPoint(ats[i], Vector3(0.0f, 0.0f, 0.0f), 1.0f, type);
    }
    // The longer curve sets the pace; both splines share its segment times.
    float eyeTotal = 0.0f, atTotal = 0.0f;
    for (int32_t i = 0; i < m_Eye.GetKeyCount(); ++i) {
        eyeTotal += m_Eye.GetSegmentLength(i);
        atTotal += m_At.GetSegmentLength(i);
    }
    const CCameraSpline& pace = eyeTotal >= atTotal ? m_Eye : m_At;
    const float total = std::max(eyeTotal, atTotal);
    const int32_t keys = m_Eye.GetKeyCount();
    for (int32_t i = 0; i < keys; ++i) {
        // Segments of no length (a flight that stands still) share the time evenly.
        const float share = total > 0.0f ? pace.GetSegmentLength(i) / total : 1.0f / float(keys);
        m_Eye.SetKeyTime(i, share);
        m_At.SetKeyTime(i, share);
    }
    m_Duration = ms;
    m_TimeLeft = ms;
    return true;
}

bool CCameraFlight::Advance(int32_t ms, Vector3& eye, Vector3& at)
{
    if (m_TimeLeft <= 0)
        return false;
    m_TimeLeft = std::max(0, m_TimeLeft - std::max(0, ms));
    const float t = float(m_Duration - m_TimeLeft) / float(m_Duration);
    eye = m_Eye.Evaluate(t);
    at = m_At.Evaluate(t);
    return true;
}
