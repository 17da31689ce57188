#pragma once
// CDynamiteParticle: a lit charge on a target (world effect kind 4). It counts down in the tick,
// shows the whole seconds left and blows up: the target loses most of its hit points, the units
// close around it half of theirs, credited to the bomber.
#include "objects/HID.h"
#include "world/AnimationStateRecord.h"
#include "world/WorldParticleList.h"

#include "engine/maths/Vector3.h"

#include <string>

class CHandleManager;

class CDynamiteParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 4;
    static constexpr int32_t TARGET_DAMAGE_PERCENT = -95;
    static constexpr int32_t AROUND_DAMAGE_PERCENT = -50;

    explicit CDynamiteParticle(CHandleManager* manager) : m_Manager(manager) {}
    CDynamiteParticle(CHandleManager* manager, const Vector3& position, float yaw, HID target, const std::string& model,
                      int32_t animation, int32_t timeoutMs, HID owner, int32_t ownerGuid);

    int32_t GetType() const override { return TYPE; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    int32_t GetTimeOut() const { return m_TimeOut; }
    int32_t GetLastCount() const { return m_LastCount; }
    HID GetTarget() const { return m_TargetHID; }
    const Vector3& GetPosition() const { return m_Position; }

private:
    void Explode();

    CHandleManager* m_Manager;
    SMeshRef m_DynamiteObject;
    HID m_TargetHID = 0;
    int32_t m_TimeOut = 0;
    Vector3 m_Offset;
    Vector3 m_Position;
    float m_YRotOffset = 0.0f;
    float m_YRot = 0.0f;
    int32_t m_LastCount = 0;
    HID m_OwnerHID = 0;
    int32_t m_OwnerGUID = 0;
};
