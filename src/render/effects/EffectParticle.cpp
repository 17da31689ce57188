#include "render/effects/EffectParticle.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "render/effects/EffectManager.h"

#include <cmath>

CEffectParticle::CEffectParticle(CHandleManager* handles, const std::string& effectName, int32_t timeOut, bool freezed,
                                 float, int32_t startMs)
    : m_Handles(handles), m_TimeOut(timeOut), m_freezed(freezed), m_starttime(startMs), m_effectname(effectName)
{
    if (CEffectManager* manager = GetEffectManager())
        m_Effect = manager->GetEffect(effectName, !freezed);
    if (m_Effect)
        m_Effect->Start(uint32_t(std::max(startMs, 0)));
    else
        Logger().Warning("Konnte Effect \"%s\" nicht starten.\n", effectName.c_str());
}

void CEffectParticle::Stop()
{
    if (m_Effect)
        m_Effect->Stop();
    m_Stopped = true;
}

void CEffectParticle::SetScale(float s)
{
    m_Size = s;
    if (m_Effect)
        m_Effect->SetScale(s);
}

void CEffectParticle::SetPositionVector(const Vector3& p)
{
    m_Position = p;
    m_SourceDummyIsAnimated = false;
}

void CEffectParticle::SetPositionAndRotation(const Vector3& p, float rotY)
{
    SetPositionVector(p);
    m_YRot = rotY;
}

void CEffectParticle::SetRelativePosition(HID source, const Vector3& offset, float deltaYRot, bool getYRotFromSource)
{
    m_PosRelative = offset;
    m_SourceDummyIsAnimated = true;
    m_SourceHID = source;
    m_DeltaYRot = m_YRot = deltaYRot;
    m_GetYRotFromHID = getYRotFromSource;
}

void CEffectParticle::SetMoveTarget(const Vector3& t)
{
    if (m_Effect)
        m_Effect->SetMoveTarget(t);
}

void CEffectParticle::Follow()
{
    if (m_SourceHID == HID_INVALID || !m_SourceDummyIsAnimated)
        return;
    const CHandle* source = m_Handles ? m_Handles->GetHandle(m_SourceHID, false) : nullptr;
    if (!source) {
        m_SourceHID = HID_INVALID;
        return;
    }
    const Vector3& base = source->GetPosition();
    if (m_GetYRotFromHID) {
        // The offset turns with the object: about y by its yaw, then about x by its tilt.
        Matrix4 ry, rx, turn;
        Mat4RotationY(ry, source->GetYRot());
        Mat4RotationX(rx, source->GetXRot());
        Vector3 offset;
        Vec3TransformCoord(offset, m_PosRelative, Mat4Multiply(turn, rx, ry));
        m_Position = Vector3(base.x + offset.x, base.y + offset.y, base.z + offset.z);
        m_YRot = m_DeltaYRot + source->GetYRot();
    } else {
        m_Position = Vector3(base.x + m_PosRelative.x, base.y + m_PosRelative.y, base.z + m_PosRelative.z);
        m_YRot = m_DeltaYRot;
    }
}

int32_t CEffectParticle::TickFlags()
{
    m_TimeOut -= WORLD_EFFECT_STEP_MS;
    if (!m_Effect || m_TimeOut <= 0)
        return WORLDEFFECT_REMOVE;
    Follow();
    m_Effect->Move(m_Position, m_YRot);
    if (m_Effect->IsActive())
        return WORLDEFFECT_DRAW;
    return m_Effect->Stop() ? WORLDEFFECT_REMOVE : WORLDEFFECT_DRAW;
}

void CEffectParticle::UpdateFrame(int32_t)
{
    Follow();
    if (m_Effect)
        m_Effect->Move(m_Position, m_YRot);
}

void CEffectParticle::Render()
{
    if (!m_Effect)
        return;
    if (m_Handles && !m_Handles->IsPositionVisible(m_Position, -1, false))
        return;
    CEffectManager* manager = m_Effect->GetManager();
    if (CRenderDevice* device = manager ? manager->GetDevice() : nullptr) {
        Matrix4 identity;
        device->SetWorldTransform(Mat4Identity(identity));
    }
    m_Effect->Render();
}
