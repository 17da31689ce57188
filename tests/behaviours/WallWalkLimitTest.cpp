// The limit on wall-route calculations: four a player may start in one game tick; the others
// wait, counting their ticks up to seven, and those that have waited go before new ones.
#include "objects/ObjectTestWorld.h"

#include "behaviours/walls/PropertyPatternWalking.h"
#include "objects/HandleManagerTick.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wall_walk_limit_test {

// Holds the behaviours apart from their units, so the tests can call DeferToNextTick() on them
// directly without any walking taking place.
struct Walkers {
    Walkers()
    {
        for (int32_t i = 0; i < 8; ++i)
            Add(1);
        for (int32_t i = 0; i < 2; ++i)
            Add(2);
    }
    void Add(int32_t player)
    {
        // The number of behaviours so far shifts each unit one tile on, from x 10 to 19, so no two
        // share a place.
        CHandle* unit = world.Create(GUID_SOLDIER, player, 10 + static_cast<int32_t>(props.size()), 12);
        props.push_back(unit->CreateProperty(PROPERTY_PATTERN_WALKING));
        props.back()->Init(nullptr, player, false);
    }
    CPropertyPatternWalking& At(size_t i) { return static_cast<CPropertyPatternWalking&>(*props[i]); }
    // Only sets the counter; no tick is run. Requests made between two calls therefore fall into
    // the same tick.
    void Tick(int32_t tick) { world.hm().Tick().SetGameTickCounter(tick); }

    ObjectTestWorld world;
    // Declared after world, so the behaviours are destroyed before it.
    std::vector<std::unique_ptr<CProperty>> props;
};

// Units 0..7 belong to player 1, 8 and 9 to player 2.
TEST(WallWalkLimit, FourCalculationsAPlayerATickTheWaitingFirst)
{
    struct Ask {
        int32_t tick;
        size_t unit;
        bool deferred;
        int32_t retryCounter; // afterwards
    };
    const struct {
        const char* name;
        std::vector<Ask> asks;
    } cases[] = {
        {"the fifth in one tick waits a tick",
         {{5, 0, false, 0}, {5, 1, false, 0}, {5, 2, false, 0}, {5, 3, false, 0}, {5, 4, true, 1}}},
        {"another player has a budget of his own",
         {{5, 0, false, 0}, {5, 1, false, 0}, {5, 2, false, 0}, {5, 3, false, 0}, {5, 8, false, 0}, {5, 9, false, 0}}},
        {"the next tick keeps a place for the one that waited",
         {{5, 0, false, 0}, {5, 1, false, 0}, {5, 2, false, 0}, {5, 3, false, 0}, {5, 4, true, 1},
          {6, 5, false, 0}, {6, 6, false, 0}, {6, 7, false, 0}, {6, 0, true, 1}, {6, 4, false, 0}}},
        {"a waiting unit left without a place waits on",
         {{5, 0, false, 0}, {5, 1, false, 0}, {5, 2, false, 0}, {5, 3, false, 0}, {5, 4, true, 1},
          {5, 4, true, 2}, {6, 4, false, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New walkers for each case, so that no counts or waiting units carry over.
        Walkers w;
        // In the third case units 5, 6 and 7 take three places in tick 6. Unit 0 is refused
        // although only three have started, because the fourth is held for unit 4, which waited
        // since tick 5 and then gets it.
        for (const Ask& a : c.asks) {
            w.Tick(a.tick);
            EXPECT_EQ(w.At(a.unit).DeferToNextTick(false), a.deferred) << "unit " << a.unit << " in tick " << a.tick;
            EXPECT_EQ(w.At(a.unit).GetRetryCounter(), a.retryCounter) << "unit " << a.unit;
        }
    }
}

TEST(WallWalkLimit, AUnitThatHasWaitedSevenTicksStaysAtSeven)
{
    Walkers w;
    for (int32_t i = 1; i <= 9; ++i) {
        // With true the unit is put off even though nobody has used up the tick's four places; its
        // counter climbs from 1 to 7 and stays there for calls eight and nine.
        EXPECT_TRUE(w.At(0).DeferToNextTick(true));
        EXPECT_EQ(w.At(0).GetRetryCounter(), std::min(i, 7));
    }
    // In a later tick the request is granted, and that sets the counter back to 0.
    w.Tick(40);
    EXPECT_FALSE(w.At(0).DeferToNextTick(false)) << "its turn comes";
    EXPECT_EQ(w.At(0).GetRetryCounter(), 0);
}

} // namespace wall_walk_limit_test
