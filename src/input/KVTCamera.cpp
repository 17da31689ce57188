/*
 * Keeps an eye point and a look-at point, moves them by steering, flights and terrain, and hands
 * view, projection and fog to the render device. Steering calls compute a wished eye and pass it
 * to SetEye, which applies the height, distance and pitch limits; SetView writes both points
 * without those limits. SetLookAt and Apply both run FollowTerrain, which shares one time stamp
 * between them. Apply has to run once per drawn frame, because each call advances a fog fade by
 * one step. Moves set a changed flag that Update reports and clears.
 */
#include "input/KVTCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "render/terrain/Terrain.h"

namespace {
constexpr float kDegree = 0.017453292f;
// The eye stays this far above the look-at point and above the ground (plus the look-at height).
constexpr float kEyeAboveLookAt = 5.0f;
constexpr float kBandHalf = 300.0f;
constexpr float kPanStep = 0.01f;
constexpr float kKeyZoomStep = 0.09f;
constexpr float kWheelIn = 0.38f, kWheelOut = -0.76f;
constexpr float kLockedZoomIn = 0.98f, kLockedZoomOut = 1.02f;
// The clip planes move out with the eye distance by this share of it.
constexpr float kClipPerDistance = 0.0625f;
// Gliding after the ground: at most this far per step, this much per millisecond.
constexpr float kGlideStep = 100.0f;
// At 16 ms a frame the share is 0.08, so a gap of 100 or more closes by 8; from 200 ms on the
// share is 1.
constexpr float kGlidePerMs = 0.005f;

CVector3 CameraVec(const Vector3& v) { return CVector3(v.x, v.y, v.z); }
Vector3 CameraPoint(const CVector3& v) { return Vector3(v.x, v.y, v.z); }

// Upper-case key at the line start; the value starts one separator after it.
struct SetupKey {
    const char* key;
    void (*apply)(CKVTCamera&, float&, const char*);
};
}  // namespace

CKVTCamera::CKVTCamera()
{
    Mat4Identity(m_Billboard);
    m_LastFollowTime = GetAnimationTime();
    // The set-up has to be read first, since UpdateMaxDistance scales the configured distance.
    // Setting 10 gives 10 x 0.05 + 0.5 = 1, the configured distance itself.
    ReadSetup(SETUP_FILE);
    UpdateMaxDistance(10);
}

bool CKVTCamera::ReadSetup(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::string text, line;
    while (file.ReadLine(line))
        text += line + "\n";
    ReadSetupText(text);
    return true;
}

void CKVTCamera::ReadSetupText(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    // Held back until all lines are read, because it is subtracted from the back clip and BACKCLIP
    // may come later in the text. 5000 with a back clip of 40000 gives 35000.
    float fogStart = 0.0f;
    bool hasFogStart = false;
    while (std::getline(in, line)) {
        MakeUpperUmlaut(line);
        // Matches the key as a prefix, so a new key that begins with an existing one has to be
        // tested before it. "FOV 0.8" skips three letters and one separator and reads 0.8.
        auto value = [&](const char* key, float& out) {
            const size_t n = strlen(key);
            if (line.compare(0, n, key) != 0 || line.size() <= n + 1)
                return false;
            const float v = float(atof(line.c_str() + n + 1));
            if (!std::isfinite(v)) {
                Logger().Warning("%s: %s ist keine Zahl, verworfen\n", SETUP_FILE, key);
                return true;
            }
            out = v;
            return true;
        };
        float v = 0.0f;
        if (value("MINZOOMDISTANCE", v))
            m_MinDistance = std::max(1.0f, std::floor(v));
        else if (value("MAXZOOMDISTANCE", v))
            m_ConfiguredMaxDistance = m_MaxDistance = std::max(1.0f, std::floor(v));
        else if (value("MINPITCH", v))
            m_MinPitch = std::clamp(std::floor(v), -89.0f, 89.0f);
        else if (value("MAXPITCH", v))
            m_MaxPitch = std::clamp(std::floor(v), -89.0f, 89.0f);
        else if (value("MOUSESPEED", v))
            m_MouseSpeedFactor = std::floor(v) * 0.001f;
        else if (value("FOV", v))
            m_Fov = std::clamp(v, 0.1f, 3.0f);
        else if (value("ZOOMSPEED", v))
            m_ZoomSpeedFactor = std::floor(v) * 0.001f;
        else if (value("FRONTCLIP", v))
            m_NearClip = v;
        else if (value("FOGSTART", v))
            fogStart = v, hasFogStart = true;
        else if (value("BACKCLIP", v))
            m_FarClip = v;
        else if (value("ASPECTRATIO", v))
            m_AspectFactor = v > 0.0f ? v : 0.0f;
    }
    // The fog begins this far short of the back clip.
    if (hasFogStart)
        m_FogStart = m_FarClip - fogStart;
}

