#pragma once
// Behaviour: the farmer's job. A farm keeps four places at its edge; a farmer takes a free one,
// stands there facing the farm and adds one food to its load per step (the yield scaled by the
// owner's morale). With every place taken it works inside the farm, unseen. A full load goes to
// the nearest headquarters for food; the farmer keeps its place while it delivers.
#include "behaviours/AnimList.h"
#include "behaviours/gathering/PropertyGetResource.h"

class CPropertyHarvesting : public CPropertyGetResource {
public:
    explicit CPropertyHarvesting(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyHarvesting"; }
    void OnOwnerChange(HID oldHID, HID newHID) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeResourceMembers(CTextArchive& archive) override;
    bool OnDestReached(const COrder& order) override;
    bool GoToResource() override;

    int32_t GetHarvestingPos() const { return m_HarvestingPos; }

    // Working at the farm (m_Status), at a place or inside.
    static constexpr int32_t HARVESTING = 100;

private:
    void StartHarvesting();
    void HarvestStep();
    // Asks the farm whether m_HarvestingPos (or, at -1, any place in turn) is free for this
    // unit and keeps the answer; false when none is.
    bool CheckPosition();
    void QuarterInFarm(const CHandle& farm);
    bool IsQuarteredInFarm() const;
    int32_t FindWork(CMessageBlock& msg);
    CHandle* GetFarm() const { return GetHandleByHID(m_ResourceHID); }

    CAnimList m_HarvestWalkAnim;
    CAnimList m_HarvestStandAnim;
    int32_t m_HarvestingPos = 0;
    int32_t m_HarvestAnim = 0;
    int32_t m_SearchRadius = 0;
    int32_t m_AnimCount = 0;
    int32_t m_lastTimeLeak = 0;
};
