// The smith's special moves: the sweep strikes each enemy walker close by once, at most eight,
// and spares friends; the paid blow costs its extra energy and strikes its target, and with too
// little energy does nothing; a running move refuses an abort until its end; the state is saved.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyExtraMove.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace extra_move_test {

// Lets a smith perform his moves and checks who is hurt, what is paid and when the move is over.
// The perform message starts a move at once or does nothing; the blows and the end come with later
// ticks of the behaviour. The answer is 0 in either case, so the tests look at IsTurningAround,
// the animation status and the energy to see whether a move began.
constexpr GUID kSmith = 5993;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5993\nNAME Schmied\nVALUEID 100 0 0 196608\nPROPID 49\nVALUEID 500001 0 0 0\nVALUEID 500002 0 0 3 7\n";
}

CPropertySpecialMove* Move(CHandle* h)
{
    return h ? dynamic_cast<CPropertySpecialMove*>(h->GetProperty(PROPERTY_SPECIAL_MOVE)) : nullptr;
}

// Ticks this one behaviour and not the world, so nobody walks or fights back meanwhile. Time is
// rounded up to whole steps of 100 ms: 500 gives five, 450 would too.
void Tick(CProperty& p, int32_t ms)
{
    for (int32_t t = 0; t < ms; t += 100)
        p.DoGameTick(100);
}

// Compares with the maximum, so it tells of a blow only for units that were whole before the move.
bool Hurt(CHandle* h) { return h->GetValues().GetCurrent(VALUE_HITPOINTS) < h->GetValues().GetMax(VALUE_HITPOINTS); }

// The smith's defaults are set in the constructor, before a test can create one. They give him at
// most 50 extra energy.
struct SmithWorld {
    SmithWorld() : world(TypesText()) { world.SetDefaults(kSmith, {{14, 100}, {15, 50}}); }
    // A soldier of list at distance cells from the smith's cell centre (20.5, 20.5), at angle degrees.
    CHandle* Around(int32_t list, float cells, float degrees)
    {
        // At 0 degrees and 1.5 cells the soldier stands at (22.0, 20.5) in cells, due +x of the
        // smith.
        const float a = degrees * 3.14159265f / 180.0f;
        return world.CreateAt(GUID_SOLDIER, list,
                              Vector3((20.5f + cells * std::cos(a)) * kTestTile, 0.0f, (20.5f + cells * std::sin(a)) * kTestTile));
    }
    ObjectTestWorld world;
};

TEST(ExtraMove, TheSweepStrikesEachEnemyCloseByOnceAndAtMostEight)
{
    // Three enemies stay below the limit and are all struck; of twelve only eight are.
    const struct {
        int32_t enemies;
        int32_t hit;
    } rows[] = {{3, 3}, {12, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.enemies);
        // A new world for each row, so soldiers hurt in the row before are not there to be struck
        // again.
        SmithWorld w;
        CHandle* smith = w.world.Create(kSmith, 0, 20, 20);
        CPropertySpecialMove* move = Move(smith);
        ASSERT_NE(move, nullptr);
        std::vector<CHandle*> enemies;
        // Spread evenly on one circle, twelve of them 30 degrees apart, so none is favoured by
        // distance.
        for (int32_t i = 0; i < r.enemies; ++i)
            enemies.push_back(w.Around(1, 1.5f, 360.0f * float(i) / float(r.enemies)));
        // Nearer than the enemies, so being spared is due to his player and not to his distance.
        CHandle* own = w.Around(0, 1.0f, 10.0f);
        CHandle* far = w.Around(1, 4.0f, 0.0f);
        // The first parameter selects the move: 0 is the sweep, 1 the paid blow.
        EXPECT_EQ(smith->SendMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {0, 0, 0, 0})), 0);
        EXPECT_TRUE(move->IsTurningAround());
        EXPECT_FALSE(move->Abort()) << "a running move goes on";
        Tick(*move, 500);
        int32_t hit = 0;
        for (CHandle* e : enemies)
            hit += Hurt(e) ? 1 : 0;
        EXPECT_EQ(hit, r.hit);
        EXPECT_FALSE(Hurt(own)) << "friends are spared";
        EXPECT_FALSE(Hurt(far)) << "4 cells away";
        EXPECT_FALSE(move->IsTurningAround()) << "the move ended";
        // The status that holds the animation has to go with the move, or the smith would stay
        // locked in it; from then on Abort is accepted again.
        EXPECT_FALSE(smith->HasStatus(STATUS_DONTCHANGEANIM));
        EXPECT_TRUE(move->Abort());
    }
}