// Scales the configured value, not the current one, so repeated calls do not add up: 0 gives half,
// 20 gives one and a half times.
void CKVTCamera::UpdateMaxDistance(int camMaxDistanceSetting)
{
    m_MaxDistance = (float(camMaxDistanceSetting) * 0.05f + 0.5f) * m_ConfiguredMaxDistance;
}

bool CKVTCamera::Serialize(CTextArchive& archive)
{
    archive.MemberDword("Camera.FogColor", m_FogColor, -1);
    archive.MemberFloat("Camera.FogStart", m_FogStart, -1);
    archive.MemberFloat("Camera.FogEnd", m_FogEnd, -1);
    return true;
}

bool CKVTCamera::Usable(const Vector3& v, const char* what)
{
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f))
        return true;
    Logger().Warning("CKVTCamera: %s ist kein Richtungsvektor (%g %g %g), die Kamera bleibt stehen\n", what, v.x, v.y,
                     v.z);
    return false;
}

float CKVTCamera::GroundAt(float x, float z) const
{
    const float ground = m_Terrain->GetHeight(x, 100000.0f, z);
    return std::max(ground, m_Terrain->GetWaterLevel());
}

float CKVTCamera::GetDistance() const
{
    return (CameraVec(m_Eye) - CameraVec(m_LookAt)).Length();
}

// The quarter turn makes the heading 0 when the eye lies straight towards negative z from the
// look-at point, as in the default position.
float CKVTCamera::GetHeading() const
{
    return std::atan2(m_Eye.z - m_LookAt.z, m_Eye.x - m_LookAt.x) + 1.5707964f;
}

void CKVTCamera::SetMapBounds(float maxX, float maxZ)
{
    m_MinX = m_MinZ = 0.0f;
    m_MaxX = std::max(0.0f, maxX);
    m_MaxZ = std::max(0.0f, maxZ);
    m_HasBounds = true;
}

// Adding all six numbers tests them at once, since one infinity or non-number spoils the sum. The
// band is centred anew so that FollowTerrain judges later ground changes from this height.
void CKVTCamera::SetView(const Vector3& eye, const Vector3& at)
{
    if (!std::isfinite(eye.x + eye.y + eye.z + at.x + at.y + at.z)) {
        Logger().Warning("CKVTCamera: Ansicht mit ung\xFCltigen Zahlen verworfen\n");
        return;
    }
    m_Eye = eye;
    m_LookAt = at;
    m_BandLow = at.y - kBandHalf;
    m_BandHigh = at.y + kBandHalf;
    m_Changed = true;
}

void CKVTCamera::SetLookAt(const Vector3& p, bool smooth)
{
    if (!std::isfinite(p.x + p.y + p.z)) {
        Logger().Warning("CKVTCamera: Blickpunkt mit ung\xFCltigen Zahlen verworfen\n");
        return;
    }
    // Taken before the look-at point moves; FollowTerrain uses it to carry the eye along when a
    // glide changes the height.
    const Vector3 offset = CameraPoint(CameraVec(m_Eye) - CameraVec(m_LookAt));
    m_LookAt = p;
    if (m_HasBounds) {
        m_LookAt.x = std::min(std::max(p.x, m_MinX), m_MaxX);
        m_LookAt.z = std::min(std::max(p.z, m_MinZ), m_MaxZ);
    }
    m_Changed = true;
    FollowTerrain(offset, smooth);
}

