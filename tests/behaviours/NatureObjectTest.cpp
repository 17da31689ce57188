// Decorations of the level: the roles their match bits give them (an animation from the start,
// a view for everyone, a flag), the flag taken by the nearest unit its holder does not guard,
// and a record that holds only the decoration's two members.
#include "behaviours/gathering/PropertyNatur.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Creates one decoration per case, with match bits written into its type text, and checks what
// those bits set up at creation and how a flag changes hands later. The fog's views and the
// players' flag counters are shared world state, so they are read before and after. The flag tests
// tick the behaviour directly instead of the world, which moves on the flag's timer alone. The
// last test saves the behaviour and loads it into a second one with the same owner.
constexpr GUID GUID_DECORATION = 5690;

// The demo types and one decoration whose match bits the test chooses.
std::string TypesWithDecoration(int32_t matchBits)
{
    // The number in the text must stay equal to GUID_DECORATION, or Create would ask for another
    // type.
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID 5690\nNAME Zierde\nVALUEID 100 0 0 0\nPROPID 5\nVALUEID 60001 0 0 3\nVALUEID 60002 0 0 " +
           std::to_string(matchBits) + "\n";
}

CPropertyNatur& Natur(CHandle* h)
{
    // The cast is unchecked: the object must have this behaviour.
    return *static_cast<CPropertyNatur*>(h->GetProperty(PROPERTY_NATUR));
}

