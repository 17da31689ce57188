// The console's "Game" group on a headless game: each command's answer, the commands it posts
// to every machine, the settings it changes, and the file names it refuses.
#include <gtest/gtest.h>

#include "app/DispatcherGameEngine.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "ai/KIControl.h"
#include "app/Settings.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "hud/IngameGui.h"
#include "input/KVTCamera.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "path/PathPlanner.h"
#include "render/world/WorldRender.h"
#include "objects/ObjectTestWorld.h"
#include "objects/TargetDefinitions.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <filesystem>

namespace {

using Block = std::vector<int32_t>;

// Runs console command lines against a game engine that has no window, GUI or level, and checks
// the answer together with what the command left behind: engine state, settings, blocks caught by
// the recording network or files in a scratch folder. SetUp wires a fresh set of members together
// before each test body, and Run hands one line to the command group's parser. A test that needs
// more attaches it to the engine first, such as a world view, a camera, music, a sound listener or
// a front end. The toolbar tests near the end build their own engine and GUI instead, because this
// fixture's group is made without one.
class GameCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The group is not handed the settings object, so the global has to point at this test's
        // own before a command can change it.
        g_pSettings = m_Settings.get();
        m_Engine.SetNetwork(&m_Network);
        // The null GUI means there is no toolbar group below this one; the scratch folder is where
        // the commands that write files are to put them.
        m_Group = MakeGameCommandGroups(&m_Engine, nullptr, m_Folder.Absolute().string());
    }
    // Runs before the members are destroyed, so the global does not outlive the settings object it
    // points to.
    void TearDown() override { g_pSettings = nullptr; }
    std::string Run(const std::string& line) { return m_Group->ParseCall(line); }

    ScratchFolder m_Folder{"game_commands"};
    // Has to stand after m_Folder, whose path it takes; being destroyed in reverse order, it is
    // gone before the folder is.
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    CGameEngine m_Engine;
    RecordingNetwork m_Network;
    // Declared last and so destroyed first, while the engine whose pointer it was given still
    // exists.
    std::unique_ptr<CCommandGroup> m_Group;
};

// Pins the literal answer of each command, including those that find nothing to work on. Names are
// matched without regard to case: SetFrameSkipThreshold without its argument is answered with the
// lower-case signature setframeskipthreshold(float Distance).
TEST_F(GameCommands, Answers)
{
    // A call whose arguments do not fit gets this text followed by the command's signature. Too
    // few arguments lead here, as in BuildBuilding(1), and so does an unquoted word where a String
    // is expected, as in Serialize(x, 1).
    const std::string params = "Fehler in der Parameterliste! Die Parameterliste des Befehls lautet:\n";
    struct Case {
        const char* line;
        // A std::string because some answers are put together at run time. The one for
        // randomcounter is read while the table is built, so the rows above it must not draw from
        // the random sequence.
        std::string answer;
    } const cases[] = {
        {"pause", "Spiel angehalten"},
        {"resume", "Spiel fortgesetzt"},
        {"togglepause", ""},
        {"setspeed(3)", ""},
        {"SelectNextTypeGroup", "TAB sent - OK"},  // no GUI: nothing is sent
        {"ShowBuildmenu(2)", "ok"},
        {"Showportraitguid(1)", "ok"},
        {"LinkCameraToSelectedHandle", "Kein Handle selektiert."},
        {"UnlinkCamera", "ok"},
        {"GetGuidCount(0, 4711)", "0"},
        {"randomcounter", std::to_string(m_Engine.GetRandomIndex())},
        {"showRaster(1)", ""},
        {"ShowAreas", "ok"},  // no level, no area to list
        {"RenderAreas(1)", ""},
        {"ToogleTriggerEngine", ""},
        {"ChangeTriggerOffset", ""},
        {"toggletriggerengine", "ok"},
        {"FreeFly(1)", "Freefly on."},  // no camera yet: only the answer
        {"FreeFly(0)", "Freefly off"},
        {"igmsg(3, 10, 10, 0)", "not exist"},  // no GUI: no messages
        {"showText(17100)", ""},
        // No level: no areas, nothing to build.
        {"GetGuidCountInArea(0, 5101, \"furt\")", "0"},
        {"IsAreaInSight(0, \"furt\")", "not inSight"},
        {"AddAreaView(0, \"furt\")", "ok"},
        {"RemoveAreaView(0, \"furt\")", "ok"},
        {"TestBuildable(0, 5201)", "not buildable"},
        {"Enable3DFog(-1)", "3D-Fog ausgeschaltet\n"},  // no program: only the answer
        // No level: no areas, no names; only the answers.
        {"SetUnitsToArea(0, 2, 5101, \"furt\")", "ok"},
        {"ReColorHandles(5101, 1, \"furt\")", "ok"},
        {"convertunit(\"wache\", 1)", "ok"},
        {"moveUnit(\"wache\", \"furt\", \"furt\")", ""},
        {"SetQuestTask(3, 1)", "ok"},
        {"SetGUIPaused(1)", "ok"},
        {"SetGUIPaused(0)", "ok"},
        {"nosuchcommand", "Methode nicht vorhanden"},
        {"setspeed", params + "setspeed(int gamespeed)"},
        {"SetFrameSkipThreshold", params + "setframeskipthreshold(float Distance)"},
        {"BuildBuilding(1)", params + "buildbuilding(String unit, int guid, int rasterxpos, int rasterypos)"},
        {"ShowHeightmap", params + "showheightmap(int 0=Hide, 1=Show, -1=Toggle)"},
        {"Serialize(x, 1)", params + "serialize(String filename, int in/out)"},
        {"addflowcontrol(\"../flow.abl\")", "error loading ../flow.abl!"},
        {"addflowcontrol(\"missing.abl\")", "error loading missing.abl!"},
    };
    // The rows share one engine and run from top to bottom, so state carries over: after pause and
    // resume, togglepause leaves the game paused for the rows that follow.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.answer) << c.line;
}

