// Hand-built cases of the sector grid: ring stopping, filing outside the map, fine cells,
// movement costs and registered areas.
#include "objects/HandleManagerWorld.h"
#include "WorldTestLevel.h"

#include "core/Common.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "world/Area.h"
#include "support/LogCapture.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace world_test;

namespace {
constexpr int32_t kRulesMapSize = 64;

CPoint2D At(int32_t cx, int32_t cz, Fixed fx = FIXED_ONE / 2, Fixed fz = FIXED_ONE / 2)
{
    return CPoint2D(IntToFixed(cx) + fx, IntToFixed(cz) + fz);
}

class SectorGridRules : public ::testing::Test {
protected:
    CSectorGrid& Grid() { return *level.hm().GetSectorGrid(); }
    // Moves an object the way every mover does: out of the grid, new place, back in. A
    // building lays its footprint out at the new place, as its outline gives its distance.
    void Place(CHandle* h, const CPoint2D& p)
    {
        Grid().RemoveHandle(h);
        h->StorePos(CPoint3D(p, 0));
        h->SetRasterPos({FixedToInt(p.m_x), FixedToInt(p.m_z)});
        h->SendMessage(CMessageBlock(PMSG_BUILDING_LAYOUTFOOTPRINT, {}));
        Grid().AddHandle(h);
    }
    WorldTestLevel level{kRulesMapSize, 50};
};

TEST_F(SectorGridRules, NearestStopsAtTheFirstRingWithAMatch)
{
    // Centre (17.0, 17.0) in sector (4, 4).
    const CPoint2D centre = At(17, 17, 0, 0);
    CHandle* ring1 = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    CHandle* ring2 = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    Place(ring1, At(23, 17, FIXED_ONE / 2, 0)); // 6.5 away, sector 5: ring 1
    Place(ring2, At(11, 17, FIXED_ONE - 1, 0)); // just over 5 away, sector 2: ring 2
    EXPECT_EQ(Grid().FindNearest(centre, world_test::MatchAnything(), -1, 1, -1), ring1) << "the closer one in ring 2 is not looked for";
    EXPECT_EQ(Grid().FindNearest(centre, world_test::MatchAnything(), 4 * FIXED_ONE, 1, -1), nullptr) << "radius 4 keeps out both";
    EXPECT_EQ(Grid().FindNearest(centre, world_test::MatchAnything(), 4 * FIXED_ONE, 1, FIXED_ONE * 3 / 2), ring2)
        << "extra 1.5 widens the radius to 5.5 and the rings to 2";

    // A match in the centre sector does not end the search before ring 1.
    CHandle* inCentre = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    CHandle* inRing1 = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    Place(inCentre, At(19, 17, 0, 0));         // 2.0 away, sector 4
    Place(inRing1, At(15, 17, FIXED_ONE / 2, 0));   // 1.5 away, sector 3
    EXPECT_EQ(Grid().FindNearest(centre, world_test::MatchAnything(), -1, 1, -1), inRing1);

    // Equal distances: the earlier visit wins. Ring 1 goes step by step, each step top,
    // bottom, left, right: the bottom sector (4, 5) comes at step 0, the top one (4, 3) at step 1.
    for (CHandle* h : {ring1, ring2, inCentre, inRing1})
        Place(h, At(60, 60));
    CHandle* top = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    CHandle* bottom = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    Place(top, At(17, 14, 0, 0));    // 3.0 above
    Place(bottom, At(17, 20, 0, 0)); // 3.0 below
    EXPECT_EQ(Grid().FindNearest(centre, world_test::MatchAnything(), -1, 1, -1), bottom);
    // In one sector the one filed first wins.
    CHandle* second = level.CreateInCell(GUID_HOUSE, 1, 0, 0);
    Place(second, At(17, 20, 0, 0));
    Place(top, At(60, 61));
    EXPECT_EQ(Grid().FindNearest(centre, world_test::MatchAnything(), -1, 1, -1), bottom);
}

TEST_F(SectorGridRules, ObjectsOutsideTheGridAreNotFiled)
{
    LogCapture log;
    CHandle* h = level.CreateInCell(GUID_HOUSE, 1, 10, 10);
    Grid().RemoveHandle(h);
    struct Case {
        const char* name;
        int32_t x, z;
    };
    for (const Case& c : {Case{"at the width", kRulesMapSize, 3}, Case{"beyond the height", 3, kRulesMapSize + 5},
                          Case{"left of the map", -1, 3}}) {
        SCOPED_TRACE(c.name);
        log.Clear();
        h->SetRasterPos({c.x, c.z});
        Grid().AddHandle(h);
        EXPECT_EQ(log.Count(LOG_WARNING), 1u);
        EXPECT_TRUE(log.Contains("Sitzt au\xdf" "erhalb des Levels. Wird ignoriert.\n"));
        std::vector<CHandle*> all;
        Grid().CollectInRange(all, At(1, 1), world_test::MatchAnything(), -1, 1, false);
        EXPECT_EQ(std::count(all.begin(), all.end(), h), 0);
    }
    // A centre outside the grid finds nothing and leaves the result list alone.
    std::vector<CHandle*> kept{h};
    EXPECT_TRUE(Grid().CollectInRange(kept, At(-5, 3), world_test::MatchAnything(), -1, 1, false) == false);
    EXPECT_EQ(kept.size(), 1u);
    h->SetRasterPos({10, 10});
}

TEST_F(SectorGridRules, MoversAreListedInTheCellsTheirRadiusCovers)
{
    CHandle* soldier = level.CreateInCell(GUID_SOLDIER, 1, 10, 10);
    CHandle* house = level.CreateInCell(GUID_HOUSE, 1, 20, 20);
    soldier->StoreColRadius(FIXED_ONE * 3 / 2 - 1); // (10.5 +- 1.5) covers cells 9..11
    Place(soldier, At(10, 10));
    for (int32_t z = 8; z <= 12; ++z)
        for (int32_t x = 8; x <= 12; ++x) {
            const auto cell = Grid().GetFineList(x, z);
            const bool covered = x >= 9 && x <= 11 && z >= 9 && z <= 11;
            EXPECT_EQ(std::count(cell.begin(), cell.end(), soldier), covered ? 1 : 0) << x << "," << z;
        }
    soldier->SetColRadius(FIXED_ONE / 4); // now only its own cell
    EXPECT_EQ(Grid().GetFineList(9, 9).size(), 0u);
    EXPECT_EQ(Grid().GetFineList(10, 10).size(), 1u);
    EXPECT_EQ(Grid().GetMoverList(2, 2).size(), 1u);
    EXPECT_EQ(Grid().GetMoverList(5, 5).size(), 0u) << "a house does not move";
    EXPECT_EQ(Grid().GetGeneralList(5, 5).front(), house);

    // Sector collection widens the low edges into the previous sector when in its first half.
    std::vector<CHandle*> found;
    Grid().CollectInSectors(12, 12, 13, 13, found, true);
    EXPECT_EQ(found, std::vector<CHandle*>{soldier}) << "cell 12 lies in the first half of sector 3";
    found.clear();
    Grid().CollectInSectors(14, 14, 21, 21, found, false);
    EXPECT_EQ(found, std::vector<CHandle*>{house});
}

TEST_F(SectorGridRules, OverlapAndPositionCosts)
{
    CHandle* a = level.CreateInCell(GUID_HOUSE, 1, 10, 10);
    CHandle* b = level.CreateInCell(GUID_HOUSE, 2, 30, 30);
    a->StoreColRadius(FIXED_ONE);
    b->StoreColRadius(FIXED_ONE);
    a->SetColWarnRadius(2 * FIXED_ONE);
    b->SetColWarnRadius(2 * FIXED_ONE);
    const CPoint2D pa = At(10, 10);
    struct Case {
        const char* name;
        Fixed dx;
        int32_t cost;
    };
    const Case cases[] = {
        {"half the summed radius: 256 plus the outer term", FIXED_ONE, 256 * FIXED_ONE + FixedDiv(3 * FIXED_ONE, 4 * FIXED_ONE)},
        {"full overlap", 0, 512 * FIXED_ONE + FIXED_ONE},
        {"only the outer radii", 3 * FIXED_ONE, FixedDiv(FIXED_ONE, 4 * FIXED_ONE)},
        {"apart", 5 * FIXED_ONE, 0},
        {"barely touching: at least 1.0", 2 * FIXED_ONE - 1, FIXED_ONE + FixedDiv(2 * FIXED_ONE + 1, 4 * FIXED_ONE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPoint2D pb(pa.m_x + c.dx, pa.m_z);
        EXPECT_EQ(Grid().GetOverlapCost(a, b, &pb, &pa, false, false), c.cost);
    }
    const CPoint2D pb(pa.m_x + FIXED_ONE, pa.m_z);
    b->SetStatus(STATUS_DIVING, true);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &pb, &pa, false, false), 0) << "one diving, one not";
    b->SetStatus(STATUS_DIVING, false);
    a->SetStatus(STATUS_MOVE, true);
    b->SetStatus(STATUS_MOVE, true);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &pb, &pa, false, false), 0) << "two movers";

    // Static cost from the path planner: blocked cells, cells off the map.
    PathPlanner& planner = *level.hm().World().GetPathPlanner();
    planner.SetCell(1, 12, 10, true);
    EXPECT_EQ(Grid().GetStaticCost(At(12, 10).m_x, At(12, 10).m_z, 0), PATH_COST_BLOCKED);
    EXPECT_EQ(Grid().GetStaticCost(-FIXED_ONE, 0, 0), PATH_COST_OUTSIDE);
    // Radius 0.6 at (11.5, 10.5): the blocked cell's nearest point is 0.5 away: blocked.
    EXPECT_EQ(Grid().GetStaticCostInRadius(At(11, 10).m_x, At(11, 10).m_z, FIXED_ONE * 6 / 10, 0, 0), PATH_COST_BLOCKED);
    // Radius 0.4: it reaches the cell's corner cell column but not the cell itself.
    EXPECT_EQ(Grid().GetStaticCostInRadius(At(11, 10).m_x, At(11, 10).m_z, FIXED_ONE * 4 / 10, 0, 0), 0);
    // Above the threshold only: a unit that ignores blocked cells.
    EXPECT_EQ(Grid().GetStaticCostInRadius(At(11, 10).m_x, At(11, 10).m_z, FIXED_ONE, PATH_COST_BLOCKED, 0), 0);
}

