// Recording the executed player commands with their tick stamps and playing them back.
#include "ObjectTestWorld.h"
#include "core/File.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleManagerTick.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
constexpr int32_t kRecordedMove = 0x50000010;
constexpr int32_t kCmdBuild = 0x50000011;
// MarkerWords searches recorded files for this number, so it has to equal the id the game itself
// writes for checksums.
constexpr int32_t kCmdChecksum = 0x5000003D;

// One executed command. The defaulted comparison covers stamp and words, so comparing two lists
// checks time, content and order at once.
struct Executed {
    // The top byte holds the phase and the rest the cycle. Successive calls give 0, then (1 << 24)
    // | 1, then 1, so the stamps do not rise as plain numbers.
    int32_t stamp;
    std::vector<int32_t> words;
    bool operator==(const Executed&) const = default;
};

// A manager whose executors note what ran and when.
struct RecordWorld {
    RecordWorld()
    {
        // The executors keep a pointer to this object, so a RecordWorld must not be copied or
        // moved once built. Commands with other ids are not noted.
        for (int32_t id : {kRecordedMove, kCmdBuild, kCmdChecksum})
            world.hm().Commands().SetCommandExecutor(id, [this](CHandleManager& hm, const CMessageBlock& block, bool) {
                executed.push_back({hm.Tick().GetRecordStamp(), std::vector<int32_t>(block.Words(), block.Words() + block.Size())});
            });
    }
    // One game step; the tick runs the recorded commands that are due first.
    void Step() { world.hm().DoGameTick(100); }
    ObjectTestWorld world;
    std::vector<Executed> executed;
};

// A header whose content is recognisable after a round trip: three lobby records and no part left
// wholly at its default.
CommandRecordHeader SomeHeader()
{
    CommandRecordHeader header;
    // The value wraps after 255, so byte 256 is 0 again. A shifted or swapped part would no longer
    // compare equal.
    for (size_t i = 0; i < header.descriptor.size(); ++i)
        header.descriptor[i] = static_cast<uint8_t>(i);
    header.lobbyRecords.resize(3);
    // The last byte of the last record, which would be lost first if a record were read or written
    // one byte short.
    header.lobbyRecords[2][107] = 0xAB;
    return header;
}

std::string Words(std::initializer_list<uint32_t> words)
{
    // Lowest byte first, as the record stores its words: 412, or 0x19C, becomes 9C 01 00 00.
    std::string bytes;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((w >> (8 * b)) & 0xFF);
    return bytes;
}

// Records: at step 0 a move, at step 2 a build and a checksum, at step 5 a move.
void RecordGame(RecordWorld& game, const std::string& file, int32_t flushMode)
{
    // A failed assertion leaves only this helper, not the test that called it, which then goes on
    // without a usable file.
    ASSERT_TRUE(game.world.hm().Recording().StartRecording(file, flushMode, SomeHeader()));
    CHandleManager& hm = game.world.hm();
    for (int step = 0; step < 7; ++step) {
        // Commands are given before the step of the same number, so they bear the stamp of the
        // call about to run. In a replay that very call runs them.
        if (step == 0)
            hm.Commands().ExecuteCommand(CMessageBlock(kRecordedMove, {1, 2, 3}), true, true);
        // The order here fixes the positions in executed: move 0, build 1, checksum 2, unrecorded
        // build 3, and the later move 4. The tests erase entries by these positions.
        if (step == 2) {
            hm.Commands().ExecuteCommand(CMessageBlock(kCmdBuild, {}), true, true);
            hm.Commands().ExecuteCommand(CMessageBlock(kCmdChecksum, {777}), true, true);
            // Not for the record: executed, never written.
            hm.Commands().ExecuteCommand(CMessageBlock(kCmdBuild, {9}), true, false);
        }
        // A negative parameter, so the replay also shows that the sign survives the file.
        if (step == 5)
            hm.Commands().ExecuteCommand(CMessageBlock(kRecordedMove, {-4}), true, true);
        game.Step();
    }
    // Needed before the file is read, as the record takes its real name only when the recording
    // ends.
    hm.GetRecorder().StopRecording();
}
} // namespace

