// The demo scout in water: he swims where the ground lies deep enough below the water and
// stops only where it is shallow again, a boat or a building ends his swimming, and he dives
// for as long as his stamina lasts, sinking a quarter cell and surfacing again, on the diving
// plane meanwhile; a dive where that plane has no region is refused.
#include "behaviours/WalkingTestWorld.h"

#include "behaviours/locomotion/PropertyDiving.h"
#include "behaviours/locomotion/PropertySwimming.h"
#include "behaviours/locomotion/PropertyStand.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

namespace swimming_test {

constexpr GUID kScout = 5109;
constexpr int32_t kPlayer = 1;
constexpr float kWater = 400.0f;

// Kept apart from the fixture so that a test can also build a fresh world for each of its cases.
struct SwimWorld {
    SwimWorld()
    {
        w.world.SetDefaults(kScout, {{13, 30}, {14, 120}, {16, walk_test::kSoldierSpeedValue}, {18, 18}, {28, 100}});
    }
    // Flat ground depth (Fixed height units) below the water.
    bool Ground(Fixed depth)
    {
        // A depth counts 4096 to a cell height, so 2048 puts the ground half a tile below the
        // water; a negative depth lifts it above, which gives dry land.
        const float unit = static_cast<float>(w.hm().GetTileSize(1));
        return w.LayGround(kWater - FixedToFloat(depth) * unit, kWater, 0);
    }
    // The ground laid and the path planes made from it, as a level's start makes them.
    bool Water(Fixed depth)
    {
        if (!Ground(depth))
            return false;
        // Order matters: the cells take over the new heights first, then the planes are built from
        // them. Ground alone leaves both steps to the caller.
        w.world.engine.RefreshAllTerrainCells();
        w.planner().BuildPlanes(PATH_MASK_ALL);
        return true;
    }
    CHandle* Scout() { return w.world.Create(kScout, kPlayer, 20, 20); }
    // The unit must have the diving behaviour, since the result is dereferenced at once.
    static CPropertyDiving& Diver(CHandle* h) { return *static_cast<CPropertyDiving*>(h->GetProperty(PROPERTY_DIVING)); }
    void Ticks(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            w.Round();
    }
    walk_test::WalkingTestWorld w;
};

class Swimming : public ::testing::Test, public SwimWorld {};

TEST_F(Swimming, DeepWaterStartsAndShallowWaterEndsTheSwimming)
{
    struct Case {
        const char* name;
        Fixed firstDepth;
        Fixed thenDepth;
        bool swimsFirst;
        bool swimsThen;
    };
    // Starts below 2300, ends above 1800; between them the state stays.
    const Case cases[] = {
        {"dry ground", -1000, -1000, false, false},
        {"wading", 1000, 1000, false, false},
        {"just not deep enough", 2300, 2300, false, false},
        {"deep", 2400, 2400, true, true},
        {"deep, then between the depths", 2400, 2000, true, true},
        {"deep, then exactly 1800", 2400, 1800, true, true},
        {"deep, then shallow", 2400, 1700, true, false},
        {"between the depths from the start", 2000, 2400, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwimWorld fresh;
        ASSERT_TRUE(fresh.Ground(c.firstDepth));
        CHandle* scout = fresh.Scout();
        ASSERT_NE(scout, nullptr);
        fresh.Ticks(2);
        EXPECT_EQ(scout->HasStatus(STATUS_SWIMMING), c.swimsFirst);
        // The ground changes under the same scout, so his state from the first depth carries over.
        ASSERT_TRUE(fresh.Ground(c.thenDepth));
        fresh.Ticks(2);
        EXPECT_EQ(scout->HasStatus(STATUS_SWIMMING), c.swimsThen);
        auto* stand = static_cast<CPropertyStand*>(scout->GetProperty(PROPERTY_STAND));
        if (c.swimsThen) {
            EXPECT_TRUE(stand->HasMatchBits(CPropertyStand::kOnWaterCode)) << "held at the surface";
        }
    }
}

TEST_F(Swimming, TheSwimAnimationsComeFromTheTypeValues)
{
    CHandle* scout = Scout();
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_SWIM_GETWALKANIM, {})), 52);
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_SWIM_GETSTANDANIM, {3})), 53);
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_SWIM_GETDIEANIM, {})), 5);
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_DIVING_GETWALKANIM, {})), 54);
    // Standing under water answers the same animation as standing at the surface, 53, whereas the
    // two walks differ, 52 and 54.
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_DIVING_GETSTANDANIM, {0})), 53);
}

