#pragma once
// CViewVolume: what the camera's pyramid covers of the map. The four edges of the pyramid,
// from the near to the far plane, are cut to the band of heights the ground and the objects on
// it can have; the cells under what is left form the map rectangle the frame works on.
#include "engine/maths/Vector3.h"

#include <cstdint>

class CViewVolume {
public:
    // fov: vertical field of view (radians); xFactor: height / width, as the projection takes it.
    CViewVolume(const Vector3& eye, const Vector3& at, float nearPlane, float farPlane, float fov, float xFactor);

    // Cells (tile sizes in world units) under the volume between the two heights; false when the
    // volume does not reach that band (a camera looking at the sky).
    bool GetMapRect(int32_t tileX, int32_t tileZ, float low, float high, int32_t& left, int32_t& top,
                    int32_t& right, int32_t& bottom) const;

private:
    Vector3 m_Eye;
    Vector3 m_Edges[4];
    float m_Near;
    float m_Far;
};
