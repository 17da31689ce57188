/*
 * Keeps a path as a chain of Hermite segments, each with its ends, tangents and share of the
 * parameter, and samples it by walking that chain. AddPoint extends the chain and recomputes the
 * tangents, so a new point can still bend the segment before it. The first point waits in a
 * half-open key that the second one completes; from then on n points make n - 1 keys. Evaluate
 * relies on the key times adding up to 1, which nothing here enforces.
 */
#include "render/world/CameraSpline.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"

// Marks the open end of a lone first key, so no real point may have this value.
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

// The direction at a point is the unit sum of the directions into and out of it, scaled to this
// segment's length. For prev (0,0,0), p0 (10,0,0), p1 (10,0,10) the directions are (1,0,0) and
// (0,0,1), so t0 is about (7.07, 0, 7.07). Segments meeting at a point share the direction but not
// the length.
void ComputeSplineTangents(const Vector3& prev, const Vector3& p0, const Vector3& p1, const Vector3& next,
                           Vector3& t0, Vector3& t1)
{
    const float length = (SplineVec(p1) - SplineVec(p0)).Length();
    const CVector3 a = SplineUnit(SplineVec(p0) - SplineVec(prev)), b = SplineUnit(SplineVec(p1) - SplineVec(p0)), c = SplineUnit(SplineVec(next) - SplineVec(p1));
    t0 = SplinePoint(SplineUnit(a + b) * length);
    t1 = SplinePoint(SplineUnit(b + c) * length);
}

// Adds up straight chords, so a bent segment comes out slightly shorter than its true arc.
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

constexpr int kDebugSamples = 101;
constexpr float kSampleDot = 10.0f;
constexpr float kPointDot = 50.0f;

ColouredVertex SplineVertex(const Vector3& p, uint32_t colour) { return ColouredVertex{p.x, p.y, p.z, colour, 0, 0.0f, 0.0f}; }

}  // namespace

// Releasing goes through the device that loaded the texture, so that device has to outlive the
// spline.
CCameraSpline::~CCameraSpline()
{
    if (m_DotTexture && m_DotDevice)
        m_DotDevice->GetTextureCache().ReleaseTexture(m_DotTexture);
}

// Points A, B, C give first A to marker, then A to B, then a second key B to C. The time and type
// of the first call are overwritten by the second, because they describe a segment and not a
// point.
void CCameraSpline::AddPoint(const Vector3& p, const Vector3& v, float time, int type)
{
    if (m_Keys.empty()) {
        m_Keys.push_back({time, p, v, NO_END, Vector3(0.0f, 0.0f, 0.0f), type});
    } else if (m_Keys.front().P1 == NO_END) {
        CameraSplineKey& key = m_Keys.front();
        key.P1 = p;
        key.T1 = v;
        key.time = time;
        key.type = type;
    } else {
        const CameraSplineKey& last = m_Keys.back();
        // The new key copies from last before the array can grow; after push_back the reference
        // may dangle.
        m_Keys.push_back({time, last.P1, last.T1, p, v, type});
    }
    UpdateTangents();
}

// Runs over all keys after each added point, since a smooth key depends on both neighbours. Keys
// of other types keep the tangents they were given.
void CCameraSpline::UpdateTangents()
{
    if (m_Keys.empty() || m_Keys.front().P1 == NO_END)
        return;
    const size_t n = m_Keys.size();
    for (size_t i = 0; i < n; ++i) {
        CameraSplineKey& key = m_Keys[i];
        if (key.type == TYPE_STRAIGHT) {
            // Zero tangents keep the curve on the line but ease it at both ends: a quarter of the
            // way through the parameter it has covered only 0.156 of the distance.
            key.T0 = key.T1 = Vector3(0.0f, 0.0f, 0.0f);
        } else if (key.type == TYPE_SMOOTH) {
            // At the ends of the chain the missing neighbour is replaced by the key's own point;
            // its direction is then zero and the segment's own direction decides.
            const Vector3& prev = i == 0 ? key.P0 : m_Keys[i - 1].P0;
            const Vector3& next = i + 1 == n ? key.P1 : m_Keys[i + 1].P1;
            ComputeSplineTangents(prev, key.P0, key.P1, next, key.T0, key.T1);
        }
    }
    // A smooth flight starts from rest and comes to rest at its last point.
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
    // Written as a negation so that a non-number also ends up at the first point.
    if (!(t > 0.0f))
        return m_Keys.front().P0;
    if (t >= 1.0f)
        return m_Keys.back().P1;
    for (const CameraSplineKey& key : m_Keys) {
        // t is used up key by key: with times 0.25 and 0.75, t = 0.5 leaves 0.25 for the second
        // key, which is sampled at 0.25 / 0.75 = 0.333. A key of time 0 is passed over and never
        // divides.
        if (t < key.time) {
            Vector3 out;
            Vec3Hermite(out, key.P0, key.T0, key.P1, key.T1, t / key.time);
            return out;
        }
        t -= key.time;
    }
    // Reached when the times add up to less than t, for instance through rounding.
    return m_Keys.back().P1;
}

