// The pattern engine in a savegame: towers before patterns, each pattern made again from its
// definition's file name, its tower found by TID; damaged records fail the load with a log line.
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kTowerType = 1;

// The definitions a level has loaded before its savegame is read.
void KnowDefinitions(CPatternEngine& engine)
{
    CPatternDef* def = engine.GetPatternDef("walls/tower.ptn");
    def->AddTowerObjectDef(kTowerType, {"tower_small.pod"});
    def->AddTowerObjectDef(kTowerType, {"tower_big.pod"});
}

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
        KnowDefinitions(engine);
        auto wall = engine.CreatePattern("Walls/Wall.ptn");
        wall->SetNumSubTiles(2);
        wall->m_Pos = {10.0f, 2.5f, -4.0f};
        wall->m_Neighbours[1] = 2;
        wall->m_ObjectPosData = {{3, 7}, {1, 9}};
        engine.AddPattern(std::move(wall));

        auto tower = std::make_unique<CPatternEntrance>();
        tower->m_Type = kTowerType;
        tower->m_EntranceIndex = 1;
        tower->m_EntranceHID = 0x801;
        tower->SetObjectDemolitionStage(2);
        towerId = engine.AddTower(std::move(tower));
        auto onTower = engine.CreatePattern("walls/TOWER.ptn");
        onTower->m_TID = towerId;
        onTower->m_nTower = 1;
        onTower->SetNumSubTiles(3);
        onTower->SetUpgradeStage(2);
        onTower->GetSubTile(2)->m_nDemolition = 1;
        onTower->GetSubTile(1)->m_Hitpoints = 350;
        engine.AddPattern(std::move(onTower));
    }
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
    KnowDefinitions(loaded);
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
    EXPECT_EQ(onTower->GetSubTile(2)->m_nUpgrade, 2);
    EXPECT_EQ(onTower->GetSubTile(2)->m_nDemolition, 1);
    EXPECT_EQ(onTower->GetSubTile(1)->m_Hitpoints, 350);
    const CPatternEntrance* tower = loaded.FindTower(castle.towerId);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->GetObjectDemolitionStage(), 2);
    EXPECT_EQ(tower->m_EntranceHID, 0x801);
    ASSERT_NE(tower->GetObjectDef(), nullptr);
    EXPECT_EQ(tower->GetObjectDef()->m_FileName, "tower_big.pod");
    // New ids go on after the loaded ones.
    EXPECT_EQ(loaded.AddPattern(loaded.CreatePattern("walls/wall.ptn")), 3);

    // Every piece shows the first piece's upgrade, whatever the file says of the others.
    CPatternEngine mixed;
    KnowDefinitions(mixed);
    ASSERT_TRUE(LoadEngine(PatternTextWith(text, "<m_nUpgrade>2</><m_nDemolition>1</>", "<m_nUpgrade>0</><m_nDemolition>1</>"), mixed));
    EXPECT_EQ(mixed.FindPattern(2)->GetSubTile(2)->m_nUpgrade, 2);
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
        KnowDefinitions(loaded);
        LogCapture log;
        EXPECT_EQ(LoadEngine(c.text, loaded), !c.fails);
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR) > 0, c.fails) << log.All();
    }
}
