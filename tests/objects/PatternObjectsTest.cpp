// Objects of placed patterns: the create request of a pattern takes position, GUID and turn from
// the pattern the pattern engine keeps, a tower request needs its tower record; and a level
// file's [PATTERN] entry stands on the lot of its colour as a finished wall with its object.
#include "objects/ObjectTestWorld.h"

#include "game/LevelRecords.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/VisualProxy.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/CastleLots.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pattern_objects {
// These two GUIDs have tile files of their own in the level cases, gerade.ptn for the wall and
// tor.ptn for the gate.
constexpr GUID kStraightWall = 6000;
constexpr GUID kGate = 6070;
constexpr int32_t kOwner = 0;
// Player 0's lot: 4 x 4 castle cells from map column 10, bottom row 39.
constexpr int32_t kLotX = 10, kLotZ = 40, kLotCells = 4;
// Edge length of a castle cell in world units; it spans several map tiles, so lot corners are
// given in tiles and cells are added in this unit.
constexpr float kCell = 384.0f;

// The world centre of a castle cell of the lot.
Vector3 CellCentre(int32_t row, int32_t column)
{
    // Columns grow with x, rows grow towards smaller z, starting from the lower edge at kLotZ.
    // Cell (1, 2) lies at 10 tiles + 192 + 768 = 10 tiles + 960 in x and at 40 tiles - 192 - 384 =
    // 40 tiles - 576 in z. Rows and columns outside 0 to 3 give points off the lot, which the
    // refused cases use.
    return Vector3(kLotX * kTestTile + kCell / 2 + kCell * static_cast<float>(column), 0.0f,
                   kLotZ * kTestTile - kCell / 2 - kCell * static_cast<float>(row));
}
} // namespace pattern_objects

using namespace pattern_objects;