// In a network game these commands would change one machine's world and not the others', so they
// must answer with a refusal and leave the engine alone.
TEST_F(GameCommands, ObjectsChangeOnlyOutsideNetworkGames)
{
    m_Network.network = true;
    for (const char* line : {"SetUnitsToArea(0, 2, 5101, \"furt\")", "ReColorHandles(5101, 1, \"furt\")",
                             "convertunit(\"wache\", 1)", "toggletriggerengine", "ControlOtherUnits(1)"}) {
        const std::string answer = Run(line);
        // Only the common part of the refusal is looked for, not the whole answer. The escape \xfc
        // is a one-byte u umlaut and ends before the g, which is not a hex digit.
        EXPECT_NE(answer.find("im Netzwerkspiel nicht verf\xfcgbar"), std::string::npos) << line << ": " << answer;
    }
    // The refusal text alone does not prove that nothing happened, so the flags behind two of the
    // refused commands are read as well.
    EXPECT_FALSE(m_Engine.AreTriggerEnginesHalted());
    EXPECT_FALSE(m_Engine.IsControlOtherUnits());
    // The GUI pause is this machine's own.
    EXPECT_EQ(Run("SetGUIPaused(1)"), "ok");
    EXPECT_TRUE(m_Engine.IsGUIPaused());
}

TEST_F(GameCommands, PauseAndSpeed)
{
    Run("pause");
    EXPECT_TRUE(m_Engine.GetPauseState());
    Run("resume");
    EXPECT_FALSE(m_Engine.GetPauseState());
    // The game was resumed just before, so one toggle has to end in the paused state.
    Run("togglepause");
    EXPECT_TRUE(m_Engine.GetPauseState());
    Run("CamKeys(0)");
    EXPECT_FALSE(m_Engine.IsCamKeys());
    // A 5 instead of a 1 shows that another non-zero value switches the keys on too.
    Run("CamKeys(5)");
    EXPECT_TRUE(m_Engine.IsCamKeys());
}

// The list has eight lines whatever the number of humans; places without one read "(nicht
// vorhanden)". The computer player in slot 2 must not appear.
TEST_F(GameCommands, ListsTheHumanPlayersByColour)
{
    // Empties all slots first, so that the types a new engine gives its players cannot add lines
    // to the list.
    for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot)
        m_Engine.GetPlayer(slot)->SetType(PLAYER_TYPE_NONE);
    m_Engine.GetPlayer(0)->SetType(PLAYER_TYPE_HUMAN);
    m_Engine.GetPlayer(1)->SetType(PLAYER_TYPE_HUMAN);
    m_Engine.GetPlayer(2)->SetType(PLAYER_TYPE_COMPUTER);
    std::string expected = "Spieler 0: yellow\nSpieler 1: blue\n";
    for (int n = 2; n < 8; ++n)
        expected += "Spieler " + std::to_string(n) + ": (nicht vorhanden)\n";
    EXPECT_EQ(Run("listplayers"), expected);

    // The n-th human, not slot n: a human alone in slot 3 is player 0, in slot 3's colour.
    m_Engine.GetPlayer(0)->SetType(PLAYER_TYPE_NONE);
    m_Engine.GetPlayer(1)->SetType(PLAYER_TYPE_NONE);
    m_Engine.GetPlayer(3)->SetType(PLAYER_TYPE_HUMAN);
    // Nineteen characters are the whole first line with its line break, 15 in all, and the first
    // four of the next. The break shows that the colour ends after "red".
    EXPECT_EQ(Run("listplayers").substr(0, 19), "Spieler 0: red\nSpie");
}

// These commands do not change the engine directly but post a block to the network. A block holds
// the command id, the number of arguments and then the arguments: EndGame(1, 2) becomes the id, 2,
// 1, 2.
TEST_F(GameCommands, PostsCommandsToEveryMachine)
{
    struct Case {
        const char* line;
        const char* answer;
        // The blocks are compared in number and order. For setplayercam(2) the same player block
        // is expected twice.
        std::vector<Block> posted;
    } const cases[] = {
        {"setplayer(3)", "", {{PCMD_SET_AKT_PLAYER, 1, 3}}},
        {"setplayercam(2)", "", {{PCMD_SET_AKT_PLAYER, 1, 2}, {PCMD_SET_AKT_PLAYER, 1, 2}}},
        {"EndGame(1, 2)", "ok", {{PCMD_SET_GAME_END_STATUS, 2, 1, 2}}},
        {"setnewchecksumtime(50)", "ok", {{PCMD_SET_CHECKSUM_TIME, 1, 50}}},
        {"setsynccount(4)", "ok", {{PCMD_SET_SYNC_COUNT, 1, 4}}},
    };
    for (const Case& c : cases) {
        // Drops the blocks of the row before, so that the comparison sees just this command's.
        m_Network.posted.clear();
        EXPECT_EQ(Run(c.line), c.answer) << c.line;
        EXPECT_EQ(m_Network.posted, c.posted) << c.line;
    }
}