// Records a game, replays it in a new world and expects the same commands at the same stamps. A
// second replay leaves out one id by filtering while it plays.
TEST(CommandRecord, APlaybackRunsEveryRecordedCommandAtItsStamp)
{
    ScratchFolder folder("command_record");
    RecordWorld recorded;
    RecordGame(recorded, folder.File("game.rec"), 0);
    std::vector<Executed> wanted = recorded.executed;
    // The unrecorded one is not in the record.
    wanted.erase(wanted.begin() + 3);
    ASSERT_EQ(wanted.size(), 4u);

    const int64_t offset = CommandRecordHeader::FirstCommandOffset(folder.File("game.rec"));
    // A size word, 412 descriptor bytes, a count word, then three lobby records of 108 bytes with
    // a size word each: 756 in all.
    EXPECT_EQ(offset, 4 + 412 + 4 + 3 * (4 + 108));
    RecordWorld replay;
    ASSERT_TRUE(replay.world.hm().Recording().StartPlayback(folder.File("game.rec"), offset));
    EXPECT_TRUE(replay.world.hm().GetRecorder().IsPlayingBack());
    EXPECT_TRUE(replay.world.hm().GetRecorder().IsPlayingBack());
    // As many steps as were recorded, so the stamp of step 5 is reached and the end of the file is
    // met.
    for (int step = 0; step < 7; ++step)
        replay.Step();
    EXPECT_EQ(replay.executed, wanted);
    EXPECT_FALSE(replay.world.hm().GetRecorder().IsPlayingBack());
    EXPECT_FALSE(replay.world.hm().GetRecorder().IsPlayingBack()) << "the record's end ends the replay";

    // Unrecorded ids are not replayed either.
    RecordWorld filtered;
    // Set before the playback starts. The checksum still stands in the file, so its absence below
    // comes from the replaying side.
    filtered.world.hm().GetRecorder().SetUnrecordedCommands({kCmdChecksum});
    ASSERT_TRUE(filtered.world.hm().Recording().StartPlayback(folder.File("game.rec"), offset));
    for (int step = 0; step < 7; ++step)
        filtered.Step();
    // With the unrecorded build already gone, position 2 is the checksum command.
    wanted.erase(wanted.begin() + 2);
    EXPECT_EQ(filtered.executed, wanted);
}

// The bytes on disk of the record being written: it goes to a temporary file beside its name,
// which replaces the target when the recording ends.
std::string RecordOnDisk(const ScratchFolder& folder)
{
    // Takes the first file that is not the target, whatever its name, so the folder may hold only
    // the one temporary file besides it. Without such a file the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Absolute()))
        if (entry.path().filename() != "flush.rec")
            return folder.Read(entry.path().filename().string());
    return {};
}

// Splits one record between two worlds. Together they must run each recorded command once: the
// first up to step 3, the second from there on.
TEST(CommandRecord, APlaybackContinuedAfterALoadRunsOnlyWhatWasStillToCome)
{
    ScratchFolder folder("command_record_continue");
    RecordWorld recorded;
    RecordGame(recorded, folder.File("game.rec"), 0);
    const int64_t offset = CommandRecordHeader::FirstCommandOffset(folder.File("game.rec"));
    std::vector<Executed> wanted = recorded.executed;
    wanted.erase(wanted.begin() + 3);

    // A game that played the record to step 3 and was saved there: a fresh load of it goes on
    // with the commands of step 5.
    RecordWorld first;
    ASSERT_TRUE(first.world.hm().Recording().StartPlayback(folder.File("game.rec"), offset));
    for (int step = 0; step < 3; ++step)
        first.Step();
    const int32_t stamp = first.world.hm().Tick().GetRecordStamp();
    RecordWorld loaded;
    // Advances the clock without a playback, so the second world reaches the stamp of the saved
    // one with nothing executed yet.
    for (int step = 0; step < 3; ++step)
        loaded.world.hm().DoGameTick(100);
    ASSERT_EQ(loaded.world.hm().Tick().GetRecordStamp(), stamp);
    ASSERT_TRUE(loaded.world.hm().Recording().ContinuePlayback(folder.File("game.rec"), offset));
    // Continuing must leave the clock alone; resetting it would make the passed commands due
    // again.
    EXPECT_EQ(loaded.world.hm().Tick().GetRecordStamp(), stamp);
    for (int step = 3; step < 7; ++step)
        loaded.Step();
    EXPECT_EQ(first.executed, std::vector<Executed>(wanted.begin(), wanted.begin() + 3));
    // Only the move of step 5 is left. If the commands before the stamp were not skipped, they
    // would show up here too.
    EXPECT_EQ(loaded.executed, std::vector<Executed>(wanted.begin() + 3, wanted.end()));
}

