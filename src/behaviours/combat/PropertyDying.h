#pragma once
// Behaviour 16: the death of an object and the life of its corpse. Dying credits the killer,
// plays the death animation, switches the other behaviours off and moves the object to the
// dead list; the tick after, the objects that asked are told; the corpse lies 30 s, then sinks
// into the ground for 3 s and is removed.
#include "behaviours/Property.h"
#include "objects/MessageBlock.h"

#include <map>

class CPropertyDying : public CProperty {
public:
    explicit CPropertyDying(CHandle* owner) : CProperty(owner) {}
    void ReadTypeValues(const CValueArray* values) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    // "m_DieAnim", "m_DieCounter", "m_HideSpeed", "m_Listeners", "m_RobEffectID", "m_RobGold",
    // "m_Status", "m_TimeLabel", "m_PestParticleID".
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    enum EStatus : int32_t { DYING_IDLE = 0, DYING_DYING = 1, DYING_SINKING = 2 };
    int32_t GetStatus() const { return m_Status; }
    int32_t GetDieCounter() const { return m_DieCounter; }
    size_t GetListenerCount() const { return m_Listeners.size(); }
    int32_t GetPestParticleID() const { return m_PestParticleID; }

private:
    int32_t DeathAnimation();
    int32_t Die(CMessageBlock& msg);
    void NotifyDeathListeners();
    void StartCorpseTimers();
    void EndRob();
    // The plague on or off; a carrier stays infected, the immune are never.
    void SetPlague(bool on, bool withCloud, int32_t kind);
    void StopPestCloud();

    int32_t m_DieAnim = 0;
    int32_t m_DieCounter = 0;
    std::map<HID, CMessageBlock> m_Listeners;
    int32_t m_TimeLabel = 0;
    int32_t m_Status = DYING_IDLE;
    int32_t m_HideSpeed = 0;
    int32_t m_RobGold = 0;
    int32_t m_RobEffectID = 0;
    int32_t m_PestParticleID = -1;
};
