#pragma once
// Behaviour: the fire guard's job. The guard fills its bucket at the nearest reachable well of
// its player, carries the water to the burning building it was sent to (or the nearest other
// one that burns) and throws it; the gather cycle's delivery lowers the fire. It goes back to
// the well while its worker behaviour keeps it on the job.
#include "behaviours/AnimList.h"
#include "behaviours/gathering/PropertyGetResource.h"

class CPropertyFireGuarding : public CPropertyGetResource {
public:
    explicit CPropertyFireGuarding(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyFireGuarding"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeResourceMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    bool OnDestReached(const COrder& order) override;
    bool GoToResource() override;

    static constexpr int32_t FILLING = 300;

private:
    void BucketStep();

    int32_t m_FireguardingWalkAnim = 0;
    CAnimList m_FireguardingStandAnim;
    CAnimList m_GetWaterAnim;
    HID m_SaveBuildingHID = HID_INVALID;
};
