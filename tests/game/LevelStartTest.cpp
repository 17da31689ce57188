// Starting a loaded level: the level script, the player factors, the castle templates, and the
// models preloaded for the loading screen.
#include "LevelTestSupport.h"

#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "game/Player.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelStart, LevelScriptIsTheLevelNameWithIni)
{
    struct Case {
        const char* level;
        std::vector<std::string> scripts;
    };
    const Case cases[] = {
        {FixtureFolder::kLevel, {"data/levels/fixture/fixture.ini"}},
        {"data/levels/fixture/FIXTURE.LVL", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        FixtureFolder folder("level_start_script");
        folder.Write("data/levels/fixture/FIXTURE.LVL", ReadSourceFile("tests/data/levels/fixture/fixture.lvl"));
        folder.Write("data/levels/fixture/FIXTURE.wld", ReadSourceFile("tests/data/levels/fixture/fixture.wld"));
        RecordingLevelServices services;
        CGameEngine engine;
        engine.SetLevelServices(&services);
        LoadWholeLevel(engine, c.level);
        ASSERT_FALSE(engine.HasLevelFailed());
        engine.StartLevel(false, true);
        EXPECT_EQ(services.scripts, c.scripts);
    }
}

TEST(LevelStart, NewGameSetsThePlayerFactorsAndReadsTheCastleTemplates)
{
    FixtureFolder folder("level_start_factors");
    std::filesystem::create_directory_symlink(std::filesystem::path(KORVANTH_SOURCE_DIR) / "data" / "kimodules",
                                              folder.Scratch().Absolute() / "data" / "kimodules");
    LogCapture log;
    CGameEngine engine;
    engine.m_GameType = 1;
    LoadWholeLevel(engine, FixtureFolder::kLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    engine.GetPlayer(1)->SetHandicap(2);
    engine.StartLevel(false, true);
    // Player 1 of the fixture is a computer player.
    EXPECT_EQ(engine.GetHandleManager()->GetAttackFactor(1), 70);
    EXPECT_EQ(engine.GetCastleAreaCount(), 1);
    EXPECT_FALSE(log.Contains("unknown gametype")) << log.All();

    CGameEngine savegame;
    savegame.m_GameType = 5;
    ASSERT_TRUE(savegame.LoadLevel(FixtureFolder::kLevel));
    savegame.GetPlayer(1)->SetHandicap(2);
    savegame.StartLevel(true, true);
    EXPECT_EQ(savegame.GetHandleManager()->GetAttackFactor(1), 100) << "a savegame keeps its saved factors";
    EXPECT_FALSE(log.Contains("unknown gametype 5"));
    CGameEngine odd;
    odd.m_GameType = 5;
    odd.StartLevel(false, true);
    EXPECT_TRUE(log.Contains("unknown gametype 5"));
}

TEST(LevelStart, PreloadLoadsTheModelsOfTheListedTypes)
{
    GameFolder folder("level_start_models");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CModelManager manager(nullptr);
    CModelManager* previous = g_pModelManager;
    g_pModelManager = &manager;
    LogCapture log;
    CGameEngine engine;
    // 1000 and 2000 are preloaded types, 5101 is not; 3000 names a model that does not exist.
    engine.GetProjectCatalog().LoadText("OBJ_NAME \"a\"\nOBJ_GUID 1000\nOBJ_FILENAME \"data\\q3d\\demo\\soldat.max\"\n"
                                        "OBJ_NAME \"b\"\nOBJ_GUID 2000\nOBJ_FILENAME \"data\\q3d\\demo\\baum.max\"\n"
                                        "OBJ_NAME \"c\"\nOBJ_GUID 5101\nOBJ_FILENAME \"data\\q3d\\demo\\burg.max\"\n"
                                        "OBJ_NAME \"d\"\nOBJ_GUID 3000\nOBJ_FILENAME \"data\\q3d\\demo\\fehlt.max\"\n");
    engine.PreloadModels();
    EXPECT_NE(manager.FindModel("data\\q3d\\demo\\soldat.qmo"), nullptr);
    EXPECT_NE(manager.FindModel("data\\q3d\\demo\\baum.qmo"), nullptr);
    EXPECT_EQ(manager.FindModel("data\\q3d\\demo\\burg.qmo"), nullptr);
    EXPECT_TRUE(log.Contains("try to load data\\q3d\\demo\\fehlt.qmo")) << log.All();
    EXPECT_GT(engine.m_LoadProfile.m_ModelTime, 0.0f);
    EXPECT_EQ(engine.LoadModel("", true), nullptr);
    EXPECT_NE(engine.LoadSharedModel("data\\q3d\\demo\\soldat.qmo", false), nullptr);
    g_pModelManager = previous;
}

} // namespace