bool CKVTCamera::FollowTerrain(const Vector3& offset, bool smooth)
{
    const uint32_t now = GetAnimationTime();
    // The unsigned difference read as signed survives a wrap of the clock: from 0xFFFFFFFB to 5
    // counts as 10.
    const float dt = float(int32_t(now - m_LastFollowTime));
    // Stamped before the early return, so time spent locked or in free flight is not made up in
    // one leap afterwards.
    m_LastFollowTime = now;
    if (!m_Terrain || m_Locked || m_FreeFly || !m_Constrained)
        return false;
    const float h = GroundAt(m_LookAt.x, m_LookAt.z) + LOOKAT_ABOVE_GROUND;
    // A hard placement sets the height at once and leaves the eye to the caller.
    if (!smooth) {
        m_LookAt.y = h;
        m_BandLow = h - kBandHalf;
        m_BandHigh = h + kBandHalf;
        return false;
    }
    // Small bumps inside the band leave the view calm; beyond it the look-at point glides. A
    // frame without time (a paused game) moves nothing; a long frame goes at most the whole way,
    // never past the ground, so a slow renderer does not make the view swing.
    const float share = std::min(dt * kGlidePerMs, 1.0f);
    if (!(share > 0.0f))
        return false;
    if (h - LOOKAT_ABOVE_GROUND > m_BandHigh) {
        m_LookAt.y += std::min(h - m_BandHigh, kGlideStep) * share;
        // The edge just crossed moves to the look-at point itself, so the next frame goes on
        // gliding while the ground still lies above it.
        m_BandHigh = m_LookAt.y;
        m_BandLow = m_LookAt.y - kBandHalf;
    } else if (h < m_BandLow) {
        m_LookAt.y -= std::min(m_BandLow - h, kGlideStep) * share;
        m_BandLow = m_LookAt.y;
        m_BandHigh = m_LookAt.y + kBandHalf;
    } else {
        return false;
    }
    SetEye(CameraPoint(CameraVec(m_LookAt) + CameraVec(offset)));
    return true;
}

void CKVTCamera::SetEye(const Vector3& p)
{
    if (!std::isfinite(p.x + p.y + p.z)) {
        Logger().Warning("CKVTCamera: Augpunkt mit ung\xFCltigen Zahlen verworfen\n");
        return;
    }
    m_Changed = true;
    if (m_Locked) {
        m_Eye = p;
        return;
    }
    Vector3 eye = p;
    // This height floor holds in free flight too, unlike the distance and pitch limits below.
    if (m_Constrained && m_Terrain) {
        const float g = GroundAt(p.x, p.z);
        const float lowest = std::max(m_LookAt.y + kEyeAboveLookAt, g + LOOKAT_ABOVE_GROUND);
        if (eye.y <= lowest)
            eye.y = lowest;
    }
    const CVector3 v = CameraVec(eye) - CameraVec(m_LookAt);
    float d = v.Length();
    // The negated test also catches a non-number; Usable is called here for its log line.
    if (!(d > 0.0f)) {
        Usable(CameraPoint(v), "Augpunkt minus Blickpunkt");
        return;
    }
    // Split into yaw, elevation and distance so that each can be limited alone. An offset of 1000
    // up and 1000 back is 1414 long at 45 degrees; a maximum pitch of 40 keeps the length and
    // lowers the height to 909.
    const float yaw = std::atan2(v.z, v.x);
    float elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    if (m_Constrained && !m_FreeFly) {
        d = std::min(std::max(d, m_MinDistance), m_MaxDistance);
        elevation = std::min(std::max(elevation, m_MinPitch * kDegree), m_MaxPitch * kDegree);
    }
    m_Eye = Vector3(m_LookAt.x + d * std::cos(elevation) * std::cos(yaw), m_LookAt.y + d * std::sin(elevation),
                    m_LookAt.z + d * std::cos(elevation) * std::sin(yaw));
}

