#pragma once
// Behaviour: the fisherman's job. The fisherman walks to a fishing ground (a food deposit),
// takes one food from it per step at the yield's pace and carries a full load to a
// headquarters for fish. An empty ground is tried once a step; after more misses in a row than
// the fisherman carries it takes one fish anyway and goes home.
#include "behaviours/AnimList.h"
#include "behaviours/gathering/PropertyGetResource.h"

class CPropertyFishing : public CPropertyGetResource {
public:
    explicit CPropertyFishing(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyFishing"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeResourceMembers(CTextArchive& archive) override;
    bool OnDestReached(const COrder& order) override;
    bool GoToResource() override;

    int32_t GetMisses() const { return m_AnimCount; }

    // At the ground (m_Status).
    static constexpr int32_t FISHING = 400;

private:
    void FishingStep();

    CAnimList m_FishingWalkAnim;
    CAnimList m_FishingStandAnim;
    CAnimList m_FishingAnim;
    int32_t m_AnimCount = 0;
    int32_t m_lastTimeLeak = 0;
};
