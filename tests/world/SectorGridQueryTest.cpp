// The sector grid's nearest, range and rectangle queries against a brute-force scan of every
// object, with the order rules written out independently: rings of sectors around the centre,
// each ring visited top, bottom, left, right by step, objects of a sector in filing order.
#include "objects/HandleManagerWorld.h"
#include "WorldTestLevel.h"

#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "support/LogCapture.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace world_test;

namespace {
// 256 cells at 4 per sector give 64 by 64 sectors. The brute-force side divides by kSector on its
// own, so the value must agree with the grid's sector size.
constexpr int32_t kQueryMapSize = 256;
constexpr int32_t kObjectCount = 5000;
constexpr int32_t kQueriesPerKind = 150;
constexpr int32_t kSector = 4;

// An object together with the rank the grid should give it inside its sector. The rank breaks the
// tie between objects of the same sector when the expected results are sorted.
struct Placed {
    CHandle* handle;
    int32_t order; // filing order: position within its sector list
};

// Where a sector lies in the visiting order around the centre sector: (ring, step, side).
std::tuple<int32_t, int32_t, int32_t> VisitKey(int32_t dx, int32_t dz)
{
    // The ring is the larger of the two sector distances, so ring 1 is the 8 sectors around the
    // centre and ring i has 8 * i.
    const int32_t i = std::max(std::abs(dx), std::abs(dz));
    if (i == 0)
        return {0, 0, 0};
    // Each side takes 2 * i sectors and each corner belongs to one side alone. In ring 1 the top
    // covers dx -1 and 0, and the corner at dx 1, dz -1 falls through to the right side with step
    // 0. The key compares step before side, so the four sides take turns.
    if (dz == -i && dx < i)
        return {i, dx + i, 0}; // top
    if (dz == i && dx > -i)
        return {i, dx + i - 1, 1}; // bottom
    if (dx == -i)
        return {i, dz + i - 1, 2}; // left
    return {i, dz + i, 3};         // right
}

// player is handed to the queries as it is and can also be a list number, as HANDLE_LIST_TREES
// shows.
struct Filter {
    const char* name;
    MatchRule rule;
    int32_t player;
};

std::vector<Filter> Filters()
{
    std::vector<Filter> filters;
    // The lambda fills the rule field by field; guid and status default to 0 for filters whose
    // mode does not check them.
    const auto add = [&](const char* name, uint32_t mode, uint32_t mode2, int32_t player, GUID guid = 0,
                         uint32_t status = 0) {
        Filter f{name, {}, player};
        f.rule.m_Mode = mode;
        f.rule.m_Mode2 = mode2;
        f.rule.m_MatchGUID = guid;
        f.rule.m_StatusMask = status;
        filters.push_back(f);
    };
    add("anything alive", MM_ANDALL, 0, 0);
    add("enemies of player 2", MM_HL_ENEMYLIST, 0, 2);
    add("own soldiers of player 1", MM_HL_MYLIST | MM_ANDALL | MM_CHECKGUID, 0, 1, GUID_SOLDIER);
    add("trees by list", MM_HL_TREELIST, 0, HANDLE_LIST_TREES);
    // Trees are kept apart from the other objects and can be asked for in two ways. Here the mode
    // bit selects them although the player is 3; the filter above does it by the list number.
    add("trees by filter bit", MM_HL_TREELIST | MM_ANDALL | MM_CHECKGUID, 0, 3, GUID_TREE);
    add("moving, dead ones too", MM_CHECKSTATUS | MM_RETURN_DIED, 0, 4, 0, STATUS_MOVE);
    add("not houses", MM_CHECKNOTGUID | MM_ANDALL, 0, 5, GUID_HOUSE);
    return filters;
}

class SectorGridQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed gives the same map in every test and every run, so a failing query number
        // can be repeated.
        TestRandom random(20261214);
        const GUID guids[] = {GUID_SOLDIER, GUID_WORKER, GUID_HOUSE, GUID_TREE, GUID_GOLD};
        std::vector<std::vector<int32_t>> sectorCounts(kQueryMapSize / kSector, std::vector<int32_t>(kQueryMapSize / kSector));
        for (int32_t n = 0; n < kObjectCount; ++n) {
            const GUID guid = guids[random.Below(5)];
            const int32_t list = random.Below(HANDLE_LIST_NEUTRAL + 1);
            // Positions lie on quarter cells, 1024 steps per axis for 256 cells. The coarse raster
            // makes equal distances frequent.
            float x = static_cast<float>(random.Below(kQueryMapSize * 4)) * kQuarterWorld;
            float z = static_cast<float>(random.Below(kQueryMapSize * 4)) * kQuarterWorld;
            // Trees and deposits block their ground: a tree needs a free cell.
            while (guid == GUID_TREE && level.hm().World().GetPathPlanner()->GetCellCost(static_cast<int32_t>(x / kTile),
                                                                                   static_cast<int32_t>(z / kTile), 0) != PATH_COST_FREE) {
                x = static_cast<float>(random.Below(kQueryMapSize * 4)) * kQuarterWorld;
                z = static_cast<float>(random.Below(kQueryMapSize * 4)) * kQuarterWorld;
            }
            CHandle* h = level.CreateAt(guid, list, x, z);
            ASSERT_NE(h, nullptr);
            // Radius 0, half a cell or a whole cell, since 4096 is one cell in fixed point. This
            // covers both sides of the radius test in Scan.
            h->StoreColRadius(random.Below(3) * 2048);
            if (random.Below(4) == 0)
                h->SetStatus(STATUS_MOVE, true);
            if (random.Below(10) == 0)
                h->SetStatus(STATUS_DIED, true);
            // Counts the objects filed in this sector so far. Trees and others share the counter,
            // which does no harm: a scan takes one kind at a time, and only the relative order
            // inside a sector matters.
            int32_t& count = sectorCounts[static_cast<size_t>(h->GetRasterPos().x / kSector)]
                                         [static_cast<size_t>(h->GetRasterPos().y / kSector)];
            placed.push_back({h, count++});
        }
    }

    CPoint2D RandomCentre(TestRandom& random) const
    {
        // Some centres off the map: those find nothing. Centres on quarter cells, like the
        // objects, make equal distances common, so the tie rules are exercised.
        const auto coordinate = [&] { return random.Below((kQueryMapSize + 8) * 4) * 1024 - 4 * 4096; };
        // Drawn in a statement of its own. C++ does not fix the order in which arguments are
        // evaluated, so two draws inside the call could swap x and z between compilers.
        const Fixed x = coordinate();
        return CPoint2D(x, coordinate());
    }

    bool CentreInside(const CPoint2D& c) const
    {
        // Integer division rounds towards zero, so a centre in cell -3 still gives sector 0 and
        // counts as inside, while cell -4 gives -1 and does not.
        const int32_t sx = FixedToInt(c.m_x) / kSector, sz = FixedToInt(c.m_z) / kSector;
        return sx >= 0 && sz >= 0 && sx < kQueryMapSize / kSector && sz < kQueryMapSize / kSector;
    }

    // Objects passing the spatial and match tests, with their visiting keys, in visiting order.
    struct Candidate {
        // Ring, step, side and filing order. The first three name one sector and the last one
        // object in it, so no two candidates have equal keys and the unstable sort below still
        // gives a fixed order.
        std::tuple<int32_t, int32_t, int32_t, int32_t> key;
        Fixed distance;
        CHandle* handle;
    };
    std::vector<Candidate> Scan(const CPoint2D& c, const Filter& f, Fixed radius, bool outline, int32_t limit) const
    {
        // The same two ways to ask for trees as in the filters. Objects of the other kind are
        // skipped before anything is measured.
        const bool trees = f.player == HANDLE_LIST_TREES || (f.rule.m_Mode & MM_HL_TREELIST);
        const int32_t csx = FixedToInt(c.m_x) / kSector, csz = FixedToInt(c.m_z) / kSector;
        std::vector<Candidate> found;
        for (const Placed& p : placed) {
            CHandle* h = p.handle;
            if ((h->GetHandleList() == HANDLE_LIST_TREES) != trees)
                continue;
            const int32_t dx = h->GetRasterPos().x / kSector - csx, dz = h->GetRasterPos().y / kSector - csz;
            const auto [ring, step, side] = VisitKey(dx, dz);
            // Cut by ring before distance: an object whose outline reaches into the radius but
            // whose own sector lies beyond the limit is left out.
            if (ring > limit)
                continue;
            // Starts with the distance between centres. With outline set, a building is measured
            // by its own distance function and other objects by the gap to their radius, never
            // below 0, so standing inside one counts as distance 0.
            Fixed d = PointDistance(h->GetPos(), c);
            if (outline && h->HasProperty(PROPERTY_BUILDING, true))
                d = h->GetDistanceToPos(c); // a building's outline, tested with its footprint
            else if (outline && h->GetColRadius() > 0)
                d = std::max(0, d - h->GetColRadius());
            if (d > radius || !h->Match(f.rule, f.player, nullptr))
                continue;
            found.push_back({{ring, step, side, p.order}, d, h});
        }
        std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
        return found;
    }

    static int32_t Limit(Fixed radius)
    {
        const int32_t all = kQueryMapSize / kSector;
        // A negative radius means the whole map. Otherwise one ring is added, because the centre
        // can lie at the edge of its sector: a radius of 10 cells gives 10 / 4 + 1 = 3 rings. More
        // than 64 would lie off the map.
        return radius < 0 ? all : std::min(FixedToInt(radius) / kSector + 1, all);
    }

    // Declared before placed, which holds plain pointers to the objects created in this level.
    WorldTestLevel level{kQueryMapSize};
    std::vector<Placed> placed;
};

