// The demo campaign's levels played headless: each level's script runs through its
// introduction (lines, portrait, flight) to its quests without a screen; the player's deeds,
// given as a script of this test, win a level; and a game saved at any point of a level's
// script, in the cut scene or mid-quest, goes on like the unbroken one.
#include "DemoDataFolder.h"
#include "SimRun.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleRegistry.h"
#include "script/TriggerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kLevels[] = {"data/levels/kampagne/grenzmark1.lvl", "data/levels/kampagne/grenzmark2.lvl",
                                   "data/levels/kampagne/grenzmark3.lvl"};

// The level's own script: the first of the game's scripts.
const CTriggerEngine* LevelScript(const CSimRun& run)
{
    for (const auto& [id, engine] : run.GetGame()->GetTriggerEngineMap())
        if (engine && engine->GetFileName().find("grenzmark") == 0)
            return engine.get();
    return nullptr;
}

bool Start(CSimRun& run, const std::string& level, int32_t steps)
{
    SimRunOptions options;
    std::string error;
    return ParseSimRunOptions({"--level", level, "--steps", std::to_string(steps)}, options, error) && run.Start(options);
}

// Steps until the level's script holds the switch; false when it has not after limit steps.
bool StepUntilSwitch(CSimRun& run, const std::string& name, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i) {
        const CTriggerEngine* script = LevelScript(run);
        if (script && script->HasSwitch(name))
            return true;
        run.Step();
    }
    return false;
}

bool StepUntilDecided(CSimRun& run, int32_t limit)
{
    for (int32_t i = 0; i < limit && run.GetGame()->GetPlayer(0)->GetGameEndStatus() == GAMEEND_PLAYING; ++i)
        run.Step();
    return run.GetGame()->GetPlayer(0)->GetGameEndStatus() != GAMEEND_PLAYING;
}

int32_t Var(const CTriggerEngine& script, const char* name)
{
    int32_t value = 0;
    return script.GetVariable(name, value) ? value : -1;
}

} // namespace

TEST(CampaignLevels, EachLevelsScriptPlaysItsIntroductionHeadlessAndGivesItsQuests)
{
    DemoDataFolder folder("campaign_levels_intro");
    for (const char* level : kLevels) {
        SCOPED_TRACE(level);
        CSimRun run;
        ASSERT_TRUE(Start(run, level, 6000));
        // No text table here: each line is over at once, the flight takes its own time.
        ASSERT_TRUE(StepUntilSwitch(run, "aufgaben", 600)) << "the introduction ended";
        const CTriggerEngine* script = LevelScript(run);
        ASSERT_NE(script, nullptr);
        for (const char* step : {"einleitung", "gesprochen", "geflogen", "aufgaben"})
            EXPECT_EQ(Var(*script, step), 1) << step;
        EXPECT_FALSE(run.GetGame()->IsCinemaScope()) << "the cut scene is over";
        EXPECT_EQ(run.GetGame()->GetMainQuest(1).Flag & 0x1, 0x1) << "the first quest is open";
        EXPECT_NE(run.GetGame()->GetMainQuest(1).TextID, 0);
        EXPECT_GT(script->GetCountdown(), 0) << "the count-down runs";
        EXPECT_EQ(run.GetGame()->GetPlayer(0)->GetGameEndStatus(), GAMEEND_PLAYING);
    }
}