// Checks the exact bytes on disk after each command while the recording is still running, which
// works only because flush mode 1 writes at once.
TEST(CommandRecord, UnrecordedIdsAreNotWrittenAndFlushModeOneWritesAtOnce)
{
    ScratchFolder folder("command_record_flush");
    RecordWorld game;
    CHandleManager& hm = game.world.hm();
    hm.GetRecorder().SetUnrecordedCommands({kCmdChecksum});
    ASSERT_TRUE(hm.Recording().StartRecording(folder.File("flush.rec"), 1, CommandRecordHeader{}));
    // A default header has no lobby records, so just the size word, the descriptor and a zero
    // count remain: 420 bytes.
    const size_t header = 4 + 412 + 4;
    EXPECT_EQ(RecordOnDisk(folder).size(), header);
    hm.Commands().ExecuteCommand(CMessageBlock(kRecordedMove, {1, 2}), true, true);
    // Five words: stamp, id, parameter count and the two parameters.
    EXPECT_EQ(RecordOnDisk(folder).size(), header + 4 * 5);
    hm.Commands().ExecuteCommand(CMessageBlock(kCmdChecksum, {5}), true, true);
    EXPECT_EQ(RecordOnDisk(folder).size(), header + 4 * 5);
    // Moves the clock to the next call, so the build command gets the stamp (1 << 24) | 1 instead
    // of 0.
    game.Step();
    hm.Commands().ExecuteCommand(CMessageBlock(kCmdBuild, {}), true, true);
    // Only a finished record takes the file's name.
    EXPECT_TRUE(folder.Read("flush.rec").empty());
    hm.GetRecorder().StopRecording();
    const std::string bytes = folder.Read("flush.rec");
    // Five words of the move and three of the build, which has no parameters but still writes its
    // count of 0.
    ASSERT_EQ(bytes.size(), header + 4 * 8);
    // The second command came in the second call of the first cycle.
    EXPECT_EQ(bytes.substr(header), Words({0, static_cast<uint32_t>(kRecordedMove), 2, 1, 2, (1u << 24) | 1u,
                                           static_cast<uint32_t>(kCmdBuild), 0}));
}

// Records cut short or with an impossible count are accepted at the start. The whole commands
// before the damage still run, then the playback ends with a warning.
TEST(CommandRecord, DamagedRecordsEndThePlaybackWithoutRunningBadCommands)
{
    ScratchFolder folder("command_record_damaged");
    const std::string header = Words({412}) + std::string(412, '\0') + Words({0});
    // Stamp 0, id, one parameter with the value 8. The damaged parts follow it at stamp 1, so the
    // good command is run before they are due.
    const std::string move = Words({0, static_cast<uint32_t>(kRecordedMove), 1, 8});
    struct Case {
        const char* name;
        std::string bytes;
        size_t executed;
        bool warned;
    };
    const Case cases[] = {
        {"no commands after the header", header, 0, false},
        {"a whole command", header + move, 1, false},
        {"a command cut inside its parameters", header + move + Words({1, static_cast<uint32_t>(kRecordedMove), 3, 1}), 1, true},
        {"a stamp without a command", header + move + Words({1}), 1, true},
        {"an impossible parameter count", header + move + Words({1, static_cast<uint32_t>(kRecordedMove), 0x7FFFFFFF}), 1, true},
        {"a negative parameter count", header + move + Words({1, static_cast<uint32_t>(kRecordedMove), 0xFFFFFFFF}), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.Write("d.rec", c.bytes));
        LogCapture log;
        RecordWorld game;
        ASSERT_TRUE(game.world.hm().Recording().StartPlayback(folder.File("d.rec"), CommandRecordHeader::FirstCommandOffset(folder.File("d.rec"))));
        // Stamp 1 belongs to the third call, so three steps are enough to reach the damaged part.
        for (int step = 0; step < 3; ++step)
            game.Step();
        EXPECT_FALSE(game.world.hm().GetRecorder().IsPlayingBack());
        EXPECT_EQ(game.executed.size(), c.executed);
        // A record that simply ends is normal and must stay silent; only a broken rest is worth a
        // warning.
        EXPECT_EQ(log.Count(LOG_WARNING) > 0, c.warned) << log.All();
    }
    RecordWorld none;
    EXPECT_FALSE(none.world.hm().Recording().StartPlayback(folder.File("missing.rec"), 0));
    EXPECT_FALSE(none.world.hm().GetRecorder().IsPlayingBack());
    // The folder does not exist, so no file can be opened. The recorder must then report failure
    // and not count as recording.
    EXPECT_FALSE(none.world.hm().Recording().StartRecording(folder.File("no/such/folder/x.rec"), 1, CommandRecordHeader{}));
    EXPECT_FALSE(none.world.hm().GetRecorder().IsRecording());
}