// One world at a time: each case its own.
TEST(SwimmingStatus, BoardingABoatOrEnteringABuildingEndsTheSwimmingAtTheNextTick)
{
    for (uint32_t bit : {uint32_t(STATUS_ISMOUNTEDONBOAT), uint32_t(STATUS_QUARTERED)}) {
        SCOPED_TRACE(bit);
        SwimWorld fresh;
        ASSERT_TRUE(fresh.Ground(3000));
        CHandle* scout = fresh.Scout();
        fresh.Ticks(2);
        ASSERT_TRUE(scout->HasStatus(STATUS_SWIMMING));
        scout->SetStatus(bit, true);
        fresh.Ticks(1);
        // The test world has no building to hold a quartered unit, which may leave it; a boarded
        // one stays.
        CHandle* now = nullptr;
        // The scout is searched by type because the pointer from before the tick would dangle if
        // the unit was removed in it.
        fresh.w.hm().Registry().ForEach([&](const CHandle& h) {
            if (h.GetTypeGUID() == kScout)
                now = const_cast<CHandle*>(&h);
        });
        // A missing scout is accepted for the quartered case alone; after boarding it fails the
        // assertion below.
        if (bit == STATUS_QUARTERED && !now)
            continue;
        ASSERT_NE(now, nullptr);
        EXPECT_FALSE(now->HasStatus(STATUS_SWIMMING));
    }
}

TEST_F(Swimming, ADiverSinksAQuarterCellAndSurfacesWhenHisStaminaRunsOut)
{
    // Deep water, where the divers' plane has its region.
    ASSERT_TRUE(Water(3000));
    CHandle* scout = Scout();
    scout->GetValues().SetCurrent(CPropertyDiving::kValueStamina, 5);
    CPropertyDiving& diver = Diver(scout);
    const int32_t ownPlane = diver.GetOrigPlane();
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {})), 0);
    ASSERT_TRUE(scout->HasStatus(STATUS_DIVING));
    EXPECT_EQ(diver.GetDiveStatus(), CPropertyDiving::DIVE_GOING_DOWN);
    EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {})), diver.GetDivePlane());
    // Five ticks of stamina: he surfaces at the fifth, and the climb takes six more.
    std::vector<Fixed> depths;
    // The stamina ends this dive short of the quarter cell: the fourth tick reaches -816, the
    // fifth already climbs to -612 and the eighth is back at 0. The status falls at the fifth
    // tick, three ticks before he is at the surface.
    for (int32_t t = 0; t < 12; ++t) {
        Ticks(1);
        depths.push_back(scout->GetYOffset());
        if (t == 3) {
            EXPECT_TRUE(scout->HasStatus(STATUS_DIVING)) << "still down after four ticks";
        }
        if (t == 4) {
            EXPECT_FALSE(scout->HasStatus(STATUS_DIVING)) << "up after five";
            EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {})), ownPlane);
        }
    }
    // Down by 204 a tick to the quarter cell (-1024), then up by 204 to the surface.
    const std::vector<Fixed> expected = {-204, -408, -612, -816, -612, -408, -204, 0, 0, 0, 0, 0};
    EXPECT_EQ(depths, expected);
    EXPECT_EQ(diver.GetDiveStatus(), CPropertyDiving::DIVE_SURFACE);
}

