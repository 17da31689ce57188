#pragma once
// CCannonballParticle: a cannon ball in flight (world effect kind 3). Its flight time is fixed at
// the launch and counted down in the tick, the same on every machine; where it lands its impact
// hits the target, the enemy units around, or the nearest enemy building. The frame side only
// moves the drawn ball and leaves its smoke.
#include "behaviours/combat/ProjectileRecords.h"
#include "world/WorldParticleList.h"

class CHandleManager;

class CCannonballParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 3;
    static constexpr int32_t FLAG_MUZZLE_SMOKE = 0x4;

    explicit CCannonballParticle(CHandleManager* manager) : m_Manager(manager) {}
    CCannonballParticle(CHandleManager* manager, ShotInfo info);
    ~CCannonballParticle() override;
    CCannonballParticle(const CCannonballParticle&) = delete;
    CCannonballParticle& operator=(const CCannonballParticle&) = delete;

    int32_t GetType() const override { return TYPE; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    const Vector3& GetPosition() const { return m_Position; }
    int32_t GetTime() const { return m_Time; }
    const ShotInfo& GetInfo() const { return m_Info; }

private:
    void Impact();
    Vector3 FlightPoint(int32_t t) const;

    CHandleManager* m_Manager;
    int32_t m_Time = 0;
    ShotInfo m_Info;
    Vector3 m_Position;
    Vector3 m_StartPos;
    Vector3 m_StartSpeed;
    Vector3 m_ZielPos;
    int32_t m_TimeCounter = 0;
    int32_t m_EffectCounter2 = 0;
    int32_t m_EffectStart2 = 50;
    int32_t m_CannonTime = 0;
    int32_t m_SmokeTime = 0;
    float m_YRot = 0.0f;
    // The drawn ball ("effect3"), started once it shows; not saved, started again after a load.
    int32_t m_BallEffect = 0;
};
