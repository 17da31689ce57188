/*
 * Runs one instance of an effect: it builds a running part for each template part, keeps their
 * common clock and position, and draws them. Start sets the clock, Move advances it and places the
 * effect, and Render updates the parts with the time reached before drawing them. The clock counts
 * milliseconds, while parts are updated in seconds. Parts point into the template, which must
 * therefore outlive the effect.
 */
#include "render/effects/Effect.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "render/effects/BillboardEffect.h"
#include "render/effects/EffectManager.h"
#include "render/effects/ObjectEffect.h"
#include "render/effects/ParticleEffect.h"

namespace {
// A move target this far away takes MOVEMENTTIME to reach.
constexpr float kMovementUnit = 128.0f;
// An effect drawn within this many ms before a Move counts as drawn.
constexpr uint32_t kDrawnWindowMs = 200;
} // namespace

CEffect::CEffect(CEffectManager* manager, CEffectTemplate* tmpl) : m_Manager(manager), m_Template(tmpl)
{
    Mat4Identity(m_SavedWorld);
    Mat4Identity(m_SavedView);
    Mat4Identity(m_WorldView);
    Mat4Identity(m_Rotation);
}

CEffect::~CEffect() = default;

// Takes ownership; the returned pointer stays good while the part is in m_Parts. Without
// initFromTemplate a billboard part has no layers until its Parse builds them.
CSubEffect* CEffect::Append(std::unique_ptr<CSubEffect> part, bool initFromTemplate)
{
    if (initFromTemplate && part->GetType() == SUBEFFECT_PARTICLE)
        static_cast<CParticleEffect*>(part.get())->CopyFromTemplate();
    if (initFromTemplate && part->GetType() == SUBEFFECT_BILLBOARD)
        static_cast<CBillboardEffect*>(part.get())->BuildLayers();
    m_Parts.push_back(std::move(part));
    SetScale(m_Scale);
    return m_Parts.back().get();
}

CSubEffect* CEffect::AddParticleEffect(bool initFromTemplate)
{
    auto tmpl = std::make_unique<CParticleEffectTemplate>(m_Template);
    auto* raw = tmpl.get();
    // The new part template goes into the effect's template, which owns it from here on. raw stays
    // valid because moving a unique_ptr does not move the object.
    m_Template->m_Parts.push_back(std::move(tmpl));
    return Append(std::make_unique<CParticleEffect>(this, raw), initFromTemplate);
}

CSubEffect* CEffect::AddBillboardEffect(bool initFromTemplate)
{
    auto tmpl = std::make_unique<CBillboardEffectTemplate>(m_Template);
    auto* raw = tmpl.get();
    m_Template->m_Parts.push_back(std::move(tmpl));
    return Append(std::make_unique<CBillboardEffect>(this, raw), initFromTemplate);
}

CSubEffect* CEffect::AddObjectEffect(bool initFromTemplate)
{
    auto tmpl = std::make_unique<CObjectEffectTemplate>(m_Template);
    auto* raw = tmpl.get();
    m_Template->m_Parts.push_back(std::move(tmpl));
    return Append(std::make_unique<CObjectEffect>(this, raw), initFromTemplate);
}

// For a part the template already has: only the running side is made, and the template is not
// extended. Unknown types are ignored.
void CEffect::AddPartOf(CSubEffectTemplate* tmpl)
{
    switch (tmpl->m_Type) {
    case SUBEFFECT_PARTICLE:
        Append(std::make_unique<CParticleEffect>(this, static_cast<CParticleEffectTemplate*>(tmpl)), true);
        break;
    case SUBEFFECT_BILLBOARD:
        Append(std::make_unique<CBillboardEffect>(this, static_cast<CBillboardEffectTemplate*>(tmpl)), true);
        break;
    case SUBEFFECT_OBJECT:
        Append(std::make_unique<CObjectEffect>(this, static_cast<CObjectEffectTemplate*>(tmpl)), true);
        break;
    default:
        break;
    }
}

