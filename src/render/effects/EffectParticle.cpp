/*
 * Runs one effect as a world object. On each tick the time-out drops, Follow works out position
 * and yaw from the followed objects, the effect is moved there, and the result says whether to
 * draw or remove. UpdateFrame repeats the follow and move without the time-out. Stop and SetScale
 * are recorded in m_State even when no effect could be made.
 */
#include "render/effects/EffectParticle.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "render/effects/EffectManager.h"

#include <cmath>

CEffectParticle::CEffectParticle(CHandleManager* handles, const std::string& effectName, int32_t timeOut, bool freezed,
                                 float, int32_t startMs)
    : m_Handles(handles)
{
    m_State.m_TimeOut = timeOut;
    m_State.m_freezed = freezed;
    m_State.m_starttime = startMs;
    m_State.m_effectname = effectName;
    // A negative start time begins at 0, while m_State keeps the value as given. Without an effect
    // the object still exists, and its first tick asks for removal.
    if (CEffectManager* manager = GetEffectManager())
        m_Effect = manager->GetEffect(effectName, !freezed);
    if (m_Effect)
        m_Effect->Start(uint32_t(std::max(startMs, 0)));
    else
        Logger().Warning("Konnte Effect \"%s\" nicht starten.\n", effectName.c_str());
}

// The stop comes last, after start and scale, so that an effect stopped before saving does not go
// on emitting. The time-out continues from the saved members.
CEffectParticle::CEffectParticle(CHandleManager* handles, const EffectParticleMembers& saved)
    : m_Handles(handles), m_State(saved)
{
    if (CEffectManager* manager = GetEffectManager())
        m_Effect = manager->GetEffect(m_State.m_effectname, !m_State.m_freezed);
    if (!m_Effect)
        return;
    m_Effect->Start(uint32_t(std::max(m_State.m_starttime, 0)));
    m_Effect->SetScale(m_State.m_Size);
    if (m_State.m_Stopped)
        m_Effect->Stop();
}

bool CEffectParticle::Serialize(CTextArchive& archive)
{
    // The game's own effects are saved as CEffectParticleState; this writes a shown copy's members.
    EffectParticleMembers saved = m_State;
    saved.Serialize(archive);
    return true;
}

void CEffectParticle::Stop()
{
    if (m_Effect)
        m_Effect->Stop();
    m_State.m_Stopped = true;
}

void CEffectParticle::SetScale(float s)
{
    m_State.m_Size = s;
    if (m_Effect)
        m_Effect->SetScale(s);
}

void CEffectParticle::SetPositionVector(const Vector3& p)
{
    m_State.m_Position = p;
    // Otherwise the next Follow would move the effect back to the source it rides on.
    m_State.m_SourceDummyIsAnimated = false;
}

void CEffectParticle::SetPositionAndRotation(const Vector3& p, float rotY)
{
    SetPositionVector(p);
    m_State.m_YRot = rotY;
}

void CEffectParticle::SetRelativePosition(HID source, const Vector3& offset, float deltaYRot, bool getYRotFromSource)
{
    m_State.m_PosRelative = offset;
    m_State.m_SourceDummyIsAnimated = true;
    m_State.m_SourceHID = source;
    // Setting both makes the yaw hold before the first Follow, which then rebuilds m_YRot from the
    // delta: 0.5 plus a source yaw of 1.0 gives 1.5 when the yaw is taken from the source.
    m_State.m_DeltaYRot = m_State.m_YRot = deltaYRot;
    m_State.m_GetYRotFromHID = getYRotFromSource;
}

// The dummy's position is in the object's own space, so the world matrix carries it into the
// world.
Vector3 CEffectParticle::PlaceOn(CHandle& object, const std::string& dummy)
{
    Vector3 local;
    if (!dummy.empty() && object.GetDummyPosition(dummy, local)) {
        Vector3 world;
        Vec3TransformCoord(world, local, object.GetWorldMatrix());
        return world;
    }
    return object.GetPosition();
}

void CEffectParticle::AttachToSource(HID source, const std::string& dummyName, bool animated, float deltaYRot)
{
    m_State.m_SourceHID = source;
    m_State.m_SourceDummyName = dummyName;
    m_State.m_SourceDummyIsAnimated = animated;
    m_State.m_DeltaYRot = deltaYRot;
    // Follow works out the place from here on. Otherwise it is read once, and a handle that yields
    // no object leaves the position as it was.
    if (animated)
        return;
    if (CHandle* object = m_Handles ? m_Handles->GetHandle(source, false) : nullptr)
        m_State.m_Position = PlaceOn(*object, dummyName);
}

