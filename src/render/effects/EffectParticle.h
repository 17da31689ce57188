#pragma once
// CEffectParticle: a world effect object that plays one .pef effect at a fixed position, on a
// game object (at an offset, turned with it) or streaming toward a drain object. It reads the
// objects it follows; it never changes them.
#include "objects/HID.h"
#include "render/effects/Effect.h"
#include "render/effects/WorldEffect.h"

#include <memory>
#include <string>

class CHandleManager;

inline constexpr int32_t EFFECT_TIMEOUT_ENDLESS = 0x7FFFFFFF;

class CEffectParticle : public CWorldEffect {
public:
    // Requests the effect of the file from the running effect manager (logged when it cannot).
    CEffectParticle(CHandleManager* handles, const std::string& effectName, int32_t timeOut, bool freezed, float notUsed,
                    int32_t startMs);

    int32_t GetType() const override { return 9; }
    void Stop() override;
    void SetScale(float s) override;
    void SetPosition(float x, float y, float z) override { m_Position = Vector3(x, y, z); }
    void Render() override;
    int32_t TickFlags() override;
    void UpdateFrame(int32_t frameMs) override;

    void SetPositionVector(const Vector3& p);
    void SetPositionAndRotation(const Vector3& p, float rotY);
    // Rides on the object at the offset, turned with it when getYRotFromSource is set.
    void SetRelativePosition(HID source, const Vector3& offset, float deltaYRot, bool getYRotFromSource);
    void SetMoveTarget(const Vector3& t);
    const Vector3& GetPosition() const { return m_Position; }
    CEffect* GetEffect() const { return m_Effect.get(); }
    bool IsStopped() const { return m_Stopped; }

private:
    void Follow();

    CHandleManager* m_Handles;
    std::unique_ptr<CEffect> m_Effect;
    Vector3 m_Position;
    float m_Size = 1.0f;
    int32_t m_TimeOut;
    HID m_SourceHID = HID_INVALID;
    bool m_SourceDummyIsAnimated = false;
    Vector3 m_PosRelative;
    float m_YRot = 0.0f, m_DeltaYRot = 0.0f;
    [[maybe_unused]] bool m_freezed;
    [[maybe_unused]] int32_t m_starttime;
    std::string m_effectname;
    bool m_GetYRotFromHID = true;
    bool m_Stopped = false;
};