TEST_F(GameCommands, PathPlannerSwitchesOfTheRunningGame)
{
    PathPlanner& planner = *m_Engine.GetPathPlanner();
    // The starting state is read rather than assumed, because the expected answer depends on it.
    // The first toggle must report and set the opposite, the second must come back to it.
    const bool before = planner.IsCoarseUpdateOn();
    EXPECT_EQ(Run("ToggleUpdateGrobRaster"), before ? "UpdateGrobRaster - off" : "UpdateGrobRaster - on");
    EXPECT_NE(planner.IsCoarseUpdateOn(), before);
    EXPECT_EQ(Run("ToggleUpdateGrobRaster"), before ? "UpdateGrobRaster - on" : "UpdateGrobRaster - off");
    EXPECT_EQ(planner.IsCoarseUpdateOn(), before);
    EXPECT_EQ(Run("UpdatePPLayers"), "ok");
}

// The cheat posts one block for each of the resources 0 to 4, giving 1000 to the current player.
// In a network game it still answers "ok", so only the empty list of blocks shows that it did
// nothing.
TEST_F(GameCommands, ResourceCheatOnlyOutsideNetworkGames)
{
    // A player other than 0 shows that the command takes the current player and not a fixed slot;
    // the 2 comes back as the first argument of each expected block.
    m_Engine.SetAktPlayer(2);
    EXPECT_EQ(Run("scheich"), "ok");
    std::vector<Block> expected;
    for (int32_t resource = 0; resource < 5; ++resource)
        expected.push_back({PCMD_ADD_RESOURCE, 3, 2, resource, 1000});
    EXPECT_EQ(m_Network.posted, expected);

    m_Network.posted.clear();
    m_Network.network = true;
    EXPECT_EQ(Run("scheich"), "ok");
    EXPECT_TRUE(m_Network.posted.empty());
}

// Stands in for the music box and notes the calls the test cares about in one list, so that their
// order can be checked as well.
class HeardMusic : public IGameMusic {
public:
    void SetAttackPoints(int32_t) override {}
    void Tick(int32_t) override {}
    // The nation has to be selected before the restart; the test expects "nation 2" and then
    // "restart".
    void SelectNation(int32_t nation) override { calls.push_back("nation " + std::to_string(nation)); }
    void RestartMusic() override { calls.push_back("restart"); }
    bool Serialize(CTextArchive&) override { return true; }
    std::vector<std::string> calls;
};

TEST_F(GameCommands, DisplaySwitchesCameraFlightAndMusic)
{
    // The world render exists only once a view is attached, so this must come before the pointer
    // below is dereferenced.
    AttachGameWorldView(m_Engine, nullptr);
    // The CGameView is a temporary, but the world render it returns belongs to the attached view
    // and stays valid for the rest of the test.
    CWorldRender& world = *CGameView(m_Engine).GetWorldRender();
    // The masks build on each other, as no row resets them. Terrain and water go first,
    // rendereffects(0) leaves objects and their extras, and renderobjects(0) leaves the extras
    // alone. Then renderterrain(2) brings back the terrain bit, so a value other than 1 also
    // switches on.
    const struct {
        const char* line;
        uint32_t mask;
    } switches[] = {
        {"renderterrain(0)", RENDERMASK_ALL & ~RENDERMASK_SPLAT},
        {"renderwater(0)", RENDERMASK_ALL & ~(RENDERMASK_SPLAT | RENDERMASK_WATER)},
        {"rendereffects(0)", RENDERMASK_OBJECT_EXTRAS | RENDERMASK_OBJECTS},
        {"renderobjects(0)", RENDERMASK_OBJECT_EXTRAS},
        {"renderterrain(2)", RENDERMASK_OBJECT_EXTRAS | RENDERMASK_SPLAT},
        {"renderobjects(1)", RENDERMASK_OBJECT_EXTRAS | RENDERMASK_SPLAT | RENDERMASK_OBJECTS},
    };
    for (const auto& c : switches) {
        EXPECT_EQ(Run(c.line), "") << c.line;
        EXPECT_EQ(world.m_RenderMask, c.mask) << c.line;
    }
    // For the heightmap 1 shows, 0 hides and -1 flips, so the first four rows go on, off, on, off.
    // The boxes have no argument and flip on each call. Both flags are checked in each row, so
    // that one switch cannot move the other.
    const struct {
        const char* line;
        bool heightmap, boxes;
    } views[] = {
        {"ShowHeightmap(1)", true, false}, {"ShowHeightmap(-1)", false, false}, {"ShowHeightmap(-1)", true, false},
        {"ShowHeightmap(0)", false, false}, {"ToggleShowBBox", false, true},    {"ToggleShowBBox", false, false},
    };
    for (const auto& c : views) {
        Run(c.line);
        EXPECT_EQ(world.m_IsShowHeightmap, c.heightmap) << c.line;
        EXPECT_EQ(world.m_IsShowBBox, c.boxes) << c.line;
    }
    // The camera flight's curves: each switch flips its own display only.
    const struct {
        const char* line;
        bool eye, at;
    } splines[] = {
        {"ToggleFromProjection", true, false}, {"ToggleAtProjection", true, true},
        {"ToggleFromProjection", false, true}, {"ToggleAtProjection", false, false},
    };
    for (const auto& c : splines) {
        EXPECT_EQ(Run(c.line), "ok") << c.line;
        // Index 0 is the curve of the eye, flipped by ToggleFromProjection; index 1 is that of the
        // look-at point, flipped by ToggleAtProjection.
        EXPECT_EQ(world.m_IsShowSplines[0], c.eye) << c.line;
        EXPECT_EQ(world.m_IsShowSplines[1], c.at) << c.line;
    }

    auto camera = std::make_unique<CKVTCamera>();
    // The engine takes over the camera in the next line, so a plain pointer is kept to look at it
    // afterwards.
    CKVTCamera* view = camera.get();
    m_Engine.SetCamera(std::move(camera));
    EXPECT_EQ(Run("FreeFly(5)"), "Freefly on.");
    EXPECT_TRUE(view->IsFreeFly());
    EXPECT_EQ(Run("FreeFly(0)"), "Freefly off");
    EXPECT_FALSE(view->IsFreeFly());

    auto music = std::make_unique<HeardMusic>();
    HeardMusic* heard = music.get();
    m_Engine.SetMusicBox(std::move(music));
    EXPECT_EQ(Run("playnationmusic(2)"), "");
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"nation 2", "restart"}));
}

