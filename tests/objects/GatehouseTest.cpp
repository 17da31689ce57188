// A standing wall made a gatehouse by the player's command: the cell's pattern replaced by the
// gatehouse of the same turn, paid, linked to its neighbours, and the wall object showing it;
// a wall the player cannot pay for, another player's wall or an object of no pattern stays.
#include "objects/CommandTestWorld.h"

#include "game/LevelRecords.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "support/GameFolder.h"
#include "world/CastleLots.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

namespace gatehouse_test {
constexpr int32_t kOwner = 0;
constexpr int32_t kRival = 1;
constexpr GUID kGatehouse = 6080;
constexpr int32_t kGoldCostId = 34;
constexpr int32_t kLotX = 10, kLotZ = 40, kLotCells = 4;
constexpr float kCell = 384.0f;

// A lot with three wall patterns in a row and a price for the gatehouse. The members are built in
// declaration order: the scratch game folder first, then the switch into it as working folder, and
// only then the command world. They are torn down in reverse, so the world is gone before its
// folder.
struct WallWorld {
    WallWorld() : game("gatehouse"), inside(game.Scratch().Absolute())
    {
        CCastleLots& lots = w.hm().Castle().Lots();
        lots.SetupLot(kOwner, kOwner, kLotX, kLotZ, kLotCells, kLotCells);
        lots.GetLot(kOwner)->planner->SetEngine(&engine());
        lots.SetLineToolInitialized(true);
        // The lot takes its nation's templates, the gatehouse among them.
        AddTemplates();
        // Three cells side by side give the middle one a neighbour on the left and on the right,
        // which the link checks at the end need.
        for (int32_t column = 0; column < 3; ++column) {
            SLevelPatternRecord record;
            record.m_GUID = 6000;
            record.m_Flags |= CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT;
            // The position is the centre of a cell. Along x the centres lie 192, 576 and 960 from
            // the lot's corner. Along z the cell lies 192 + 384 = 576 below the corner, which is
            // row 1 when rows count from 0 towards smaller z, the row that At() reads.
            record.m_Position = Vector3(kLotX * kTestTile + kCell / 2 + kCell * static_cast<float>(column), 0.0f,
                                        kLotZ * kTestTile - kCell / 2 - kCell);
            record.m_Player = record.m_Color = kOwner;
            EXPECT_TRUE(w.hm().Castle().CreateLevelPattern(record, "data/patterns/deutsche/gerade.ptn"));
        }
        w.world.SetDefaults(kGatehouse, {{kGoldCostId, 200}});
    }
    void AddTemplates();
    CPatternEngine& engine() { return w.hm().Castle().PatternEngine(); }
    CCastlePlanner& planner() { return *w.hm().Castle().Lots().GetLot(kOwner)->planner; }
    // The planner's matrix stores a PID, which the engine turns into the pattern. Call this again
    // after a command, because a conversion puts another pattern with a new PID into the cell.
    CPattern* At(int32_t column) { return engine().FindPattern(planner().GetMatrixCell(1, column)); }

    GameFolder game;
    ScopedWorkingFolder inside;
    CommandWorld w;
};

void WallWorld::AddTemplates()
{
    planner().AddTemplate(engine(), kGatehouse, 0, "data/Patterns/Deutsche/torhaus.ptn");
}
} // namespace gatehouse_test

using namespace gatehouse_test;

TEST(Gatehouse, AWallCellBecomesAGatehouseOfTheSameTurn)
{
    struct Case {
        const char* name;
        int32_t sender;
        bool ownersWall; // else a soldier of the owner
        int32_t gold;
        bool converted;
        int32_t goldAfter;
    };
    // The gatehouse costs 200 gold, so 500 leaves 300 while 150 is too little and stays untouched.
    // The last two rows have gold enough, so only the sender or the target can be the cause of
    // their refusal.
    const Case cases[] = {
        {"the owner's wall, paid", kOwner, true, 500, true, 300},
        {"too dear", kOwner, true, 150, false, 150},
        {"another player's command", kRival, true, 500, false, 500},
        {"an object of no pattern", kOwner, false, 500, false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own world, as a conversion changes the cell, the wall object and the
        // gold.
        WallWorld t;
        ASSERT_TRUE(t.w.world.ready);
        CPattern* middle = t.At(1);
        ASSERT_NE(middle, nullptr);
        // PID, position and HID are copied before the command runs. After a conversion the old PID
        // no longer resolves, so the pointer to the old pattern must not be read again.
        const int32_t oldPid = middle->m_PID;
        const Vector3 oldPos = middle->m_Pos;
        const HID wallHid = static_cast<HID>(middle->m_HID);
        CHandle* soldier = t.w.world.Create(GUID_SOLDIER, kOwner, 3, 4);
        const HID target = c.ownersWall ? wallHid : soldier->GetHID();
        t.w.player(kOwner).AddResource(RESOURCE_GOLD, c.gold);
        const size_t patterns = t.engine().GetPatternCount();
        t.w.Run(c.sender, {PCMD_UPGRADE_PATTERN, 0, static_cast<int32_t>(target)});
        EXPECT_EQ(t.w.player(kOwner).GetResource(RESOURCE_GOLD), c.goldAfter);
        EXPECT_EQ(t.engine().GetPatternCount(), patterns) << "one pattern for another, or none made";
        CPattern* now = t.At(1);
        ASSERT_NE(now, nullptr);
        // The lookup uses the HID of the old wall: the object outlives the conversion and only its
        // type changes, so whatever holds that HID still finds it.
        CHandle* wall = t.w.hm().GetHandle(wallHid, false);
        ASSERT_NE(wall, nullptr);
        if (!c.converted) {
            EXPECT_EQ(now->m_PID, oldPid);
            EXPECT_EQ(wall->GetTypeGUID(), 6000);
            // A refused command ends its checks here, with the old pattern in the cell and the
            // object still of type 6000.
            continue;
        }
        EXPECT_NE(now->m_PID, oldPid);
        EXPECT_EQ(t.engine().FindPattern(oldPid), nullptr);
        EXPECT_EQ(now->m_GUID, kGatehouse);
        EXPECT_EQ(now->GetDef()->GetFileName(), "data/patterns/deutsche/torhaus.ptn");
        EXPECT_EQ(now->m_HID, static_cast<int32_t>(wallHid));
        EXPECT_EQ(wall->GetTypeGUID(), kGatehouse);
        EXPECT_EQ(now->m_Pos, oldPos) << "where the wall stood";
        // Joined to the walls on both sides, as the wall was.
        EXPECT_EQ(now->GetNeighbourPID(PATTERN_LEFT), t.At(0)->m_PID);
        EXPECT_EQ(now->GetNeighbourPID(PATTERN_RIGHT), t.At(2)->m_PID);
        EXPECT_EQ(t.At(0)->GetNeighbourPID(PATTERN_RIGHT), now->m_PID);
        // The planner keeps a second record of the cell, and it has to name the new pattern too,
        // or it would still hold a PID that the engine no longer knows.
        EXPECT_EQ(t.planner().GetBackupCell(1, 1), now->m_PID);
    }
}