// Ids are compared as a list, so a right set of objects in the wrong order fails too.
std::vector<HID> Hids(const std::vector<CHandle*>& handles)
{
    std::vector<HID> hids;
    for (const CHandle* h : handles)
        hids.push_back(h->GetHID());
    return hids;
}

TEST_F(SectorGridQueries, NearestMatchesBruteForce)
{
    const CSectorGrid& grid = *level.hm().GetSectorGrid();
    TestRandom random(7);
    int32_t hits = 0;
    for (const Filter& f : Filters()) {
        SCOPED_TRACE(f.name);
        for (int32_t q = 0; q < kQueriesPerKind; ++q) {
            const CPoint2D c = RandomCentre(random);
            // About a quarter of the queries have no radius limit, given as -1; the others reach
            // up to 40 cells.
            const Fixed radius = random.Below(4) == 0 ? -1 : random.Below(40 * 4096);
            // One query in three has an extra reach of up to 2 cells. An extra of 0 or more also
            // switches to measuring by outline, so -1 and 0 are not the same.
            const Fixed extra = random.Below(3) == 0 ? random.Below(2 * 4096) : -1;
            SCOPED_TRACE("query " + std::to_string(q));
            const CHandle* got = grid.FindNearest(c, f.rule, radius, f.player, extra);

            const CHandle* expected = nullptr;
            if (CentreInside(c)) {
                // The extra widens the radius itself, and the ring limit below is taken from the
                // widened value. Without a radius the largest 32-bit value lets each distance
                // pass.
                const Fixed r = radius < 0 ? 0x7FFFFFFF : (extra >= 0 ? radius + extra : radius);
                const auto found = Scan(c, f, r, extra >= 0, Limit(radius < 0 ? -1 : r));
                // Rings 0 and 1 are always looked at; after that the first ring with a match ends it.
                const int32_t stop = found.empty() ? 0 : std::max(1, std::get<0>(found.front().key));
                const Candidate* best = nullptr;
                // If the first match lies in ring 3, a closer object in ring 4 is not considered.
                // The strict comparison keeps the earlier candidate when distances are equal, so
                // the visiting order decides ties.
                for (const Candidate& cand : found)
                    if (std::get<0>(cand.key) <= stop && (!best || cand.distance < best->distance))
                        best = &cand;
                expected = best ? best->handle : nullptr;
            }
            // An id of 0 stands for no result here, so finding nothing must match on both sides.
            ASSERT_EQ(got ? got->GetHID() : 0, expected ? expected->GetHID() : 0);
            hits += expected != nullptr;
        }
    }
    EXPECT_GT(hits, kQueriesPerKind); // the queries did find things
}

