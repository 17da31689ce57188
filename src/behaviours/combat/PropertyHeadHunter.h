#pragma once
// Behaviour: a neutral mercenary a player hires to kill objects of one type of another player.
// Each of the three hunter types holds one slot of the handle manager, so the GUI and the hire
// command find it; it answers who hired it, whom it hunts and what the next contract costs.
// Hired, it walks to the nearest such object: a unit it kills beside it, which fulfils the
// contract; a building, a unit inside one, or a unit it cannot reach it blows up with thrown
// dynamite and looks again. With nothing (left) to do it walks into the nearest building and
// is gone.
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
    std::string toString() override { return "CPropertyHeadHunter"; }
    void DoGameTick(int32_t ms) override;

    // Slot 0..2 of the hunter types, -1 for any other type.
    static int32_t SlotOf(GUID guid);

    HID GetTargetHID() const { return m_TargetHID; }
    HID GetLastTarget() const { return m_LastTarget; }
    int32_t GetLastTargetStatus() const { return m_LastTargetStatus; }
    GUID GetTargetGUID() const { return m_TargetGUID; }

private:
    void Hire(const CMessageBlock& msg);
    void RestartSearch();
    void WaitAndSearch();
    int32_t Hunt();
    bool StillWalkingOut() const;
    void Search();
    int32_t Reached();
    int32_t Missed();
    void StartNearKill(HID victim);
    void NearKill(HID victim);
    void Success();
    void Blow(bool building);
    int32_t Throw(bool building);
    int32_t Hit(bool building);
    void Leave();
    CHandle* LastTarget(bool dyingToo) const;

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
