#pragma once
// CCameraSpline: a cubic Hermite curve through points, evaluated by one parameter from 0 (the
// first point) to 1 (the last). Camera flights run one for the eye and one for the look-at
// point; each key's time is its share of the parameter range.
//
// A spline of one point has one key whose end is the marker (-123456, -123456, -123456): it
// evaluates to that point everywhere (logged once), never to the marker.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/maths/Vector3.h"

class CRenderDevice;
struct TextureEntry;

struct CameraSplineKey {
    float time = 0.0f;
    Vector3 P0, T0, P1, T1;
    int type = 0; // 1 straight, 2 smooth, other: the tangents as given
};

class CCameraSpline {
public:
    enum : int { TYPE_STRAIGHT = 1, TYPE_SMOOTH = 2 };
    static const Vector3 NO_END;

    // The texture of the point markers, loaded by the first debug draw.
    static constexpr const char* DOT_TEXTURE = "data/Men\xfc/Dot.tga";

    CCameraSpline() = default;
    virtual ~CCameraSpline();
    // A copy takes the curve only; the marker texture stays with the spline that loaded it.
    CCameraSpline(const CCameraSpline& other) : m_Keys(other.m_Keys) {}
    CCameraSpline& operator=(const CCameraSpline& other)
    {
        m_Keys = other.m_Keys;
        return *this;
    }
    void AddPoint(const Vector3& point, const Vector3& tangent, float time, int type);
    void Clear() { m_Keys.clear(); }
    Vector3 Evaluate(float t) const;
    // Arc length of key i (100 straight pieces); 0 outside the keys.
    float GetSegmentLength(int i) const;
    void SetKeyTime(int i, float time);
    int GetKeyCount() const { return int(m_Keys.size()); }
    const CameraSplineKey& GetKey(int i) const { return m_Keys[std::size_t(i)]; }
    // The developer's view of the curve in the device's current camera, inside a frame: 101
    // samples joined by lines with a small dot on each, a big dot on every point and each key's
    // end tangent. Nothing without keys.
    void DebugDraw(CRenderDevice& device, uint32_t colour) const;

private:
    void UpdateTangents();
    // A square centred on the point, turned to face the eye of the device's view.
    static void DrawDot(CRenderDevice& device, const Vector3& point, float width, float height, uint32_t colour);

    std::vector<CameraSplineKey> m_Keys;
    mutable CRenderDevice* m_DotDevice = nullptr;
    mutable TextureEntry* m_DotTexture = nullptr;
};
