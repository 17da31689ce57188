// Level-script actions on a player as a whole, on the demo level: its fight mode, hit factor,
// production, colour and its AI engine's data; players and lists that do not
// exist change nothing.
#include "LevelScriptFixture.h"

#include "game/GameServices.h"
#include "game/Player.h"
#include "game/ProductionQueue.h"
#include "objects/Handle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerFactors.h"
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Runs level-script actions and reads back the player, production and music state they change.
// Run() wraps the action lines in a trigger, adds it as a new script and ticks that script once by
// 50, so the effects can be checked as soon as it returns. The engine is shared by all rows of a
// table test, so whatever a row could inherit from the one before is reset first. The music tests
// put a recording music box into the engine, or load a table file of their own and look up its
// ids.
class LevelScriptPlayerState : public LevelScriptActions {
protected:
    void Run(const std::string& actions)
    {
        CTriggerEngine* script = AddScript(Trigger("", actions));
        // A failed ASSERT leaves only Run(), not the test that called it, so the checks after the
        // call still run.
        ASSERT_NE(script, nullptr);
        script->Tick(50);
    }
};

TEST_F(LevelScriptPlayerState, TheFightModeAndHitFactorOfAPlayerFollowTheScript)
{
    LogCapture log;
    // Mode 4 is refused with a log line and leaves 0, while the unknown player 9 is passed over
    // silently. Action 343 brings the factor back from 0 to 100 plus 15 per handicap step: 130 for
    // handicap 2.
    const struct {
        const char* actions;
        int32_t fightMode, hitFactor;
        bool warns;
    } rows[] = {
        {"[AKTION=x203;1;2:Modus 2]\n", 2, 100, false},
        {"[AKTION=x203;1;4:kein Modus]\n", 0, 100, true},
        {"[AKTION=x203;9;2:keine Liste]\n", 0, 100, false},
        {"[AKTION=x342;1:Trefferfaktor 0]\n", 0, 0, false},
        {"[AKTION=x342;1:weg]\n[AKTION=x343;1:wieder]\n", 0, 100 + 15 * 2, false},
        {"[AKTION=x342;1:weg]\n[AKTION=x343;9:kein Spieler]\n", 0, 0, false},
    };
    for (const auto& row : rows) {
        // Without this the warning of the mode 4 row would still be found in the rows after it.
        log.Clear();
        m_Handles->Players().SetPlayerFightMode(1, 0);
        m_Handles->PlayerFactors().SetHitFactor(1, 100);
        m_Engine.GetPlayer(1)->SetHandicap(2);
        Run(row.actions);
        EXPECT_EQ(m_Handles->Players().GetPlayerFightMode(1), row.fightMode) << row.actions;
        EXPECT_EQ(m_Handles->PlayerFactors().GetHitFactor(1), row.hitFactor) << row.actions;
        EXPECT_EQ(log.Contains("falschen AttackMode 4"), row.warns) << row.actions;
    }
}

TEST_F(LevelScriptPlayerState, APlayerTakesAnothersColourAndNamedUnitsAreRecoloured)
{
    const int32_t colour1 = m_Engine.GetPlayer(1)->GetColor();
    // With equal colours at the start, the checks below could not show a change.
    ASSERT_NE(m_Engine.GetPlayer(0)->GetColor(), colour1);
    const std::vector<HID> guards = Soldiers(0, 2);
    for (HID hid : guards)
        m_Engine.RegisterUnitName("wache", hid);
    Run("[AKTION=x542;wache;1:Wachen in Blau]\n");
    for (HID hid : guards)
        EXPECT_EQ(m_Handles->GetHandle(hid, false)->GetColorID(), colour1);
    // The third soldier is one that did not get the name, provided Soldiers() lists the units in
    // the same order on both calls.
    const HID other = Soldiers(0, 3).back();
    EXPECT_NE(m_Handles->GetHandle(other, false)->GetColorID(), colour1) << "only the named units";
    Run("[AKTION=x541;0;1:Farbe von Spieler 1]\n");
    EXPECT_EQ(m_Engine.GetPlayer(0)->GetColor(), colour1);
    EXPECT_EQ(m_Handles->GetHandle(other, false)->GetColorID(), colour1) << "every object of the list";
    Run("[AKTION=x541;0;9:kein Spieler]\n");
    EXPECT_EQ(m_Engine.GetPlayer(0)->GetColor(), colour1);
}

