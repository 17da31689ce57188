// The collision-pair detector: records of touching movers kept from tick to tick.
#include "world/WorldTestLevel.h"

#include "core/Common.h"
#include "core/Fixed.h"
#include "objects/HandleStatus.h"
#include "path/CollisionPairs.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using world_test::GUID_SOLDIER;
using world_test::WorldTestLevel;

CPoint2D CellPoint(int32_t cx, int32_t cz, Fixed fx = FIXED_ONE / 2, Fixed fz = FIXED_ONE / 2)
{
    return CPoint2D(IntToFixed(cx) + fx, IntToFixed(cz) + fz);
}

class CollisionPairsTest : public ::testing::Test {
protected:
    CSectorGrid& Grid() { return *level->hm().GetSectorGrid(); }
    CCollisionPairs& Pairs() { return *level->hm().GetCollisionPairs(); }
    CHandleManager& Manager() { return level->hm(); }

    // A standing soldier with collision radius 0.5 and outer radius 1.0 cells.
    CHandle* Soldier(const CPoint2D& at)
    {
        CHandle* h = level->CreateInCell(GUID_SOLDIER, 1, 1, 1);
        h->SetColRadius(FIXED_ONE / 2);
        h->SetColWarnRadius(FIXED_ONE);
        Place(h, at);
        return h;
    }
    void Place(CHandle* h, const CPoint2D& p)
    {
        Grid().RemoveHandle(h);
        h->StorePos(CPoint3D(p, 0));
        h->SetRasterPos({FixedToInt(p.m_x), FixedToInt(p.m_z)});
        Grid().AddHandle(h);
    }
    size_t Records() { return Pairs().GetHardList().size() + Pairs().GetSoftList().size(); }

    std::unique_ptr<WorldTestLevel> level = std::make_unique<WorldTestLevel>(64, 50);
};

TEST_F(CollisionPairsTest, SoftPairBecomesHardWhenTheUnitsMoveIntoEachOther)
{
    CHandle* a = Soldier(CellPoint(10, 10));
    CHandle* b = Soldier(CellPoint(11, 10, FIXED_ONE / 2 + FIXED_ONE / 2)); // 1.5 apart: outer radii only
    Pairs().Update();
    ASSERT_EQ(Pairs().GetSoftList().size(), 1u);
    EXPECT_TRUE(Pairs().GetHardList().empty());
    CCollisionPair* record = Pairs().Find(b->GetHID(), a->GetHID());
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->m_IsHard);
    const HID low = static_cast<uint32_t>(a->GetHID()) < static_cast<uint32_t>(b->GetHID()) ? a->GetHID() : b->GetHID();
    EXPECT_EQ(record->m_LowHID, low);
    EXPECT_EQ(record->m_Kind, COLLKIND_NONE);

    record->m_State = COLLPAIR_RESOLVING; // as the walking behaviour would
    Place(b, CellPoint(10, 10, FIXED_ONE / 2 + FIXED_ONE / 2)); // 0.5 apart: radii overlap
    Pairs().Update();
    ASSERT_EQ(Pairs().GetHardList().size(), 1u);
    EXPECT_TRUE(Pairs().GetSoftList().empty());
    EXPECT_EQ(&Pairs().GetHardList().front(), record) << "the record moves, it is not made anew";
    EXPECT_TRUE(record->m_IsHard);
    EXPECT_EQ(record->m_State, COLLPAIR_NEW);
}

TEST_F(CollisionPairsTest, UnitsSharingSeveralCellsHaveOneRecord)
{
    // Both radii cover the cells 9..10 x 9..10: four shared fine cells, four tests, one record.
    CHandle* a = Soldier(CellPoint(9, 9, FIXED_ONE * 3 / 4, FIXED_ONE * 3 / 4));
    CHandle* b = Soldier(CellPoint(10, 10, FIXED_ONE / 4, FIXED_ONE / 4));
    Pairs().Update();
    EXPECT_EQ(Pairs().GetLastTestCount(), 4);
    EXPECT_EQ(Records(), 1u);
    EXPECT_NE(Pairs().Find(a->GetHID(), b->GetHID()), nullptr);
}

TEST_F(CollisionPairsTest, UnitsMeetingInACellThatWasEmptiedArePaired)
{
    // The broad phase skips cells it found empty until something is filed there again.
    CHandle* a = Soldier(CellPoint(10, 10));
    CHandle* b = Soldier(CellPoint(30, 30));
    Pairs().Update();
    EXPECT_EQ(Records(), 0u);
    Place(a, CellPoint(20, 20));
    Pairs().Update();
    EXPECT_EQ(Records(), 0u);
    Place(a, CellPoint(10, 10));
    Place(b, CellPoint(10, 10, FIXED_ONE / 2 + FIXED_ONE / 4));
    Pairs().Update();
    EXPECT_NE(Pairs().Find(a->GetHID(), b->GetHID()), nullptr);
}

