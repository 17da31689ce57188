// Starting a loaded level: the level script, the player factors, the castle templates, and the
// models preloaded for the loading screen.
#include "LevelTestSupport.h"

#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "game/Player.h"
#include "support/GameEngineProbe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include "support/RecordingNetwork.h"
#include "support/TestPaths.h"

namespace {

// Takes engines through loading and starting a level and checks what each step leaves behind:
// scripts asked for, player factors, castle areas, loaded models, AI engines, trigger engines and
// weather. Tests that need a level build a FixtureFolder and read it with LoadWholeLevel, which
// steps through the sections until the progress turns negative. The helper's return value is not
// used here, so HasLevelFailed is asserted before anything else is judged. The tests of
// PreloadModels and StartKI load no level and set up the catalog or the players by hand. Where a
// savegame differs from a new game, the same checks run on both paths.
TEST(LevelStart, LevelScriptIsTheLevelNameWithIni)
{
    struct Case {
        const char* level;
        // The exact ExecuteScript calls expected, in order; an empty list means that no script may
        // be asked for.
        std::vector<std::string> scripts;
    };
    // Both names hold the same level contents. For the lower-case one the ending .lvl becomes
    // .ini; for the upper-case one no request at all is expected, in either spelling.
    const Case cases[] = {
        {FixtureFolder::kLevel, {"data/levels/fixture/fixture.ini"}},
        {"data/levels/fixture/FIXTURE.LVL", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        FixtureFolder folder("level_start_script");
        // FixtureFolder writes lower-case names only, so a case-sensitive file system needs these
        // copies for the second case.
        folder.Write("data/levels/fixture/FIXTURE.LVL", ReadSourceFile("tests/data/levels/fixture/fixture.lvl"));
        folder.Write("data/levels/fixture/FIXTURE.wld", ReadSourceFile("tests/data/levels/fixture/fixture.wld"));
        RecordingLevelServices services;
        CGameEngine engine;
        // Attached before the load, so requests made while reading would be recorded too. The
        // services are declared before the engine and so outlive the engine that was given their
        // address.
        engine.SetLevelServices(&services);
        LoadWholeLevel(engine, c.level);
        ASSERT_FALSE(engine.HasLevelFailed());
        engine.StartLevel(false, true);
        // Comparing the whole list also catches a script that is run twice.
        EXPECT_EQ(services.scripts, c.scripts);
    }
}

TEST(LevelStart, NewGameSetsThePlayerFactorsAndReadsTheCastleTemplates)
{
    FixtureFolder folder("level_start_factors");
    // FixtureFolder links only gifcon and projects from the source tree's data folder, so
    // kimodules is linked here, before StartLevel runs.
    std::filesystem::create_directory_symlink(std::filesystem::path(KORVANTH_SOURCE_DIR) / "data" / "kimodules",
                                              folder.Scratch().Absolute() / "data" / "kimodules");
    LogCapture log;
    CGameEngine engine;
    engine.SetGameType(1);
    LoadWholeLevel(engine, FixtureFolder::kLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    // Must come before StartLevel, which turns the handicap into factors: 2 gives the computer
    // player an attack factor of 70 instead of 100.
    engine.GetPlayer(1)->SetHandicap(2);
    engine.StartLevel(false, true);
    // Player 1 of the fixture is a computer player.
    EXPECT_EQ(engine.GetHandleManager()->PlayerFactors().GetAttackFactor(1), 70);
    EXPECT_EQ(engine.GetCastleAreaCount(), 1);
    EXPECT_FALSE(log.Contains("unknown gametype")) << log.All();

    // The same handicap of 2, but started with the savegame flag: the factor stays at 100, and
    // game type 5 is not reported as unknown.
    CGameEngine savegame;
    savegame.SetGameType(5);
    ASSERT_TRUE(savegame.LoadLevel(FixtureFolder::kLevel));
    savegame.GetPlayer(1)->SetHandicap(2);
    savegame.StartLevel(true, true);
    EXPECT_EQ(savegame.GetHandleManager()->PlayerFactors().GetAttackFactor(1), 100) << "a savegame keeps its saved factors";
    EXPECT_FALSE(log.Contains("unknown gametype 5"));
    // Type 5 without the savegame flag is reported. This engine has to run last, because one log
    // serves all three and the check above needs it still free of that message.
    CGameEngine odd;
    odd.SetGameType(5);
    odd.StartLevel(false, true);
    EXPECT_TRUE(log.Contains("unknown gametype 5"));
}

TEST(LevelStart, PreloadLoadsTheModelsOfTheListedTypes)
{
    GameFolder folder("level_start_models");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CModelManager manager;
    // The global is put back at the end of the test. Between the swap and that line only EXPECT
    // checks are used: a failing ASSERT would return early and leave the global pointing at a
    // destroyed local.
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
    // The catalog lists .max files while the manager is asked for .qmo, so preloading has to
    // change the ending.
    EXPECT_NE(manager.FindModel("data\\q3d\\demo\\soldat.qmo"), nullptr);
    EXPECT_NE(manager.FindModel("data\\q3d\\demo\\baum.qmo"), nullptr);
    EXPECT_EQ(manager.FindModel("data\\q3d\\demo\\burg.qmo"), nullptr);
    // A missing model shows up in the log and does not stop the test: the remaining checks still
    // run on the same engine.
    EXPECT_TRUE(log.Contains("try to load data\\q3d\\demo\\fehlt.qmo")) << log.All();
    EXPECT_GT(engine.m_LoadProfile.m_ModelTime, 0.0f);
    EXPECT_EQ(engine.LoadModel("", true).Get(), nullptr);
    EXPECT_NE(engine.LoadSharedModel("data\\q3d\\demo\\soldat.qmo", false), nullptr);
    g_pModelManager = previous;
}

} // namespace

#include "ai/KIControl.h"
#include "script/TriggerEngine.h"
#include "support/HandleProbe.h"

namespace {

TEST(LevelStart, ComputerPlayersGetTheirStartModules)
{
    // Which modules run is the AI's own test (tests/ai); here: engines and the start lines.
    struct Case {
        const char* name;
        // Below 0 the single-player start line is expected in the log, otherwise the multiplayer
        // one.
        int32_t gameType;
        bool noAI;
        bool lostNetwork;
        bool starts;
    };
    const Case cases[] = {
        {"single-player level", -1, false, false, true},
        {"multiplayer game", 0, false, false, true},
        {"no AI asked", 0, true, false, false},
        {"network connection gone", 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RecordingNetwork network{true, false};
        CGameEngine engine;
        engine.SetGameType(c.gameType);
        // Without this call the engine has no network set by the test, which is how the
        // multiplayer case still gets its modules.
        if (c.lostNetwork)
            engine.SetNetwork(&network);
        engine.GetPlayer(0)->SetType(PLAYER_TYPE_HUMAN);
        engine.GetPlayer(1)->SetType(PLAYER_TYPE_COMPUTER);
        engine.GetPlayer(1)->SetNationID(2);
        engine.GetPlayer(1)->SetHandicap(1);
        engine.StartKI(c.noAI);
        const CKIControl& ai = *engine.GetKIEngine();
        // Player 0 is human and gets an engine as well, under the same conditions as the computer
        // player. Player 2, whose type is never set here, gets none.
        EXPECT_EQ(ai.HasEngine(0), c.starts);
        EXPECT_EQ(ai.HasEngine(1), c.starts);
        EXPECT_FALSE(ai.HasEngine(2));
        // The state is running in all four cases, so it does not tell whether any engine was made;
        // HasEngine does.
        EXPECT_EQ(ai.GetState(), KI_STATE_RUNNING);
        // The log text is in a single-byte character set, where the umlaut is the byte 0xFC. The
        // escape ends before the r because r is not a hex digit.
        if (c.starts) {
            EXPECT_TRUE(log.Contains(c.gameType < 0 ? "Starte Singleplayerkimodul f\xfcr Spieler 1"
                                                    : "Starte Multiplayer KI f\xfcr Spieler 1"))
                << log.All();
        }
    }
}

TEST(LevelStart, RestartedMultiplayerAIClearsTheAISelection)
{
    FixtureFolder folder("level_start_restart");
    CGameEngine engine;
    LoadWholeLevel(engine, FixtureFolder::kLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    CHandle* first = hm.Registry().FirstInList(0);
    ASSERT_NE(first, nullptr);
    // Set to 1 first, so that the 0 read after the restart can only come from the restart.
    HandleProbe(*first).m_KISelectionFlag = 1;
    engine.RestartMultiplayerKI();
    EXPECT_EQ(HandleProbe(*first).m_KISelectionFlag, 0);
    // Player 1 of the fixture is the computer player.
    EXPECT_TRUE(engine.GetKIEngine()->HasEngine(1));
}

TEST(LevelStart, TheLevelScriptTriggerFileBesideTheWld)
{
    struct Case {
        const char* name;
        bool withAbl;
        bool savegame;
        size_t engines;
    };
    const Case cases[] = {
        {"trigger file present", true, false, 1},
        {"no trigger file", false, false, 0},
        {"savegame load makes none", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureFolder folder("level_start_abl");
        // Written before the load, which looks for it. It holds nothing but a comment, so one
        // engine is expected for the file itself, not for triggers in it.
        if (c.withAbl)
            folder.Write("data/levels/fixture/fixture.abl", "// no triggers\n");
        CGameEngine engine;
        if (c.savegame)
            ASSERT_TRUE(engine.LoadLevel(FixtureFolder::kLevel));
        else
            LoadWholeLevel(engine, FixtureFolder::kLevel);
        ASSERT_FALSE(engine.HasLevelFailed());
        EXPECT_EQ(engine.GetTriggerEngineMap().size(), c.engines);
        // The counter holds the next free ID and starts at 1. One script engine takes ID 1 and
        // moves it to 2; with no engine it stays at 1.
        EXPECT_EQ(GameEngineProbe(engine).m_LastTriggerEngineID, 1 + static_cast<int32_t>(c.engines));
        if (c.engines == 1) {
            const CTriggerEngine* script = engine.GetTriggerEngineMap().Lookup(1)->get();
            EXPECT_EQ(script->GetFileDir(), "data/levels/fixture/");
            EXPECT_EQ(script->GetFileName(), "fixture.abl");
        }
    }
}

// A level read into an engine that rained before starts under a clear sky; a savegame's own
// weather comes after the level (see the weather savegame tests).
TEST(LevelStart, TheSkyIsClearWhenTheLevelDescriptionEnds)
{
    for (const bool savegame : {false, true}) {
        SCOPED_TRACE(savegame ? "savegame" : "new game");
        FixtureFolder folder("level_start_weather");
        CGameEngine engine;
        // Rain is switched on and confirmed before the load, so a clear sky afterwards cannot be
        // just the default of a new engine.
        engine.SetWeather(1);
        ASSERT_TRUE(engine.IsWeatherOn());
        if (savegame)
            ASSERT_TRUE(engine.LoadLevel(FixtureFolder::kLevel));
        else
            LoadWholeLevel(engine, FixtureFolder::kLevel);
        ASSERT_FALSE(engine.HasLevelFailed());
        EXPECT_EQ(engine.GetWeather(), 0);
        EXPECT_FALSE(engine.IsWeatherOn());
    }
}

} // namespace
