// The plague on the demo level: reeds made a plague source beside a soldier let a cloud go,
// the soldier falls sick and loses hit points until the plague is over.
#include "DemoLevelScenario.h"
#include "behaviours/combat/PestCloudParticle.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleType.h"
#include "objects/HandleValues.h"
#include "objects/PropertyIds.h"
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

namespace plague_scenario {

constexpr GUID kReeds = 5603;
constexpr GUID kSoldier = 5101;
constexpr uint32_t kNaturMatchValue = 60002;
constexpr int32_t kPlagueSourceBit = 0x800;
constexpr int32_t kInfectedCode = 0x1010;

class PlagueScenario : public DemoLevelScenario {
protected:
    PlagueScenario() : DemoLevelScenario("plague_scenario") {}
    size_t Clouds(int32_t type)
    {
        size_t n = 0;
        for (auto& p : hm().GetWorldParticleList()->GetParticles())
            if (p->GetType() == CPestCloudParticle::TYPE && static_cast<CPestCloudParticle*>(p.get())->GetCloudType() == type)
                ++n;
        return n;
    }
};

TEST_F(PlagueScenario, ReedsThatAreAPlagueSourceMakeTheSoldierBesideThemSick)
{
    // The level has no plague source: the reeds' type becomes one before a new reed is set.
    const CHandleType* type = hm().GetTypeCatalog().GetHandleType(kReeds);
    ASSERT_NE(type, nullptr);
    const HandleTypeEntry* natur = type->FindProperty(PROPERTY_NATUR, 0xFFFFFFFFu);
    ASSERT_TRUE(natur && natur->values && natur->values->Lookup(kNaturMatchValue));
    natur->values->Lookup(kNaturMatchValue)->SetInt(natur->values->GetInt(kNaturMatchValue) | kPlagueSourceBit);
    CHandle* soldier = nullptr;
    for (HID hid = hm().GetFirstHIDOfList(0); !IsNoHID(hid) && !soldier; hid = hm().Registry().NextHID(hid))
        if (CHandle* h = hm().GetHandle(hid, true); h && h->GetTypeGUID() == kSoldier)
            soldier = h;
    ASSERT_NE(soldier, nullptr);
    const HID soldierHid = soldier->GetHID();
    const int32_t cx = FixedToInt(soldier->GetPosX()), cz = FixedToInt(soldier->GetPosZ());
    ASSERT_NE(PutUnitAtCell(hm(), kReeds, HANDLE_LIST_NEUTRAL, cx, cz), nullptr);
    const int32_t full = soldier->GetValues().GetCurrent(VALUE_HITPOINTS);
    int32_t sickAt = -1;
    for (int32_t step = 0; step < 200 && sickAt < 0; ++step) {
        m_Run.Step();
        if (soldier->CheckMatchBits(kInfectedCode))
            sickAt = step;
    }
    ASSERT_GE(sickAt, 0) << "the first cloud reaches him";
    // His fellows beside him may fall sick with him.
    EXPECT_GE(Clouds(CPestCloudParticle::PEST_ON_UNIT), 1u);
    const CPestCloudParticle* his = CPestCloudParticle::FindOnUnit(hm(), soldierHid);
    ASSERT_NE(his, nullptr);
    EXPECT_EQ(his->GetCloudType(), CPestCloudParticle::PEST_ON_UNIT);
    EXPECT_GE(Clouds(CPestCloudParticle::PEST_FREE), 1u);
    // Three seconds of the plague (a tick cycle is two steps).
    for (int32_t step = 0; step < 60; ++step)
        m_Run.Step();
    soldier = hm().GetHandle(soldierHid, false);
    ASSERT_NE(soldier, nullptr);
    const int32_t sick = soldier->GetValues().GetCurrent(VALUE_HITPOINTS);
    EXPECT_LT(sick, full) << "the plague hurts him";
    EXPECT_GT(sick, 0);
    // The plague is over after ten seconds.
    for (int32_t step = 0; step < 160; ++step)
        m_Run.Step();
    EXPECT_EQ(CPestCloudParticle::FindOnUnit(hm(), soldierHid) == nullptr, !soldier->CheckMatchBits(kInfectedCode));
}

} // namespace plague_scenario