TEST_F(SectorGridQueries, RangeMatchesBruteForce)
{
    const CSectorGrid& grid = *level.hm().GetSectorGrid();
    TestRandom random(11);
    size_t total = 0;
    for (const Filter& f : Filters()) {
        SCOPED_TRACE(f.name);
        for (int32_t q = 0; q < kQueriesPerKind; ++q) {
            const CPoint2D c = RandomCentre(random);
            // One query in eight is without limit and takes in the whole map; the rest reach up to
            // 24 cells.
            const Fixed radius = random.Below(8) == 0 ? -1 : random.Below(24 * 4096);
            const bool outline = random.Below(2) == 0;
            SCOPED_TRACE("query " + std::to_string(q));
            std::vector<CHandle*> got;
            const bool any = grid.CollectInRange(got, c, f.rule, radius, f.player, outline);

            std::vector<HID> expected;
            // For a centre off the map the expected list stays empty, and the grid must then
            // return false as well. Otherwise the order is the visiting order, not by distance.
            if (CentreInside(c))
                for (const Candidate& cand : Scan(c, f, radius < 0 ? 0x7FFFFFFF : radius, outline, Limit(radius)))
                    expected.push_back(cand.handle->GetHID());
            ASSERT_EQ(Hids(got), expected);
            ASSERT_EQ(any, !expected.empty());
            total += expected.size();
        }
    }
    // Guards against a run where both sides agree merely because nothing was found.
    EXPECT_GT(total, 1000u);
}

