// The demo castle set of the German nation as the pattern engine reads it from the demo data:
// every tile file reads without a complaint, its kind is the one the planner asks the file for,
// every piece, tower and entrance names an object file that names a model, and the wall arms
// reach the cell's edge where the walk paths begin.
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
bool Near(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f && std::fabs(a.z - b.z) < 0.5f;
}

void ExpectObject(CPatternEngine& engine, const std::string& name)
{
    SCOPED_TRACE(name);
    const std::unique_ptr<CPatternObject> object = engine.GetObject(name, true);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->GetDef()->GetModelFile().starts_with("data/q3d/demo/burg_"));
}
} // namespace

TEST(CastleSetData, TheGermanTileFilesReadWholeAndFitTogether)
{
    GameFolder game("castle-set");
    ScopedWorkingFolder inside(game.Scratch().Absolute());
    struct Case {
        const char* file;
        int32_t kind;
        int32_t walkPaths;
        bool towers;
    };
    const Case cases[] = {
        {"gerade", 1, 2, true},     {"90\xB0 ecke", 2, 2, true}, {"t-stueck", 64, 3, false},
        {"kreuzung", 128, 4, false}, {"tor", 32, 2, false},       {"torhaus", 256, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CPatternEngine engine;
        LogCapture log;
        const int32_t pid = engine.LoadPattern(std::string("data/Patterns/Deutsche/") + c.file + ".ptn", false);
        const CPattern& pattern = *engine.FindPattern(pid);
        const CPatternDef& def = *pattern.GetDef();
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0) << log.All();
        EXPECT_EQ(def.GetType(), c.kind);
        ASSERT_GT(def.GetPieceCount(), 0);
        EXPECT_EQ(pattern.m_NumSubTiles, def.GetPieceCount());
        for (int32_t i = 0; i < def.GetPieceCount(); ++i)
            EXPECT_TRUE(def.GetPiece(i)->GetDef()->GetModelFile().starts_with("data/q3d/demo/burg_"));
        // The middle cell is the wall's, the corners stay free; a gate's middle is its passage.
        EXPECT_FALSE(def.IsPassable(3));
        EXPECT_TRUE(def.IsPassable(0) && def.IsPassable(2) && def.IsPassable(6) && def.IsPassable(8));
        EXPECT_EQ(def.IsPassable(4), c.kind == 32 || c.kind == 256);
        int32_t paths = 0;
        for (int32_t p = 0; p < PATTERN_WALK_PATHS; ++p) {
            const std::vector<Vector3>& path = def.GetWalkPath(p);
            if (path.empty())
                continue;
            ++paths;
            // Each path runs from the cell's edge to its middle, where the paths meet; an arm of
            // wall (its far end 192 units out along -x) is turned to reach that edge.
            ASSERT_EQ(path.size(), 2u);
            EXPECT_TRUE(Near(path[1], {0, 300, 0}));
            bool reached = def.GetPieceCount() == 1;
            for (int32_t i = 0; i < def.GetPieceCount(); ++i) {
                Vector3 end;
                Vec3TransformCoord(end, {-192, 300, 0}, def.GetPiece(i)->GetMatrix());
                reached = reached || Near(end, path[0]);
            }
            EXPECT_TRUE(reached) << "walk path " << p;
        }
        EXPECT_EQ(paths, c.walkPaths);
        for (int32_t type = 0; type < PATTERN_TOWER_TYPES; ++type) {
            EXPECT_EQ(def.GetTowerSlotCount(type), c.towers ? 1 : 0);
            if (const PatternTowerSlot* slot = def.FindTowerSlot(type, 0)) {
                ExpectObject(engine, slot->m_ObjectName);
                ASSERT_EQ(slot->m_Entrances.size(), 2u);
                ExpectObject(engine, slot->m_Entrances[0].m_ObjectName);
            }
        }
        // A tower goes up on the slot, with its stairs.
        if (c.towers) {
            CPattern& placed = *engine.FindPattern(pid);
            const int32_t tid = placed.CreateTower(0, 1, 0);
            ASSERT_NE(tid, 0);
            const CPatternEntrance& tower = *placed.GetTowerPattern();
            EXPECT_EQ(tower.GetTowerObject()->GetDef()->GetModelFile(), "data/q3d/demo/burg_turm_eckig.qmo");
            EXPECT_EQ(tower.m_EntranceIndex, 0);
            ASSERT_NE(tower.GetEntranceObject(), nullptr);
            EXPECT_EQ(tower.GetEntranceObject()->GetDef()->GetEntrancePositionCount(), 2);
            EXPECT_TRUE(placed.RemoveTower());
            EXPECT_EQ(engine.FindTower(tid), nullptr);
        }
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0) << log.All();
    }
    // The straight wall shows its breach as its first demolition stage.
    CPatternEngine engine;
    CPattern& wall = *engine.FindPattern(engine.LoadPattern("data/patterns/deutsche/gerade.ptn", false));
    ASSERT_EQ(wall.GetPieceDemolitionStageCount(0), 1);
    wall.SetPieceDemolitionStage(0, 0);
    EXPECT_EQ(wall.GetPieceObjectDef(0)->GetModelFile(), "data/q3d/demo/burg_mauer_kaputt.qmo");
    wall.SetPieceDemolitionStage(0, -1);
    EXPECT_EQ(wall.GetPieceObjectDef(0)->GetModelFile(), "data/q3d/demo/burg_mauer.qmo");
}
