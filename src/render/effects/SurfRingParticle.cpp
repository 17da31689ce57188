/*
 * Ages, culls and draws one spreading ring on the water. Each TickFlags grows the scale, takes the
 * alpha from a sine phase and moves that phase on; when the phase reaches pi the ring stops itself
 * and is reported for removal. Until then IsVisible decides whether the ring is to be drawn, and
 * Render uses the scale and alpha of the last tick.
 */
#include "render/effects/SurfRingParticle.h"

#include "engine/device/RenderDevice.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "objects/HandleManager.h"

#include <cmath>

namespace surf {
constexpr float kGrowth = 0.1f, kPhaseStep = 0.1f, kPi = 3.14159265f;
constexpr float kTint = 1.5f;
// The fog around the ring's cell must show more than the discovered ground.
constexpr int32_t kFogShown = 1;
} // namespace surf

const char* const CSurfRingEffect::kModelFile = "Data/Q3D/MISC/Surf/einheit_brandung01.qmo";

CSurfRingEffect::CSurfRingEffect(CHandleManager* handles, CRenderDevice* device, CModelManager* models,
                                     const Vector3& position, float yRot, int32_t kind)
    : m_Handles(handles), m_Device(device), m_YRot(yRot), m_Position(position), m_Type(kind)
{
    // An effect of another kind gets no model: it stays invisible but still ages and ends.
    if (kind == kRingKind && models)
        m_Model = models->GetSharedObject(kModelFile, 0, 0);
}

bool CSurfRingEffect::IsVisible()
{
    if (!m_Model)
        return m_Visible = false;
    const Vector3 centre = m_Model->GetBoundingCenter(false);
    const float radius = m_Model->GetBoundingRadius(false) * m_Scale;
    // Without a device there is no frustum to test, so the ring counts as in view and only the fog
    // can hide it.
    m_Visible = !m_Device ||
                m_Device->SphereInFrustum(m_Position.x + centre.x, m_Position.y + centre.y, m_Position.z + centre.z, radius) > 0;
    if (m_Visible && m_Handles) {
        const int32_t cellX = int32_t(m_Position.x / float(m_Handles->GetTileSize(0)));
        const int32_t cellZ = int32_t(m_Position.z / float(m_Handles->GetTileSize(2)));
        m_Visible = m_Handles->FogQueries().GetFogStateAround(cellX, cellZ, -1, 0) > surf::kFogShown;
    }
    return m_Visible;
}

int32_t CSurfRingEffect::TickFlags()
{
    m_Scale += surf::kGrowth;
    // The phase starts at pi/2, so the first tick gives 0.5. The sixteenth addition of 0.1 brings
    // it to about 3.17, past pi, and that tick removes the ring.
    m_Transparency = std::sin(m_rad) * 0.5f;
    m_rad += surf::kPhaseStep;
    if (m_rad >= surf::kPi)
        Stop();
    if (m_Stopped)
        return WORLDEFFECT_REMOVE;
    return IsVisible() ? WORLDEFFECT_DRAW : WORLDEFFECT_KEEP;
}

void CSurfRingEffect::Render()
{
    if (!m_Model || !m_Device)
        return;
    m_Device->ApplyStateBlock("Footprint");
    Matrix4 translation, rotation, scaling, turned, world;
    Mat4TranslationVec(translation, m_Position);
    Mat4RotationY(rotation, m_YRot);
    // Only x and z are scaled, so the ring spreads without gaining height.
    Mat4ScalingVec(scaling, Vector3(m_Scale, 1.0f, m_Scale));
    Mat4Multiply(turned, translation, rotation);
    Mat4Multiply(world, turned, scaling);
    m_Device->SetWorldTransform(world);
    m_Model->UpdateAndRenderTinted(surf::kTint, surf::kTint, surf::kTint, m_Transparency, false);
    // The world transform goes back to identity so that this ring's matrix does not carry over
    // into later drawing.
    Matrix4 identity;
    Mat4Identity(identity);
    m_Device->SetWorldTransform(identity);
}