TEST_F(SectorGridRules, APositionCostIsTheOverlapWithTheUnitInItsCells)
{
    // A pair a cell or more apart along one axis costs nothing unless a summed radius reaches
    // that far: the cost of the place must still be the pair's overlap there.
    CHandle* unit = level.CreateInCell(GUID_SOLDIER, 1, 50, 50);
    CHandle* other = level.CreateInCell(GUID_SOLDIER, 2, 40, 40);
    struct Case {
        const char* name;
        Fixed otherRadius, unitRadius, warn; // the warning radius is the same for both
        Fixed dx, dz;
        bool costs;
    };
    const Case cases[] = {
        {"a cell apart along x, small radii", FIXED_ONE / 4, FIXED_ONE / 4, FIXED_ONE / 4, FIXED_ONE, 0, false},
        {"a cell apart along x, the radii reach further", FIXED_ONE * 3 / 4, FIXED_ONE * 3 / 4, FIXED_ONE / 4, FIXED_ONE, 0, true},
        {"apart along z past the radii, inside the outer radii", FIXED_ONE * 3 / 4, FIXED_ONE / 4, FIXED_ONE, 0, FIXED_ONE * 3 / 2, true},
        {"diagonal, a cell along each axis", FIXED_ONE * 3 / 4, FIXED_ONE * 3 / 4, FIXED_ONE / 4, FIXED_ONE, FIXED_ONE, true},
        {"just short of a cell along z, small radii", FIXED_ONE / 4, FIXED_ONE / 4, FIXED_ONE / 4, 0, FIXED_ONE - 1, false},
        {"two cells apart, small outer radii", FIXED_ONE / 2, FIXED_ONE / 2, FIXED_ONE / 2, 2 * FIXED_ONE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->StoreColRadius(c.otherRadius);
        unit->StoreColRadius(c.unitRadius);
        other->SetColWarnRadius(c.warn);
        unit->SetColWarnRadius(c.warn);
        Place(other, At(40, 40));
        const CPoint2D point(At(40, 40).m_x + c.dx, At(40, 40).m_z + c.dz);
        const int32_t cost = Grid().GetPositionCost(point.m_x, point.m_z, unit, 0, false, false);
        EXPECT_EQ(cost, Grid().GetOverlapCost(other, unit, &point, nullptr, false, false));
        EXPECT_EQ(cost > 0, c.costs) << cost;
    }
}

TEST_F(SectorGridRules, FriendsFollowTheDiplomacyOfTheirPlayers)
{
    CHandle* a = level.CreateInCell(GUID_HOUSE, 1, 10, 10);
    CHandle* b = level.CreateInCell(GUID_HOUSE, 2, 30, 30);
    CHandle* load = level.CreateInCell(GUID_HOUSE, 1, 40, 40);
    a->StoreColRadius(FIXED_ONE);
    b->StoreColRadius(FIXED_ONE);
    const CPoint2D p = At(10, 10);
    const int32_t full = Grid().GetOverlapCost(a, b, &p, &p, false, false);
    ASSERT_GT(full, 0);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &p, &p, false, true), full) << "players 1 and 2 start as strangers";
    // One-sided: a's player counts b's as friend, not the other way round.
    level.hm().GetFog().SetFriend(1, 2, true);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &p, &p, false, true), 0);
    EXPECT_EQ(Grid().GetOverlapCost(b, a, &p, &p, false, true), full);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &p, &p, false, false), full) << "friends count unless ignored";
    // A carrier of player 2 answers for its load of player 1.
    b->SetStatus(STATUS_CARRIING, true);
    b->SetLinkedHID(load->GetHID());
    EXPECT_EQ(Grid().GetOverlapCost(b, a, &p, &p, false, true), 0);
    level.hm().GetFog().SetFriend(1, 2, false);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &p, &p, false, true), 0) << "the load's own player";
    b->SetStatus(STATUS_CARRIING, false);
    EXPECT_EQ(Grid().GetOverlapCost(a, b, &p, &p, false, true), full);
}