void CKVTCamera::Pan(float dx, float dz)
{
    const CVector3 v = CameraVec(m_Eye) - CameraVec(m_LookAt);
    // A locked camera moves along the map axes by its eye height: at height 1000 one unit moves
    // 10. A step that would take the look-at point out of bounds is dropped whole, not cut short.
    if (m_Locked) {
        const float k = m_Eye.y * kPanStep;
        const CVector3 move(-dx * k, 0.0f, dz * k);
        const CVector3 at = CameraVec(m_LookAt) + move;
        if (m_HasBounds && (at.x < m_MinX || at.x > m_MaxX || at.z < m_MinZ || at.z > m_MaxZ))
            return;
        m_LookAt = CameraPoint(at);
        m_Eye = CameraPoint(CameraVec(m_Eye) + move);
        m_Changed = true;
        return;
    }
    const float k = v.Length() * kPanStep;
    CVector3 n(v.x, 0.0f, v.z);
    if (!Usable(CameraPoint(n), "Blickrichtung"))
        return;
    n.Normalize();
    CVector3 s = Cross(n, CameraVec(m_Up));
    s.Normalize();
    const CVector3 m = s * (k * dx) + n * (k * dz);
    // SetLookAt may clamp the point at the map edge or glide its height, so the eye is set
    // afterwards, at the old offset from wherever the point ended.
    SetLookAt(CameraPoint(CameraVec(m_LookAt) - m), true);
    SetEye(CameraPoint(CameraVec(m_LookAt) + v));
}

void CKVTCamera::RotateZ(float)
{
    Logger().Warning("CKVTCamera::RotateZ ist nicht implementiert.\n");
}

// Turns about the vertical axis and keeps the height difference: in free flight the look-at point
// circles the eye, otherwise the eye circles the look-at point.
void CKVTCamera::RotateY(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    if (m_FreeFly) {
        const CVector3 w = CameraVec(m_LookAt) - CameraVec(m_Eye);
        SetLookAt(Vector3(m_Eye.x + w.x * c - w.z * s, m_Eye.y + w.y, m_Eye.z + w.x * s + w.z * c), false);
        return;
    }
    const CVector3 w = CameraVec(m_Eye) - CameraVec(m_LookAt);
    SetEye(Vector3(m_LookAt.x + w.x * c - w.z * s, m_LookAt.y + w.y, m_LookAt.z + w.x * s + w.z * c));
}

void CKVTCamera::Pitch(float a)
{
    if (m_Locked)
        return;
    const CVector3 v = CameraVec(m_Eye) - CameraVec(m_LookAt);
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(horizontal > 0.0f) && !(std::fabs(v.y) > 0.0f)) {
        Usable(CameraPoint(v), "Augpunkt minus Blickpunkt");
        return;
    }
    const float yaw = std::atan2(v.z, v.x);
    // The angle from the vertical, limited by the pitch range; SetEye limits the elevation.
    const float p = std::atan2(horizontal, v.y);
    // A positive angle brings the eye closer to the vertical. Together with the limit in SetEye, a
    // pitch range of 30 to 80 leaves elevations from 30 to 60.
    const float q = std::min(std::max(p - a, m_MinPitch * kDegree), m_MaxPitch * kDegree);
    const float d = v.Length();
    const float h = d * std::sin(q), y = d * std::cos(q);
    SetEye(Vector3(m_LookAt.x + h * std::cos(yaw), m_LookAt.y + y, m_LookAt.z + h * std::sin(yaw)));
}

// Only the sign of amount counts, and zero zooms out. A locked camera scales the eye height alone,
// from 1000 to 980 or 1020.
void CKVTCamera::ZoomStep(float amount)
{
    if (m_Locked) {
        m_Eye.y *= amount > 0.0f ? kLockedZoomIn : kLockedZoomOut;
        m_Changed = true;
        return;
    }
    CVector3 n = CameraVec(m_LookAt) - CameraVec(m_Eye);
    const float d = n.Length();
    if (!Usable(CameraPoint(n), "Zoomrichtung"))
        return;
    n.Normalize();
    SetEye(CameraPoint(CameraVec(m_Eye) + n * (amount > 0.0f ? kKeyZoomStep * d : -kKeyZoomStep * d)));
}

// Leaves the camera in place and applies no limits; it only reports where the eye would go. From
// 1000 away that is 620 going in and 1760 going out, or the present eye when there is no
// direction.
void CKVTCamera::Zoom(float amount, Vector3& destination)
{
    destination = m_Eye;
    CVector3 n = CameraVec(m_LookAt) - CameraVec(m_Eye);
    const float d = n.Length();
    if (!Usable(CameraPoint(n), "Zoomrichtung"))
        return;
    n.Normalize();
    destination = CameraPoint(CameraVec(m_Eye) + n * (amount > 0.0f ? kWheelIn * d : kWheelOut * d));
}

