// The frame driver: real time from an injected clock turns into 50 ms steps at the game speed,
// at most two a frame (five times that with the speed-up key); pause, menus, the lockstep and
// the win and loss checks act on the steps.
#include "support/GameEngineProbe.h"
#include "render/world/GameView.h"
#include "support/LogCapture.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"

#include "core/ProfileMarks.h"
#include "engine/maths/KeyTrack.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "input/KVTCamera.h"
#include "objects/MessageBlock.h"
#include "objects/CommandRecorder.h"
#include "objects/CommandRecordHeader.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerFrame.h"
#include "render/terrain/Terrain.h"
#include "render/world/GameWorldView.h"
#include "script/GameChecker.h"
#include "script/TriggerEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A game whose clock the test moves.
struct ClockedGame {
    ClockedGame()
    {
        // The frame's game time shows on the drawn terrain.
        AttachGameWorldView(engine, nullptr);
        engine.SetClock([this] { return now; });
        engine.InitTimeCounters();
    }
    // Moves the clock by ms, runs one frame and returns the steps that advanced the world.
    int32_t Frame(int32_t ms)
    {
        now += ms;
        const int32_t before = engine.GetTimeElapsed();
        engine.Tick();
        return (engine.GetTimeElapsed() - before) / GAME_STEP_MS;
    }
    int32_t LastFrameGameMs() const { return CGameView(engine).GetTerrain()->GetFrameTime(); }

    int32_t now = 100000;
    CGameEngine engine;
};

class FakeFrontEnd : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t id) const override { return u"text " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)); }
    bool IsKeyHeld(const char* command) const override { return speedUp && std::string(command) == "KD_SPEEDUP_GAME"; }
    void ShowMousePointer(bool show) override { pointer.push_back(show); }
    bool speedUp = false;
    std::vector<bool> pointer;
};