float CCameraSpline::GetSegmentLength(int i) const
{
    if (i < 0 || i >= int(m_Keys.size()) || m_Keys[size_t(i)].P1 == NO_END)
        return 0.0f;
    return HermiteSegmentLength(m_Keys[size_t(i)]);
}

// The other keys are not rescaled; the caller has to keep the sum at 1.
void CCameraSpline::SetKeyTime(int i, float time)
{
    if (i >= 0 && i < int(m_Keys.size()))
        m_Keys[size_t(i)].time = time;
}

void CCameraSpline::DebugDraw(CRenderDevice& device, uint32_t colour) const
{
    if (m_Keys.empty())
        return;
    IGfxDevice* gfx = device.GetD3DDevice();
    if (!gfx)
        return;
    device.ApplyStateBlock("Lines");
    // The pass keeps the depth test off; later lines of the same pass must find it so again.
    uint32_t depthTest = 0;
    device.SetRenderState(D3DRS_ZENABLE, 1, &depthTest);
    // Before the sample dots too: they are placed in world space like the strip.
    Matrix4 identity;
    Mat4Identity(identity);
    device.SetWorldTransform(identity);

    const CameraSplineKey& first = m_Keys.front();
    // One point so far: no curve to sample, only its dot.
    const bool open = first.P1 == NO_END;
    if (!open) {
        ColouredVertex strip[kDebugSamples];
        float t = 0.0f;
        for (int i = 0; i < kDebugSamples; ++i, t += 0.01f) {
            const Vector3 p = Evaluate(t);
            strip[i] = SplineVertex(p, colour);
            DrawDot(device, p, kSampleDot, kSampleDot, colour);
        }
        device.DrawLineStrip(strip, 2 * (kDebugSamples - 1));
    }

    if (!m_DotTexture && m_DotDevice != &device) {
        // One attempt per device: a missing file is logged once, not every frame.
        m_DotDevice = &device;
        m_DotTexture = device.GetTextureCache().GetTexture(DOT_TEXTURE, false, 1, 0);
    }
    // The texture belongs to the device that loaded it; on any other device, or after a failed
    // load, the dots are drawn without one.
    gfx->SetTexture(0, m_DotTexture && m_DotDevice == &device ? m_DotTexture->texture : nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DrawDot(device, first.P0, kPointDot, kPointDot, colour);
    if (!open) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const CameraSplineKey& key : m_Keys)
            DrawDot(device, key.P1, kPointDot, kPointDot, colour);
    }
    gfx->SetTexture(0, nullptr);
    for (size_t i = 0; !open && i < m_Keys.size(); ++i) {
        const CameraSplineKey& key = m_Keys[i];
        const Vector3 end(key.P1.x + key.T1.x, key.P1.y + key.T1.y, key.P1.z + key.T1.z);
        const ColouredVertex tangent[2] = {SplineVertex(key.P1, colour), SplineVertex(end, colour)};
        device.DrawLineList(tangent, 2);
    }
    device.SetRenderState(D3DRS_ZENABLE, depthTest);
}

void CCameraSpline::DrawDot(CRenderDevice& device, const Vector3& point, float width, float height, uint32_t colour)
{
    // The camera's axes and eye: the inverse of the view.
    Matrix4 camera;
    Mat4Inverse(camera, device.GetViewTransform());
    const CVector3 eye(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    CVector3 up(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
    CVector3 right(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
    CVector3 facing = eye - SplineVec(point);
    facing.Normalize();
    CVector3 turned = Cross(up, facing);
    // When the dot lies exactly along the camera's up axis the cross product vanishes, and the
    // camera's own axes are used unchanged.
    if (turned.Length() > 0.0f) {
        turned.Normalize();
        right = turned;
        up = Cross(facing, right);
        up.Normalize();
    }
    const CVector3 r = right * (width * 0.5f), u = up * (height * 0.5f), c = SplineVec(point);
    // Strip order: the two lower corners, then the two upper ones, so that both triangles share
    // the diagonal.
    const ColouredVertex square[4] = {SplineVertex(c - r - u, colour), SplineVertex(c + r - u, colour),
                                      SplineVertex(c - r + u, colour), SplineVertex(c + r + u, colour)};
    device.DrawTriangleStrip(square, 4);
}
