#pragma once
// CKVTCamera: the game camera, an eye looking at a point on the map. The game engine owns it
// and steers it with the player's keys and mouse; its fog colour, start and end are saved
// inside the engine's element.
//
// Presentation only: floats throughout, and nothing of the camera is read back by the
// simulation. The look-at point stays inside the map bounds and a fixed height above the
// ground or the water; the eye keeps between the min and max distance and pitch unless the
// camera is locked, flies freely or is unconstrained (camera flights). Limits come from
// "data/gifcon/camerasetup.ini".
//
// A move that would make a non-number (a zero-length direction: eye on the look-at point) is
// refused with a log line and leaves the camera where it was, so the view is always defined.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "input/CameraFlight.h"
#include "game/GameServices.h"
#include "render/world/DrawnCamera.h"

#include <cstdint>
#include <string>
#include <vector>

class CTextArchive;
class CTerrain;

class CKVTCamera : public IGameCamera, public IDrawnCamera {
public:
    static constexpr const char* SETUP_FILE = "data/gifcon/camerasetup.ini";
    static constexpr float LOOKAT_ABOVE_GROUND = 80.0f;

    CKVTCamera();
    // Reads the limits from a set-up file; false when it does not open (defaults stay).
    bool ReadSetup(const std::string& path);
    void ReadSetupText(const std::string& text);
    // max distance = ("CamMaxDistance" x 0.05 + 0.5) x configured max distance.
    void UpdateMaxDistance(int camMaxDistanceSetting);

    bool Serialize(CTextArchive& archive) override;
    Vector3 GetEye() const override { return m_Eye; }
    Vector3 GetLookAt() const override { return m_LookAt; }
    void SetEye(const Vector3& eye) override;
    void SetLookAt(const Vector3& at) override { SetLookAt(at, false); }
    void SetLookAt(const Vector3& at, bool smooth);
    void SetView(const Vector3& eye, const Vector3& at) override;
    bool Update() override;
    bool Apply(CRenderDevice& device) override;
    void SetFog(uint32_t colour, float start, float end) override;
    // One step of the fade with every applied frame.
    void FadeFog(int32_t steps, uint32_t colour, float start, float end) override;
    bool IsFogFading() const { return m_FogFadeSteps > 0; }
    void SetMapBounds(float maxX, float maxZ) override;
    void SetTerrain(const CTerrain* terrain) override { m_Terrain = terrain; }
    void Pan(float dx, float dz) override;
    void RotateY(float radians) override;
    // The camera does not roll by the player's moves; a call only says so in the log.
    void RotateZ(float radians);
    // Always usable; a caller may ask before it steers.
    bool IsAvailable() const { return true; }
    void Pitch(float radians) override;
    void ZoomStep(float amount) override;
    void Zoom(float amount, Vector3& eyeDestination) override;
    void MoveAlongView(float amount) override;
    float GetMouseSpeedFactor() const override { return m_MouseSpeedFactor; }
    float GetZoomSpeedFactor() const { return m_ZoomSpeedFactor; }
    void SetLocked(bool locked) override { m_Locked = locked; }
    void SetUp(const Vector3& up) override;
    // Eye, look-at and up as given (past every limit) with a roll about the view axis.
    void SetViewRoll(const Vector3& eye, const Vector3& at, const Vector3& up, float roll);
    // The look-at point onto the ground where the view ray meets the terrain.
    void AimAtTerrain(const CTerrain* terrain);
    void StartFlight(const std::vector<Vector3>& eyes, const std::vector<Vector3>& ats, int32_t ms,
                     int32_t type) override;
    void StartPathFlight(const std::vector<PathPoint>& points, int32_t ms, int32_t type) override
    {
        m_Flight.StartPath(points, ms, type);
    }
    int32_t AdvanceFlight(int32_t ms) override;
    void StopFlight() override { m_Flight.Stop(); }
    bool GetFlightEnd(Vector3& eye, Vector3& at) const override;
    void LookAtTerrain() override { AimAtTerrain(m_Terrain); }
    const CCameraFlight& GetFlight() const { return m_Flight; }
    void GetFlightCurves(const CCameraSpline*& eye, const CCameraSpline*& at) const override
    {
        eye = &m_Flight.GetEyeSpline();
        at = &m_Flight.GetAtSpline();
    }
    Vector3 GetUp() const override { return m_Up; }
    float GetRoll() const override { return m_Roll; }
    // The inverse of the view's rotation, for sprites that face the camera.
    const Matrix4& GetBillboardMatrix() const { return m_Billboard; }
    float GetNearClip() const { return m_NearClip; }
    float GetFarClip() const { return m_FarClip; }
    // Where the fog starts and ends in the last applied frame (eye-distance units).
    float GetAppliedFogStart() const { return m_AppliedFogStart; }
    float GetAppliedFogEnd() const { return m_AppliedFogEnd; }
    bool IsLocked() const { return m_Locked; }
    bool IsFreeFly() const override { return m_FreeFly; }
    void SetFreeFly(bool on) override { m_FreeFly = on; }
    void SetConstrained(bool on) { m_Constrained = on; }

