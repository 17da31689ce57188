#pragma once
// The area spells of the medicine man (world effect kinds 6 and 10): a delayed explosion that
// takes three quarters of the hit points of the enemy units around its point, and a storm that
// wears down the enemy buildings around its point in small pulses. Neither draws anything: each
// starts its .pef effect on its own and only does the game's part.
#include "core/Fixed.h"
#include "objects/HID.h"
#include "world/WorldParticleList.h"

#include "engine/maths/Vector3.h"

#include <vector>

class CHandleManager;

class CMedicineManExplosionParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 6;
    static constexpr int32_t DELAY = 500;
    static constexpr int32_t DAMAGE_PERCENT = -75;
    explicit CMedicineManExplosionParticle(CHandleManager* manager) : m_Manager(manager) {}
    CMedicineManExplosionParticle(CHandleManager* manager, const Vector3& point, HID caster);

    int32_t GetType() const override { return TYPE; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t) override {}
    int32_t GetTimeCounter() const { return m_TimeCounter; }

private:
    CHandleManager* m_Manager;
    int32_t m_TimeCounter = 0;
    Vector3 m_Position;
    int32_t m_HandleList = 0;
    HID m_OwnerHID = 0;
};

class CMedicineManStormParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 10;
    static constexpr int32_t DURATION = 7000;
    static constexpr int32_t DAMAGE_PERCENT = -2;
    explicit CMedicineManStormParticle(CHandleManager* manager) : m_Manager(manager) {}
    CMedicineManStormParticle(CHandleManager* manager, const Vector3& point, HID caster);

    int32_t GetType() const override { return TYPE; }
    bool Serialize(CTextArchive& archive) override;
    bool Tick() override;
    void UpdateFrame(int32_t) override {}
    int32_t GetTimeCounter() const { return m_TimeCounter; }
    int32_t GetCounter() const { return m_Counter; }

private:
    CHandleManager* m_Manager;
    int32_t m_HandleList = 0;
    Vector3 m_Position;
    int32_t m_TimeCounter = 0;
    Fixed m_Radius = 0;
    int32_t m_Counter = 0;
    HID m_OwnerHID = 0;
};

// The enemy objects around a world point that a spell of the caster's player strikes: units
// (property 0) or buildings (property 3).
class CHandle;
std::vector<HID> SpellTargetsAround(CHandleManager& manager, const Vector3& point, Fixed radius, int32_t handleList,
                                    int32_t property);