// The ford's guard stands still while the captain speaks and the camera flies, and is on the
// watch again once the quests stand; the captain looks toward the ford meanwhile.
TEST(CampaignLevels, TheFordsGuardStandsStillThroughTheCutScene)
{
    DemoDataFolder folder("campaign_levels_guard");
    CSimRun run;
    ASSERT_TRUE(Start(run, kLevels[1], 6000));
    for (int32_t i = 0; i < 50 && !(LevelScript(run) && Var(*LevelScript(run), "einleitung") == 1); ++i)
        run.Step();
    ASSERT_NE(LevelScript(run), nullptr);
    ASSERT_EQ(Var(*LevelScript(run), "einleitung"), 1);
    CHandleManager* handles = run.GetGame()->GetHandleManager();
    const std::vector<HID> guard = run.GetGame()->FindHandlesByName("furtwache");
    ASSERT_FALSE(guard.empty());
    auto Ticking = [handles](HID hid) {
        const CHandle* h = handles->GetHandle(hid, false);
        for (int32_t i = 0; h && i < GAME_TICK_LIST_COUNT; ++i) {
            const auto& list = handles->Registry().GetTickList(i);
            if (std::find(list.begin(), list.end(), h) != list.end())
                return true;
        }
        return false;
    };
    for (HID hid : guard)
        EXPECT_FALSE(Ticking(hid)) << hid;
    ASSERT_TRUE(run.GetGame()->IsCinemaScope());
    ASSERT_TRUE(StepUntilSwitch(run, "aufgaben", 600));
    for (HID hid : guard)
        EXPECT_TRUE(Ticking(hid)) << hid;
}

TEST(CampaignLevels, ThePlayersDeedsWinEachLevel)
{
    const struct {
        const char* level;
        // What the player does once the quests stand, as a script: the captain led to the ford
        // and its guard beaten; the robbers' keep brought down.
        const char* deeds;
        std::vector<const char*> switches;
    } rows[] = {
        {kLevels[0], "", {"aufgaben"}},
        {kLevels[1], "[AKTION=x153;hauptmann;AREA Furt;AREA Furt:zur Furt]\n[AKTION=x193;furtwache:geschlagen]\n",
         {"furt", "wache"}},
        {kLevels[2], "[AKTION=x384;14;raeuberburg;0:gefallen]\n", {"aufgaben"}},
    };
    DemoDataFolder folder("campaign_levels_won");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        CSimRun run;
        ASSERT_TRUE(Start(run, row.level, 6000));
        ASSERT_TRUE(StepUntilSwitch(run, "aufgaben", 600));
        if (*row.deeds) {
            std::ofstream("taten.abl") << "{\n[BESCHREIBUNG]=Taten\n" << row.deeds << "}\n";
            ASSERT_TRUE(run.GetGame()->AddFlowControl("taten.abl"));
        }
        // The first level is won by holding the village until the count-down has run out.
        ASSERT_TRUE(StepUntilDecided(run, 3000));
        EXPECT_EQ(run.GetGame()->GetPlayer(0)->GetGameEndStatus(), GAMEEND_WON);
        const CTriggerEngine* script = LevelScript(run);
        ASSERT_NE(script, nullptr);
        for (const char* name : row.switches)
            EXPECT_TRUE(script->HasSwitch(name)) << name;
        EXPECT_EQ(Var(*script, "sieg"), 1);
        EXPECT_EQ(Var(*script, "niederlage"), -1);
    }
}

TEST(CampaignLevels, AGameSavedAnywhereInALevelsScriptGoesOnLikeTheUnbrokenOne)
{
    // Saved in the captain's first line, in the flight, just after the quests, and mid-quest
    // after the count-down's events.
    const struct {
        const char* level;
        int32_t saveAt;
    } rows[] = {
        {kLevels[0], 20},  {kLevels[0], 100},  {kLevels[0], 1000},
        {kLevels[1], 60},  {kLevels[1], 1500}, {kLevels[2], 150},
        {kLevels[2], 2600},
    };
    DemoDataFolder folder("campaign_levels_load");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " at " + std::to_string(row.saveAt));
        SimRunOptions options;
        std::string error;
        ASSERT_TRUE(ParseSimRunOptions({"--level", row.level, "--steps", "3000", "--compare-load", std::to_string(row.saveAt)},
                                       options, error))
            << error;
        std::ostringstream out;
        EXPECT_EQ(CSimRun::RunCompareLoad(options, "compare.sav", out), 0) << out.str();
        EXPECT_EQ(out.str(), "same to step 3000\n");
    }
}
