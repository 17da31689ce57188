// Units armed and disarmed at a friendly building: the armed state is match bit 0x100 of the
// behaviour, switched on arrival and kept when the walk fails.
#include "behaviours/combat/PropertyArming.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a fresh world with one soldier of list 0 and fits it with an arming behaviour
// by hand, so the type table need not supply one. The tests then pass messages straight to
// HandleMessage, which lets an arrival or a failed walk be played without any walking. What they
// read back is the match word, the trigger flag or the position. If the soldier can't be created,
// arming stays null, so a test checks it before use.
struct ArmingWorld {
    ArmingWorld()
    {
        unit = world.Create(GUID_SOLDIER, 0, 10, 10);
        if (!unit)
            return;
        // The raw pointer is taken before the move, because the unit owns the behaviour afterwards
        // and the local pointer is then empty. It is valid only as long as the unit keeps this
        // property.
        auto property = std::make_unique<CPropertyArming>(unit);
        arming = property.get();
        arming->SetPropertyId(PROPERTY_ARMING);
        unit->SetProperty(PROPERTY_ARMING, std::move(property));
    }
    ObjectTestWorld world;
    CHandle* unit = nullptr;
    CPropertyArming* arming = nullptr;
};

TEST(Arming, ArrivalTogglesTheArmedBitAndAFailedWalkKeepsIt)
{
    struct Row {
        const char* name;
        int32_t matchBefore;
        int32_t message;
        int32_t result;
        int32_t matchAfter;
    };
    // Arming adds 0x100 and disarming takes it out, with the other bits untouched: 0x2400 becomes
    // 0x2500 and goes back again.
    const Row rows[] = {
        {"unarmed arrives: armed", 0, PMSG_ARMING_ARRIVED, 0, 0x100},
        {"armed arrives: disarmed", 0x100, PMSG_ARMING_ARRIVED, 0, 0},
        {"other bits stay when arming", 0x2400, PMSG_ARMING_ARRIVED, 0, 0x2500},
        {"other bits stay when disarming", 0x2500, PMSG_ARMING_ARRIVED, 0, 0x2400},
        // The whole word decides: a low bit of the property id counts as armed.
        {"low byte alone disarms (nothing to clear)", 0x07, PMSG_ARMING_ARRIVED, 0, 0x07},
        {"failed walk: unchanged", 0x100, PMSG_ARMING_NOTARRIVED, 0, 0x100},
        {"failed walk unarmed: unchanged", 0, PMSG_ARMING_NOTARRIVED, 0, 0},
        {"unknown message", 0x100, 0x0427, -1, 0x100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ArmingWorld w;
        ASSERT_NE(w.arming, nullptr);
        w.arming->StoreMatchInt(r.matchBefore);
        CMessageBlock msg(r.message, {});
        EXPECT_EQ(w.arming->HandleMessage(msg), r.result);
        EXPECT_EQ(w.arming->GetMatchInt(), r.matchAfter);
    }
}

TEST(Arming, ArrivingTwiceDisarmsThenArmsAgainAndMarksTheTrigger)
{
    ArmingWorld w;
    ASSERT_NE(w.arming, nullptr);
    // Starting at 0x100, the first arrival clears the bit and the second sets it again.
    w.arming->StoreMatchInt(0x100);
    CMessageBlock arrived(PMSG_ARMING_ARRIVED, {});
    w.arming->HandleMessage(arrived);
    EXPECT_FALSE(w.arming->IsArmed());
    w.arming->HandleMessage(arrived);
    EXPECT_TRUE(w.arming->IsArmed());
    // Level triggers can test that the unit changed its arms.
    EXPECT_TRUE(w.world.hm().Players().HasTriggerFlag(w.unit->GetHID(), 6));
    EXPECT_EQ(w.arming->toString(), "CPropertyArming");
}

TEST(Arming, WithoutAFriendlyBuildingGoArmAnswersZeroAndNothingMoves)
{
    ArmingWorld w;
    ASSERT_NE(w.arming, nullptr);
    const CPoint3D before = w.unit->GetPos();
    CMessageBlock go(PMSG_ARMING_GOARM, {});
    // The answer is 0 even though no walk begins; the tick that follows would let a started walk
    // show in the position.
    EXPECT_EQ(w.arming->HandleMessage(go), 0);
    w.world.TickCycle();
    EXPECT_EQ(w.unit->GetPos().m_x, before.m_x);
    EXPECT_EQ(w.unit->GetPos().m_z, before.m_z);
}

} // namespace
