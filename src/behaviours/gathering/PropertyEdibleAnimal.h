#pragma once
// Behaviour: an animal with meat (value 24) that hunters take. Once dead the carcass rots: it
// loses one meat every m_RotTime ms, and when the last is gone the dying behaviour takes the
// remains away.
#include "behaviours/Property.h"

class CPropertyEdibleAnimal : public CProperty {
public:
    explicit CPropertyEdibleAnimal(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyEdibleAnimal"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;

    static constexpr int32_t kMeatValue = 24;
    // Match codes: has meat, rotting.
    static constexpr int32_t kHasMeat = 0x0215;
    static constexpr int32_t kRotting = 0x0115;

private:
    void GetMeat(CMessageBlock& msg);
    void StartRot();

    int32_t m_RotTime = 2000;
};
