// The command recorder on its own: records written with their stamps and senders come back in
// stamp order, each in the call of its stamp, with the sender it was recorded with.
#include "objects/CommandRecorder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The tests compare ids and never execute a command, so any two ids that differ would serve.
constexpr int32_t kMove = PCMD_KILL_UNITS;
constexpr int32_t kBuild = PCMD_ATTACK;

// One replayed command. The stamp is that of the call that delivered it, so a command coming back
// in the wrong call makes the comparison fail.
struct Ran {
    int32_t id;
    int32_t sender;
    int32_t stamp;
    bool operator==(const Ran&) const = default;
};

// Moves at (phase 1, cycle 0) from player 2 and at (0, 0) from the game; a build at (1, 3).
std::string RecordSome(const ScratchFolder& folder)
{
    const std::string file = folder.File("parts.rec");
    CCommandRecorder recorder;
    EXPECT_TRUE(recorder.StartRecording(file, 1, CommandRecordHeader{}));
    // The records are written in the order the tick makes its calls, phase 1 before phase 0. As
    // numbers their stamps therefore do not rise: 0x01000000, then 0, then 0x01000003.
    recorder.RecordCommand(CMessageBlock(kMove, {7}), 2, CCommandRecorder::MakeStamp(1, 0));
    recorder.RecordCommand(CMessageBlock(kMove, {8}), COMMAND_SENDER_GAME, CCommandRecorder::MakeStamp(0, 0));
    recorder.RecordCommand(CMessageBlock(kBuild, {}), 5, CCommandRecorder::MakeStamp(1, 3));
    // The recording is ended before the file name is handed out, because the callers open the same
    // file for playback.
    recorder.StopRecording();
    EXPECT_FALSE(recorder.IsRecording());
    return file;
}
} // namespace

TEST(CommandRecorder, StampHoldsPhaseAboveCycle)
{
    // The phase sits above 24 bits of cycle. In the last row cycle 0x1000005 keeps only its low 24
    // bits, 5, so the surplus bit does not carry into the phase and turn 0x01000005 into
    // 0x02000005.
    struct Row {
        const char* name;
        int32_t phase, cycle, stamp;
    } rows[] = {
        {"first call", 0, 0, 0},
        {"phase one", 1, 0, 0x01000000},
        {"cycle in the low bits", 0, 0x123456, 0x123456},
        {"cycle wraps at 24 bits", 1, 0x1000005, 0x01000005},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CCommandRecorder::MakeStamp(r.phase, r.cycle), r.stamp) << r.name;
}

TEST(CommandRecorder, ReplaysEachCommandInItsCallWithItsSender)
{
    ScratchFolder folder("command_recorder_parts");
    const std::string file = RecordSome(folder);
    CCommandRecorder playback;
    ASSERT_TRUE(playback.StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
    std::vector<Ran> ran;
    // The calls as the tick runs them: phase 1 before phase 0 of each cycle.
    for (int32_t cycle = 0; cycle < 5 && playback.IsPlayingBack(); ++cycle)
        for (int32_t phase : {1, 0}) {
            const int32_t now = CCommandRecorder::MakeStamp(phase, cycle);
            playback.ReplayRecordedCommands(now, [&](const CMessageBlock& command, int32_t sender) {
                ran.push_back({command.Id(), sender, now});
            });
        }
    // The move of phase 1 comes before that of phase 0, though its stamp is the larger number,
    // because phase 1 is called first.
    const std::vector<Ran> expected = {{kMove, 2, 0x01000000}, {kMove, COMMAND_SENDER_GAME, 0}, {kBuild, 5, 0x01000003}};
    EXPECT_EQ(ran, expected);
    EXPECT_FALSE(playback.IsPlayingBack()) << "the end of the file ends the playback";
}

TEST(CommandRecorder, SkipsTheRecordsOfCallsBeforeALoadedGame)
{
    ScratchFolder folder("command_recorder_skip");
    const std::string file = RecordSome(folder);
    CCommandRecorder playback;
    ASSERT_TRUE(playback.StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
    // Both moves belong to cycle 0 and lie before (1, 1); the build at (1, 3) is the one record
    // left.
    playback.SkipRecordsBefore(CCommandRecorder::MakeStamp(1, 1));
    std::vector<int32_t> ids;
    const auto note = [&](const CMessageBlock& command, int32_t) { ids.push_back(command.Id()); };
    for (int32_t cycle = 1; cycle <= 3; ++cycle)
        for (int32_t phase : {1, 0})
            playback.ReplayRecordedCommands(CCommandRecorder::MakeStamp(phase, cycle), note);
    EXPECT_EQ(ids, std::vector<int32_t>{kBuild});
}

TEST(CommandRecorder, UnrecordedCommandsStayOutOfTheRecord)
{
    ScratchFolder folder("command_recorder_unrecorded");
    const std::string file = folder.File("filtered.rec");
    CCommandRecorder recorder;
    // The filter is set before the recording starts.
    recorder.SetUnrecordedCommands({kBuild});
    ASSERT_TRUE(recorder.StartRecording(file, 0, CommandRecordHeader{}));
    recorder.RecordCommand(CMessageBlock(kBuild, {}), COMMAND_SENDER_GAME, 0);
    recorder.RecordCommand(CMessageBlock(kMove, {1}), COMMAND_SENDER_GAME, 0);
    recorder.StopRecording();
    CCommandRecorder playback;
    ASSERT_TRUE(playback.StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
    std::vector<int32_t> ids;
    // Both commands were recorded with stamp 0, so this one call would deliver the build too if it
    // had reached the file.
    playback.ReplayRecordedCommands(0, [&](const CMessageBlock& command, int32_t) { ids.push_back(command.Id()); });
    EXPECT_EQ(ids, std::vector<int32_t>{kMove});
}
