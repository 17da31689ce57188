// The pattern engine in a savegame: towers before patterns, each pattern made again from its
// definition's file name, its tower found by TID; damaged records fail the load with a log line.
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kTowerType = 1;

// The game folder of the tile files: a tower tile with two slots of the large type and three
// pieces of three upgrade stages.
struct TileFiles {
    TileFiles() : folder("pattern-save"), inside(folder.Absolute())
    {
        const std::string slot = "  POS: 0 0 0\n  ROT: 0 0 0\n  REF 0 0 0\n";
        const std::string piece = "SUBTILE \"walls/piece.pto\"\n  POS:   0 0 0\n  ROT:   0 0 0\n";
        folder.Write("walls/tower.ptn", "TYPE 16\nTOWER1/0 klein \"walls/tower_small.pto\"\n" + slot +
                                            "TOWER1/1 gross \"walls/tower_big.pto\"\n" + slot + piece + piece + piece);
        folder.Write("walls/piece.pto", "OBJECT \"walls/piece.qmo\"\nUPGRADE \"walls/up.pto\"\n"
                                        "UPGRADE \"walls/up.pto\"\nUPGRADE \"walls/up.pto\"\n");
        folder.Write("walls/up.pto", "OBJECT \"walls/up.qmo\"\n");
    }
    ScratchFolder folder;
    ScopedWorkingFolder inside;
};

std::string SaveEngine(CPatternEngine& engine)
{
    return SaveArchiveText([&](CTextArchive& a) { a.Member("m_PatternEngine", engine, 0); });
}

bool LoadEngine(const std::string& text, CPatternEngine& engine)
{
    return LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_PatternEngine", engine, 0); });
}

std::string PatternTextWith(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A wall without tower and a tower pattern whose tower is half demolished.
struct Castle {
    Castle()
    {
        CPattern* wall = engine.FindPattern(engine.LoadPattern("Walls/Wall.ptn", false));
        wall->SetNumSubTiles(2);
        wall->m_Pos = {10.0f, 2.5f, -4.0f};
        wall->m_Neighbours[1] = 2;
        wall->m_ObjectPosData = {{3, 7}, {1, 9}};

        auto tower = std::make_unique<CPatternEntrance>();
        tower->m_Type = kTowerType;
        tower->m_EntranceIndex = 1;
        tower->m_EntranceHID = 0x801;
        tower->SetObjectDemolitionStage(2);
        towerId = engine.AddTower(std::move(tower));
        CPattern* onTower = engine.FindPattern(engine.LoadPattern("walls/TOWER.ptn", false));
        onTower->m_TID = towerId;
        onTower->m_nTower = 1;
        onTower->SetUpgradeStage(2);
        onTower->GetPieceState(2)->m_nDemolition = 1;
        onTower->GetPieceState(1)->m_Hitpoints = 350;
    }
    TileFiles files;
    CPatternEngine engine;
    int32_t towerId = 0;
};
} // namespace

TEST(PatternEngineSave, PatternsAndTowersComeBackAndSaveToTheSameText)
{
    Castle castle;
    const std::string text = SaveEngine(castle.engine);
    // A pattern without tower writes no tower stage; the towers come before the patterns.
    EXPECT_EQ(text.find("TowerDemolition"), text.rfind("TowerDemolition"));
    EXPECT_LT(text.find("<m_AllTowers>"), text.find("<m_AllPatterns>"));

    CPatternEngine loaded;
    LogCapture log;
    ASSERT_TRUE(LoadEngine(text, loaded)) << log.All();
    EXPECT_EQ(SaveEngine(loaded), text);
    ASSERT_EQ(loaded.GetPatternCount(), 2u);
    const CPattern* wall = loaded.FindPattern(1);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetDef()->GetFileName(), "walls/wall.ptn");
    EXPECT_EQ(wall->m_Pos.z, -4.0f);
    EXPECT_EQ(wall->m_ObjectPosData.at(3), 7);
    EXPECT_EQ(wall->m_Neighbours[1], 2);
    CPattern* onTower = loaded.FindPattern(2);
    ASSERT_NE(onTower, nullptr);
    EXPECT_EQ(onTower->GetPieceState(2)->m_nUpgrade, 2);
    EXPECT_EQ(onTower->GetPieceState(2)->m_nDemolition, 1);
    EXPECT_EQ(onTower->GetPieceState(1)->m_Hitpoints, 350);
    const CPatternEntrance* tower = loaded.FindTower(castle.towerId);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->GetObjectDemolitionStage(), 2);
    EXPECT_EQ(tower->m_EntranceHID, 0x801);
    ASSERT_NE(tower->GetTowerObject(), nullptr);
    EXPECT_EQ(tower->GetTowerObject()->GetDef()->GetName(), "walls/tower_big.pto");
    // New ids go on after the loaded ones.
    EXPECT_EQ(loaded.LoadPattern("walls/wall.ptn", false), 3);

    // Every piece shows the first piece's upgrade, whatever the file says of the others.
    CPatternEngine mixed;
    ASSERT_TRUE(LoadEngine(PatternTextWith(text, "<m_nUpgrade>2</><m_nDemolition>1</>", "<m_nUpgrade>0</><m_nDemolition>1</>"), mixed));
    EXPECT_EQ(mixed.FindPattern(2)->GetPieceState(2)->m_nUpgrade, 2);
}

TEST(PatternEngineSave, EmptyRecordsStayEmpty)
{
    CPatternEngine engine;
    std::unique_ptr<CPattern> noPattern;
    std::unique_ptr<CPatternEntrance> noTower;
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) {
                  a.Member("p", noPattern, 0);
                  a.Member("t", noTower, 0);
              }),
              "<p></><t></>");
    // A pattern without definition name makes no pattern.
    std::unique_ptr<CPattern> pattern;
    LoadArchiveText("<p><PatternFileName></><m_PID>4</></>", [&](CTextArchive& a) {
        a.SetContext(&engine);
        a.Member("p", pattern, 0);
    });
    EXPECT_EQ(pattern, nullptr);
}

TEST(PatternEngineSave, DamagedRecordsFailTheLoadWithALogLine)
{
    Castle castle;
    const std::string text = SaveEngine(castle.engine);
    struct Case {
        const char* name;
        std::string text;
        bool fails;
    };
    const Case cases[] = {
        {"a tower that is not there", PatternTextWith(text, "<m_TID>1</><m_nTower>", "<m_TID>5</><m_nTower>"), true},
        {"pieces beyond any tile", PatternTextWith(text, "<m_NumSubTiles>3</>", "<m_NumSubTiles>900000</>"), true},
        {"a tower id beyond its counter", PatternTextWith(text, "<m_TIDGenerator>1</>", "<m_TIDGenerator>0</>"), true},
        {"a pattern filed under another id", PatternTextWith(text, "<m_PID>2</>", "<m_PID>1</>"), true},
        // A tower slot the definition does not offer: the pattern's reading stops quietly.
        {"a tower slot the tile lacks", PatternTextWith(text, "<m_nTower>1</>", "<m_nTower>7</>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPatternEngine loaded;
        LogCapture log;
        EXPECT_EQ(LoadEngine(c.text, loaded), !c.fails);
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR) > 0, c.fails) << log.All();
    }
}