TEST_F(SectorGridRules, AreasCountWhatIsInsideAndPassesTheirRule)
{
    EXPECT_EQ(Grid().GetAreaCount(77), 0);
    EXPECT_EQ(Grid().GetAreaHandles(77), nullptr);
    CHandle* inside = level.CreateInCell(GUID_HOUSE, 1, 5, 5);
    level.CreateInCell(GUID_HOUSE, 2, 5, 6); // another player's
    MatchRule mine;
    mine.m_Mode = MM_HL_MYLIST;
    const int32_t key = Grid().RegisterArea(std::make_unique<CArea>(CellRect{4, 4, 8, 8}, mine, 1));
    const int32_t second = Grid().RegisterArea(std::make_unique<CArea>(CellRect{0, 0, 1, 1}, mine, 1));
    EXPECT_EQ(second, key + 1);
    EXPECT_EQ(Grid().GetAreaCount(key), 1);

    CHandle* arriving = level.CreateInCell(GUID_SOLDIER, 1, 20, 20);
    Place(arriving, At(7, 7)); // the last cell inside: right and bottom edges lie outside
    EXPECT_EQ(Grid().GetAreaCount(key), 2);
    Place(arriving, At(8, 7));
    EXPECT_EQ(Grid().GetAreaCount(key), 1);
    level.hm().DeleteHandle(inside->GetHID());
    EXPECT_EQ(Grid().GetAreaCount(key), 0);
    Grid().UnregisterArea(key);
    EXPECT_EQ(Grid().GetAreaCount(key), 0);
    Grid().UnregisterArea(12345); // unknown: nothing
}

}  // namespace