// What the weather commands ask of the sound side.
class HeardWeather : public IGameFeedback {
public:
    // Hands out the ids 1, 2, 3 and so on, which lets the expected "stop 1" name exactly the sound
    // that the first start returned.
    int32_t StartSoundEvent(const std::string& name) override
    {
        calls.push_back("start " + name);
        return ++lastId;
    }
    void StopSound(int32_t id) override { calls.push_back("stop " + std::to_string(id)); }
    std::vector<std::string> calls;
    int32_t lastId = 0;
};

TEST_F(GameCommands, WeatherKeepsOneRainSoundAndTheWorldFollows)
{
    AttachGameWorldView(m_Engine, nullptr);
    HeardWeather heard;
    // The listener has to be in place before the first command, or the first rain's start would be
    // missed and the ids would not match the table.
    m_Engine.GetHandleManager()->GetEconomy().SetFeedback(&heard);
    // The rows follow one another. The first rain gets sound 1; the second call stops 1 before it
    // starts sound 2; snow stops 2 and starts none. After that no sound is left, so the last two
    // rows expect no call.
    const struct {
        const char* line;
        bool on;
        int32_t stored;
        std::vector<std::string> calls;
    } cases[] = {
        {"SetWeather(1)", true, 1, {"start SFX_REGEN"}},
        {"SetWeather(1)", true, 1, {"stop 1", "start SFX_REGEN"}},  // the first rain's sound stops
        {"SetWeather(2)", true, 2, {"stop 2"}},                     // snow falls silently
        {"SetWeather(9)", true, 9, {}},                             // unknown: stored, nothing more
        {"SetWeather(0)", false, 0, {}},
    };
    for (const auto& c : cases) {
        heard.calls.clear();
        EXPECT_EQ(Run(c.line), "ok") << c.line;
        EXPECT_EQ(m_Engine.IsWeatherOn(), c.on) << c.line;
        // The engine and the world render each hold a flag of their own, and both must follow the
        // command.
        EXPECT_EQ(CGameView(m_Engine).GetWorldRender()->m_IsWeatherOn, c.on) << c.line;
        EXPECT_EQ(m_Engine.GetWeather(), c.stored) << c.line;
        EXPECT_EQ(heard.calls, c.calls) << c.line;
    }
    // The listener is a local of this test and dies before the engine does, so the pointer is
    // taken back here.
    m_Engine.GetHandleManager()->GetEconomy().SetFeedback(nullptr);
}

TEST_F(GameCommands, NamedLightsAndFogModes)
{
    // The file gives the terrain and the objects different values, so that the checks can tell
    // which block was used: the world's light must be the object one, at -1 1 0 with intensity 55
    // and not 40.
    ASSERT_TRUE(m_Folder.Write("data/projects/lightdata.ini",
                               "LIGHT_NAME \"Abend\"\n"
                               "[TERRAIN_LIGHT]\nLIGHT_POSITION 1 2 3\nLIGHT_COLOR 255 128 0\nLIGHT_INTENSITY 40\n"
                               "[OBJECT_LIGHT]\nLIGHT_POSITION -1 1 0\nLIGHT_COLOR 10 20 30\nLIGHT_INTENSITY 55\n"));
    AttachGameWorldView(m_Engine, nullptr);
    CWorldRender& world = *CGameView(m_Engine).GetWorldRender();
    // The file says "Abend" and the command "abend", so the name is found without regard to case.
    EXPECT_EQ(Run("setlight(\"abend\")"), "");
    EXPECT_EQ(world.GetLight().m_Position, Vector3(-1, 1, 0));
    EXPECT_EQ(world.GetLight().m_Intensity, 55);
    // An unknown name leaves the light as it is.
    EXPECT_EQ(Run("setlight(\"morgen\")"), "");
    EXPECT_EQ(world.GetLight().m_Intensity, 55);

    // The argument is not the fog's mode but is mapped to one: 0 gives mode 7, 1 gives 0, 2 gives
    // 1 and 5 gives 3.
    const struct {
        int32_t argument, mode;
    } fog[] = {{0, 7}, {1, 0}, {2, 1}, {5, 3}, {-1, 3}};
    for (const auto& c : fog) {
        EXPECT_EQ(Run("showfog(" + std::to_string(c.argument) + ")"), "");
        EXPECT_EQ(m_Engine.GetHandleManager()->GetFog().GetShowMode(), c.mode) << c.argument;
    }
}

