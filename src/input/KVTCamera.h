#pragma once
// CKVTCamera: the game camera, an eye looking at a point on the map. The game engine owns it;
// its fog colour, start and end are saved inside the engine's element.
//
// TODO: the terrain bounds, steering (keys, screen edges, mouse look, wheel), rotation, tilt,
// zoom, the lock flag, field of view, the view and projection matrices and the camera's map
// rectangle are not built yet; until then the camera keeps eye, look-at and fog and reports a
// change once after each move.
#include "engine/maths/Vector3.h"
#include "game/GameServices.h"

#include <cstdint>

class CTextArchive;

class CKVTCamera : public IGameCamera {
public:
    bool Serialize(CTextArchive& archive) override;
    Vector3 GetEye() const override { return m_Eye; }
    Vector3 GetLookAt() const override { return m_LookAt; }
    void SetEye(const Vector3& eye) override;
    void SetLookAt(const Vector3& at) override;
    bool Update() override;
    void SetFog(uint32_t colour, float start, float end) override;

    uint32_t m_FogColor = 0;
    float m_FogStart = 0.0f;
    float m_FogEnd = 0.0f;

private:
    Vector3 m_Eye{0.0f, 1000.0f, -1000.0f};
    Vector3 m_LookAt{0.0f, 0.0f, 0.0f};
    bool m_Changed = true;
};