TEST_F(SectorGridRules, APositionCostBetweenTwoWalkersUnderWayIsNothing)
{
    // Walkers under way settle their meetings as they go: the cost of a place counts only a
    // neighbour that stands (or waits) while the unit walks, or any neighbour of a still unit.
    CHandle* unit = level.CreateInCell(GUID_SOLDIER, 1, 50, 50);
    CHandle* other = level.CreateInCell(GUID_SOLDIER, 2, 40, 40);
    other->StoreColRadius(FIXED_ONE / 2);
    unit->StoreColRadius(FIXED_ONE / 2);
    other->SetColWarnRadius(FIXED_ONE / 2);
    unit->SetColWarnRadius(FIXED_ONE / 2);
    Place(other, At(40, 40));
    struct Case {
        const char* name;
        uint32_t unitStatus, otherStatus;
        bool costs;
    };
    const Case cases[] = {
        {"both stand", 0, 0, true},
        {"the unit walks, the other stands", STATUS_MOVE, 0, true},
        {"the unit stands, the other walks", 0, STATUS_MOVE, true},
        {"both walk", STATUS_MOVE, STATUS_MOVE, false},
        {"both walk, the other waits", STATUS_MOVE, STATUS_MOVE | STATUS_WALK_WAITING, true},
        {"both walk, the unit waits", STATUS_MOVE | STATUS_WALK_WAITING, STATUS_MOVE, true},
    };
    const CPoint2D point(At(40, 40).m_x + FIXED_ONE / 2, At(40, 40).m_z);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CHandle* h : {unit, other})
            h->SetStatus(STATUS_MOVE | STATUS_WALK_WAITING, false);
        unit->SetStatus(c.unitStatus, true);
        other->SetStatus(c.otherStatus, true);
        const int32_t cost = Grid().GetPositionCost(point.m_x, point.m_z, unit, 0, false, false);
        EXPECT_EQ(cost, Grid().GetOverlapCost(other, unit, &point, nullptr, false, false));
        EXPECT_EQ(cost > 0, c.costs) << cost;
    }
}

