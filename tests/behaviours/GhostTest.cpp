// Ghosts: the summoner raises a ghost from a dead body, binding its extra energy until the ghost
// is gone; the ghost fades in, sucks 5 hit points a time for 5 of its own, refuses buildings,
// and fades out and dies when its own run low.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyEvokeGhost.h"
#include "behaviours/combat/PropertyGhost.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace ghost_test {

// These two type numbers must match the GUID lines in TypesText, since the tests create objects by
// them.
constexpr GUID kSummoner = 5941;
constexpr GUID kGhost = 5942;

// Puts two more types behind the demo's own, so soldiers and houses still come from the demo data.
// The ghost's closing 800 is the appear time in milliseconds that the tests below count on.
std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5941\nNAME Geisterbeschwoerer\nVALUEID 100 0 0 196608\nPROPID 26\nVALUEID 270001 0 0 7\n"
           "\nGUID 5942\nNAME Geist\nVALUEID 100 0 0 196608\nPROPID 27\nVALUEID 280001 0 0 800\n";
}

// Null stands for a missing handle, a missing behaviour and a behaviour of another class alike, so
// one ASSERT on the result covers these cases.
template <class T> T* Behaviour(CHandle* h, int32_t id) { return h ? dynamic_cast<T*>(h->GetProperty(id)) : nullptr; }

// Talks to the behaviour directly rather than through its handle. The block is a copy, so a test
// sees the return value but nothing written into the parameters.
int32_t Send(CProperty& p, CMessageBlock msg) { return p.HandleMessage(msg); }

struct GhostWorld {
    GhostWorld() : world(TypesText())
    {
        // Defaults are given per type here, before a test creates its first object. The 50 is the
        // summoner's extra energy, the maximum that the first test sees again at its end.
        world.SetDefaults(kSummoner, {{14, 80}, {15, 50}});
        world.SetDefaults(kGhost, {{14, 30}, {15, 20}});
    }
    ObjectTestWorld world;
};

// Plays the raising step by step by sending each message by hand. No game time passes in this
// test, so neither the walk to the body nor the 200 ms wait has to run.
TEST(Ghost, TheSummonerRaisesAGhostAndBindsItsEnergyUntilItIsGone)
{
    GhostWorld w;
    CHandle* summoner = w.world.Create(kSummoner, 0, 10, 10);
    CHandle* body = w.world.Create(GUID_SOLDIER, 8, 11, 10);
    auto* evoke = Behaviour<CPropertyEvokeGhost>(summoner, PROPERTY_EVOKE_GHOST);
    ASSERT_TRUE(evoke && body);
    EXPECT_EQ(evoke->toString(), "CPropertyEvokeGhost");
    // One short of the cost: refused.
    summoner->GetValues().SetCurrent(VALUE_EXTRAENERGY, 19);
    EXPECT_EQ(Send(*evoke, CMessageBlock(PMSG_EVOKEGHOST_EVOKE, {int32_t(kGhost)})), -1);
    summoner->GetValues().SetCurrent(VALUE_EXTRAENERGY, 50);
    // The body is the one chosen (its walk ends in the raising).
    body->SetStatus(STATUS_DIED, true);
    Send(*evoke, CMessageBlock(PMSG_EVOKEGHOST_EVOKE, {int32_t(kGhost)}));
    // The order's answer is left unread; what counts is that the dead soldier was picked as the
    // body, because the next two messages build on that choice.
    ASSERT_EQ(evoke->GetDeadBody(), body->GetHID());
    EXPECT_EQ(Send(*evoke, CMessageBlock(PMSG_EVOKEGHOST_STARTEVOKING, {})), 1);
    EXPECT_TRUE(summoner->HasStatus(STATUS_EVOKING));
    // The cost is 20: with 19 the order was refused, and here 50 falls to 30. The maximum falls by
    // the same 20, so the spent energy cannot refill while the ghost exists.
    EXPECT_EQ(summoner->GetValues().GetCurrent(VALUE_EXTRAENERGY), 30);
    EXPECT_EQ(summoner->GetValues().GetMax(VALUE_EXTRAENERGY), 30) << "the cost stays bound";
    // 200 ms on, the ghost rises from the body and appears.
    EXPECT_EQ(Send(*evoke, CMessageBlock(PMSG_EVOKEGHOST_CREATEGHOST, {})), 1);
    CHandle* ghost = w.world.hm().GetHandle(evoke->GetGhost(), false);
    ASSERT_NE(ghost, nullptr) << "a ghost is made";
    EXPECT_EQ(ghost->GetTypeGUID(), kGhost);
    auto* spirit = Behaviour<CPropertyGhost>(ghost, PROPERTY_GHOST);
    ASSERT_NE(spirit, nullptr);
    EXPECT_EQ(spirit->GetStatus(), CPropertyGhost::GHOST_APPEARING);
    // The ghost's end frees the energy.
    EXPECT_EQ(Send(*evoke, CMessageBlock(PMSG_EVOKEGHOST_FREE_ENERGY, {})), 1);
    EXPECT_EQ(summoner->GetValues().GetMax(VALUE_EXTRAENERGY), 50);
    // Freeing gives back the room, not the energy: the maximum returns to 50 while the current
    // value stays at 30.
    EXPECT_EQ(summoner->GetValues().GetCurrent(VALUE_EXTRAENERGY), 30);
}

