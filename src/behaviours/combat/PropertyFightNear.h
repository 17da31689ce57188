#pragma once
// Behaviour 18: one melee blow per order. A fight animation is chosen at random, its hit labels
// deal the damage (split over two hits when it has a second hit label) and its end label
// reports success, after which the attack behaviour orders the next blow.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Fixed.h"

class CPropertyFightNear : public CProperty {
public:
    explicit CPropertyFightNear(CHandle* owner) : CProperty(owner) {}
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyFightNear"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override { return SerializeMembers(archive); }
    // "m_MinDist", "m_MaxDist", "m_FightAnim", "m_TargetHID", "m_HitCount".
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    HID GetTargetHID() const { return m_TargetHID; }
    int32_t GetHitCount() const { return m_HitCount; }

private:
    void StartBlow();
    void Hit(int32_t damage);

    Fixed m_MinDist = 0;
    Fixed m_MaxDist = IntToFixed(1);
    CAnimList m_FightAnim;
    HID m_TargetHID = HID_INVALID;
    int32_t m_HitCount = 0;
};