TEST_F(SectorGridRules, AWalkerThatChangesCellsIsFiledOnlyAtItsNewPlace)
{
    // Moved through SetPosition as a walker steps: out of its old sector and cells, last in
    // the new ones, once in each cell its disc covers.
    CHandle* soldier = level.CreateInCell(GUID_SOLDIER, 1, 10, 10);
    CHandle* neighbour = level.CreateInCell(GUID_SOLDIER, 1, 14, 10);
    soldier->StoreColRadius(FIXED_ONE * 3 / 4);
    neighbour->StoreColRadius(FIXED_ONE * 3 / 4);
    Place(soldier, At(10, 10));
    Place(neighbour, At(14, 10));
    struct Case {
        const char* name;
        int32_t cx, cz;
    };
    const Case cases[] = {
        {"a quarter cell west: its east column is left", 10, 10},
        {"the same place again: filed in place", 10, 10},
        {"one cell east, same sector", 11, 10},
        {"into the next sector, beside the neighbour", 13, 10},
        {"two sectors south", 13, 18},
        {"back to the start", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier->SetPosition(CPoint3D(At(c.cx, c.cz, FIXED_ONE / 8, FIXED_ONE / 2), 0), false, false);
        const int32_t sx = c.cx / SECTOR_SIZE, sz = c.cz / SECTOR_SIZE;
        for (int32_t z = 0; z < kRulesMapSize / SECTOR_SIZE; ++z)
            for (int32_t x = 0; x < kRulesMapSize / SECTOR_SIZE; ++x) {
                const auto general = Grid().GetGeneralList(x, z);
                const auto movers = Grid().GetMoverList(x, z);
                const bool here = x == sx && z == sz;
                EXPECT_EQ(std::count(general.begin(), general.end(), soldier), here ? 1 : 0) << x << "," << z;
                EXPECT_EQ(std::count(movers.begin(), movers.end(), soldier), here ? 1 : 0) << x << "," << z;
                if (here) {
                    EXPECT_EQ(general.back(), soldier);
                    EXPECT_EQ(movers.back(), soldier);
                }
            }
        // (c + 0.125) +- 0.75 covers cells c - 1 and c along x; (c + 0.5) +- 0.75 covers c - 1 .. c + 1 along z.
        for (int32_t z = 0; z < kRulesMapSize; ++z)
            for (int32_t x = 0; x < kRulesMapSize; ++x) {
                const auto cell = Grid().GetFineList(x, z);
                const bool covered = x >= c.cx - 1 && x <= c.cx && z >= c.cz - 1 && z <= c.cz + 1;
                ASSERT_EQ(std::count(cell.begin(), cell.end(), soldier), covered ? 1 : 0) << x << "," << z;
                if (covered) {
                    EXPECT_EQ(cell.back(), soldier) << x << "," << z;
                }
            }
    }
}

TEST_F(SectorGridRules, AnObjectWhoseCellChangedUnfiledIsTakenOutWhereverItIsListed)
{
    // An object's cell changed without its filing following: taking it out, or filing it in
    // place, must still find it in the sector it was filed in. Objects filed elsewhere and an
    // object filed nowhere leave the lists alone.
    CHandle* soldier = level.CreateInCell(GUID_SOLDIER, 1, 10, 10);
    CHandle* house = level.CreateInCell(GUID_HOUSE, 1, 30, 30);
    CHandle* other = level.CreateInCell(GUID_SOLDIER, 2, 40, 40);
    Place(soldier, At(10, 10));
    Place(house, At(30, 30));
    Place(other, At(40, 40));
    const auto countEverywhere = [&](const CHandle* h) {
        int32_t general = 0, movers = 0;
        for (int32_t z = 0; z < Grid().GetSectorRows(); ++z)
            for (int32_t x = 0; x < Grid().GetSectorColumns(); ++x) {
                general += static_cast<int32_t>(std::count(Grid().GetGeneralList(x, z).begin(), Grid().GetGeneralList(x, z).end(), h));
                movers += static_cast<int32_t>(std::count(Grid().GetMoverList(x, z).begin(), Grid().GetMoverList(x, z).end(), h));
            }
        return std::pair{general, movers};
    };
    struct Case {
        const char* name;
        CHandle* handle;
        bool refile;           // filed in place instead of taken out
        std::pair<int, int> after; // its entries in the general and mover lists
    };
    const Case cases[] = {
        {"a walker taken out", soldier, false, {0, 0}},
        {"the same walker, listed nowhere now, taken out again", soldier, false, {0, 0}},
        {"a house taken out", house, false, {0, 0}},
        {"a walker filed in place from its stale cell", other, true, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.handle->SetRasterPos({c.handle->GetRasterPos().x + 9, c.handle->GetRasterPos().y + 5});
        if (c.refile)
            Grid().RefileInPlace(c.handle);
        else
            Grid().RemoveHandle(c.handle);
        EXPECT_EQ(countEverywhere(c.handle), c.after);
    }
    // The stale filing is gone: the walker is listed at its new cell alone.
    const auto here =
        Grid().GetGeneralList(other->GetRasterPos().x / SECTOR_SIZE, other->GetRasterPos().y / SECTOR_SIZE);
    EXPECT_EQ(std::count(here.begin(), here.end(), other), 1);
    // Filed again normally, each is found once more.
    for (CHandle* h : {soldier, house}) {
        Place(h, At(20, 20));
        EXPECT_EQ(countEverywhere(h).first, 1);
        Grid().RemoveHandle(h);
        EXPECT_EQ(countEverywhere(h), (std::pair{0, 0}));
    }
}
