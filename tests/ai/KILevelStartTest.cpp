// The demo level's computer player gets the demo AI modules at level start, and the game step
// runs them: the start module runs to its end and starts the player's main module, whose
// heartbeat the engine values show; a dialogue script holds them while it runs.
#include "ai/KIControl.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
constexpr const char* kDemoLevel = "data/levels/multiplayer/riverford.lvl";
// Engine values the demo modules write.
constexpr int32_t kKeyStarted = 1;
constexpr int32_t kKeyPlayer = 2;
constexpr int32_t kKeyRounds = 3;

void LoadLevel(CGameEngine& engine)
{
    ASSERT_TRUE(engine.StartLoadingLevel(kDemoLevel, false));
    while (engine.LoadNextWldSection(false) >= 0) {
    }
    ASSERT_FALSE(engine.HasLevelFailed());
}
} // namespace

TEST(KILevelStart, TheDemoComputerPlayerRunsItsModules)
{
    GameFolder folder("ki_level_start");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    LogCapture log;
    CGameEngine engine;
    LoadLevel(engine);
    ASSERT_EQ(engine.GetPlayer(1)->GetType(), PLAYER_TYPE_COMPUTER);
    engine.StartLevel(false, false);
    CKIControl& ai = *engine.GetKIEngine();
    EXPECT_EQ(log.ErrorCount(), 0u) << log.All();
    ASSERT_NE(ai.FindTemplate(KI_MODULE_SINGLEPLAYER), nullptr);
    ASSERT_NE(ai.FindTemplate(KI_MODULE_MULTIPLAYER), nullptr);
    CKIEngine* computer = ai.GetEngine(1);
    ASSERT_NE(computer, nullptr);
    // The start module ran at once; the main module it started waits for the game step.
    EXPECT_EQ(*computer->GetValues().Lookup(kKeyStarted), 1);
    EXPECT_EQ(*computer->GetValues().Lookup(kKeyPlayer), 1);
    ASSERT_EQ(computer->GetHandleCount(), 1u);
    EXPECT_EQ(ai.GetEngine(0)->GetHandleCount(), 0u);
    for (int step = 0; step < 60; ++step)
        engine.GameTick();
    const int32_t* rounds = computer->GetValues().Lookup(kKeyRounds);
    ASSERT_NE(rounds, nullptr);
    // One round per 1000 of sleep, at 54 a step: a round about every 19 steps.
    EXPECT_GE(*rounds, 3);
    EXPECT_LE(*rounds, 4);
}

TEST(KILevelStart, TheComputerPlayerWaitsWhileADialogueScriptRuns)
{
    GameFolder folder("ki_dialogue_wait");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    LoadLevel(engine);
    engine.StartLevel(false, false);
    CKIEngine* computer = engine.GetKIEngine()->GetEngine(1);
    ASSERT_NE(computer, nullptr);
    // A dialogue that waits for a switch nobody sets runs for as long as the test looks.
    // Game files are named from the game folder, as the level's own are.
    ASSERT_TRUE(folder.Write("talk.abl", "{\n[BESCHREIBUNG]=talk\n[BEDINGUNG=&5;never:nie]\n}\n"));
    ASSERT_TRUE(engine.StartDialogTrigger("talk.abl"));
    for (int step = 0; step < 60; ++step)
        engine.GameTick();
    const int32_t* rounds = computer->GetValues().Lookup(kKeyRounds);
    EXPECT_TRUE(rounds == nullptr || *rounds == 0) << "no round while the dialogue runs";
    engine.StopDialogTrigger();
    for (int step = 0; step < 60; ++step)
        engine.GameTick();
    rounds = computer->GetValues().Lookup(kKeyRounds);
    ASSERT_NE(rounds, nullptr);
    EXPECT_GE(*rounds, 3);
}
