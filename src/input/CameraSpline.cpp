/*
 * Builds a curve of Hermite segments point by point and evaluates it at a fraction of the whole
 * flight. AddPoint extends m_Keys and has UpdateTangents rework the tangents. GetSegmentLength and
 * SetKeyTime let a caller measure the segments and spread the time over them before Evaluate walks
 * the keys. The key times should add up to 1, since Evaluate takes t from 0 to 1.
 */
#include "input/CameraSpline.h"

#include <cmath>

#include "core/Logger.h"

// Marks a first key that has a start but no end yet. It is compared exactly, so no real point may
// have these coordinates.
const Vector3 CCameraSpline::NO_END{-123456.0f, -123456.0f, -123456.0f};

namespace {

CVector3 SplineVec(const Vector3& v) { return CVector3(v.x, v.y, v.z); }
Vector3 SplinePoint(const CVector3& v) { return Vector3(v.x, v.y, v.z); }

// Unit vector; coinciding points give no direction and count as zero, not as non-numbers.
CVector3 SplineUnit(const CVector3& v)
{
    CVector3 u = v;
    u.Normalize();
    return u;
}

// Each tangent points midway between the directions of the segments meeting there, so the path has
// no kink. With prev (0, 0, 0), p0 (10, 0, 0) and p1 (10, 0, 20), t0 is about (14.1, 0, 14.1).
void ComputeSplineTangents(const Vector3& prev, const Vector3& p0, const Vector3& p1, const Vector3& next,
                           Vector3& t0, Vector3& t1)
{
    const float length = (SplineVec(p1) - SplineVec(p0)).Length();
    const CVector3 a = SplineUnit(SplineVec(p0) - SplineVec(prev)), b = SplineUnit(SplineVec(p1) - SplineVec(p0)), c = SplineUnit(SplineVec(next) - SplineVec(p1));
    t0 = SplinePoint(SplineUnit(a + b) * length);
    t1 = SplinePoint(SplineUnit(b + c) * length);
}

float HermiteSegmentLength(const CameraSplineKey& key)
{
    float length = 0.0f;
    Vector3 last = key.P0;
    for (float u = 0.01f; u <= 1.0f; u += 0.01f) {
        Vector3 point;
        Vec3Hermite(point, key.P0, key.T0, key.P1, key.T1, u);
        length += (SplineVec(point) - SplineVec(last)).Length();
        last = point;
    }
    return length;
}

}  // namespace

void CCameraSpline::AddPoint(const Vector3& p, const Vector3& v, float time, int type)
{
    if (m_Keys.empty()) {
        m_Keys.push_back({time, p, v, NO_END, Vector3(0.0f, 0.0f, 0.0f), type});
    } else if (m_Keys.front().P1 == NO_END) {
        // The second point completes the first key and brings its own time and type, so n points
        // make n - 1 segments.
        CameraSplineKey& key = m_Keys.front();
        key.P1 = p;
        key.T1 = v;
        key.time = time;
        key.type = type;
    } else {
        const CameraSplineKey& last = m_Keys.back();
        m_Keys.push_back({time, last.P1, last.T1, p, v, type});
    }
    UpdateTangents();
}

// Goes over the entire curve, because a new point gives the former last segment a neighbour and
// with it a new end tangent. Types other than straight and smooth keep the tangents passed in.
void CCameraSpline::UpdateTangents()
{
    if (m_Keys.empty() || m_Keys.front().P1 == NO_END)
        return;
    const size_t n = m_Keys.size();
    for (size_t i = 0; i < n; ++i) {
        CameraSplineKey& key = m_Keys[i];
        if (key.type == TYPE_STRAIGHT) {
            key.T0 = key.T1 = Vector3(0.0f, 0.0f, 0.0f);
        } else if (key.type == TYPE_SMOOTH) {
            const Vector3& prev = i == 0 ? key.P0 : m_Keys[i - 1].P0;
            const Vector3& next = i + 1 == n ? key.P1 : m_Keys[i + 1].P1;
            ComputeSplineTangents(prev, key.P0, key.P1, next, key.T0, key.T1);
        }
    }
    if (m_Keys.front().type == TYPE_SMOOTH)
        m_Keys.front().T0 = Vector3(0.0f, 0.0f, 0.0f);
    if (m_Keys.back().type == TYPE_SMOOTH)
        m_Keys.back().T1 = Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 CCameraSpline::Evaluate(float t) const
{
    if (m_Keys.empty())
        return Vector3(0.0f, 0.0f, 0.0f);
    if (m_Keys.front().P1 == NO_END) {
        // One point: the flight stands still there instead of heading for the marker.
        Logger().Info("CCameraSpline: nur ein Punkt, die Kamera bleibt dort\n");
        return m_Keys.front().P0;
    }
    // Written as a negation so that a t that is not a number also gives the start.
    if (!(t > 0.0f))
        return m_Keys.front().P0;
    if (t >= 1.0f)
        return m_Keys.back().P1;
    // With times 0.75 and 0.25, t = 0.9 leaves 0.15 for the second segment, 0.6 of its way. A
    // segment of time 0 is passed over, so the division never meets a zero; a remainder left by
    // rounding ends at the last point.
    for (const CameraSplineKey& key : m_Keys) {
        if (t < key.time) {
            Vector3 out;
            Vec3Hermite(out, key.P0, key.T0, key.P1, key.T1, t / key.time);
            return out;
        }
        t -= key.time;
    }
    return m_Keys.back().P1;
}

float CCameraSpline::GetSegmentLength(int i) const
{
    if (i < 0 || i >= int(m_Keys.size()) || m_Keys[size_t(i)].P1 == NO_END)
        return 0.0f;
    return HermiteSegmentLength(m_Keys[size_t(i)]);
}

void CCameraSpline::SetKeyTime(int i, float time)
{
    if (i >= 0 && i < int(m_Keys.size()))
        m_Keys[size_t(i)].time = time;
}