TEST(GameSpeed, StepsPerFrameFollowTheSpeed)
{
    struct Case {
        const char* name;
        int32_t speed;
        int32_t frameMs;
        std::vector<int32_t> steps;
    };
    // Real ms per step is 5000 / (5 * speed + 50): 50 at speed 10, 100 at 0, 34.48 at 19.
    const Case cases[] = {
        {"speed 10, 40 ms frames: four steps in five frames", 10, 40, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"speed 10, 50 ms frames", 10, 50, {1, 1, 1, 1}},
        {"speed 0, 50 ms frames: a step needs 100 ms", 0, 50, {0, 1, 0, 1, 0, 1}},
        {"speed 0, 100 ms frames", 0, 100, {1, 1, 1}},
        {"speed 19, 34 ms frames: the first frame is short of 34.5 ms", 19, 34, {0, 1, 1, 1}},
        {"speed 19, 35 ms frames", 19, 35, {1, 1, 1, 1}},
        {"speed 10, 100 ms frames: two steps", 10, 100, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedGame game;
        game.engine.SetGameSpeed(c.speed);
        std::vector<int32_t> steps;
        for (size_t i = 0; i < c.steps.size(); ++i)
            steps.push_back(game.Frame(c.frameMs));
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(GameSpeed, LongFramesFallBehindInsteadOfCatchingUp)
{
    ClockedGame game;
    EXPECT_EQ(game.Frame(500), GAME_MAX_STEPS_PER_FRAME);
    EXPECT_EQ(game.engine.GetTimeCounter(TIMECOUNTER_TICK), game.now);
    EXPECT_EQ(game.engine.GetTimeCounter(TIMECOUNTER_FRAMEMS), game.now);
    // Nothing of the lost time comes back.
    EXPECT_EQ(game.Frame(10), 0);
    EXPECT_EQ(game.Frame(40), 1);
    // A clock that went backwards is a long frame too.
    EXPECT_EQ(game.Frame(-1000), GAME_MAX_STEPS_PER_FRAME);
    EXPECT_EQ(game.Frame(50), 1);
}

TEST(GameSpeed, SpeedUpKeyMultipliesTheStepsOutsideCutScenes)
{
    struct Case {
        const char* name;
        int32_t frameMs;
        bool cutScene;
        int32_t steps;
    };
    const Case cases[] = {
        {"one step becomes five", 50, false, 5},
        {"two steps become ten", 500, false, 10},
        {"nothing stays nothing", 20, false, 0},
        {"not in a cut scene", 500, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedGame game;
        FakeFrontEnd keys;
        keys.speedUp = true;
        game.engine.SetFrontEnd(&keys);
        game.engine.SetCinemaScope(c.cutScene);
        EXPECT_EQ(game.Frame(c.frameMs), c.steps);
    }
}

TEST(GameSpeed, StepsBeforeTheFramesLastCarryTheCameraAlongAsTheFrameDoes)
{
    struct Case {
        const char* name;
        int32_t speed;
        int32_t frameMs;
        bool speedUp;
        int32_t turnedMs;
    };
    // The frame's game time, plus 50 ms for each step but the last.
    const Case cases[] = {
        {"one step: the frame's time", 10, 50, false, 50},
        {"no step: the frame's time", 10, 30, false, 30},
        {"two steps: one more step", 10, 100, false, 150},
        {"the speed-up key's five steps: four more", 10, 50, true, 250},
        {"speed 0: one step in 100 ms of half the game time", 0, 100, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedGame game;
        FakeFrontEnd keys;
        keys.speedUp = c.speedUp;
        game.engine.SetFrontEnd(&keys);
        game.engine.SetGameSpeed(c.speed);
        auto camera = std::make_unique<CKVTCamera>();
        CKVTCamera* cam = camera.get();
        game.engine.SetCamera(std::move(camera));
        cam->SetView(Vector3(110.0f, 20.0f, 100.0f), Vector3(100.0f, 0.0f, 100.0f));
        // A tenth of a degree a millisecond.
        game.engine.SetCameraRotation(360, 3600);
        game.Frame(c.frameMs);
        const Vector3 eye = cam->GetEye();
        const double degrees = std::atan2(eye.z - 100.0, eye.x - 100.0) * 180.0 / 3.14159265358979;
        EXPECT_NEAR(std::fabs(degrees), c.turnedMs * 0.1, 0.2);
    }
}

TEST(GameSpeed, SpeechFollowsTheFramesRealTimeAndInfoTextsItsGameTime)
{
    struct Case {
        const char* name;
        int32_t speed;
        bool paused;
        int32_t speechFrames;
        int32_t infoFrames;
    };
    // "text 1" is six characters: 300 ms of speech and 450 ms of info text at 50 ms a
    // character; each frame is 50 ms of real time.
    const Case cases[] = {
        {"normal speed", 10, false, 6, 9},
        {"speed 0: half the game time", 0, false, 6, 18},
        {"paused: neither runs out", 10, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedGame game;
        FakeFrontEnd texts;
        game.engine.SetFrontEnd(&texts);
        game.engine.SetGameSpeed(c.speed);
        game.engine.SetTimePerChar(50);
        game.engine.ShowDlgText(1, 0);
        ASSERT_TRUE(game.engine.ShowInfoText(0, 2));
        if (c.paused)
            game.engine.PauseGame();
        int32_t speechFrames = -1, infoFrames = -1;
        for (int32_t frame = 1; frame <= 40; ++frame) {
            game.Frame(50);
            if (speechFrames < 0 && game.engine.IsSpeakingTextEvent(1))
                speechFrames = frame;
            if (infoFrames < 0 && game.engine.IsSpeakingTextEvent(2))
                infoFrames = frame;
        }
        EXPECT_EQ(speechFrames, c.speechFrames);
        EXPECT_EQ(infoFrames, c.infoFrames);
    }
}

TEST(GameSpeed, CinemaScenesHideThePointerAndTheStatusDisplayUntilTheyEnd)
{
    struct Case {
        const char* name;
        int32_t gameType;
        std::vector<bool> pointer;
    };
    // Only a single-player level's scene hides the pointer; every scene's end shows it.
    const Case cases[] = {
        {"single-player level", GAMETYPE_SINGLE_LEVEL, {false, true}},
        {"skirmish", GAMETYPE_SKIRMISH, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameEngine engine;
        FakeFrontEnd front;
        engine.SetFrontEnd(&front);
        GameStartSettings settings;
        settings.gameType = c.gameType;
        engine.ApplyStartSettings(settings);
        engine.SetShowOccludedSetting(2);
        CHandleManager& hm = *engine.GetHandleManager();
        hm.Frame().SetStatusDisplayMode(1);
        engine.SetCinemaScope(true);
        EXPECT_EQ(hm.Frame().GetStatusDisplayMode(), 0);
        engine.SetCinemaScope(false);
        EXPECT_EQ(hm.Frame().GetStatusDisplayMode(), 2) << "the setting's mode, not the one before the scene";
        EXPECT_EQ(front.pointer, c.pointer);
    }
}

TEST(GameSpeed, CinemaScenesRunAtNormalSpeedAndGiveTheSpeedBack)
{
    CGameEngine engine;
    CHandleManager& hm = *engine.GetHandleManager();
    engine.SetGameSpeed(15);
    engine.SetCinemaScope(true);
    EXPECT_TRUE(engine.IsCinemaScope());
    EXPECT_EQ(engine.GetGameSpeed(), GAME_SPEED_NORMAL);
    EXPECT_NE(hm.GetFog().GetShowMode(), 0) << "the scene shows the whole map";
    // Switched on twice: the speed from before the scene is kept, not the scene's.
    engine.SetCinemaScope(true);
    engine.SetCinemaScope(false);
    EXPECT_FALSE(engine.IsCinemaScope());
    EXPECT_EQ(engine.GetGameSpeed(), 15);
    EXPECT_EQ(hm.GetFog().GetShowMode(), 0);
    // Off while off changes nothing.
    engine.SetGameSpeed(12);
    engine.SetCinemaScope(false);
    EXPECT_EQ(engine.GetGameSpeed(), 12);
}

TEST(GameSpeed, FrameGameTimeCarriesItsRemainder)
{
    struct Case {
        int32_t speed;
        int32_t frameMs;
        std::vector<int32_t> gameMs;
    };
    const Case cases[] = {
        {10, 16, {16, 16, 16}},
        // k = 145: 16 real ms are 23.2 game ms; the stamp moves by the real time the truncated
        // game ms stand for (16), so one real ms is carried each frame.
        {19, 16, {23, 24, 24, 24}},
        // k = 50: 15 real ms are 7.5 game ms.
        {0, 15, {7, 8, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ClockedGame game;
        game.engine.SetGameSpeed(c.speed);
        std::vector<int32_t> gameMs;
        for (size_t i = 0; i < c.gameMs.size(); ++i) {
            game.Frame(c.frameMs);
            gameMs.push_back(game.LastFrameGameMs());
        }
        EXPECT_EQ(gameMs, c.gameMs);
    }
}

TEST(GameSpeed, FixedStepClockIgnoresTheRealClock)
{
    ClockedGame game;
    game.engine.SetGameSpeedControl(true, 50);
    std::vector<int32_t> steps;
    for (int32_t ms : {0, 500, 3, 0})
        steps.push_back(game.Frame(ms));
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 1, 1, 1}));
    game.engine.SetGameSpeedControl(true, 25);
    EXPECT_EQ(game.Frame(1000) + game.Frame(1000), 1);
}

TEST(GameSpeed, ChangesAreClampedAndRunAsAPlayerCommand)
{
    struct Case {
        const char* name;
        int32_t from;
        int32_t value;
        bool absolute;
        int32_t to;
    };
    const Case cases[] = {
        {"absolute above the top", 10, 25, true, 19},
        {"relative below zero", 1, -3, false, 0},
        {"relative to the top", 18, 3, false, 19},
        {"relative without overflow", 10, INT_MAX, false, 19},
        {"absolute far below", 10, INT_MIN, true, 0},
        {"a speed of -10 would stop time", 5, -10, true, 0},
        {"in range", 10, 7, true, 7},
        {"unchanged", 7, 7, true, 7},
        {"clamped to the speed it has", 19, 4, false, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameEngine engine;
        engine.SetGameSpeed(c.from);
        // The new speed is handed back for the settings, -1 when nothing changes.
        EXPECT_EQ(engine.ChangeGameSpeed(c.value, c.absolute), c.to != c.from ? c.to : -1);
        EXPECT_EQ(engine.GetGameSpeed(), c.to);
    }
}

TEST(GameSpeed, NetworkGamesChangeSpeedAtTheCommandsTurn)
{
    LogCapture log;
    CGameEngine engine;
    RecordingNetwork net{true};
    engine.SetNetwork(&net);
    EXPECT_EQ(engine.ChangeGameSpeed(2, false), 12);
    ASSERT_EQ(net.posted.size(), 1u);
    EXPECT_EQ(net.posted[0], (std::vector<int32_t>{PCMD_SET_GAMESPEED, 1, 12}));
    // The log names the speed in force until the command comes round.
    EXPECT_TRUE(log.Contains("new GameSpeed is 10\n"));
    EXPECT_EQ(engine.GetGameSpeed(), 10);
    engine.GetHandleManager()->Commands().ExecuteCommand(CMessageBlock(PCMD_SET_GAMESPEED, {12}), true, false);
    EXPECT_EQ(engine.GetGameSpeed(), 12);
    // Unchanged speed posts nothing; a client that is not connected changes nothing.
    EXPECT_EQ(engine.ChangeGameSpeed(12, true), -1);
    net.connected = false;
    EXPECT_EQ(engine.ChangeGameSpeed(3, true), -1);
    EXPECT_EQ(net.posted.size(), 1u);
}

TEST(GamePause, PauseStopsStepsAndObjectFramesButNotTheCamera)
{
    ClockedGame game;
    auto camera = std::make_unique<CKVTCamera>();
    CKVTCamera* cam = camera.get();
    game.engine.SetCamera(std::move(camera));
    game.Frame(50);
    game.engine.PauseGame();
    EXPECT_TRUE(game.engine.IsPaused());
    EXPECT_EQ(game.Frame(50), 0);
    EXPECT_EQ(game.Frame(100), 0);
    // Object frames get 0 ms while paused; the terrain keeps the last running frame's time.
    EXPECT_EQ(game.LastFrameGameMs(), 50);
    // The camera still updates: the engine takes its change.
    cam->SetEye(Vector3(5.0f, 5.0f, 5.0f));
    game.Frame(16);
    EXPECT_FALSE(cam->Update());
    // One frame of steps while paused, then paused again.
    game.engine.SetSingleStep();
    EXPECT_FALSE(game.engine.IsPaused());
    EXPECT_EQ(game.Frame(50), 1);
    EXPECT_TRUE(game.engine.IsPaused());
    game.engine.ResumeGame();
    EXPECT_EQ(game.Frame(50), 1);
}

TEST(GamePause, TheAnimationClockRunsWithGameTimeAndStandsWhilePaused)
{
    ClockedGame game;
    SetRealTimeAnimation(false);
    SetAnimationClock(0);
    game.Frame(40);
    EXPECT_EQ(GetAnimationTime(), 40u);
    game.engine.PauseGame();
    game.Frame(100);
    EXPECT_EQ(GetAnimationTime(), 40u) << "figures and the camera's glide stand while paused";
    game.engine.ResumeGame();
    game.Frame(60);
    EXPECT_EQ(GetAnimationTime(), 100u);
    SetRealTimeAnimation(true);
}

TEST(GamePause, TogglePauseTellsThePeersAndSpecialModesIgnoreIt)
{
    CGameEngine engine;
    RecordingNetwork net{true};
    engine.SetNetwork(&net);
    engine.TogglePause();
    EXPECT_TRUE(engine.IsPaused());
    engine.TogglePause();
    EXPECT_FALSE(engine.IsPaused());
    EXPECT_EQ(net.sent, (std::vector<std::vector<int32_t>>{{NETMSG_PAUSE, 1, 1}, {NETMSG_PAUSE, 1, 0}}));

    engine.SetGameType(GAMETYPE_NO_CONTROL);
    engine.TogglePause();
    engine.PauseGame();
    EXPECT_FALSE(engine.IsPaused());
    EXPECT_EQ(net.sent.size(), 2u);
}

TEST(GameMenus, MenusStopTimeOnlyWhereTheyMay)
{
    struct Case {
        const char* name;
        bool network;
        int32_t menu;
        int32_t steps;
    };
    const Case cases[] = {
        {"single player, menu open", false, 1, 0},
        {"network game, menu open", true, 1, 2},
        {"network game, the stopping menu", true, MENUSTATE_STOPS_NETWORK_GAME, 0},
        {"single player, no menu", false, MENUSTATE_NONE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedGame game;
        RecordingNetwork net{true};
        net.network = c.network;
        game.engine.SetNetwork(&net);
        game.engine.SetMenuState(c.menu);
        EXPECT_EQ(game.Frame(100), c.steps);
        // Closing the menu does not play the time it was open.
        game.engine.SetMenuState(MENUSTATE_NONE);
        EXPECT_EQ(game.Frame(10), 0);
        EXPECT_EQ(game.Frame(40), 1);
    }
}

TEST(GameLockstep, StallsAndSyncCountHoldTheWorld)
{
    ClockedGame game;
    RecordingNetwork net{true};
    game.engine.SetNetwork(&net);
    net.turnResult = 0;
    EXPECT_EQ(game.Frame(100), 0);
    EXPECT_EQ(game.engine.GetStallCount(), 2);
    EXPECT_EQ(game.engine.GetHandleManager()->Tick().GetTicksToGo(), 0);
    net.turnResult = 1;
    game.engine.SetSyncCount(2);
    EXPECT_EQ(game.Frame(100), 1);
    EXPECT_EQ(game.engine.GetStallCount(), 0);
    EXPECT_EQ(net.checksums, 1);
    // The checksum counter counts advancing steps down and starts over below zero.
    game.engine.SetCheckSumTime(1);
    game.engine.SetSyncCount(1);
    std::vector<int32_t> counter;
    for (int i = 0; i < 4; ++i) {
        game.engine.GameTick();
        counter.push_back(game.engine.GetCheckSumEnabled());
    }
    EXPECT_EQ(counter, (std::vector<int32_t>{0, 1, 0, 1}));
}

// A replay brings its commands with it: it neither waits for the network's turns nor counts
// checksums of its own, even where a live game would stall.
TEST(GameLockstep, AReplayRunsWithoutTurnsOrChecksums)
{
    ScratchFolder folder("game_tick_replay");
    const std::string file = folder.File("replay.rec");
    ClockedGame game;
    CHandleManager& hm = *game.engine.GetHandleManager();
    ASSERT_TRUE(hm.Recording().StartRecording(file, 1, CommandRecordHeader{}));
    // One command far ahead keeps the replay running through the test.
    const float at[3] = {}, eye[3] = {};
    hm.GetRecorder().RecordCamera(at, eye, 1000);
    hm.GetRecorder().StopRecording();
    ASSERT_TRUE(hm.Recording().StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
    RecordingNetwork net{true};
    net.turnResult = 0;
    game.engine.SetNetwork(&net);
    game.engine.SetSyncCount(2);
    game.engine.SetCheckSumTime(1);
    const int32_t checkSumCounter = game.engine.GetCheckSumEnabled();
    EXPECT_EQ(game.Frame(100), 2);
    EXPECT_TRUE(hm.GetRecorder().IsPlayingBack());
    EXPECT_EQ(net.turns, 0);
    EXPECT_EQ(game.engine.GetStallCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(game.engine.GameTick());
        EXPECT_EQ(game.engine.GetCheckSumEnabled(), checkSumCounter) << "step " << i;
    }
    // Once the replay has ended, the game waits for its turns again.
    hm.GetRecorder().StopPlayback();
    EXPECT_EQ(game.Frame(100), 0);
    EXPECT_EQ(game.engine.GetStallCount(), 2);
}

TEST(GameLockstep, SaveHaltEndsTheFrameAfterOneStep)
{
    ClockedGame game;
    game.engine.SetSaveHalt(true);
    EXPECT_EQ(game.Frame(100), 0);
    EXPECT_EQ(game.engine.GetHandleManager()->Tick().GetTicksToGo(), 0);
    game.engine.SetSaveHalt(false);
    EXPECT_EQ(game.Frame(50), 1);
}

TEST(GameEnd, RulesAreFirstAskedAtTheTwentiethStep)
{
    ScratchFolder folder("game_end_rules");
    ASSERT_TRUE(folder.Write("defeat.ini", "GAMETYPE 0\nNATION 0\nOR\nCHECKPLAYERID 1\n/OR\n/NATION\n"));
    ASSERT_TRUE(folder.Write("victory.ini", "GAMETYPE 0\nNATION 0\nOR\nCHECKPLAYERID 2\n"
                                            "RESOURCEGREATERTHAN 0 100\n/OR\n/NATION\n"));
    ClockedGame game;
    game.engine.SetGameType(GAMETYPE_SKIRMISH);
    ASSERT_TRUE(game.engine.GetDefeatChecker()->Load(folder.File("defeat.ini"), &game.engine));
    ASSERT_TRUE(game.engine.GetVictoryChecker()->Load(folder.File("victory.ini"), &game.engine));
    CHandleManager& hm = *game.engine.GetHandleManager();
    // Players 0 and 3 are allied with the winner-to-be and so keep playing when it wins.
    for (int32_t ally : {0, 3}) {
        hm.GetFog().SetFriend(ally, 2, true);
        hm.GetFog().SetFriend(2, ally, true);
        hm.GetFog().SetEnemy(ally, 2, false);
        hm.GetFog().SetEnemy(2, ally, false);
    }
    for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
        game.engine.GetPlayer(p)->SetGameEndStatus(p < 4 ? GAMEEND_PLAYING : GAMEEND_NOT_PLAYING);
        game.engine.GetPlayer(p)->SetResource(0, 0);
    }
    const auto statuses = [&] {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < 4; ++p)
            out.push_back(game.engine.GetPlayer(p)->GetGameEndStatus());
        return out;
    };
    for (int32_t step = 1; step < 20; ++step) {
        game.engine.GameTick();
        game.engine.CheckEndGameStatus();
    }
    EXPECT_EQ(statuses(), (std::vector<int32_t>{GAMEEND_PLAYING, GAMEEND_PLAYING, GAMEEND_PLAYING, GAMEEND_PLAYING}));
    game.engine.GameTick();
    game.engine.CheckEndGameStatus();
    EXPECT_EQ(statuses(), (std::vector<int32_t>{GAMEEND_PLAYING, GAMEEND_LOST, GAMEEND_WON, GAMEEND_PLAYING}));
    // Every step from then on, for those still playing: 3 wins, and 0, its enemy, loses.
    game.engine.GetPlayer(3)->SetResource(0, 101);
    game.engine.GameTick();
    game.engine.CheckEndGameStatus();
    EXPECT_EQ(statuses(), (std::vector<int32_t>{GAMEEND_LOST, GAMEEND_LOST, GAMEEND_WON, GAMEEND_WON}));
}

TEST(GameEnd, EmptyRuleSetsDecideNothing)
{
    ClockedGame game;
    for (int32_t p = 0; p < MAX_PLAYERS; ++p)
        game.engine.GetPlayer(p)->SetGameEndStatus(GAMEEND_PLAYING);
    for (int32_t frame = 0; frame < 100; ++frame)
        game.Frame(50);
    EXPECT_EQ(game.engine.GetTimeElapsed(), 100 * GAME_STEP_MS);
    for (int32_t p = 0; p < MAX_PLAYERS; ++p)
        EXPECT_EQ(game.engine.GetPlayer(p)->GetGameEndStatus(), GAMEEND_PLAYING) << p;
}

TEST(GameTriggers, EnginesTickEachStepUnlessPausedAndShowTheirCountDown)
{
    ClockedGame game;
    auto& engines = game.engine.GetTriggerEngineMap();
    engines[3] = std::make_unique<CTriggerEngine>(&game.engine, 3);
    engines[20] = std::make_unique<CTriggerEngine>(&game.engine, 20);
    engines[3]->SetKiPaused(false);
    engines[20]->SetKiPaused(false);
    engines[20]->SetCountdown(9000);
    GameEngineProbe(game.engine).m_CountDownTriggerEngineID = 20;
    EXPECT_EQ(game.Frame(100), 2);
    EXPECT_EQ(engines[3]->GetTickCount(), 2);
    EXPECT_EQ(engines[20]->GetCountdown(), 8900);
    EXPECT_EQ(GameEngineProbe(game.engine).m_CountDown, 8);
    game.engine.PauseGame();
    game.Frame(100);
    EXPECT_EQ(engines[3]->GetTickCount(), 2);
    EXPECT_EQ(engines[20]->GetCountdown(), 8900);
}

} // namespace

namespace {
std::vector<int> g_Marks;
void NoteMark(void*, int slot) { g_Marks.push_back(slot); }
} // namespace

// The profiler's parts of a game frame, as the game marks them: each step's world tick, the
// computer players after the last step, then the frame's own work; a paused frame marks no step.
TEST(GameProfileMarks, AFrameMarksItsStepsTheComputerPlayersAndItsFrameWork)
{
    ClockedGame game;
    g_Marks.clear();
    SetProfileMarkSink(&NoteMark, &g_Marks);
    game.Frame(100);
    EXPECT_EQ(g_Marks, (std::vector<int>{profile_slot::kGameTick, profile_slot::kGameTick, profile_slot::kKI,
                                         profile_slot::kFrameTick}));
    g_Marks.clear();
    game.engine.PauseGame();
    game.Frame(100);
    EXPECT_EQ(g_Marks, (std::vector<int>{profile_slot::kKI, profile_slot::kFrameTick}));
    SetProfileMarkSink(nullptr, nullptr);
    g_Marks.clear();
    game.Frame(100);
    EXPECT_TRUE(g_Marks.empty());
}