void CKVTCamera::MoveAlongView(float amount)
{
    CVector3 n = CameraVec(m_LookAt) - CameraVec(m_Eye);
    if (!Usable(CameraPoint(n), "Blickrichtung"))
        return;
    n.Normalize();
    // A fixed length per unit, not a share of the distance, computed once so that both points are
    // given the same shift even after SetEye has moved the eye.
    const CVector3 m = n * (amount * kPanStep);
    SetEye(CameraPoint(CameraVec(m_Eye) + m));
    SetLookAt(CameraPoint(CameraVec(m_LookAt) + m), false);
}

bool CKVTCamera::Update()
{
    const bool changed = m_Changed;
    m_Changed = false;
    return changed;
}

bool CKVTCamera::Apply(CRenderDevice& device)
{
    device.m_FieldOfView = m_Fov;
    if (m_AspectFactor > 0.0f)
        device.m_AspectFactor = m_AspectFactor;
    Matrix4 view;
    Mat4LookAt(view, m_Eye, m_LookAt, m_Up, m_Roll);
    device.SetViewTransform(view);
    Matrix4 rotation = view;
    // The translation sits in the fourth row; with it cleared, only the turn remains to be
    // inverted.
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    rotation.m[3][3] = 1.0f;
    Mat4Inverse(m_Billboard, rotation);

    const float d = GetDistance();
    device.m_NearPlane = d * kClipPerDistance + m_NearClip;
    device.m_FarPlane = d * kClipPerDistance + m_FarClip;
    Matrix4 projection;
    device.SetProjectionTransform(
        Mat4PerspectiveFov(projection, device.m_NearPlane, device.m_FarPlane, m_Fov, device.m_AspectFactor));

    StepFogFade();
    m_AppliedFogStart = d + m_FogStart;
    m_AppliedFogEnd = m_AppliedFogStart + m_FogEnd;
    if (m_FogEnd > 0.0f) {
        // Takes effect with the next frame's far plane, as this one is already set. At distance
        // 1600 with fog start 2000 and range 3000 the fog ends at 6600, and the next far plane
        // lies at 6700.
        m_FarClip = m_AppliedFogEnd;
    } else {
        // A level without a fog range would put the back clip at the fog's start and cut the
        // world off there: the clip stays and the fog lies beyond it.
        m_AppliedFogStart = device.m_FarPlane;
        m_AppliedFogEnd = device.m_FarPlane * 2.0f;
    }
    if (IGfxDevice* d3d = device.GetD3DDevice()) {
        d3d->SetRenderState(D3DRS_FOGCOLOR, m_FogColor);
        d3d->SetRenderState(D3DRS_FOGSTART, GfxFloatBits(m_AppliedFogStart));
        d3d->SetRenderState(D3DRS_FOGEND, GfxFloatBits(m_AppliedFogEnd));
    }
    // Runs after the view is handed over, so a glide shows in the following frame.
    return FollowTerrain(CameraPoint(CameraVec(m_Eye) - CameraVec(m_LookAt)), true);
}

void CKVTCamera::SetFog(uint32_t colour, float start, float end)
{
    // Ends a running fade, whose next step would otherwise overwrite the values set here.
    m_FogFadeSteps = 0;
    m_FogColor = colour;
    m_FogStart = start;
    m_FogEnd = end;
}

void CKVTCamera::FadeFog(int32_t steps, uint32_t colour, float start, float end)
{
    // Without steps or with a non-number the fog changes at once, and a start or end that is not
    // finite keeps its present value.
    if (steps <= 0 || !std::isfinite(start) || !std::isfinite(end)) {
        SetFog(colour, std::isfinite(start) ? start : m_FogStart, std::isfinite(end) ? end : m_FogEnd);
        return;
    }
    const float n = float(steps);
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        // Channels are kept as fractions so that rounding to bytes does not build up over the
        // steps. Red going from 0 to 255 in 10 steps gains 0.1 each time.
        m_FogChannel[i] = float((m_FogColor >> shift) & 0xFFu) / 255.0f;
        m_FogChannelStep[i] = (float((colour >> shift) & 0xFFu) / 255.0f - m_FogChannel[i]) / n;
    }
    m_FogStartStep = (start - m_FogStart) / n;
    m_FogEndStep = (end - m_FogEnd) / n;
    m_FogTarget = colour;
    m_FogTargetStart = start;
    m_FogTargetEnd = end;
    m_FogFadeSteps = steps;
}