TEST(NatureObject, ItsMatchBitsGiveItsRoles)
{
    struct Row {
        const char* name;
        int32_t bits;
        int32_t list;
        // Here -1 means no animation was started; 0 is the first animation.
        int32_t anim;
        // How many views the creation adds to the fog's list, not the list's whole length.
        size_t views;
        int32_t timer;
        int32_t colour; // -1: the list's own
    };
    const Row rows[] = {
        {"a plain rock", 0, HANDLE_LIST_NEUTRAL, -1, 0, -1, -1},
        {"an animated plant", 0x100, HANDLE_LIST_NEUTRAL, 0, 0, -1, -1},
        {"a view source", 0x200, HANDLE_LIST_NEUTRAL, -1, 1, -1, -1},
        {"a flag nobody holds", 0x400, HANDLE_LIST_NEUTRAL, -1, 0, 1000, CPropertyNatur::kUnheldColour},
        {"a flag of player 2", 0x400, 2, -1, 0, 1000, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ObjectTestWorld world(TypesWithDecoration(r.bits));
        // The 6 given here must come back as the size of the view further down, so it has to be
        // set before the object is created.
        world.SetDefaults(GUID_DECORATION, {{18, 6}});
        const size_t viewsBefore = world.hm().GetFog().GetTempViews().size();
        // Flags nobody holds are counted in the slot after the last player's, so the neutral list
        // is mapped to HANDLE_LIST_PLAYER_COUNT.
        const int32_t flagsBefore = world.hm().Players().GetFlagsCounter(r.list == HANDLE_LIST_NEUTRAL ? HANDLE_LIST_PLAYER_COUNT : r.list);
        CHandle* deco = world.Create(GUID_DECORATION, r.list, 20, 20);
        ASSERT_NE(deco, nullptr);
        ASSERT_TRUE(deco->HasProperty(PROPERTY_NATUR, true));
        EXPECT_FALSE(deco->GetSelectable());
        EXPECT_EQ(HandleProbe(*deco).m_newAnimNr, r.anim);
        ASSERT_EQ(world.hm().GetFog().GetTempViews().size(), viewsBefore + r.views);
        if (r.views > 0) {
            // A new view is appended, so the last entry is the decoration's; the size check above
            // ensures there is one.
            const auto& view = world.hm().GetFog().GetTempViews().back();
            EXPECT_EQ(view.x, 20);
            EXPECT_EQ(view.zOrHid, 20);
            EXPECT_EQ(view.size, 6) << "its sight range";
            EXPECT_EQ(view.player, -1);
            EXPECT_EQ(view.time, -1);
        }
        EXPECT_EQ(Natur(deco).GetTimer(), r.timer);
        // Just the two flag rows name a colour; for them the creation alone must raise the
        // holder's counter by one.
        if (r.colour >= 0) {
            EXPECT_EQ(deco->GetColorID(), r.colour);
            EXPECT_EQ(world.hm().Players().GetFlagsCounter(r.list == HANDLE_LIST_NEUTRAL ? HANDLE_LIST_PLAYER_COUNT : r.list),
                      flagsBefore + 1);
        }
    }
}

TEST(NatureObject, TheNearestUnitTakesAFlagItsHolderDoesNotGuard)
{
    struct Unit {
        int32_t list;
        // Cells east of the flag, which stands at (20, 20).
        int32_t dx;
    };
    struct Row {
        const char* name;
        int32_t flagList;
        std::vector<Unit> units;
        int32_t colour;
    };
    const int32_t kNeutralColour = CPropertyNatur::kUnheldColour;
    // In the second row the nearer unit is created last, so the order of creation cannot decide.
    // In the third, player 3 stands one cell away and the holder's own unit three: a guard in
    // reach counts more than a nearer rival.
    const Row rows[] = {
        {"nobody within four cells", HANDLE_LIST_NEUTRAL, {{1, 5}}, kNeutralColour},
        {"an unheld flag goes to the nearest", HANDLE_LIST_NEUTRAL, {{3, 3}, {1, 2}}, 1},
        {"a guarded flag stays", 2, {{2, 3}, {3, 1}}, 2},
        {"an unguarded flag goes", 2, {{3, 1}, {1, 3}}, 3},
        {"its own holder takes nothing", 2, {{2, 1}}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ObjectTestWorld world(TypesWithDecoration(0x400));
        CHandle* flag = world.Create(GUID_DECORATION, r.flagList, 20, 20);
        ASSERT_NE(flag, nullptr);
        for (const Unit& u : r.units)
            ASSERT_NE(world.Create(GUID_SOLDIER, u.list, 20 + u.dx, 20), nullptr);
        const int32_t before = flag->GetColorID();
        const int32_t heldBefore = world.hm().Players().GetFlagsCounter(r.flagList == HANDLE_LIST_NEUTRAL ? HANDLE_LIST_PLAYER_COUNT : r.flagList);
        // Nine ticks of 100 ms: not yet.
        for (int32_t i = 0; i < 9; ++i)
            Natur(flag).DoGameTick(100);
        // Nine ticks take the timer from 1000 to 100, so no check has been made yet.
        EXPECT_EQ(flag->GetColorID(), before);
        // The tenth tick uses up the 1000 ms and makes the check.
        Natur(flag).DoGameTick(100);
        EXPECT_EQ(flag->GetColorID(), r.colour);
        // The timer starts again whether or not the flag was taken.
        EXPECT_EQ(Natur(flag).GetTimer(), 1000);
        if (r.colour != before) {
            // The taker held no flag before, so its counter goes from 0 to 1.
            EXPECT_EQ(world.hm().Players().GetFlagsCounter(r.colour), 1) << "the taker's count";
            EXPECT_EQ(world.hm().Players().GetFlagsCounter(r.flagList == HANDLE_LIST_NEUTRAL ? HANDLE_LIST_PLAYER_COUNT : r.flagList),
                      heldBefore - 1)
                << "the former holder's count";
        }
        // The check on demand answers 1 and changes nothing more.
        EXPECT_EQ(flag->SendMessage(CMessageBlock(0x0105, {})), 1);
        // Nobody has moved since the last check, so the same unit is found and the colour stays.
        EXPECT_EQ(flag->GetColorID(), r.colour);
    }
}

TEST(NatureObject, ItsRecordHoldsOnlyItsSizeAndTimer)
{
    ObjectTestWorld world(TypesWithDecoration(0x400));
    CHandle* flag = world.Create(GUID_DECORATION, HANDLE_LIST_NEUTRAL, 20, 20);
    ASSERT_NE(flag, nullptr);
    // One tick brings the timer from 1000 to 900, a value that a new behaviour would not show by
    // itself after the load.
    Natur(flag).DoGameTick(100);
    const std::string text = SaveObject(Natur(flag));
    EXPECT_NE(text.find("m_NaturSize"), std::string::npos) << text;
    EXPECT_NE(text.find("m_Timer"), std::string::npos) << text;
    EXPECT_EQ(text.find("m_MatchInt"), std::string::npos) << text;
    EXPECT_EQ(text.find("m_PropBits"), std::string::npos) << text;
    // Built on the same owner, through which it can reach the type whose match word the record
    // omits.
    CPropertyNatur loaded(flag);
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(loaded.GetTimer(), 900);
    // The match word, left out of the record, comes from the type again.
    EXPECT_TRUE(loaded.HasMatchBits(CPropertyNatur::kFlagCode));
    EXPECT_EQ(SaveObject(loaded), text);
}

} // namespace