void CEffect::Start(uint32_t startMs)
{
    // Setting all three times to now keeps time before the start out of the first Move and lets
    // the effect count as just drawn.
    m_LastUpdate = m_PreviousTime = m_CurrentTime = GetAnimationTime();
    m_Elapsed = startMs;
    for (auto& part : m_Parts)
        part->Start(int32_t(startMs));
}

bool CEffect::Stop()
{
    int32_t alive = 0;
    // Every part is stopped, and the sum tells whether something still lives on. True means the
    // effect is finished already.
    for (auto& part : m_Parts)
        alive += part->Stop();
    return alive == 0;
}

bool CEffect::IsActive() const
{
    for (const auto& part : m_Parts)
        if (part->IsActive())
            return true;
    return false;
}

void CEffect::SetPosition(const Vector3& p)
{
    m_Position = p;
    // The distance to the target has changed, so the travel time and the particles' life are
    // worked out again.
    if (m_HasMoveTarget)
        SetMoveTarget(m_MoveTarget);
}

void CEffect::SetRotationY(float radians)
{
    m_YRotation = radians;
    if (radians == 0.0f)
        Mat4Identity(m_Rotation);
    else
        Mat4RotationY(m_Rotation, radians);
}

void CEffect::SetMoveTarget(const Vector3& t)
{
    m_HasMoveTarget = true;
    m_MoveTarget = t;
    Vector3 d;
    Vec3Subtract(d, t, m_Position);
    float distance = Vec3Length(d);
    // A target at the effect's own place gets the full template time. Otherwise time grows with
    // distance: a template time of 2 and a distance of 64 give 1.
    if (distance == 0.0f)
        distance = kMovementUnit;
    m_MovementTime = m_Template->m_MovementTime * distance / kMovementUnit;
    for (auto& part : m_Parts)
        if (part->GetType() == SUBEFFECT_PARTICLE)
            static_cast<CParticleEffect*>(part.get())->SetLife(m_MovementTime);
}

void CEffect::SetScale(float s)
{
    // Written this way round to turn away NaN as well as zero and negatives; m_Scale is a divisor
    // below.
    if (!(s > 0.0f))
        return;
    // Parts multiply their present size, so they get the ratio: going from 2 to 3 passes 1.5.
    for (auto& part : m_Parts)
        part->ApplyScale(s / m_Scale);
    m_Scale = s;
}

void CEffect::Move(const Vector3& p, float rotY)
{
    const uint32_t now = GetAnimationTime();
    m_CurrentTime = now;
    const bool drawn = now - m_LastUpdate <= kDrawnWindowMs;
    // An effect neither drawn lately nor set to advance stands still: its clock and position are
    // left alone.
    if (drawn || m_Advance) {
        m_Elapsed += now - m_PreviousTime;
        SetPosition(p);
        SetRotationY(rotY);
        // A drawn effect is updated by Render. This call also stamps m_LastUpdate, so an undrawn
        // one counts as drawn for the next 200 ms and is updated only at about that interval.
        if (!drawn)
            Update();
    }
    // Moves on even when the effect stood still, so the time spent unseen is not added in one jump
    // later.
    m_PreviousTime = m_CurrentTime;
}

void CEffect::Update()
{
    const float seconds = float(m_Elapsed) * 0.001f;
    for (auto& part : m_Parts)
        part->Update(seconds);
    m_LastUpdate = m_CurrentTime;
}

void CEffect::Render()
{
    // Comes before the device check, so parts advance even when nothing can be drawn.
    Update();
    CRenderDevice* device = m_Manager ? m_Manager->GetDevice() : nullptr;
    if (!device)
        return;
    // Parts use the saved matrices to place their own vertices, so the device gets identity for
    // both while they draw and its own transforms back afterwards.
    m_SavedWorld = device->GetWorldTransform();
    m_SavedView = device->GetViewTransform();
    // A point goes through the world matrix first, then the view.
    Mat4Multiply(m_WorldView, m_SavedView, m_SavedWorld);
    Matrix4 identity;
    Mat4Identity(identity);
    device->SetWorldTransform(identity);
    device->SetViewTransform(identity);
    for (auto& part : m_Parts)
        part->Render();
    device->SetWorldTransform(m_SavedWorld);
    device->SetViewTransform(m_SavedView);
}
