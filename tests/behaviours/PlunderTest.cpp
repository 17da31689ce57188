// Plunder: the unit finds the nearest robbable corpse within a quarter of its sight, robs it for
// its player and no longer finds it; a corpse without gold adds nothing; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyPlunder.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace plunder_test {

// Places a plunderer among dead soldiers and asks its behaviour directly, by FindCorpse and by
// messages, which body it would rob. The robbable mark lies on the corpse's dying behaviour;
// robbing clears it, and this is what leads the next search to another body. The second test
// compares the saved text of the state before and after a load.
constexpr GUID kPlunderer = 5971;
constexpr int32_t kRobbableCode = 0x0210;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5971\nNAME Pluenderer\nVALUEID 100 0 0 196608\nPROPID 48\nVALUEID 490001 0 0 0\n"
           "VALUEID 490002 0 0 14\n";
}

// Gives null for a missing unit as well as for a missing behaviour, so a single assertion covers
// both.
CPropertyPlunder* Plunder(CHandle* h) { return h ? dynamic_cast<CPropertyPlunder*>(h->GetProperty(PROPERTY_PLUNDER)) : nullptr; }

// The soldier is marked as dead by its status alone, without the message of death, and the
// robbable bit is then set by hand.
CHandle* Corpse(ObjectTestWorld& world, int32_t cx, int32_t cz)
{
    CHandle* c = world.Create(GUID_SOLDIER, 1, cx, cz);
    c->SetStatus(STATUS_DIED, true);
    c->GetProperty(PROPERTY_DYING)->SetMatchBits(kRobbableCode);
    return c;
}

TEST(Plunder, TheNearestRobbableCorpseIsRobbedAndNotFoundAgain)
{
    ObjectTestWorld world(TypesText());
    // A sight of 40 gives a search radius of 10 cells: the corpses 1 and 3 cells away are inside,
    // the one at (30, 30), about 28 cells off, is not.
    world.SetDefaults(kPlunderer, {{14, 80}, {18, 40}});
    CHandle* unit = world.Create(kPlunderer, 0, 10, 10);
    CHandle* near = Corpse(world, 11, 10);
    CHandle* farther = Corpse(world, 13, 10);
    CHandle* beyond = Corpse(world, 30, 30);
    // Dead and just as near as the first corpse, but without the robbable bit, so it must be
    // passed over.
    CHandle* robbedBefore = world.Create(GUID_SOLDIER, 1, 10, 11);
    robbedBefore->SetStatus(STATUS_DIED, true);
    CPropertyPlunder* p = Plunder(unit);
    ASSERT_TRUE(p && near && farther && beyond);
    EXPECT_EQ(p->FindCorpse(0), near->GetHID()) << "the nearest, not one without the robbable bit";
    EXPECT_EQ(p->FindCorpse(near->GetHID()), 0) << "the corpse to skip ends the search";
    CPlayer* player = world.engine.GetPlayer(0);
    ASSERT_NE(player, nullptr);
    const Fixed ore = player->GetResourceFixed(RESOURCE_ORE);
    CMessageBlock rob(PMSG_PLUNDER_ROB, {near->GetHID()});
    EXPECT_EQ(p->HandleMessage(rob), 0);
    EXPECT_EQ(player->GetResourceFixed(RESOURCE_ORE), ore) << "a corpse without gold adds nothing";
    // No tick is needed in between, as the bit is cleared while the message is handled.
    EXPECT_EQ(p->FindCorpse(0), farther->GetHID()) << "the robbed one lost its robbable bit";
    CMessageBlock other(0x0930, {});
    EXPECT_EQ(p->HandleMessage(other), 0) << "every id answers 0";
}

TEST(Plunder, TheStateComesBackFromTheSavegame)
{
    ObjectTestWorld world(TypesText());
    CHandle* unit = world.Create(kPlunderer, 0, 10, 10);
    CPropertyPlunder* p = Plunder(unit);
    ASSERT_NE(p, nullptr);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { p->SerializeMembers(a); });
    // A second behaviour on the same unit, used for the load without being installed there.
    CPropertyPlunder loaded(unit);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_NE(text.find("<m_RobAnim>"), std::string::npos) << text;
}

} // namespace plunder_test
