#pragma once
// Behaviour: a neutral mercenary a player hires to kill objects of one type of another player.
// Each of the three hunter types holds one slot of the handle manager, so the GUI and the hire
// command find it; it answers who hired it, whom it hunts and what the next contract costs.
// TODO: the hunt itself (search, walk, near kill, dynamite, leaving the map) is not built yet; a
// hired hunter keeps its contract and stands.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"

class CPropertyHeadHunter : public CProperty {
public:
    explicit CPropertyHeadHunter(CHandle* owner) : CProperty(owner) {}
    ~CPropertyHeadHunter() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    // Slot 0..2 of the hunter types, -1 for any other type.
    static int32_t SlotOf(GUID guid);

private:
    void Hire(const CMessageBlock& msg);

    GUID m_TargetGUID = 0;
    HID m_TargetHID = 0;
    // Nobody until hired: player 0 would read as hunted in the contract panel.
    int32_t m_TargetPlayerID = -1;
    int32_t m_CurReward = 500;
    int32_t m_CustomerHL = -1;
    int32_t m_CustomerCost = 500;
    CAnimList m_KillAnimNear;
    CAnimList m_KillAnimFar;
    int32_t m_LastTargetStatus = 0;
    HID m_LastTarget = 0;
};
