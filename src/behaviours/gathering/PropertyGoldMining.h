#pragma once
// Behaviour: the gold miner's job. The miner walks to a mine building of its player (or to a
// vein), goes inside, takes one gold a step at the yield the owner's morale scales, and carries
// the full load to a headquarters for gold. A mine draws the gold from its vein; once the vein
// is spent the miner brings home what it has and its job ends there.
#include "behaviours/AnimList.h"
#include "behaviours/gathering/PropertyGetResource.h"

class CPropertyGoldMining : public CPropertyGetResource {
public:
    explicit CPropertyGoldMining(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyGoldMining"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeResourceMembers(CTextArchive& archive) override;
    bool OnDestReached(const COrder& order) override;
    bool GoToResource() override;

private:
    void MiningStep();
    // What the mine or vein gives for one step: 0 or less once it is spent.
    static int32_t TakeGold(CHandle& mine);
    // The nearest vein near a spent one that still holds gold, or null.
    CHandle* NextVein(CHandle& spent) const;
    int32_t FindWork(CMessageBlock& msg);
    CHandle* GetMine() const { return GetHandleByHID(m_ResourceHID); }
    // A mine of the miner's own player or a deposit; anything else gives no gold.
    bool GivesGold(const CHandle* mine) const;

    int32_t m_MiningWalkAnim = 0;
    CAnimList m_MiningStandAnim;
    CAnimList m_MiningAnim;
    int32_t m_AnimCount = 0;
    int32_t m_lastTimeLeak = 0;
};
