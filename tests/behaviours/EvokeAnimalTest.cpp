// Summoning an animal: the cost in extra energy is paid and stays bound while the animal lives,
// the animal arrives beside the caster when the animation's label is reached, and the caster's
// extra energy grows back only up to what is not bound; the spawn search is bounded.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyEvokeAnimal.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace evoke_test {

// Sends messages to the summoning behaviour of a test type and checks the extra energy it binds,
// the regeneration under that limit, the spawn spot and the saved state. Bound energy is a single
// running sum: the free-energy message subtracts its second parameter, so a negative amount binds
// energy without an animal having to be summoned. The tests use this to reach a wanted state
// directly, then tick the behaviour itself rather than the world.
constexpr GUID kSummoner = 5931;

// The GUID is written out here and must match kSummoner.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5931\nNAME Tierbeschwoerer\nVALUEID 100 0 0 196608\nPROPID 32\nVALUEID 330001 0 0 7\n";
}

// Gives null for a null handle as well as for a missing behaviour, so one assertion on the result
// also covers a failed Create.
CPropertyEvokeAnimal* Evoke(CHandle* h)
{
    return h ? dynamic_cast<CPropertyEvokeAnimal*>(h->GetProperty(PROPERTY_EVOKE_ANIMAL)) : nullptr;
}

// Takes the block by value so that temporaries and the constant table rows can be sent. Whatever
// the handler writes into the block is lost to the caller.
int32_t Send(CProperty& p, CMessageBlock msg) { return p.HandleMessage(msg); }

TEST(EvokeAnimal, MessagesAndTheirAnswers)
{
    ObjectTestWorld world(TypesText());
    world.SetDefaults(kSummoner, {{14, 80}, {15, 100}});
    // The soldier's 30 for value 15 is the cost of summoning him; the check with 29 below depends
    // on it.
    world.SetDefaults(GUID_SOLDIER, {{14, 120}, {15, 30}});
    CHandle* caster = world.Create(kSummoner, 0, 10, 10);
    CPropertyEvokeAnimal* evoke = Evoke(caster);
    ASSERT_NE(evoke, nullptr);
    EXPECT_EQ(evoke->toString(), "CPropertyEvokeAnimal");
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    } rows[] = {
        {"an evoke without its type", CMessageBlock(PMSG_EVOKEANIMAL_EVOKE, {0}), 0},
        {"arrival while nothing is evoked", CMessageBlock(PMSG_EVOKEANIMAL_EVOKED, {}), 0},
        {"an animal's death frees its energy", CMessageBlock(PMSG_EVOKEANIMAL_FREE_ENERGY, {0, 30}), 1},
        {"an id of no summoning", CMessageBlock(0x0920, {}), -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Send(*evoke, r.msg), r.answer) << r.name;
    // The sum is not held at zero: nothing was bound, and freeing 30 leaves 0 - 30 = -30.
    EXPECT_EQ(evoke->GetUsedExtraEnergy(), -30);
    // One short of the cost summons nothing.
    caster->GetValues().SetCurrent(VALUE_EXTRAENERGY, 29);
    EXPECT_EQ(Send(*evoke, CMessageBlock(PMSG_EVOKEANIMAL_EVOKE, {0, int32_t(GUID_SOLDIER)})), 0);
    EXPECT_FALSE(caster->HasStatus(STATUS_EVOKING));
    EXPECT_EQ(caster->GetValues().GetCurrent(VALUE_EXTRAENERGY), 29);
}

TEST(EvokeAnimal, TheBoundEnergyLimitsTheRegeneration)
{
    ObjectTestWorld world(TypesText());
    world.SetDefaults(kSummoner, {{14, 80}, {15, 100}});
    CHandle* caster = world.Create(kSummoner, 0, 10, 10);
    CPropertyEvokeAnimal* evoke = Evoke(caster);
    ASSERT_NE(evoke, nullptr);
    // Two living animals of cost 30: up to 40.
    Send(*evoke, CMessageBlock(PMSG_EVOKEANIMAL_FREE_ENERGY, {0, -60}));
    caster->GetValues().SetCurrent(VALUE_EXTRAENERGY, 39);
    // Three seconds of ticks, enough for more than the one point still free, so stopping at 40
    // shows the limit of 100 - 60.
    for (int i = 0; i < 30; ++i)
        evoke->DoGameTick(100);
    EXPECT_EQ(caster->GetValues().GetCurrent(VALUE_EXTRAENERGY), 40);
    // Leaves 30 bound and lifts the limit to 70. The next ten ticks, one second, then bring one
    // point, from 40 to 41.
    Send(*evoke, CMessageBlock(PMSG_EVOKEANIMAL_FREE_ENERGY, {0, 30}));
    for (int i = 0; i < 10; ++i)
        evoke->DoGameTick(100);
    EXPECT_EQ(caster->GetValues().GetCurrent(VALUE_EXTRAENERGY), 41);
}

TEST(EvokeAnimal, TheSpawnSearchTakesTheFreeSpotBesideTheCaster)
{
    ObjectTestWorld world(TypesText());
    world.SetDefaults(kSummoner, {{14, 80}, {15, 100}});
    CHandle* caster = world.Create(kSummoner, 0, 10, 10);
    CPropertyEvokeAnimal* evoke = Evoke(caster);
    ASSERT_NE(evoke, nullptr);
    // On open ground the first candidate is taken: one cell from the caster, straight ahead.
    CPoint3D spot;
    ASSERT_TRUE(evoke->FindSpawnPos(spot));
    // 4096 is one cell in fixed point; the 64 allows a rounding error of a sixty-fourth of a cell.
    EXPECT_NEAR(PointDistance(spot, caster->GetPos()), 4096, 64);
}

TEST(EvokeAnimal, TheStateComesBackFromTheSavegame)
{
    ObjectTestWorld world(TypesText());
    world.SetDefaults(kSummoner, {{14, 80}, {15, 100}});
    CHandle* caster = world.Create(kSummoner, 0, 10, 10);
    CPropertyEvokeAnimal* evoke = Evoke(caster);
    ASSERT_NE(evoke, nullptr);
    // Binds 30, so that the saved member differs from the zero a new behaviour starts with.
    Send(*evoke, CMessageBlock(PMSG_EVOKEANIMAL_FREE_ENERGY, {0, -30}));
    const std::string text = SaveArchiveText([&](CTextArchive& a) { evoke->SerializeMembers(a); });
    // The file name contains the type's NAME from the types text, so renaming the type there
    // changes this expectation.
    EXPECT_NE(text.find("<m_EffectName>data/effects/Tierbeschwoerer.pef</>"), std::string::npos) << text;
    EXPECT_NE(text.find("<m_UsedExtraEnergy>30</>"), std::string::npos) << text;
    CPropertyEvokeAnimal loaded(caster);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    // Comparing the second save with the first covers every member written, beyond the two looked
    // for by name.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_EQ(loaded.GetUsedExtraEnergy(), 30);
}

} // namespace evoke_test
