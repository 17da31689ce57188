#pragma once
// CEffectParticle: a world effect object that plays one .pef effect at a fixed position, on a
// game object (at an offset or a dummy, turned with it) or streaming toward a drain object. It
// reads the objects it follows; it never changes them.
#include "objects/HID.h"
#include "render/effects/Effect.h"
#include "render/effects/WorldEffect.h"
#include "world/WorldEffectKinds.h"

#include <memory>
#include <string>

class CHandle;
class CHandleManager;

inline constexpr int32_t EFFECT_TIMEOUT_ENDLESS = 0x7FFFFFFF;

class CEffectParticle : public CWorldEffect {
public:
    // Requests the effect of the file from the running effect manager (logged when it cannot).
    CEffectParticle(CHandleManager* handles, const std::string& effectName, int32_t timeOut, bool freezed, float notUsed,
                    int32_t startMs);
    // An effect a savegame kept: requested and started again from its start; one that had been
    // stopped is stopped at once.
    CEffectParticle(CHandleManager* handles, const EffectParticleMembers& saved);

    int32_t GetType() const override { return 9; }
    void Stop() override;
    void SetScale(float s) override;
    void SetPosition(float x, float y, float z) override { m_State.m_Position = Vector3(x, y, z); }
    void Render() override;
    int32_t TickFlags() override;
    void UpdateFrame(int32_t frameMs) override;
    bool Serialize(CTextArchive& archive) override;

    void SetPositionVector(const Vector3& p);
    void SetPositionAndRotation(const Vector3& p, float rotY);
    // Rides on the object at the offset, turned with it when getYRotFromSource is set.
    void SetRelativePosition(HID source, const Vector3& offset, float deltaYRot, bool getYRotFromSource);
    // Starts at the object (at its dummy when the model has one of that name); with animated it
    // follows every frame, else it takes the place once now.
    void AttachToSource(HID source, const std::string& dummyName, bool animated, float deltaYRot);
    // Streams toward the object (its dummy); with animated the target follows it.
    void AttachToDrain(HID drain, const std::string& dummyName, bool animated, float deltaYRot);
    void SetMoveTarget(const Vector3& t);
    const Vector3& GetPosition() const { return m_State.m_Position; }
    CEffect* GetEffect() const { return m_Effect.get(); }
    bool IsStopped() const { return m_State.m_Stopped; }
    const EffectParticleMembers& GetMembers() const { return m_State; }

private:
    void Follow();
    // The world place of the object's dummy, or of the object without one.
    static Vector3 PlaceOn(CHandle& object, const std::string& dummy);

    CHandleManager* m_Handles;
    std::unique_ptr<CEffect> m_Effect;
    EffectParticleMembers m_State;
    std::string m_DrainDummyName;
};