TEST_F(CollisionPairsTest, RecordLifecycles)
{
    struct Case {
        const char* name;
        Fixed apart;         // distance before the change (x offset)
        int32_t setState;    // what the walking behaviour writes after the first pass
        Fixed apartAfter;    // distance after the change
        size_t afterOne;     // records after the next pass
        int32_t stateAfterOne;
        size_t afterTwo;     // and after the one after
    };
    const Case cases[] = {
        // A finished soft pair stays, quiet, while the units are near.
        {"soft finished, still near", FIXED_ONE * 3 / 2, COLLPAIR_FINISHED, FIXED_ONE * 3 / 2, 1, COLLPAIR_FINISHED, 1},
        // ... and goes once they part.
        {"soft finished, parted", FIXED_ONE * 3 / 2, COLLPAIR_FINISHED, FIXED_ONE * 5, 0, -1, 0},
        // A watched pair is handed over while near and dropped in the tick after they part.
        {"soft watched, near", FIXED_ONE * 3 / 2, COLLPAIR_WATCHED, FIXED_ONE * 3 / 2, 1, COLLPAIR_WATCHED, 1},
        {"soft watched, parted", FIXED_ONE * 3 / 2, COLLPAIR_WATCHED, FIXED_ONE * 5, 1, COLLPAIR_FINISHED, 0},
        // A finished hard pair is deleted and made anew while the units still overlap.
        {"hard finished, overlapping", FIXED_ONE / 2, COLLPAIR_FINISHED, FIXED_ONE / 2, 0, -1, 1},
        {"hard finished, parted", FIXED_ONE / 2, COLLPAIR_FINISHED, FIXED_ONE * 5, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level = std::make_unique<WorldTestLevel>(64, 50);
        CHandle* a = Soldier(CellPoint(20, 20));
        CHandle* b = Soldier(CellPoint(20, 20, FIXED_ONE / 2 + c.apart));
        Pairs().Update();
        ASSERT_EQ(Records(), 1u);
        Pairs().Find(a->GetHID(), b->GetHID())->m_State = c.setState;
        Place(b, CellPoint(20, 20, FIXED_ONE / 2 + c.apartAfter));
        Pairs().Update();
        EXPECT_EQ(Records(), c.afterOne);
        if (c.stateAfterOne >= 0 && c.afterOne == 1) {
            EXPECT_EQ(Pairs().Find(a->GetHID(), b->GetHID())->m_State, c.stateAfterOne);
        }
        Pairs().Update();
        EXPECT_EQ(Records(), c.afterTwo);
        if (c.afterTwo == 1) {
            EXPECT_EQ(Pairs().Find(a->GetHID(), b->GetHID())->m_State,
                      c.setState == COLLPAIR_FINISHED && c.apartAfter < FIXED_ONE ? COLLPAIR_NEW : c.stateAfterOne);
        }
    }
}

TEST_F(CollisionPairsTest, AVanishedUnitEndsItsPairs)
{
    CHandle* a = Soldier(CellPoint(30, 30));
    CHandle* b = Soldier(CellPoint(30, 30, FIXED_ONE)); // 0.5 apart
    Pairs().Update();
    ASSERT_EQ(Records(), 1u);
    const HID ha = a->GetHID(), hb = b->GetHID();
    Manager().KillHandle(hb);
    Manager().ProcessKillList();
    Pairs().Update();
    ASSERT_EQ(Records(), 1u);
    EXPECT_EQ(Pairs().Find(ha, hb)->m_State, COLLPAIR_FINISHED) << "marked in this pass";
    Pairs().Update();
    EXPECT_EQ(Records(), 0u) << "deleted in the next";
}

TEST_F(CollisionPairsTest, PathSearchEndRestartsAQuietSoftPair)
{
    CHandle* a = Soldier(CellPoint(40, 40));
    CHandle* b = Soldier(CellPoint(40, 40, FIXED_ONE * 2)); // 1.5 apart
    Pairs().Update();
    Pairs().Find(a->GetHID(), b->GetHID())->m_State = COLLPAIR_FINISHED;
    Pairs().Update(); // broad phase: 3; pass: quiet, back to 2
    EXPECT_EQ(Pairs().Find(a->GetHID(), b->GetHID())->m_State, COLLPAIR_FINISHED);
    a->SetStatus(STATUS_PATHSEARCH_ENDED, true);
    Pairs().Update();
    EXPECT_EQ(Pairs().Find(a->GetHID(), b->GetHID())->m_State, COLLPAIR_NEW) << "handed over again";
}

TEST_F(CollisionPairsTest, SectorBroadPhaseTestsNeighbouringSectorsOnce)
{
    Grid().SetFineRegistration(false);
    // Sector (2,2) holds a; its right neighbour (3,2) holds b; the one below (2,3) holds c;
    // below right (3,3) holds d. Every pair of the four is tested exactly once: 6 tests.
    CHandle* a = Soldier(CellPoint(11, 11));
    CHandle* b = Soldier(CellPoint(12, 11));
    CHandle* c = Soldier(CellPoint(11, 12));
    CHandle* d = Soldier(CellPoint(12, 12));
    Pairs().Update();
    EXPECT_EQ(Pairs().GetLastTestCount(), 6);
    for (CHandle* other : {b, c, d})
        EXPECT_NE(Pairs().Find(a->GetHID(), other->GetHID()), nullptr);
    EXPECT_NE(Pairs().Find(b->GetHID(), c->GetHID()), nullptr) << "right against below";
    // A mover two sectors away is never tested against them.
    Soldier(CellPoint(20, 11));
    Pairs().Update();
    EXPECT_EQ(Pairs().GetLastTestCount(), 6);
}

TEST_F(CollisionPairsTest, StartingOrStoppingAListClearsThePairs)
{
    Soldier(CellPoint(50, 50));
    Soldier(CellPoint(50, 50, FIXED_ONE));
    Pairs().Update();
    ASSERT_EQ(Records(), 1u);
    Manager().StopHandleList(1);
    EXPECT_EQ(Records(), 0u);
    Pairs().Update();
    ASSERT_EQ(Records(), 1u);
    Manager().StartHandleList(1);
    EXPECT_EQ(Records(), 0u);
}

} // namespace
