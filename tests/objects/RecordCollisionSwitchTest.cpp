// The developer's collision switch goes into the command record: a game played with the units'
// collisions switched off replays as it was played, whatever the replaying machine's switch.
#include "CommandTestWorld.h"
#include "core/File.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleConsoleSwitches.h"
#include "objects/HandleManagerRecording.h"
#include "objects/PlayerCommandIds.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays a small game with the units' collisions switched on and off, records it, and replays the
// file to compare the switch after each step and the final state. Play drives both the live and
// the replayed game: it applies the changes due at a step and then runs that tick. A recording has
// to be stopped before its file is played back, and the replay is given no changes, so any flip it
// shows comes from the record. The last test writes a damaged record by hand.
struct WalkingGame {
    WalkingGame()
    {
        // Two soldiers side by side: their collision pair is what the switch stops.
        a = w.world.Create(GUID_SOLDIER, 0, 3, 4);
        b = w.world.Create(GUID_SOLDIER, 0, 3, 4);
    }
    bool Collisions() { return w.hm().GetConsoleSwitches().m_IsCollisionManager; }
    CommandWorld w;
    CHandle* a = nullptr;
    CHandle* b = nullptr;
};

// The switch as the game stood after each step, and the switch changes by step.
struct Played {
    std::vector<bool> switches;
    std::string state;
};

Played Play(WalkingGame& game, int steps, const std::vector<std::pair<int, bool>>& changes)
{
    Played played;
    for (int i = 0; i < steps; ++i) {
        // Changes go in before the tick of their step, so switches[i] already shows them: with {2,
        // false} and {20, true}, steps 2 to 19 read false and step 20 reads true.
        for (const auto& [step, on] : changes)
            if (step == i)
                game.w.hm().Recording().SwitchCollisions(on);
        game.w.hm().DoGameTick(100);
        played.switches.push_back(game.Collisions());
    }
    played.state = game.w.StateText();
    return played;
}

}  // namespace

TEST(RecordCollisionSwitch, AGamePlayedWithCollisionsSwitchedOffReplaysAsItWasPlayed)
{
    const struct {
        const char* name;
        bool offBeforeTheRecord;
    } records[] = {{"switched during the record", false}, {"off from the record's start", true}};
    for (const auto& r : records) {
        SCOPED_TRACE(r.name);
        ScratchFolder folder("record_collision_switch");
        const std::string file = folder.File("c.rec");
        Played live;
        {
            WalkingGame game;
            if (r.offBeforeTheRecord)
                game.w.hm().Recording().SwitchCollisions(false);
            // Started after the early switch-off, so the record itself has to carry the starting
            // state: the change at step 2 sets false again and comes too late for steps 0 and 1.
            ASSERT_TRUE(game.w.hm().Recording().StartRecording(file, 1, CommandRecordHeader{}));
            live = Play(game, 40, {{2, false}, {20, true}, {30, false}});
            game.w.hm().GetRecorder().StopRecording();
        }
        for (const bool replayingSwitch : {true, false}) {
            SCOPED_TRACE(replayingSwitch ? "the replaying machine's switch on" : "off");
            WalkingGame replay;
            // Set directly on the field, not through Recording(), to stand for a machine that
            // merely has another setting when playback starts.
            replay.w.hm().GetConsoleSwitches().m_IsCollisionManager = replayingSwitch;
            ASSERT_TRUE(replay.w.hm().Recording().StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
            const Played again = Play(replay, 40, {});
            EXPECT_EQ(again.switches, live.switches);
            EXPECT_EQ(again.state, live.state);
        }
    }
}

TEST(RecordCollisionSwitch, ASwitchEntryWithAnotherCountIsADamagedRecord)
{
    ScratchFolder folder("record_collision_bad");
    const std::string bad = folder.File("b.rec");
    {
        CFile out;
        ASSERT_TRUE(out.Open(bad, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        // A valid header comes first, so the refusal can only be due to the entry behind it.
        ASSERT_TRUE(CommandRecordHeader{}.Write(out));
        // Stamp 0, the switch entry's id, a count of 2 and two values; the count is what makes the
        // entry invalid.
        const int32_t words[] = {0, CCommandRecorder::RECORD_COLLISION_SWITCH, 2, 0, 0};
        ASSERT_TRUE(out.Write(words, sizeof words));
    }
    WalkingGame game;
    EXPECT_FALSE(game.w.hm().Recording().StartPlayback(bad, CommandRecordHeader::FirstCommandOffset(bad)));
    // The entry's values are 0, so a reader that applied them before checking the count would have
    // switched collisions off here.
    EXPECT_TRUE(game.Collisions()) << "a refused record changes nothing";
}