void CEffectParticle::AttachToDrain(HID drain, const std::string& dummyName, bool animated, float deltaYRot)
{
    m_State.m_DrainHID = drain;
    m_DrainDummyName = dummyName;
    m_State.m_DrainDummyIsAnimated = animated;
    m_State.m_DeltaYRot = deltaYRot;
    if (animated || !m_Effect)
        return;
    if (CHandle* object = m_Handles ? m_Handles->GetHandle(drain, false) : nullptr)
        m_Effect->SetMoveTarget(PlaceOn(*object, dummyName));
}

void CEffectParticle::SetMoveTarget(const Vector3& t)
{
    if (m_Effect)
        m_Effect->SetMoveTarget(t);
}

// Source first, then drain: with both animated, the drain's yaw replaces the one worked out from
// the source. A lost source clears both handles, so neither branch runs again until a new attach.
void CEffectParticle::Follow()
{
    EffectParticleMembers& s = m_State;
    if (s.m_SourceHID != HID_INVALID && s.m_SourceDummyIsAnimated) {
        CHandle* source = m_Handles ? m_Handles->GetHandle(s.m_SourceHID, false) : nullptr;
        if (!source) {
            // A stream whose source died stays where it was.
            s.m_SourceHID = s.m_DrainHID = HID_INVALID;
            return;
        }
        Vector3 dummy;
        // The dummy is tested here first because PlaceOn would fall back to the bare object
        // position and lose m_PosRelative.
        if (!s.m_SourceDummyName.empty() && source->GetDummyPosition(s.m_SourceDummyName, dummy)) {
            s.m_Position = PlaceOn(*source, s.m_SourceDummyName);
        } else if (s.m_GetYRotFromHID) {
            // The offset turns with the object: about y by its yaw, then about x by its tilt.
            const Vector3& base = source->GetPosition();
            Matrix4 ry, rx, turn;
            Mat4RotationY(ry, source->GetYRot());
            Mat4RotationX(rx, source->GetXRot());
            Vector3 offset;
            Vec3TransformCoord(offset, s.m_PosRelative, Mat4Multiply(turn, rx, ry));
            s.m_Position = Vector3(base.x + offset.x, base.y + offset.y, base.z + offset.z);
        } else {
            const Vector3& base = source->GetPosition();
            s.m_Position = Vector3(base.x + s.m_PosRelative.x, base.y + s.m_PosRelative.y, base.z + s.m_PosRelative.z);
        }
        s.m_YRot = s.m_DeltaYRot + (s.m_GetYRotFromHID ? source->GetYRot() : 0.0f);
    }
    if (s.m_DrainHID != HID_INVALID && s.m_DrainDummyIsAnimated) {
        CHandle* drain = m_Handles ? m_Handles->GetHandle(s.m_DrainHID, false) : nullptr;
        if (!drain) {
            s.m_DrainHID = HID_INVALID;
            return;
        }
        if (m_Effect)
            m_Effect->SetMoveTarget(PlaceOn(*drain, m_DrainDummyName));
        s.m_YRot = drain->GetYRot();
    }
}

int32_t CEffectParticle::TickFlags()
{
    m_State.m_TimeOut -= WORLD_EFFECT_STEP_MS;
    if (!m_Effect || m_State.m_TimeOut <= 0)
        return WORLDEFFECT_REMOVE;
    Follow();
    m_Effect->Move(m_State.m_Position, m_State.m_YRot);
    if (m_Effect->IsActive())
        return WORLDEFFECT_DRAW;
    // An inactive effect may still have live particles: Stop is asked again on each such tick, and
    // the object goes on drawing until it reports none left.
    return m_Effect->Stop() ? WORLDEFFECT_REMOVE : WORLDEFFECT_DRAW;
}

void CEffectParticle::UpdateFrame(int32_t)
{
    Follow();
    if (m_Effect)
        m_Effect->Move(m_State.m_Position, m_State.m_YRot);
}

void CEffectParticle::Render()
{
    if (!m_Effect)
        return;
    // Fog suppresses just the drawing; ticks and the time-out go on.
    if (m_Handles && !m_Handles->FogQueries().IsPositionVisible(m_State.m_Position, -1, false))
        return;
    CEffectManager* manager = m_Effect->GetManager();
    if (CRenderDevice* device = manager ? manager->GetDevice() : nullptr) {
        Matrix4 identity;
        device->SetWorldTransform(Mat4Identity(identity));
    }
    m_Effect->Render();
}