TEST_F(SectorGridQueries, RectangleMatchesBruteForce)
{
    const CSectorGrid& grid = *level.hm().GetSectorGrid();
    TestRandom random(13);
    size_t total = 0;
    for (const Filter& f : Filters()) {
        SCOPED_TRACE(f.name);
        const bool trees = f.player == HANDLE_LIST_TREES || (f.rule.m_Mode & MM_HL_TREELIST);
        for (int32_t q = 0; q < kQueriesPerKind; ++q) {
            CellRect rect;
            // The corner runs from 10 cells before the map to 9 past its last cell, so rectangles
            // partly or wholly outside are tried too.
            rect.left = random.Below(kQueryMapSize + 20) - 10;
            rect.top = random.Below(kQueryMapSize + 20) - 10;
            // Both edges belong to the rectangle, so a draw of 0 gives a width of one cell and the
            // largest draw one of 40.
            rect.right = rect.left + random.Below(40);
            rect.bottom = rect.top + random.Below(40);
            SCOPED_TRACE("query " + std::to_string(q));
            std::vector<CHandle*> got;
            grid.CollectInRect(rect, got, f.rule, f.player);

            // Sectors row by row, each in filing order.
            std::vector<std::tuple<int32_t, int32_t, int32_t, HID>> keyed;
            for (const Placed& p : placed) {
                const CHandle* h = p.handle;
                if ((h->GetHandleList() == HANDLE_LIST_TREES) != trees ||
                    !rect.ContainsInclusive(h->GetRasterPos().x, h->GetRasterPos().y) ||
                    !h->Match(f.rule, f.player, nullptr))
                    continue;
                // Row before column, unlike the rings of the other two queries. The id is carried
                // along for the result; it never decides the order, as the filing order is already
                // unique within a sector.
                keyed.emplace_back(h->GetRasterPos().y / kSector, h->GetRasterPos().x / kSector, p.order, h->GetHID());
            }
            std::sort(keyed.begin(), keyed.end());
            std::vector<HID> expected;
            for (const auto& k : keyed)
                expected.push_back(std::get<3>(k));
            ASSERT_EQ(Hids(got), expected);
            total += expected.size();
        }
    }
    EXPECT_GT(total, 500u);
}

TEST_F(SectorGridQueries, MovedAndDeletedObjectsAreFoundOnlyWhereTheyAre)
{
    CSectorGrid& grid = *level.hm().GetSectorGrid();
    MatchRule any;
    // Dead objects must be let through: the setup marks about one object in ten as dead, and the
    // mover may be one of them.
    any.m_Mode = MM_ANDALL | MM_RETURN_DIED;
    any.m_Mode2 = MM2_NOHITPOINTS;
    CHandle* mover = placed.front().handle;
    // Kept now, because the object itself must not be asked for its id once it has been deleted.
    const HID hid = mover->GetHID();
    // Taken out while it still has its old position and put back once both the exact and the
    // raster position are new. The two positions must agree: 2048 is half a cell, which puts the
    // object at the middle of cell 200, 100.
    grid.RemoveHandle(mover);
    mover->StorePos(CPoint3D(CPoint2D(IntToFixed(200) + 2048, IntToFixed(100) + 2048), 0));
    mover->SetRasterPos({200, 100});
    grid.AddHandle(mover);
    std::vector<CHandle*> inCell;
    // The edges are inclusive, so equal corners make a rectangle of exactly one cell. Others may
    // stand there too, hence the search for the mover instead of a comparison of the whole list.
    grid.CollectInRect(CellRect{200, 100, 200, 100}, inCell, any, mover->GetHandleList());
    EXPECT_NE(std::find(inCell.begin(), inCell.end(), mover), inCell.end());

    level.hm().DeleteHandle(hid);
    // Walks through both lists of every sector, not just the new one, so an entry left behind in
    // the sector the object came from would be found as well.
    for (int32_t sz = 0; sz < grid.GetSectorRows(); ++sz)
        for (int32_t sx = 0; sx < grid.GetSectorColumns(); ++sx) {
            const auto general = grid.GetGeneralList(sx, sz);
            const auto movers = grid.GetMoverList(sx, sz);
            const auto isGone = [&](const CHandle* h) { return h->GetHID() == hid; };
            ASSERT_EQ(std::count_if(general.begin(), general.end(), isGone), 0);
            ASSERT_EQ(std::count_if(movers.begin(), movers.end(), isGone), 0);
        }
}

}  // namespace
