/*
 * Draws eagles, fish swarms and surf waves from the state kept in their world particles.
 * DrawDecorativeEffect picks the drawing function by particle type; each one finds its model
 * through KeptModel, gives up if the state is hidden, the model is missing or its bounding sphere
 * is off screen, then chooses a state block and places its copies with DrawAt. DrawAt leaves its
 * matrix on the device, so the world transform is set to identity once at the end.
 */
#include "render/effects/DecorativeEffects.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/Matrix4.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "world/WorldEffectKinds.h"

#include <algorithm>

namespace {
// The fish swim circles of up to this radius round their place.
constexpr float kSwarmReach = 140.0f;
// Wave type 0 is drawn with tint 2, other types with 1, which DrawAt treats as untinted.
constexpr float kWavesTint[2] = {2.0f, 1.0f};

C3DObject* ModelOf(CModelManager* models, const KeptMesh& kept)
{
    return KeptModel(models, kept);
}

bool OnScreen(CRenderDevice& device, const Vector3& at, float radius)
{
    return device.SphereInFrustum(at.x, at.y, at.z, radius) > 0;
}

void DrawAt(CRenderDevice& device, C3DObject& model, const Vector3& at, float yaw, const Vector3& scale, float tint,
            float alpha)
{
    Matrix4 translation, rotation, scaling, turned, world;
    Mat4TranslationVec(translation, at);
    Mat4RotationY(rotation, yaw);
    Mat4ScalingVec(scaling, scale);
    // The right-hand matrix acts first: the model is scaled, then turned, then moved to its place.
    // Another order would scale or swing the position too.
    Mat4Multiply(turned, translation, rotation);
    Mat4Multiply(world, turned, scaling);
    device.SetWorldTransform(world);
    model.SetWorldMatrix(world);
    if (tint == 1.0f)
        model.UpdateAndRender(alpha, false);
    else
        model.UpdateAndRenderTinted(tint, tint, tint, alpha, false);
}

void DrawEagle(CRenderDevice& device, CModelManager* models, const EagleState& s)
{
    C3DObject* model = ModelOf(models, s.m_EagleMesh);
    if (!s.m_Visible || !model || !OnScreen(device, s.m_Pos, model->GetBoundingRadius(false)))
        return;
    device.ApplyStateBlock("Objects");
    DrawAt(device, *model, s.m_Pos, s.m_Rot, Vector3(1.0f, 1.0f, 1.0f), 1.0f, 1.0f);
}

void DrawFishSwarm(CRenderDevice& device, CModelManager* models, const FishSwarmState& s)
{
    C3DObject* model = ModelOf(models, s.m_FishMesh);
    // One sphere stands for the whole swarm, so the model's radius is widened by how far a fish
    // may be from the centre.
    if (!s.m_Visible || !model || !OnScreen(device, s.m_Position, model->GetBoundingRadius(false) + kSwarmReach))
        return;
    device.ApplyStateBlock("Objects");
    // Keeps the kept count within 0..FISH_SWARM_FISHES, so a negative one draws nothing.
    const int32_t fishes = std::min(std::max(s.m_numFishes, 0), FISH_SWARM_FISHES);
    for (int32_t i = 0; i < fishes; ++i)
        DrawAt(device, *model, s.m_Pos[i], s.m_Rot[i], Vector3(1.0f, 1.0f, 1.0f), 1.0f, 1.0f);
}

void DrawSurfWaves(CRenderDevice& device, CModelManager* models, const SurfWavesState& s)
{
    C3DObject* model = ModelOf(models, s.m_SurfMesh);
    if (!s.m_Visible || !model || !OnScreen(device, s.m_CenterPos, s.m_BoundingSphere))
        return;
    device.ApplyStateBlock("Footprint");
    const float tint = kWavesTint[s.m_WaveType == 0 ? 0 : 1];
    for (int32_t i = 0; i < s.m_numWaves; ++i)
        DrawAt(device, *model, s.m_Pos[i], s.m_YRot, s.m_Scale[i], tint, s.m_Transparency[i]);
}
} // namespace

C3DObject* KeptModel(CModelManager* models, const KeptMesh& kept)
{
    if (C3DObject* own = C3DObject::Of(kept.Get()))
        return own;
    // Null without a manager or a file name; the drawing functions then skip the effect.
    return models && !kept.name.empty() ? models->GetSharedObject(kept.name, 0, 0) : nullptr;
}

bool DrawDecorativeEffect(CRenderDevice& device, CModelManager* models, const CWorldParticle& particle)
{
    // The casts rely on the type value matching the particle's class. Other kinds return before
    // the device is touched.
    switch (particle.GetType()) {
    case WORLD_EFFECT_EAGLE: DrawEagle(device, models, static_cast<const CEagleParticle&>(particle).State()); break;
    case WORLD_EFFECT_FISH_SWARM: DrawFishSwarm(device, models, static_cast<const CFishSwarmParticle&>(particle).State()); break;
    case WORLD_EFFECT_SURF_WAVES: DrawSurfWaves(device, models, static_cast<const CSurfWavesParticle&>(particle).State()); break;
    default: return false;
    }
    Matrix4 identity;
    Mat4Identity(identity);
    device.SetWorldTransform(identity);
    return true;
}