    float GetDistance() const;
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetMinPitch() const { return m_MinPitch; }
    float GetMaxPitch() const { return m_MaxPitch; }
    float GetFov() const override { return m_Fov; }
    // Stored camera positions bring their own; values outside the set-up's range are clamped.
    void SetFov(float fov) override;
    // The compass angle of the view (radians).
    float GetHeading() const;

    uint32_t m_FogColor = 0;
    // Saved under the old names: the fog's start beyond the look-at distance and its range.
    float m_FogStart = 0.0f;
    float m_FogEnd = 0.0f;

private:
    bool FollowTerrain(const Vector3& offset, bool smooth);
    void StepFogFade();
    float GroundAt(float x, float z) const;
    // Refuses a vector with a non-number or a zero length; logs why.
    static bool Usable(const Vector3& v, const char* what);

    float m_MinDistance = 50.0f;
    float m_MaxDistance = 10000.0f;
    float m_ConfiguredMaxDistance = 10000.0f;
    float m_MinPitch = 0.0f;
    float m_MaxPitch = 90.0f;
    float m_Fov = 0.75f;
    float m_MouseSpeedFactor = 1.0f;
    float m_ZoomSpeedFactor = 1.0f;
    bool m_Locked = false;
    bool m_FreeFly = false;
    bool m_Constrained = true;
    float m_MaxX = 0.0f, m_MaxZ = 0.0f, m_MinX = 0.0f, m_MinZ = 0.0f;
    bool m_HasBounds = false;
    const CTerrain* m_Terrain = nullptr;
    float m_BandLow = -300.0f, m_BandHigh = 300.0f;
    Vector3 m_Eye{0.0f, 1000.0f, -1000.0f};
    Vector3 m_LookAt{0.0f, 0.0f, 0.0f};
    Vector3 m_Up{0.0f, 1.0f, 0.0f};
    float m_Roll = 0.0f;
    // The device's clip planes beyond the eye distance ("FRONTCLIP", "BACKCLIP"); the far one
    // follows the fog's end from frame to frame. The default back clip takes in a whole map.
    float m_NearClip = 1.0f;
    float m_FarClip = 40000.0f;
    // "ASPECTRATIO"; 0 leaves the device's own (the window's height over its width).
    float m_AspectFactor = 0.0f;
    float m_AppliedFogStart = 0.0f;
    float m_AppliedFogEnd = 0.0f;
    Matrix4 m_Billboard;
    uint32_t m_LastFollowTime = 0;
    bool m_Changed = true;
    CCameraFlight m_Flight;
    // A fog fade under way: steps left, red/green/blue as fractions, and where it ends.
    int32_t m_FogFadeSteps = 0;
    float m_FogChannel[3] = {};
    float m_FogChannelStep[3] = {};
    float m_FogStartStep = 0.0f, m_FogEndStep = 0.0f;
    uint32_t m_FogTarget = 0;
    float m_FogTargetStart = 0.0f, m_FogTargetEnd = 0.0f;
};