TEST_F(Swimming, ALongDiveReachesAQuarterCellAndAGoUpEndsIt)
{
    ASSERT_TRUE(Water(3000));
    CHandle* scout = Scout();
    scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {}));
    // Five steps of 204 make 1020 and the sixth is cut to the last 4, so eight ticks are enough to
    // lie at the full depth.
    Ticks(8);
    EXPECT_EQ(scout->GetYOffset(), CPropertyDiving::kDiveDepth);
    EXPECT_EQ(Diver(scout).GetDiveStatus(), CPropertyDiving::DIVE_DOWN);
    EXPECT_EQ(scout->GetValues().GetCurrent(CPropertyDiving::kValueStamina), 100 - 8) << "a unit of stamina a tick";
    scout->SendMessage(CMessageBlock(PMSG_DIVING_GO_UP, {}));
    // The status is gone with the message itself, while the climb still lies ahead: from -1024 it
    // takes five steps to -4 and a sixth to 0.
    EXPECT_FALSE(scout->HasStatus(STATUS_DIVING));
    Ticks(7);
    EXPECT_EQ(scout->GetYOffset(), 0);
}

TEST_F(Swimming, ADiveIsRefusedWithoutStaminaOrWhereTheDivingPlaneHasNoRegion)
{
    struct Case {
        const char* name;
        int32_t stamina;
        bool blockCell;
        bool onBoat;
    };
    const Case cases[] = {
        {"no stamina", 0, false, false},
        {"the cell outside the diving plane", 100, true, false},
        {"on a boat", 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwimWorld fresh;
        ASSERT_TRUE(fresh.Ground(1000));
        // Built after Ground alone, the diving plane lets him down even at a depth of 1000, as the
        // mid-dive test does with the same setup. The refusals therefore come from what each case
        // changes and not from shallow water.
        fresh.w.planner().BuildPlanes(PATH_MASK_ALL);
        CHandle* scout = fresh.Scout();
        CPropertyDiving& diver = Diver(scout);
        if (c.blockCell) {
            // The mask has the bit of the diving plane alone, so the scout's cell is closed to
            // diving and stays as it was on his own plane.
            fresh.w.planner().SetCell(1 << diver.GetDivePlane(), 20, 20, true);
            // The region numbers follow a changed cell at the flush, and the dive depends on the
            // region.
            fresh.w.planner().FlushDirtyRegion();
        }
        scout->GetValues().SetCurrent(CPropertyDiving::kValueStamina, c.stamina);
        scout->SetStatus(STATUS_ISMOUNTEDONBOAT, c.onBoat);
        // Asked before and after, since a refused dive must leave him on the plane he had.
        const int32_t plane = scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
        scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {}));
        EXPECT_FALSE(scout->HasStatus(STATUS_DIVING));
        EXPECT_EQ(diver.GetDiveStatus(), CPropertyDiving::DIVE_SURFACE);
        EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {})), plane);
        scout->SetStatus(STATUS_ISMOUNTEDONBOAT, false);
    }
}

TEST(DivingPlane, HasItsGroundInTheDeepWaterOnly)
{
    // Depths below the water level (Fixed cell heights): he swims below 2300, and there only
    // the divers' plane lets him down.
    struct Row {
        const char* name;
        Fixed depth;
        bool dives;
    } rows[] = {{"dry land", -2000, false}, {"wading water", 1000, false}, {"just short of swimming", 2200, false},
                {"deep water", 2500, true}, {"very deep water", 8000, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SwimWorld world;
        ASSERT_TRUE(world.Water(row.depth));
        CHandle* scout = world.Scout();
        CPropertyDiving& diver = SwimWorld::Diver(scout);
        EXPECT_EQ(diver.GetDivePlane(), PATH_PLANE_DIVING) << "the plane of the walk flags 36";
        EXPECT_NE(diver.GetOrigPlane(), PATH_PLANE_DIVING);
        // Region and dive are tied to the same flag: where the diving plane is blocked at the
        // scout's cell, the dive must be refused and he keeps his own plane.
        EXPECT_EQ(world.w.planner().GetRegionId(PATH_PLANE_DIVING, 20, 20) != PATH_CELL_BLOCKED, row.dives);
        scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {}));
        EXPECT_EQ(scout->HasStatus(STATUS_DIVING), row.dives);
        const int32_t plane = scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
        EXPECT_EQ(plane, row.dives ? PATH_PLANE_DIVING : diver.GetOrigPlane());
        if (row.dives) {
            EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {})), PATH_PLANE_DIVING)
                << "its own single-cell plane";
            // Going up gives both plane questions back to his walking planes at once, without a
            // tick in between.
            scout->SendMessage(CMessageBlock(PMSG_DIVING_GO_UP, {}));
            EXPECT_EQ(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {})), diver.GetOrigPlane());
            EXPECT_NE(scout->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {})), PATH_PLANE_DIVING);
        }
    }
}