TEST(ExtraMove, NoEnemyCloseByNoSweep)
{
    SmithWorld w;
    CHandle* smith = w.world.Create(kSmith, 0, 20, 20);
    CPropertySpecialMove* move = Move(smith);
    ASSERT_NE(move, nullptr);
    // Three cells is already too far, while 1.5 cells is struck in the test above, so the reach
    // lies between them.
    w.Around(1, 3.0f, 0.0f);
    smith->SendMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {0, 0, 0, 0}));
    EXPECT_FALSE(move->IsTurningAround());
    EXPECT_FALSE(smith->HasStatus(STATUS_DONTCHANGEANIM));
}

TEST(ExtraMove, ThePaidBlowCostsItsEnergyAndStrikesOnlyWhenPaid)
{
    SmithWorld w;
    CHandle* smith = w.world.Create(kSmith, 0, 20, 20);
    CHandle* target = w.world.Create(GUID_HOUSE, 1, 22, 20);
    CPropertySpecialMove* move = Move(smith);
    ASSERT_TRUE(move && target);
    CHandleValues& energy = smith->GetValues();
    energy.SetCurrent(VALUE_EXTRAENERGY, 20);
    // The third parameter names the target and the fourth the price: 20 is less than 30, so
    // nothing is taken and nothing starts.
    smith->SendMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {1, 1, target->GetHID(), 30}));
    EXPECT_FALSE(move->IsTurningAround()) << "too little energy: nothing plays";
    EXPECT_EQ(energy.GetCurrent(VALUE_EXTRAENERGY), 20);
    energy.SetCurrent(VALUE_EXTRAENERGY, 50);
    // Read after the refused attempt, so the loss measured below belongs to the paid blow.
    const int32_t hp = target->GetValues().GetCurrent(VALUE_HITPOINTS);
    smith->SendMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {1, 1, target->GetHID(), 30}));
    EXPECT_TRUE(move->IsTurningAround());
    // The price is taken when the move starts, before any tick: 50 - 30 = 20. The damage comes
    // with the ticks that follow.
    EXPECT_EQ(energy.GetCurrent(VALUE_EXTRAENERGY), 20);
    Tick(*move, 500);
    EXPECT_LT(target->GetValues().GetCurrent(VALUE_HITPOINTS), hp);
    EXPECT_FALSE(move->IsTurningAround());
    EXPECT_EQ(smith->SendMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {2, 0, 0, 0})), 0) << "another kind: nothing";
    EXPECT_FALSE(move->IsTurningAround());
    // An id the smith's behaviours do not handle is answered with -1, unlike an unknown kind of
    // move, which gets 0.
    EXPECT_EQ(smith->SendMessage(CMessageBlock(0x0531, {})), -1);
}

TEST(ExtraMove, TheStateComesBackFromTheSavegame)
{
    SmithWorld w;
    CHandle* smith = w.world.Create(kSmith, 0, 20, 20);
    CPropertySpecialMove* move = Move(smith);
    ASSERT_NE(move, nullptr);
    // The sweep needs an enemy close by to start; without him the state saved would be that of an
    // idle smith.
    w.Around(1, 1.0f, 0.0f);
    smith->SendMessage(CMessageBlock(PMSG_SPECIALMOVE_PERFORM, {0, 1, 0, 0}));
    const std::string text = SaveArchiveText([&](CTextArchive& a) { move->SerializeMembers(a); });
    // A second behaviour on the same smith, filled from the text alone. No tick lies between start
    // and save, so it has to come back in mid-move.
    CPropertySpecialMove loaded(smith);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
    EXPECT_TRUE(loaded.IsTurningAround());
    EXPECT_NE(text.find("<m_SpecialMoveAnims>"), std::string::npos) << text;
}

} // namespace extra_move_test