void CKVTCamera::StepFogFade()
{
    if (m_FogFadeSteps <= 0)
        return;
    if (--m_FogFadeSteps == 0) {
        // The last step lands on the values asked for, whatever the rounding on the way.
        m_FogColor = m_FogTarget;
        m_FogStart = m_FogTargetStart;
        m_FogEnd = m_FogTargetEnd;
        return;
    }
    // The top byte keeps its old value until the last step takes over the target's.
    uint32_t colour = m_FogColor & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        // The clamp holds the channel within 8 bits, so it cannot spill into its neighbour when
        // shifted.
        m_FogChannel[i] = std::clamp(m_FogChannel[i] + m_FogChannelStep[i], 0.0f, 1.0f);
        colour |= uint32_t(std::lround(m_FogChannel[i] * 255.0f)) << (16 - 8 * i);
    }
    m_FogColor = colour;
    m_FogStart += m_FogStartStep;
    m_FogEnd += m_FogEndStep;
}

void CKVTCamera::SetUp(const Vector3& up)
{
    if (!Usable(up, "Oben-Vektor"))
        return;
    m_Up = up;
    m_Changed = true;
}

// Eye with look-at, up and roll are checked separately: a refused part keeps its old value, except
// the roll, which falls back to 0.
void CKVTCamera::SetViewRoll(const Vector3& eye, const Vector3& at, const Vector3& up, float roll)
{
    SetView(eye, at);
    SetUp(up);
    m_Roll = std::isfinite(roll) ? roll : 0.0f;
    m_Changed = true;
}

// Uses SetView because SetLookAt could clamp the point or change its height and so turn the view.
// When the ray of 100000 units meets no ground, nothing changes.
void CKVTCamera::AimAtTerrain(const CTerrain* terrain)
{
    if (!terrain)
        return;
    CVector3 n = CameraVec(m_LookAt) - CameraVec(m_Eye);
    if (!Usable(CameraPoint(n), "Blickrichtung"))
        return;
    n.Normalize();
    const Vector3 end = CameraPoint(CameraVec(m_Eye) + n * 100000.0f);
    Vector3 hit;
    // The eye stays: the point moves along the line of sight, so the picture does not change.
    if (terrain->IntersectSegment(m_Eye, end, hit))
        SetView(m_Eye, hit);
}

void CKVTCamera::SetFov(float fov)
{
    if (!std::isfinite(fov) || fov <= 0.0f)
        return;
    m_Fov = std::clamp(fov, 0.1f, 3.0f);
    m_Changed = true;
}

// Reads both curves at parameter 1 without advancing the flight; with no flight running the
// outputs stay untouched.
bool CKVTCamera::GetFlightEnd(Vector3& eye, Vector3& at) const
{
    if (!m_Flight.IsRunning())
        return false;
    eye = m_Flight.GetEyeSpline().Evaluate(1.0f);
    at = m_Flight.GetAtSpline().Evaluate(1.0f);
    return true;
}

void CKVTCamera::StartFlight(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms,
                             int32_t type)
{
    if (eyes.size() == 1 && ats.size() == 1) {
        // One position: a straight move from where the camera stands.
        m_Flight.Start({m_Eye, eyes.front()}, {m_LookAt, ats.front()}, ms, type);
        return;
    }
    m_Flight.Start(eyes, ats, ms, type);
}

// Returns 0 and leaves the view alone when the flight yields no position; otherwise SetView also
// centres the height band on the new look-at point.
int32_t CKVTCamera::AdvanceFlight(int32_t ms)
{
    Vector3 eye, at;
    if (!m_Flight.Advance(ms, eye, at))
        return 0;
    // A flight sets the view directly: its positions were chosen inside the limits.
    SetView(eye, at);
    return m_Flight.GetTimeLeft();
}