TEST(DivingPlane, ADiverSentToTheBankStopsWhereTheDeepWaterEnds)
{
    // Deep water west of column 30, dry land from there on.
    SwimWorld world;
    ASSERT_TRUE(world.Ground(3000));
    CTerrainGround& terrain = *world.w.world.engine.GetGround();
    // Vertices run to kTestMapSize inclusive, one more than the cells on a side. They are raised
    // directly, on top of what Ground laid, so cells and planes must be made afterwards.
    for (int32_t z = 0; z <= kTestMapSize; ++z)
        for (int32_t x = 30; x <= kTestMapSize; ++x)
            terrain.GetVertex(x, z)->m_Position.y = kWater + 200.0f;
    world.w.world.engine.RefreshAllTerrainCells();
    world.w.planner().BuildPlanes(PATH_MASK_ALL);
    CHandle* scout = world.Scout();
    // He must be down before the order is given, so that his way is looked for on the diving
    // plane.
    scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {}));
    ASSERT_TRUE(scout->HasStatus(STATUS_DIVING));
    ASSERT_TRUE(scout->IssueOrder(world.w.Order(CMessageBlock(
        PMSG_PTTOPT_FINDTO, {IntToFixed(40), IntToFixed(20), 0, walking::NO_DIRECTION, 5, walking::WALKFLAG_OWN}))));
    // At a unit of stamina a tick, 80 ticks stay below his 100, so he need not surface before the
    // walk is over.
    for (int32_t t = 0; t < 80 && scout->HasStatus(STATUS_DIVING); ++t)
        world.Ticks(1);
    const int32_t x = FixedToInt(scout->GetPosX());
    EXPECT_GT(x, 24) << "he went east under the water";
    EXPECT_LT(x, 30) << "but not out of it";
}

TEST_F(Swimming, BothBehavioursKeepTheirMembersMidDive)
{
    ASSERT_TRUE(Ground(1000));
    w.planner().BuildPlanes(PATH_MASK_ALL);
    CHandle* scout = Scout();
    scout->SendMessage(CMessageBlock(PMSG_DIVING_DIVE, {}));
    // Three ticks give a state that a new behaviour does not have: on the way down at 3 x 204 =
    // 612.
    Ticks(3);
    // The copy refers to the same scout but is not put into his slot, so his own diver stays in
    // place for the comparison.
    CPropertyDiving copy(scout);
    ASSERT_TRUE(LoadObject(SaveObject(Diver(scout)), copy));
    EXPECT_EQ(SaveObject(copy), SaveObject(Diver(scout)));
    EXPECT_EQ(copy.GetDiveStatus(), CPropertyDiving::DIVE_GOING_DOWN);
    EXPECT_EQ(copy.GetDiveCount(), -612);
    auto& swim = *static_cast<CPropertySwimming*>(scout->GetProperty(PROPERTY_SWIMMING));
    CPropertySwimming swimCopy(scout);
    ASSERT_TRUE(LoadObject(SaveObject(swim), swimCopy));
    EXPECT_EQ(SaveObject(swimCopy), SaveObject(swim));
    EXPECT_EQ(copy.toString(), Diver(scout).toString());
}

} // namespace swimming_test
