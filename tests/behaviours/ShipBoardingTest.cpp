// Units sent into a ship meet it at the water's edge: they walk to a point on their ground, the
// ship sails to them, takes them in and carries them; let out, they stand ashore beside it.
#include "behaviours/WalkingTestWorld.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/ShipMeetingPoint.h"
#include <gtest/gtest.h>

namespace ship_test {

using walk_test::Cells;

constexpr GUID kShip = 5506, kSoldier = 5101;
constexpr int32_t kPlayer = 1;
constexpr float kWater = 400.0f, kRiverBed = 250.0f, kLand = 560.0f;
// Water west of this column, land from it on.
constexpr int32_t kShore = 30;
constexpr int32_t kShallowFrom = 24;

// The ground's planes as a level of separate land and water would have them: the walkers'
// planes end at the shore, the ship's plane begins there.
enum class Ground { Open, LandAndWaterApart, ShallowStrip, ShipsEverywhere };

struct ShipWorld {
    walk_test::WalkingTestWorld w;
    CHandle* ship = nullptr;

    bool Lay(Ground ground, int32_t shipX, int32_t shipZ)
    {
        w.world.SetDefaults(kShip, {{14, 200}, {16, 240}, {18, 40}, {23, 4}, {28, 100}});
        w.world.SetDefaults(kSoldier, {{14, 60}, {16, 240}, {18, 40}, {22, 1}, {28, 100}});
        if (!w.LayGround(kRiverBed, kWater, 0))
            return false;
        CTerrainGround& terrain = *w.world.engine.GetGround();
        for (int32_t z = 0; z <= kTestMapSize; ++z)
            for (int32_t x = kShore; x <= kTestMapSize; ++x)
                terrain.GetVertex(x, z)->m_Position.y = kLand;
        if (ground != Ground::Open) {
            // With a shallow strip the walkers' ground reaches out into the water.
            const int32_t walkersFrom = ground == Ground::ShallowStrip ? kShallowFrom : kShore;
            for (int32_t z = 0; z < kTestMapSize; ++z)
                for (int32_t x = 0; x < kTestMapSize; ++x) {
                    if (x < walkersFrom)
                        w.planner().SetCell(kWalkerPlane, x, z, true);
                    if (x >= kShore && ground != Ground::ShipsEverywhere)
                        w.planner().SetCell(kShipPlane, x, z, true);
                }
            w.planner().FlushDirtyRegion();
        }
        ship = w.world.Create(kShip, kPlayer, shipX, shipZ);
        return ship != nullptr;
    }
    void Enter(const std::vector<CHandle*>& units)
    {
        std::vector<int32_t> words{PCMD_ENTER_BUILDING, int32_t(units.size()) + 2, ship->GetHID(), int32_t(units.size())};
        for (CHandle* u : units)
            words.push_back(u->GetHID());
        w.hm().Commands().ExecuteCommandFrom(CMessageBlock::FromWords(words.data()), kPlayer, true, false);
    }
    void RunUntilInside(int32_t n)
    {
        for (int32_t i = 0; i < 600 && Inside() < n; ++i)
            w.Round();
    }
    int32_t Inside() { return ship->SendMessage(CMessageBlock(PMSG_QUARTER_GETCOUNT, {})); }
    static constexpr int32_t kWalkerPlane = 0x1, kShipPlane = 0x2;
};

TEST(ShipBoarding, UnitsAndTheShipMeetWhereBothCanGoAndTheUnitsBoard)
{
    struct Row {
        const char* name;
        Ground ground;
        int32_t unitX;
        // Where the ship takes them in: x at least / at most (cells).
        double shipFromX, shipToX;
    } rows[] = {
        // Units that can wade out to the ship go to it where it lies.
        {"the ship within the units' reach", Ground::Open, 36, 19.5, 21.0},
        // Units on the land and the ship on the water meet at the shore.
        {"land and water apart", Ground::LandAndWaterApart, 36, kShore - 4.0, kShore},
        // Units already in the ship's water are picked up where they are.
        {"the units in the ship's water", Ground::ShallowStrip, 26, 24.0, 28.0},
        // A ship's plane that runs over the land too: the ship comes as near as its water goes.
        {"the ship's plane over the land", Ground::ShipsEverywhere, 36, kShore - 2.0, kShore},
    };
    for (const Row& row : rows) {
        ShipWorld s;
        ASSERT_TRUE(s.Lay(row.ground, 20, 20)) << row.name;
        CHandle* a = s.w.world.Create(kSoldier, kPlayer, row.unitX, 20);
        CHandle* b = s.w.world.Create(kSoldier, kPlayer, row.unitX, 21);
        ASSERT_TRUE(a && b) << row.name;
        s.Enter({a, b});
        s.RunUntilInside(2);
        EXPECT_EQ(s.Inside(), 2) << row.name << ": both went aboard";
        EXPECT_TRUE(a->HasStatus(STATUS_QUARTERED)) << row.name;
        EXPECT_TRUE(b->HasStatus(STATUS_QUARTERED)) << row.name;
        EXPECT_GE(s.ship->GetPosX(), Cells(row.shipFromX)) << row.name;
        EXPECT_LE(s.ship->GetPosX(), Cells(row.shipToX)) << row.name;
    }
}

// Let out at the shore, the passengers stand on the land beside the ship.
TEST(ShipBoarding, PassengersLetOutAtTheShoreStandAshore)
{
    ShipWorld s;
    ASSERT_TRUE(s.Lay(Ground::LandAndWaterApart, 20, 20));
    CHandle* a = s.w.world.Create(kSoldier, kPlayer, 36, 20);
    CHandle* b = s.w.world.Create(kSoldier, kPlayer, 36, 21);
    ASSERT_TRUE(a && b);
    s.Enter({a, b});
    s.RunUntilInside(2);
    ASSERT_EQ(s.Inside(), 2);
    s.w.hm().Commands().ExecuteCommandFrom(CMessageBlock(PCMD_EMPTY_BUILDING, {s.ship->GetHID()}), kPlayer, true, false);
    EXPECT_EQ(s.Inside(), 0);
    for (CHandle* u : {a, b}) {
        EXPECT_FALSE(u->HasStatus(STATUS_QUARTERED));
        EXPECT_GE(u->GetPosX(), IntToFixed(kShore)) << "on the land";
        EXPECT_EQ(s.w.planner().GetCellCost(FixedToInt(u->GetPosX()), FixedToInt(u->GetPosZ()), 0), 0);
    }
}

} // namespace ship_test
