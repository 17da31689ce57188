#pragma once
// CSurfRingEffect: the drawn ring of surf that spreads and fades around a unit wading or swimming:
// the walking behaviour asks for one at a step in water. It lives sixteen steps, growing from
// 0.8 to 2.4 times its model while its alpha falls from 0.5 to nothing. Only kind 2 has a
// model (shared, not owned).
#include "render/effects/WorldEffect.h"
#include "engine/maths/Vector3.h"

#include <string>

class C3DObject;
class CHandleManager;
class CModelManager;
class CRenderDevice;

class CSurfRingEffect : public CWorldEffect {
public:
    static constexpr int32_t kRingKind = 2;
    static const char* const kModelFile;

    // position: x and z of the ring; its height is the water level the caller gives.
    CSurfRingEffect(CHandleManager* handles, CRenderDevice* device, CModelManager* models, const Vector3& position,
                      float yRot, int32_t kind);

    int32_t GetType() const override { return 2; }
    int32_t GetRenderPasses() const override { return WORLDEFFECT_PASS_EFFECTS; }
    bool IsVisible() override;
    void Stop() override { m_Stopped = true; }
    void Render() override;
    int32_t TickFlags() override;

    float GetScale() const { return m_Scale; }
    float GetTransparency() const { return m_Transparency; }
    const Vector3& GetPosition() const { return m_Position; }
    bool HasModel() const { return m_Model != nullptr; }
    int32_t GetKind() const { return m_Type; }

private:
    CHandleManager* m_Handles;
    CRenderDevice* m_Device;
    C3DObject* m_Model = nullptr;
    float m_YRot;
    Vector3 m_Position;
    int32_t m_Type;
    bool m_Stopped = false;
    bool m_Visible = false;
    float m_Scale = 0.8f;
    float m_Transparency = 0.0f;
    float m_rad = 1.5707964f;
};
