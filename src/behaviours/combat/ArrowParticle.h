#pragma once
// CArrowParticle: one arrow in flight (world effect kind 1). Its game trajectory and shot record
// decide in the tick, the same on every machine, whether it strikes its target, another object,
// an obstacle or the ground, and deal the hit; its frame trajectory only places the drawn arrow.
// Both trajectories and the record are saved, so an arrow in flight survives a savegame.
#include "behaviours/combat/ProjectileRecords.h"
#include "world/WorldParticleList.h"

#include "engine/maths/Matrix4.h"
#include "engine/object3d/ModelRef.h"

#include <string>

class CHandle;
class CHandleManager;

class CArrowParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 1;
    // Flags of the shot record.
    static constexpr int32_t FLAG_FIRE = 0x40;
    static constexpr int32_t FLAG_DECORATIVE = 0x80;
    static constexpr int32_t FLAG_AREA = 0x100;
    static constexpr int32_t TICK_MS = 100;

    explicit CArrowParticle(CHandleManager* manager);
    CArrowParticle(CHandleManager* manager, ArrowInfo info);
    ~CArrowParticle() override;

    int32_t GetType() const override { return TYPE; }
    // "m_Fire", "m_Info", "m_Flighttime", "m_Position", "m_IsFading", "m_FadeTime", "m_Missed".
    bool Serialize(CTextArchive& archive) override;
    // False once the arrow has struck, landed or left its shooter's range.
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    const ArrowInfo& GetInfo() const { return m_Info; }
    int32_t GetFlightTime() const { return m_Flighttime; }
    bool IsFading() const { return m_IsFading; }
    bool HasMissed() const { return m_Missed; }
    const Vector3& GetPosition() const { return m_Position; }
    const Matrix4& GetWorldMatrix() const { return m_World; }
    // The drawn arrow; none while its model is missing.
    IModelInstance* GetModel() const { return m_Info.arrowmesh.Get(); }

private:
    enum class EHit { None, Target, Object, Ground };
    EHit CheckHit(Fixed radius);
    // A shot without a trajectory that carries a message; false once it has arrived.
    bool FlyToMessage();
    void SendHit(CHandle& object);
    // The impact sound of the shooter's type at a point in cells; heard only, never decides.
    void Sound(int32_t action, const CPoint3D& at) const;
    // Effects are shown only, never decide; a file the shooter's type lacks shows nothing.
    std::string ShooterEffect(const char* name) const;
    void SpawnImpactEffect(const char* name, const CPoint3D& at, bool onGround) const;
    void SpawnWorldEffect(const char* name, const Vector3& world) const;
    void RaiseWalkerToGround(const CHandle& object, CPoint3D& at) const;
    Vector3 ToWorld(const CPoint3D& at) const;
    void LoadModel();

    CHandleManager* m_Manager = nullptr;
    ArrowInfo m_Info;
    int32_t m_Flighttime = 0;
    Vector3 m_Position;
    bool m_IsFading = false;
    int32_t m_FadeTime = 0;
    bool m_Missed = true;
    // Presentation: the frame trajectory's time, the drawn matrix and a fire arrow's flame; none
    // of it is saved.
    void CarryFire(int32_t pitch, int32_t yaw);
    int32_t m_FrameTime = 0;
    int32_t m_FireEffect = 0;
    Matrix4 m_World;
};