TEST(Ghost, TheGhostSucksAndFadesWhenItsOwnHitPointsRunLow)
{
    GhostWorld w;
    CHandle* ghost = w.world.Create(kGhost, 0, 10, 10);
    CHandle* victim = w.world.Create(GUID_SOLDIER, 1, 11, 10);
    CHandle* house = w.world.Create(GUID_HOUSE, 1, 14, 14);
    auto* spirit = Behaviour<CPropertyGhost>(ghost, PROPERTY_GHOST);
    ASSERT_TRUE(spirit && victim && house);
    // The rows run in order on one ghost, so the first row also starts the appear timer that the
    // ticks below run down. Sucking sent as a message is answered with -1; the same block wrapped
    // in an order is taken further down.
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
    } rows[] = {
        {"appear", CMessageBlock(PMSG_GHOST_APPEAR, {}), 1},
        {"suck as a message", CMessageBlock(PMSG_GHOST_SUCKENERGY, {victim->GetHID()}), -1},
        {"stop sucking", CMessageBlock(PMSG_GHOST_STOPSUCK, {}), 1},
        {"an id of no ghost", CMessageBlock(0x091B, {}), -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Send(*spirit, r.msg), r.answer) << r.name;
    // Appeared once its appear time (800 ms) has passed.
    for (int i = 0; i < 10; ++i)
        spirit->DoGameTick(100);
    EXPECT_EQ(spirit->GetStatus(), CPropertyGhost::GHOST_IDLE);
    EXPECT_TRUE(ghost->IsSelectable());
    EXPECT_FALSE(spirit->OnOrder(COrder(CMessageBlock(PMSG_GHOST_SUCKENERGY, {house->GetHID()})))) << "no buildings";
    // Six leaves room for exactly one suck of 5, which ends at 1 and starts the fading in the same
    // tick.
    ghost->GetValues().SetCurrent(VALUE_HITPOINTS, 6);
    ASSERT_TRUE(spirit->OnOrder(COrder(CMessageBlock(PMSG_GHOST_SUCKENERGY, {victim->GetHID()}))));
    // Read after the order was accepted, so the difference measures the one tick that follows.
    const int32_t before = victim->GetValues().GetCurrent(VALUE_HITPOINTS);
    spirit->DoGameTick(100);
    EXPECT_EQ(victim->GetValues().GetCurrent(VALUE_HITPOINTS), before - 5);
    EXPECT_EQ(ghost->GetValues().GetCurrent(VALUE_HITPOINTS), 1);
    EXPECT_EQ(spirit->GetStatus(), CPropertyGhost::GHOST_FADING) << "6 hit points: one suck, then it fades";
    int ticks = 0;
    // The bound of 100 ticks keeps a ghost that never stops fading from hanging the test.
    while (spirit->GetStatus() == CPropertyGhost::GHOST_FADING && ticks < 100) {
        spirit->DoGameTick(100);
        ++ticks;
    }
    // The tick that ends the fading is counted too: 34 ticks of 100 ms are 3.4 seconds of game
    // time.
    EXPECT_EQ(ticks, 34);
    EXPECT_FLOAT_EQ(spirit->GetAlpha(), 0.0f);
}

// The abort comes after 100 of the 800 ms, so the appear timer would run out seven ticks into the
// fading. The full 34 ticks show that it does not turn the ghost idle midway.
TEST(Ghost, AGhostToldToGoWhileItAppearsFadesOutAndDies)
{
    GhostWorld w;
    CHandle* ghost = w.world.Create(kGhost, 0, 10, 10);
    auto* spirit = Behaviour<CPropertyGhost>(ghost, PROPERTY_GHOST);
    ASSERT_NE(spirit, nullptr);
    Send(*spirit, CMessageBlock(PMSG_GHOST_APPEAR, {}));
    spirit->DoGameTick(100);
    Send(*spirit, CMessageBlock(PMSG_GHOST_ABORT, {}));
    int ticks = 0;
    while (spirit->GetStatus() == CPropertyGhost::GHOST_FADING && ticks < 100) {
        spirit->DoGameTick(100);
        ++ticks;
    }
    EXPECT_EQ(ticks, 34) << "the appear timer does not stop the fading";
}

TEST(Ghost, TheStateComesBackFromTheSavegame)
{
    GhostWorld w;
    CHandle* ghost = w.world.Create(kGhost, 0, 10, 10);
    auto* spirit = Behaviour<CPropertyGhost>(ghost, PROPERTY_GHOST);
    ASSERT_NE(spirit, nullptr);
    Send(*spirit, CMessageBlock(PMSG_GHOST_APPEAR, {}));
    // Saved right after the appear message and before any tick, so the timer still holds its full
    // 800.
    const std::string text = SaveArchiveText([&](CTextArchive& a) { spirit->SerializeMembers(a); });
    EXPECT_NE(text.find("<m_AppearAnim>800</>"), std::string::npos) << text;
    CPropertyGhost loaded(ghost);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    // Saving the loaded copy again and comparing the texts covers the saved members together,
    // without naming each one here.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_EQ(loaded.GetStatus(), CPropertyGhost::GHOST_APPEARING);
}

} // namespace ghost_test