TEST_F(GameCommands, CameraFileRotationAndPlanarGlide)
{
    auto camera = std::make_unique<CKVTCamera>();
    CKVTCamera* view = camera.get();
    m_Engine.SetCamera(std::move(camera));
    // The eye stands 500 above the look-at point and 100 beside it along x. A quarter turn about
    // the vertical axis must therefore take x and z from 100, 0 to 0, 100 and keep the height.
    view->SetView(Vector3(100, 500, 0), Vector3(0, 0, 0));

    // A path that climbs out of the folder, an absolute path and an empty name are all refused
    // before the valid name is tried.
    for (const char* name : {"../cam.txt", "/tmp/cam.txt", ""})
        EXPECT_EQ(Run(std::string("SaveCamera(\"") + name + "\")"), "error") << name;
    EXPECT_EQ(Run("SaveCamera(\"cam.txt\")"), "ok");
    // The file is compared as a whole, so its header, the order of its lines and the six decimals
    // are all pinned.
    EXPECT_EQ(m_Folder.Read("cam.txt"), "[CAMEARA]\nCAMERA_FROM 100.000000 500.000000 0.000000\n"
                                        "CAMERA_AT 0.000000 0.000000 0.000000\nCAMERA_ROLL 0.000000\n");

    // A quarter turn within a second, in two frames; no turn once the time has run out.
    EXPECT_EQ(Run("SetCameraRotation(90, 1000)"), "ok");
    // The frames add up to 1200 ms for a turn of 1000 ms. The first makes half of it, 45 degrees;
    // the second may use only the 500 ms that are left, otherwise the camera would overshoot to
    // 108 degrees.
    m_Engine.AdvanceCameraRotation(500);
    m_Engine.AdvanceCameraRotation(700);
    EXPECT_NEAR(view->GetEye().x, 0.0f, 0.01f);
    EXPECT_NEAR(view->GetEye().z, 100.0f, 0.01f);
    EXPECT_NEAR(view->GetEye().y, 500.0f, 0.01f);
    m_Engine.AdvanceCameraRotation(500);
    EXPECT_NEAR(view->GetEye().z, 100.0f, 0.01f);
    // No time: no turn and no division by it.
    EXPECT_EQ(Run("SetCameraRotation(90, 0)"), "ok");
    m_Engine.AdvanceCameraRotation(500);
    EXPECT_NEAR(view->GetEye().z, 100.0f, 0.01f);

    // Paused, the glide to the look-at point's height is taken at once.
    m_Engine.PauseGame();
    EXPECT_EQ(Run("SetCamPlanar"), "");
    // The look-at point lies at height 0, so the eye drops from 500 to 0 without any frame having
    // passed.
    EXPECT_NEAR(view->GetEye().y, 0.0f, 0.01f);
}

// The menus and the save requests the game asks of the program.
class MenuRequests : public IGameFrontEnd {
public:
    // Turns a text id into "text " and its last digit, so the tests can tell two texts apart
    // without a text table. The quick saves' names thus read "text 6" and "text 7".
    std::u16string GetText(int32_t id) const override { return u"text " + std::u16string(1, char16_t('0' + id % 10)); }
    bool IsKeyHeld(const char*) const override { return false; }
    void OpenGameMenu(const char* page) override { calls.push_back(std::string("open ") + page); }
    void CloseGameMenu(const char* page) override { calls.push_back(std::string("close ") + page); }
    void EnableFog(bool on) override { calls.push_back(on ? "fog on" : "fog off"); }
    // Notes the name even when it refuses, so a rejected save shows up in the list too.
    bool RequestSave(const std::u16string& name) override
    {
        // Cutting each UTF-16 unit down to a char loses nothing here, as the names come from
        // GetText and are plain ASCII.
        calls.push_back("save " + std::string(name.begin(), name.end()));
        return acceptSave;
    }
    std::vector<std::string> calls;
    bool acceptSave = true;
};