// Whole but senseless records are refused before anything runs, unlike cut ones, and the message
// names the byte where the offending record begins.
TEST(CommandRecord, RecordsThatNoGameWritesAreRefusedWithTheirOffset)
{
    ScratchFolder folder("command_record_refused");
    const std::string header = Words({412}) + std::string(412, '\0') + Words({0});
    const uint32_t move = static_cast<uint32_t>(kRecordedMove);
    // A record with this id names the player for the command after it. It has one parameter, the
    // slot, and its stamp must equal that command's.
    const uint32_t sender = 0x5000FFFF;
    // The second record starts at byte 440 (header 420, first record 20).
    const std::string first = Words({1, move, 2, 5, 6});
    // One more than the 1024 commands allowed for a single stamp. Each takes 12 bytes, so the
    // first one too many starts at 420 + 1024 * 12 = 12708.
    std::string tooMany;
    for (int i = 0; i < 1025; ++i)
        tooMany += Words({2, move, 0});
    struct Case {
        const char* name;
        std::string records;
        // Part of the expected message. Byte 436 in the sender cases is 420 plus the four words of
        // the sender record, so the blame falls on the record after it.
        const char* log;
    };
    const Case cases[] = {
        {"a stamp going back in its cycle", first + Words({(1u << 24) | 1u, move, 0}), "Byte 440: Zeitstempel"},
        {"a stamp of an earlier cycle", first + Words({0, move, 0}), "Byte 440: Zeitstempel"},
        {"phase two", first + Words({(2u << 24) | 1u, move, 0}), "Byte 440: Tickphase 2"},
        {"a phase byte of 0x7F", Words({0x7FFFFFFFu, move, 0}), "Byte 420: Tickphase 127"},
        {"zero words", std::string(1200, '\0'), "Byte 420: Befehl 0"},
        {"an id that is no player command", first + Words({1, 0x12345678u, 0}), "Byte 440: Befehl 305419896"},
        {"a parameter count beyond any message", Words({1, move, 5000}) + std::string(4 * 5000, '\0'), "Byte 420: Parameterzahl 5000"},
        {"a sender beyond the players", Words({1, sender, 1, 8, 1, move, 0}), "Byte 420: Absender 8"},
        {"a sender without its slot", Words({1, sender, 0, 1, move, 0}), "Byte 420: Absender mit 0"},
        {"a sender for another stamp", Words({1, sender, 1, 0, 2, move, 0}), "Byte 436: Zeitstempel"},
        {"a sender of a sender", Words({1, sender, 1, 0, 1, sender, 1, 0}), "Byte 436: Befehl"},
        {"more commands in one call than a game gives", tooMany, "Byte 12708: mehr als 1024 Befehle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.Write("r.rec", header + c.records));
        LogCapture log;
        RecordWorld game;
        EXPECT_FALSE(game.world.hm().Recording().StartPlayback(folder.File("r.rec"), 420));
        EXPECT_TRUE(log.Contains(c.log)) << log.All();
        EXPECT_FALSE(game.world.hm().GetRecorder().IsPlayingBack());
        // The game goes on normally after a refusal, and no command of the refused file may turn
        // up later.
        for (int step = 0; step < 3; ++step)
            game.Step();
        EXPECT_TRUE(game.executed.empty());
    }
    // The same commands in order play, a player's with its sender.
    ASSERT_TRUE(folder.Write("r.rec", header + Words({0, move, 0}) + first + Words({1, sender, 1, 3, 1, move, 0}) +
                                          Words({2, move, 0})));
    RecordWorld game;
    ASSERT_TRUE(game.world.hm().Recording().StartPlayback(folder.File("r.rec"), 420));
    // Stamp 2 is that of the fifth call, so fewer steps would miss the last command.
    for (int step = 0; step < 5; ++step)
        game.Step();
    // The file holds five records, but the one naming the sender is no command of its own, which
    // leaves four.
    EXPECT_EQ(game.executed.size(), 4u);
}

// A stamp that no call ever has would otherwise keep the playback waiting forever, with later
// commands stuck behind it.
TEST(CommandRecord, ARecordBehindTheGameEndsThePlaybackInsteadOfHoldingItBack)
{
    ScratchFolder folder("command_record_behind");
    const std::string header = Words({412}) + std::string(412, '\0') + Words({0});
    // Phase 1 of cycle 0 never comes: the first call is phase 0 of cycle 0, the next phase 1 of
    // cycle 1.
    ASSERT_TRUE(folder.Write("b.rec", header + Words({1u << 24, static_cast<uint32_t>(kRecordedMove), 0}) +
                                          Words({2, static_cast<uint32_t>(kRecordedMove), 0})));
    LogCapture log;
    RecordWorld game;
    // Accepted, because the two stamps are in order; that the first never comes shows only while
    // playing.
    ASSERT_TRUE(game.world.hm().Recording().StartPlayback(folder.File("b.rec"), 420));
    for (int step = 0; step < 6; ++step)
        game.Step();
    EXPECT_FALSE(game.world.hm().GetRecorder().IsPlayingBack());
    // The second command would be due in the fifth of the six calls. It does not run either, since
    // the whole playback was given up before.
    EXPECT_TRUE(game.executed.empty());
    EXPECT_TRUE(log.Contains("abgebrochen")) << log.All();
}

// Writes a good header and changes single words of it. Only the untouched one may be read back,
// and the refused ones are told apart by their message.
TEST(CommandRecord, HeadersOfAnotherFormatAreRefused)
{
    ScratchFolder folder("command_record_header");
    CMemFile written;
    const CommandRecordHeader header = SomeHeader();
    ASSERT_TRUE(header.Write(written));
    const std::string good(reinterpret_cast<const char*>(written.GetData()), static_cast<size_t>(written.GetLength()));
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    };
    std::string badLobby = good;
    // Low byte of the first lobby record's size word, changed from 108 to 107. It lies behind the
    // size word, the descriptor and the count, at byte 420.
    badLobby[4 + 412 + 4] = 107;
    std::string manyLobby = good;
    // The count word at byte 416, raised from 3 to 65 without adding any data.
    manyLobby[4 + 412] = 65;
    const Case cases[] = {
        {"whole", good, nullptr},
        {"an old descriptor size", Words({400}) + good.substr(4), "vorhandenes Recordfile ist nicht mehr abtodate!\n"},
        {"a lobby record of another size", badLobby, "vorhandenes Recordfile ist nicht auf dem neusten Stand\n"},
        {"more lobby records than players", manyLobby, "Spielereintr"},
        {"cut in the descriptor", good.substr(0, 200), "Kopf unvollst"},
        {"empty", "", "vorhandenes Recordfile ist nicht mehr abtodate!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.Write("h.rec", c.bytes));
        LogCapture log;
        CFile file;
        ASSERT_TRUE(file.Open(folder.File("h.rec"), CFile::modeRead | CFile::typeBinary));
        CommandRecordHeader back;
        // A null log marks the one case that must be read successfully, so it gives the expected
        // result as well.
        EXPECT_EQ(back.Read(file), c.log == nullptr);
        if (c.log)
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        else {
            EXPECT_EQ(back.descriptor, header.descriptor);
            EXPECT_EQ(back.lobbyRecords, header.lobbyRecords);
        }
    }
}

namespace {
// Offsets of the checksum markers {PCMD_CHECKSUM, 1, value} among the words of a record file.
std::vector<size_t> MarkerWords(const std::string& bytes)
{
    std::vector<size_t> at;
    // Steps by whole words, as everything in the file is a multiple of four bytes. Adding 12 on
    // the left instead of subtracting it from the size avoids an unsigned underflow with short
    // input.
    for (size_t i = 0; i + 12 <= bytes.size(); i += 4)
        if (bytes.compare(i, 8, Words({static_cast<uint32_t>(kCmdChecksum), 1})) == 0)
            at.push_back(i + 8);
    return at;
}
} // namespace

// The recording engine writes checksum markers, and the replay compares them with its own state.
// An untouched record plays through, while one altered marker pauses the game.
TEST(CommandRecord, ChecksumMarkersOfTheRecordCheckTheReplayAndAStrayOnePauses)
{
    ScratchFolder folder("command_record_checksum");
    const std::string file = folder.File("c.rec");
    constexpr int kCalls = 12;
    // Markers every second cycle, a cycle being two calls.
    constexpr int32_t kPeriod = 2;
    // Both worlds need the same objects in the same order; a different start would give different
    // checksums and pause even the good replay.
    const auto setUp = [](ObjectTestWorld& world) {
        world.Create(GUID_SOLDIER, 0, 3, 4);
        world.Create(GUID_WORKER, 1, 6, 4);
    };
    {
        ObjectTestWorld world;
        world.engine.SetCheckSumTime(kPeriod);
        setUp(world);
        // Kept out of the record by the main control's list, as for the replays of network games.
        world.hm().GetRecorder().SetUnrecordedCommands({kCmdChecksum});
        ASSERT_TRUE(world.hm().Recording().StartRecording(file, 1, SomeHeader()));
        for (int i = 0; i < kCalls; ++i)
            world.hm().DoGameTick(100);
        world.hm().GetRecorder().StopRecording();
    }
    const std::string recorded = folder.Read("c.rec");
    const std::vector<size_t> markers = MarkerWords(recorded);
    // Twelve calls are six cycles, and a marker in every second one gives three. They are in the
    // file although the checksum id was set as unrecorded.
    EXPECT_EQ(markers.size(), static_cast<size_t>(kCalls / 2 / kPeriod)) << "cycles 0, 2, 4";

    // Plays the given bytes in a new world and tells whether the game was paused by the end. The
    // check period is not set here, so the markers of the file alone prompt the comparison.
    const auto replay = [&](const std::string& bytes, LogCapture& log) {
        ObjectTestWorld world;
        setUp(world);
        EXPECT_TRUE(folder.Write("r.rec", bytes));
        const int64_t offset = CommandRecordHeader::FirstCommandOffset(folder.File("r.rec"));
        EXPECT_GT(offset, 0);
        EXPECT_TRUE(world.hm().Recording().StartPlayback(folder.File("r.rec"), offset));
        for (int i = 0; i < kCalls; ++i)
            world.hm().DoGameTick(100);
        (void)log;
        return world.engine.IsPaused();
    };
    {
        // Created before the replay, so the messages of the whole run are captured, and gone
        // before the second capture begins.
        LogCapture log;
        EXPECT_FALSE(replay(recorded, log)) << log.All();
        EXPECT_FALSE(log.Contains("fsumme")) << log.All();
    }
    // Guards the back() below, which must not be called on an empty vector.
    ASSERT_FALSE(markers.empty());
    std::string stray = recorded;
    // Flips the lowest bit of the last marker's value, so the stored checksum is off by one while
    // the record stays well formed and is accepted.
    stray[markers.back()] = static_cast<char>(stray[markers.back()] ^ 1);
    LogCapture log;
    EXPECT_TRUE(replay(stray, log));
    EXPECT_TRUE(log.Contains("fsumme")) << log.All();
}
