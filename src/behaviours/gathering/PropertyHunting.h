#pragma once
// Behaviour: the hunter's job. The hunter looks for the nearest animal with meat, kills it with
// its attack behaviour, walks to the carcass, cuts meat from it in timed steps and carries the
// load to a headquarters for food (the gather cycle's delivery). It has no worker job: hunting
// starts with PMSG_HUNTING_HUNT.
#include "behaviours/AnimList.h"
#include "behaviours/gathering/PropertyGetResource.h"

class CPropertyHunting : public CPropertyGetResource {
public:
    explicit CPropertyHunting(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyHunting"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override;
    bool SerializeResourceMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    bool GoToResource() override;

    HID GetTargetHID() const { return m_TargetHID; }

    // States of the hunt (m_Status) beside the cycle's.
    static constexpr int32_t TO_CARCASS_NEXT = 100;
    static constexpr int32_t SEARCH_NEXT = 101;
    static constexpr int32_t ATTACKING = 102;

private:
    // hid: the animal named by the order, HID_INVALID to search the nearest.
    int32_t Hunt(HID hid);
    void TargetKilled(HID hid);
    void Extract(HID carcass);
    bool IsMounted() const;

    int32_t m_WalkAnim = 0;
    CAnimList m_StandAnim;
    int32_t m_ExtractAnim = 0;
    HID m_TargetHID = HID_INVALID;
    int32_t m_lastTimeLeak = 0;
};