TEST_F(GameCommands, QuickSavesAlternateAndQuickLoadOpensTheLoadPage)
{
    MenuRequests menus;
    m_Engine.SetFrontEnd(&menus);
    for (const char* line : {"quicksave", "quicksave", "quicksave"})
        EXPECT_EQ(Run(line), "ok");
    menus.acceptSave = false;  // a refused save does not use up its name, and is answered so
    EXPECT_EQ(Run("quicksave"), "Schnellspeichern nicht m\xF6glich");
    menus.acceptSave = true;
    Run("quicksave");
    // Three saves alternate as 6, 7, 6. The refused fourth asks for 7, and since that did not use
    // the name up, the fifth asks for 7 again.
    EXPECT_EQ(menus.calls, (std::vector<std::string>{"save text 6", "save text 7", "save text 6", "save text 7",
                                                     "save text 7"}));
    menus.calls.clear();
    // A quick load does not load by itself: it opens the load page, which is the first entry in
    // the list expected below.
    EXPECT_EQ(Run("quickload"), "ok");
    EXPECT_EQ(Run("ShowIngameOptions(1)"), "ok");
    EXPECT_EQ(Run("ShowIngameOptions(0)"), "ok");
    EXPECT_EQ(Run("Enable3DFog(1)"), "3D-Fog eingeschaltet\n");
    EXPECT_EQ(Run("Enable3DFog(-1)"), "3D-Fog ausgeschaltet\n");
    EXPECT_EQ(menus.calls, (std::vector<std::string>{"open ingameloadgame", "open ingameoptions", "close ingameoptions",
                                                     "fog on", "fog off"}));

    // Not while a menu is open, nor a quick load in a network game.
    menus.calls.clear();
    m_Engine.SetMenuState(1);
    EXPECT_EQ(Run("quicksave"), "Schnellspeichern nicht m\xF6glich");
    Run("quickload");
    // The menu state is cleared before the network flag is set, so that the second quick load can
    // only be held back by the network game.
    m_Engine.SetMenuState(MENUSTATE_NONE);
    m_Network.network = true;
    Run("quickload");
    EXPECT_TRUE(menus.calls.empty());
    // The front end is a local and goes before the engine, so the engine must not keep its
    // address.
    m_Engine.SetFrontEnd(nullptr);
}

// The quest and tip log pages: one of them at a time, not over another page nor while the GUI is
// paused; closing is for the state they opened.
TEST_F(GameCommands, QuestAndTipLogPagesOpenOnlyWhenNothingElseIsShown)
{
    MenuRequests menus;
    m_Engine.SetFrontEnd(&menus);
    // The menu state and the GUI pause are what the command meets; the calls and stateAfter are
    // what it must leave behind.
    struct Case {
        const char* line;
        int32_t menuState;
        bool guiPaused;
        std::vector<std::string> calls;
        int32_t stateAfter;
    };
    // Both pages share menu state 3. Opening needs no menu and a GUI that runs; closing needs
    // state 3, so in state 1 it must not touch the page that is open.
    const Case cases[] = {
        {"ShowQuestMenu(1)", MENUSTATE_NONE, false, {"open questmenu"}, 3},
        {"ShowQuestMenu(0)", 3, false, {"close questmenu"}, MENUSTATE_NONE},
        {"ShowTipLogMenu(1)", MENUSTATE_NONE, false, {"open tiplogmenu"}, 3},
        {"ShowTipLogMenu(0)", 3, false, {"close tiplogmenu"}, MENUSTATE_NONE},
        {"ShowQuestMenu(1)", 1, false, {}, 1},               // the in-game options are open
        {"ShowQuestMenu(1)", MENUSTATE_NONE, true, {}, MENUSTATE_NONE},
        {"ShowQuestMenu(0)", 1, false, {}, 1},               // closes only its own state
        {"ShowTipLogMenu(0)", MENUSTATE_NONE, false, {}, MENUSTATE_NONE},
    };
    for (const Case& c : cases) {
        menus.calls.clear();
        // Set anew for each row, which makes the rows independent of what the command before them
        // opened.
        m_Engine.SetMenuState(c.menuState);
        m_Engine.SetGUIPaused(c.guiPaused);
        // The answer is "ok" even when nothing opens, so the calls and the state below are the
        // real check.
        EXPECT_EQ(Run(c.line), "ok") << c.line;
        EXPECT_EQ(menus.calls, c.calls) << c.line << " menu " << c.menuState << " paused " << c.guiPaused;
        EXPECT_EQ(m_Engine.GetMenuState(), c.stateAfter) << c.line;
    }
    m_Engine.SetGUIPaused(false);
    m_Engine.SetMenuState(MENUSTATE_NONE);
    m_Engine.SetFrontEnd(nullptr);
}

TEST_F(GameCommands, TheChatWindowOfEachTypeOpensOnlyWhenNothingElseIsShown)
{
    MenuRequests menus;
    m_Engine.SetFrontEnd(&menus);
    struct Case {
        const char* line;
        int32_t menuState;
        bool cinema;
        int32_t gameType;
        std::vector<std::string> calls;
    };
    // The arguments 1 to 3 each have a page of their own, while 0 and 4 lie outside that range and
    // open none. The last three rows repeat the valid 1 and change one condition each: an open
    // menu, the cinema mode, and a game type without control.
    const Case cases[] = {
        {"showchatwindow(1)", MENUSTATE_NONE, false, GAMETYPE_SINGLE_LEVEL, {"open chatwindow"}},
        {"showchatwindow(2)", MENUSTATE_NONE, false, GAMETYPE_SINGLE_LEVEL, {"open chatwindow2"}},
        {"showchatwindow(3)", MENUSTATE_NONE, false, GAMETYPE_SKIRMISH, {"open chatwindow3"}},
        {"showchatwindow(0)", MENUSTATE_NONE, false, GAMETYPE_SINGLE_LEVEL, {}},
        {"showchatwindow(4)", MENUSTATE_NONE, false, GAMETYPE_SINGLE_LEVEL, {}},
        {"showchatwindow(1)", 1, false, GAMETYPE_SINGLE_LEVEL, {}},
        {"showchatwindow(1)", MENUSTATE_NONE, true, GAMETYPE_SINGLE_LEVEL, {}},
        {"showchatwindow(1)", MENUSTATE_NONE, false, GAMETYPE_NO_CONTROL, {}},
    };
    for (const Case& c : cases) {
        menus.calls.clear();
        m_Engine.SetMenuState(c.menuState);
        m_Engine.SetCinemaScope(c.cinema);
        m_Engine.SetGameType(c.gameType);
        EXPECT_EQ(Run(c.line), "ok") << c.line;
        EXPECT_EQ(menus.calls, c.calls) << c.line << " menu " << c.menuState << " cinema " << c.cinema << " type "
                                        << c.gameType;
    }
    m_Engine.SetMenuState(MENUSTATE_NONE);
    m_Engine.SetCinemaScope(false);
    m_Engine.SetGameType(GAMETYPE_SINGLE_LEVEL);
    m_Engine.SetFrontEnd(nullptr);
}