// The request carries no GUID, position or turn, so whatever the created object shows of them must
// have come from the pattern found by its PID.
TEST(PatternObjects, APatternsObjectStandsWhereThePatternLies)
{
    ObjectTestWorld world;
    ASSERT_TRUE(world.ready);
    CPatternEngine& engine = world.hm().Castle().PatternEngine();
    CPattern* pattern = engine.CreatePattern(false);
    pattern->m_GUID = kGate;
    // A quarter turn and unequal x and z, so that a missing turn or swapped axes would show.
    pattern->SetTransform(Vector3(1000.0f, 20.0f, 1500.0f), Vector3(0.0f, 1.5707963f, 0.0f));
    struct Case {
        const char* name;
        int32_t pid;
        uint32_t extraFlags;
        bool made;
    };
    // The last row differs from the first only in the tower flag. The same PID is then refused,
    // because tower 3 has no record.
    const Case cases[] = {
        {"a placed pattern", pattern->m_PID, 0, true},
        {"a PID without pattern", pattern->m_PID + 5, 0, false},
        {"no PID", 0, 0, false},
        {"a tower the engine does not hold", pattern->m_PID, CREATE_TOWER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, so the exact comparison of the warnings below sees only this
        // request.
        LogCapture log;
        CreateHandleRequest request;
        // Nothing but the pattern: its object takes the rest from it.
        request.flags = CREATE_FROM_PATTERN | CREATE_LIST_CHOSEN | c.extraFlags;
        // The list chosen by the request decides the owner, as CREATE_LIST_CHOSEN is set; it is
        // the one thing besides the PID that the object takes from here.
        request.handleList = kOwner;
        request.patternPID = c.pid;
        // Set in all rows but used only together with CREATE_TOWER: the first row is created
        // although there is no tower 3.
        request.towerId = 3;
        CHandle* wall = world.hm().CreateHandle(request, "");
        // Must be an ASSERT, since the checks further down dereference the object.
        ASSERT_EQ(wall != nullptr, c.made);
        if (!wall) {
            if (c.extraFlags & CREATE_TOWER) {
                EXPECT_EQ(log.Texts(LOG_WARNING),
                          std::vector<std::string>{"Konnte Handle nicht erstellen: Turm 3 existiert nicht\n"});
            }
            continue;
        }
        // The gate's GUID was set on the pattern alone, never in the request.
        EXPECT_EQ(wall->GetTypeGUID(), kGate);
        EXPECT_EQ(wall->GetHandleList(), kOwner);
        EXPECT_EQ(wall->GetPosition().x, 1000.0f);
        EXPECT_EQ(wall->GetPosition().z, 1500.0f);
        EXPECT_NEAR(wall->GetYRot(), 1.5707963f, 1e-6f);
        EXPECT_TRUE(wall->HasProperty(PROPERTY_PATTERN, true));
        // Drawn in the towers' pass, by the pattern render handle.
        EXPECT_EQ(wall->GetShowStatusWord() & RENDERPASS_TOWERS, static_cast<uint32_t>(RENDERPASS_TOWERS));
    }
}

namespace pattern_objects {
// Members are built in the order they are declared: scratch folder, change of working folder, then
// the object world, which thus starts inside that folder. Destruction runs in reverse, so the
// world is gone before the old working folder returns. Keep this order when adding members.
struct LevelPatternWorld {
    LevelPatternWorld() : game("level-patterns"), inside(game.Scratch().Absolute())
    {
        CCastleLots& lots = world.hm().Castle().Lots();
        // One lot for player and colour 0 only, which is why a record of colour 3 finds no lot.
        lots.SetupLot(kOwner, kOwner, kLotX, kLotZ, kLotCells, kLotCells);
        // The planner's cells hold PIDs of patterns the engine keeps, so it must work on the same
        // engine the tests search.
        lots.GetLot(kOwner)->planner->SetEngine(&engine());
        // The lots stand as the level set them up.
        lots.SetLineToolInitialized(true);
    }
    CPatternEngine& engine() { return world.hm().Castle().PatternEngine(); }
    CCastlePlanner& planner() { return *world.hm().Castle().Lots().GetLot(kOwner)->planner; }

    GameFolder game;
    ScopedWorkingFolder inside;
    ObjectTestWorld world;
};

// Describes a [PATTERN] entry with position and turn both marked as given, so a turn of 0 is a
// stated value and not a missing one.
SLevelPatternRecord Record(GUID guid, const Vector3& position, int32_t player, float yRot = 0.0f)
{
    SLevelPatternRecord record;
    record.m_GUID = guid;
    // Added with |= so that flags the record sets by default stay in place.
    record.m_Flags |= CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT;
    record.m_Position = position;
    record.m_YRot = yRot;
    // Player and colour are kept equal; the case with colour 3 therefore changes both.
    record.m_Player = record.m_Color = player;
    return record;
}
} // namespace pattern_objects

// Each accepted row follows the chain from lot cell to PID, from PID to pattern and from pattern
// to wall object, and back again from object to pattern.
TEST(PatternObjects, ALevelsPatternStandsFinishedOnTheLotOfItsColour)
{
    const std::string straight = "data/patterns/deutsche/gerade.ptn";
    struct Case {
        const char* name;
        SLevelPatternRecord record;
        std::string file;
        bool placed;
        int32_t row, column;
    };
    // Row and column are the cell the position must be resolved to. Column 7 and row -2 fall off
    // the 4 x 4 lot on opposite sides, so both ends of the range are checked.
    const Case cases[] = {
        {"a wall on a cell", Record(kStraightWall, CellCentre(1, 2), kOwner), straight, true, 1, 2},
        {"a wall turned along z", Record(kStraightWall, CellCentre(3, 0), kOwner, 1.5707963f), straight, true, 3, 0},
        {"a gate", Record(kGate, CellCentre(0, 3), kOwner), "data/patterns/deutsche/tor.ptn", true, 0, 3},
        {"no tile file in the project", Record(kStraightWall, CellCentre(1, 2), kOwner), "", false, 0, 0},
        {"a colour without a lot", Record(kStraightWall, CellCentre(1, 2), 3), straight, false, 0, 0},
        {"beyond the lot", Record(kStraightWall, CellCentre(1, 7), kOwner), straight, false, 0, 0},
        {"before the lot", Record(kStraightWall, CellCentre(-2, 1), kOwner), straight, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelPatternWorld w;
        ASSERT_TRUE(w.world.ready);
        // Counting against the number before, rather than from zero, keeps the check independent
        // of what the world already holds.
        const size_t before = w.engine().GetPatternCount();
        LogCapture log;
        EXPECT_EQ(w.world.hm().Castle().CreateLevelPattern(c.record, c.file), c.placed);
        if (!c.placed) {
            EXPECT_EQ(w.engine().GetPatternCount(), before) << "a refused pattern is not kept";
            continue;
        }
        ASSERT_EQ(w.engine().GetPatternCount(), before + 1);
        // The cell gives a PID, not a pointer; the pattern has to be looked up in the engine.
        const int32_t pid = w.planner().GetMatrixCell(c.row, c.column);
        CPattern* pattern = w.engine().FindPattern(pid);
        ASSERT_NE(pattern, nullptr) << "the lot's cell holds the pattern";
        EXPECT_EQ(pattern->m_GUID, c.record.m_GUID);
        // A wall from a level is finished at once and needs no building work.
        EXPECT_TRUE(w.planner().IsBuilt(c.row, c.column));
        CHandle* wall = w.world.hm().GetHandle(static_cast<HID>(pattern->m_HID), false);
        ASSERT_NE(wall, nullptr) << "the pattern names its wall object";
        EXPECT_EQ(wall->GetTypeGUID(), c.record.m_GUID);
        EXPECT_EQ(wall->GetHandleList(), kOwner);
        // The records lie on cell centres, so the wall has to stand where the record says, up to
        // rounding.
        EXPECT_NEAR(wall->GetPosition().x, c.record.m_Position.x, 1e-3f);
        EXPECT_NEAR(wall->GetPosition().z, c.record.m_Position.z, 1e-3f);
        EXPECT_NEAR(wall->GetYRot(), c.record.m_YRot, 1e-6f);
        // The way back: the engine finds the same pattern from the HID of its wall.
        EXPECT_EQ(w.engine().FindPatternOfHandle(pattern->m_HID), pattern);
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0) << log.All();
    }
}

// Linking has to work in both directions. When the middle wall is placed its right neighbour does
// not exist yet, so placing the third must also update the second.
TEST(PatternObjects, NeighbouringLevelPatternsAreLinked)
{
    LevelPatternWorld w;
    ASSERT_TRUE(w.world.ready);
    const std::string straight = "data/patterns/deutsche/gerade.ptn";
    // Placed from left to right in row 2; columns 0 and 2 are the ends of the row checked below.
    for (int32_t column = 0; column < 3; ++column)
        ASSERT_TRUE(w.world.hm().Castle().CreateLevelPattern(Record(kStraightWall, CellCentre(2, column), kOwner), straight));
    const CPattern* left = w.engine().FindPattern(w.planner().GetMatrixCell(2, 0));
    const CPattern* middle = w.engine().FindPattern(w.planner().GetMatrixCell(2, 1));
    const CPattern* right = w.engine().FindPattern(w.planner().GetMatrixCell(2, 2));
    ASSERT_TRUE(left && middle && right);
    EXPECT_EQ(middle->GetNeighbourPID(PATTERN_LEFT), left->m_PID);
    EXPECT_EQ(middle->GetNeighbourPID(PATTERN_RIGHT), right->m_PID);
    // A PID of 0 means no neighbour on that side.
    EXPECT_EQ(left->GetNeighbourPID(PATTERN_LEFT), 0);
    EXPECT_EQ(right->GetNeighbourPID(PATTERN_LEFT), middle->m_PID);
    // The committed matrix is backed up: the walls of the level are the lot's standing walls.
    EXPECT_EQ(w.planner().GetBackupCell(2, 1), middle->m_PID);
}

// The wall and its tower succeed separately: an unusable tower costs a warning, but the wall is
// still placed and the call still returns true.
TEST(PatternObjects, ALevelPatternsTowerStandsOnItsSlot)
{
    const std::string straight = "data/patterns/deutsche/gerade.ptn";
    struct Case {
        const char* name;
        GUID tower;
        int32_t type;
        bool stands;
        const char* warning;
    };
    // The straight wall offers types 0 and 1 but not 5. In the last row the type fits and the GUID
    // 1234 has no object type, so both halves of the tower entry are checked.
    const Case cases[] = {
        {"the great tower", 1780, 1, true, ""},
        {"the small tower", 1790, 0, true, ""},
        {"a tower type the tile lacks", 1780, 5, false, "Muster 6000: kein Turm der Art 5\n"},
        {"a tower of no object type", 1234, 1, false, "Muster 6000: kein Objekt f\xfcr den Turm 1234\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelPatternWorld w;
        ASSERT_TRUE(w.world.ready);
        // The wall is turned so that the tower's own turn can be told from the default of 0.
        SLevelPatternRecord record = Record(kStraightWall, CellCentre(2, 1), kOwner, 1.5707963f);
        record.m_TowerGUID = c.tower;
        record.m_TowerType = c.type;
        LogCapture log;
        ASSERT_TRUE(w.world.hm().Castle().CreateLevelPattern(record, straight)) << "the wall stands either way";
        CPattern* pattern = w.engine().FindPattern(w.planner().GetMatrixCell(2, 1));
        ASSERT_NE(pattern, nullptr);
        CPatternEntrance* tower = pattern->GetTowerPattern();
        // A refused tower must leave nothing behind: no record at the pattern, a TID of 0 and no
        // tower in the engine.
        if (!c.stands) {
            EXPECT_EQ(tower, nullptr);
            EXPECT_EQ(pattern->m_TID, 0);
            EXPECT_EQ(w.engine().GetTowerCount(), 0u);
            EXPECT_TRUE(log.Contains(c.warning)) << log.All();
            continue;
        }
        ASSERT_NE(tower, nullptr);
        EXPECT_EQ(tower->m_Type, c.type);
        EXPECT_EQ(tower->m_GUID, c.tower);
        // The tower has an HID of its own, separate from the wall's.
        CHandle* object = w.world.hm().GetHandle(static_cast<HID>(tower->m_HID), false);
        ASSERT_NE(object, nullptr) << "the tower record names its object";
        EXPECT_EQ(object->GetTypeGUID(), c.tower);
        EXPECT_EQ(object->GetHandleList(), kOwner);
        EXPECT_TRUE(object->HasProperty(PROPERTY_TOWER, true));
        EXPECT_EQ(object->GetShowStatusWord() & RENDERPASS_TOWERS, static_cast<uint32_t>(RENDERPASS_TOWERS));
        // The slot lies in the middle of the cell, turned with the wall.
        EXPECT_NEAR(object->GetPosition().x, CellCentre(2, 1).x, 1e-2f);
        // The tolerance is wider than for the wall, as the tower's place goes through the turned
        // slot instead of straight from the record.
        EXPECT_NEAR(object->GetPosition().z, CellCentre(2, 1).z, 1e-2f);
        EXPECT_NEAR(object->GetYRot(), 1.5707963f, 1e-5f);
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0) << log.All();
    }
}