TEST_F(LevelScriptPlayerState, ClearingAPlayersProductionEmptiesItsQueueAndWaitsFiveSeconds)
{
    CProductionQueue& queue = m_Handles->GetEconomy().ProductionQueue();
    // Both players get an entry, so that clearing the whole queue instead of player 0's part would
    // show.
    queue.Add(kScriptSoldier, 0);
    queue.Add(kScriptSoldier, 1);
    ASSERT_FALSE(queue.GetQueue(0).empty());
    // Action 360 stands behind 471 in the same trigger, so its variable shows when the trigger
    // goes on.
    CTriggerEngine* script = AddScript(Trigger("", "[AKTION=x471;0:leeren]\n[AKTION=x360;weiter;1:danach]\n"));
    ASSERT_NE(script, nullptr);
    script->Tick(50);
    EXPECT_TRUE(queue.GetQueue(0).empty());
    EXPECT_FALSE(queue.GetQueue(1).empty()) << "only that player's";
    EXPECT_EQ(Var(*script, "weiter"), -12345) << "the trigger waits";
    // 99 ticks of 50 make 4950 ms after the tick that began the wait, just short of 5000; the two
    // ticks further down reach 5050.
    for (int i = 0; i < 99; ++i)
        script->Tick(50);
    EXPECT_EQ(Var(*script, "weiter"), -12345) << "not before five seconds";
    script->Tick(50);
    script->Tick(50);
    EXPECT_EQ(Var(*script, "weiter"), 1);
}

} // namespace

namespace {

// What a level script asks of the music box.
class RecordingMusic : public IGameMusic {
public:
    bool Serialize(CTextArchive&) override { return true; }
    // These three leave no entry in the list, so a test cannot see whether they were called.
    void SetAttackPoints(int32_t) override {}
    void Tick(int32_t) override {}
    void SelectNation(int32_t) override {}
    void RestartMusic() override { calls.push_back("restart"); }
    void PlayMusicFile(const std::string& file) override { calls.push_back("play " + file); }
    void SetAttackMusicFile(const std::string& file) override { calls.push_back("attack " + file); }
    void SetAttackStartPoints(int32_t points) override { calls.push_back("points " + std::to_string(points)); }
    void SetPool(int32_t index) override { calls.push_back("pool " + std::to_string(index)); }
    // Kept in order of arrival, so comparing the list also checks that the pool is chosen before
    // the restart.
    std::vector<std::string> calls;
};

TEST_F(LevelScriptPlayerState, MusicActionsPlayTheFilesOfTheMusicTableByTheirIds)
{
    auto owned = std::make_unique<RecordingMusic>();
    // The engine takes over the box below and leaves owned empty; this pointer is valid only as
    // long as the engine keeps the box.
    RecordingMusic* music = owned.get();
    m_Engine.SetMusicBox(std::move(owned));
    const struct {
        const char* action;
        std::vector<std::string> calls;
    } rows[] = {
        {"9;1", {"play data/sfx/music_loop.wav"}},
        {"9;77", {}}, // no such id in the table
        {"370;2", {"attack data/sfx/music_attack.wav"}},
        {"370;77", {}},
        {"371;250", {"points 250"}},
        {"377;2", {"pool 2", "restart"}},
    };
    for (const auto& row : rows) {
        music->calls.clear();
        Run(std::string("[AKTION=x") + row.action + ":Musik]\n");
        EXPECT_EQ(music->calls, row.calls) << row.action;
    }
}

TEST_F(LevelScriptPlayerState, TheMusicTableKeepsOnlyNumberedFilesInsideTheGamesFolder)
{
    // Only 1 and 7 are kept. Refused are the key that is no number, the path with "..", the
    // absolute path, the line without "=", the empty name and the name with a colon: six warnings.
    // The blank line gives none, and the carriage return after the first entry is not part of its
    // name.
    ASSERT_TRUE(m_Folder.Write("musik.txt", "1=data/sfx/eins.wav\r\n"
                                            "zwei=data/sfx/zwei.wav\n"
                                            "3=../../etc/passwd\n"
                                            "4=/etc/passwd\n"
                                            "5\n"
                                            "6=\n"
                                            "7=data\\sfx\\sieben.wav\n"
                                            "\n"
                                            "8=data/sfx/c:acht.wav\n"));
    LogCapture log;
    ASSERT_TRUE(m_Engine.LoadMusicTable("musik.txt"));
    std::string file;
    const struct {
        int32_t id;
        const char* file;
    } rows[] = {{1, "data/sfx/eins.wav"}, {3, nullptr}, {4, nullptr}, {5, nullptr},
                {6, nullptr},             {7, "data\\sfx\\sieben.wav"}, {8, nullptr}};
    for (const auto& row : rows) {
        file.clear();
        EXPECT_EQ(m_Engine.GetMusicFile(row.id, file), row.file != nullptr) << row.id;
        if (row.file) {
            EXPECT_EQ(file, row.file) << row.id;
        }
    }
    EXPECT_EQ(log.Count(LOG_WARNING), 6u) << log.All();
    // Id 1 was found before, so the failed load must have dropped the earlier entries too.
    EXPECT_FALSE(m_Engine.LoadMusicTable("keine.txt"));
    EXPECT_FALSE(m_Engine.GetMusicFile(1, file)) << "a table that cannot be read is empty";
}

} // namespace