TEST_F(GameCommands, SettingsMembers)
{
    Run("setspeed(7)");
    EXPECT_EQ(m_Settings->GameSpeed, 7);
    // A speed change is kept in the settings; one that changes nothing leaves them.
    m_Engine.SetGameSpeed(10);
    // Adds to the engine's speed and not to the stored one: the setting still holds 7, but 10 + 3
    // = 13 is expected.
    Run("changegamespeed(3)");
    EXPECT_EQ(m_Settings->GameSpeed, 13);
    // A marker that differs from the engine's speed. At 19 the speed cannot rise by 2, so nothing
    // changes and the 4 must survive; a write of the unchanged speed would put 19 here.
    m_Settings->GameSpeed = 4;
    m_Engine.SetGameSpeed(19);
    Run("changegamespeed(2)");
    EXPECT_EQ(m_Settings->GameSpeed, 4);
    Run("SetLODThreshold(300)");
    EXPECT_FLOAT_EQ(m_Settings->LODThreshold, 300.0f);
    Run("SetLODMinLevel(2)");
    EXPECT_EQ(m_Settings->LODMinLevel, 2);
    EXPECT_EQ(Run("SetFrameSkipMinLevel(3)"), "ok");
    EXPECT_EQ(m_Settings->SkipFrames, 3);
    EXPECT_EQ(Run("SetFrameSkipThreshold(2.9)"), "ok");
    EXPECT_EQ(m_Settings->SkipThreshold, 2);  // truncated
}

// Saving takes a bare file name only. Climbing out, an absolute path, a subfolder and an empty
// name all get the same refusal.
TEST_F(GameCommands, SerializeWritesBareNamesInsideTheSaveFolder)
{
    const std::string refused = "Nur ein Name ohne Ordner ist erlaubt.";
    for (const char* name : {"../escape.sav", "/tmp/abs.sav", "sub/x.sav", ""})
        EXPECT_EQ(Run(std::string("Serialize(\"") + name + "\", 1)"), refused) << name;
    // Looks for the file where the first name would have led, since the refusal alone does not
    // show that nothing was written.
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Absolute().parent_path() / "escape.sav"));

    EXPECT_EQ(Run("Serialize(\"engine.sav\", 1)"), "ok");
    // The file has to lie in the folder given to the command group, and a size above zero shows
    // that the engine really was written.
    EXPECT_GT(std::filesystem::file_size(m_Folder.Absolute() / "engine.sav"), 0u);
    // Reading an engine over the running game is refused rather than half done.
    EXPECT_EQ(Run("Serialize(\"engine.sav\", 0)"), "Serialize: nicht verf\xFCgbar");
}

TEST_F(GameCommands, GroupsBelowGame)
{
    EXPECT_EQ(m_Group->GetName(), "game");
    EXPECT_NE(m_Group->FindSubGroup("ki"), nullptr);
    EXPECT_EQ(m_Group->FindSubGroup("toolbar"), nullptr);  // a game without a GUI
    // The part before the slash picks the subgroup, again without regard to case, and the rest is
    // parsed there as a call.
    EXPECT_EQ(Run("KI/pauseki(2)"), "Ok");
    EXPECT_EQ(m_Engine.GetKIEngine()->GetState(), 2);
    // ResolvePath changes its argument in place: the path goes in as typed and comes out in the
    // groups' own spelling.
    std::string path = "/KI";
    EXPECT_TRUE(m_Group->ResolvePath(path));
    EXPECT_EQ(path, "/ki");
}

}  // namespace

namespace {

// The same kind of table with a GUI, which is what makes the toolbar group exist. Clicks that find
// no button or building to act on still answer "ok".
TEST(ToolbarCommands, AnswersWithAGui)
{
    CGameEngine engine;
    CIngameGui gui{&engine};
    std::unique_ptr<CCommandGroup> game = MakeGameCommandGroups(&engine, &gui, ".");
    CCommandGroup* toolbar = game->FindSubGroup("TOOLBAR");
    ASSERT_NE(toolbar, nullptr);
    struct Case {
        const char* line;
        std::string answer;
    } const cases[] = {
        {"buildbutton(7)", "ok"},
        {"rotatebuilding", "ok"},  // nothing is being placed: nothing turns
        {"button(3)", "ok"},  // no such button shown: nothing is clicked
        {"statusbutton(3)", "ok"},
        {"button", "Fehler in der Parameterliste! Die Parameterliste des Befehls lautet:\nbutton(int buttonguid)"},
        {"pressbutton", "Methode nicht vorhanden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbar->ParseCall(c.line), c.answer) << c.line;
    // Through the game's group as the console calls it.
    EXPECT_EQ(game->ParseCall("toolbar/rotatebuilding"), "ok");
    EXPECT_EQ(game->ParseCall("SelectNextTypeGroup"), "TAB sent - OK");
}

// The console clicks the toolbar's buttons as the player would: the soldier's fight-status button
// and its command button of the same order both post the attack mode for the selection.
TEST(ToolbarCommands, ButtonsClickedFromTheConsoleGiveTheirOrders)
{
    ObjectTestWorld world;
    // The rule files are read by paths relative to the source tree, so this must stand before the
    // two reads below.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    ASSERT_TRUE(world.hm().GetTargets().ReadRuleFiles());
    ASSERT_TRUE(world.hm().GetEconomy().Toolbar().Read());
    world.SetDefaults(GUID_SOLDIER, {{1, 1}, {14, 120}, {18, 12}});
    world.hm().SetLocalPlayer(0);
    world.hm().GetFog().SetShowMode(0);
    RecordingNetwork network;
    world.engine.SetNetwork(&network);
    {
        // The inner block ends the GUI and the group, in reverse order of their making, while the
        // world and the network they use are still there.
        CIngameGui gui{&world.engine};
        // Reports no key as held, so that the clicks do not depend on a real keyboard.
        gui.SetKeyQuery([](const char*) { return false; });
        // An empty function takes the place of sound output, as the test has no sound side.
        gui.GetCommandController().m_PlaySound = [](int32_t, int32_t, GUID, int32_t, int32_t) {};
        std::unique_ptr<CCommandGroup> game = MakeGameCommandGroups(&world.engine, &gui, ".");
        CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
        ASSERT_NE(soldier, nullptr);
        world.hm().GetSelection().SelectHandle(soldier, false);
        // Comes after the selection, because the toolbar's buttons depend on what is selected;
        // without it the clicks could find no button 423.
        gui.RefreshToolbarMode();
        for (const char* line : {"toolbar/statusbutton(423)", "toolbar/button(423)"}) {
            network.posted.clear();
            EXPECT_EQ(game->ParseCall(line), "ok") << line;
            int32_t modes = 0;
            // Other commands may be posted along with a click, so only the attack-mode blocks are
            // counted. The check for an empty block must come before its first value is read.
            for (const Block& b : network.posted)
                modes += !b.empty() && b[0] == PCMD_SET_ATTACK_MODE ? 1 : 0;
            EXPECT_EQ(modes, 1) << line;
        }
    }
    // The network was made after the world and is destroyed before it, so the engine has to let go
    // of it first.
    world.engine.SetNetwork(nullptr);
}

}  // namespace

TEST_F(GameCommands, TheGroundOverlaySwitches)
{
    AttachGameWorldView(m_Engine, nullptr);
    // Two values per row, since showRaster sets both: 0 hides the path, and each other value tried
    // shows it. The raster mode is 1 for the arguments 1 and 0, and 0 for 2, 7 and -1.
    const struct {
        const char* line;
        bool renderPath;
        int32_t rasterMode;
    } rasters[] = {
        {"showRaster(1)", true, 1}, {"showRaster(2)", true, 0}, {"showRaster(7)", true, 0},
        {"showRaster(-1)", true, 0}, {"showRaster(0)", false, 1},
    };
    for (const auto& c : rasters) {
        EXPECT_EQ(Run(c.line), "") << c.line;
        EXPECT_EQ(m_Engine.IsRenderPath(), c.renderPath) << c.line;
        EXPECT_EQ(m_Engine.GetRasterMode(), c.rasterMode) << c.line;
    }
    EXPECT_EQ(Run("setppraster(2)"), "");
    EXPECT_EQ(m_Engine.GetPathPlaneDisplay(), 2);
    EXPECT_EQ(Run("ToogleAvailableNumbers"), "");
    EXPECT_TRUE(m_Engine.IsShowAvailableNumbers());
    EXPECT_EQ(Run("ToogleAvailableNumbers"), "");
    EXPECT_FALSE(m_Engine.IsShowAvailableNumbers());
    EXPECT_EQ(Run("ControlOtherUnits(1)"), "");
    EXPECT_TRUE(m_Engine.IsControlOtherUnits());
    EXPECT_EQ(Run("ControlOtherUnits(0)"), "");
    EXPECT_FALSE(m_Engine.IsControlOtherUnits());

    // The reply names the new state; -1 twice comes back to the first.
    const struct {
        const char* line;
        const char* answer;
    } patterns[] = {
        {"ShowPtnRaster(-1)", "Patternraster wird angezeigt."}, {"ShowPtnRaster(-1)", "Patternraster ist ausgeblendet."},
        {"ShowPtnRaster(5)", "Patternraster wird angezeigt."},  {"ShowPtnRaster(0)", "Patternraster ist ausgeblendet."},
    };
    for (const auto& c : patterns)
        EXPECT_EQ(Run(c.line), c.answer) << c.line;
}

TEST_F(GameCommands, TheCameraToolPageReplacesItsOtherTwo)
{
    MenuRequests menus;
    m_Engine.SetFrontEnd(&menus);
    EXPECT_EQ(Run("CameraTool"), "ok");
    // Both closes come before the open and are sent although neither page was opened here, so the
    // command does not need to know which one is showing.
    EXPECT_EQ(menus.calls, (std::vector<std::string>{"close CameraTool2", "close CameraTool3", "open CameraTool"}));
    m_Engine.SetFrontEnd(nullptr);
}
