// The game a command record starts with: the bytes on disk are fixed (peers and older replays
// read them), every field comes back, and a record of the format before the rules and players
// were carried is refused rather than started as another game.
#include "core/MemFile.h"
#include "game/LevelInfo.h"
#include "objects/CommandRecordHeader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Puts together a little-endian 32-bit value byte by byte, so neither the machine's byte order nor
// alignment matters. Bytes C0 1D FE FF give -123456. The top byte is made unsigned before the
// shift, because 0xFF << 24 does not fit a signed int. The caller must have four bytes at the
// given place.
int32_t WordAt(const uint8_t* bytes, size_t at)
{
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// A host and one computer player with a full set of rules. The checksum, the host's net id and the
// computer's handicap are negative, so a field that loses its sign on the way is noticed.
RecordedGame SomeSkirmish()
{
    RecordedGame game;
    // The size of the literal includes its terminator: ten units, 20 bytes.
    std::memcpy(game.level.LevelName, u"Riverford", sizeof(u"Riverford"));
    game.level.SetPath("data/levels/multiplayer/riverford.lvl");
    game.level.LevelCheckSum = -123456;
    game.level.SpielerCount = 2;
    game.level.MapSize = 1;
    // Filled by position, in the order UnitLimit, MapExplored, GameType, LockTeams, SaveReplay,
    // Resourcen, TimeLimit, GameSpeed, BuildNumber, CheckSumEnabled. Reordering the int32_t
    // members would still compile and shift the values.
    game.rules = {7, 1, 2, 1, 0, 3, 30, 6, 277, 250};
    SLobbyRecord human;
    human.m_NetId = -1;
    human.m_Name = u"Ada";
    human.m_Kind = LOBBY_KIND_HUMAN;
    human.m_Nation = 1;
    human.m_Team = 1;
    human.m_Handicap = 100;
    human.m_Color = 3;
    SLobbyRecord computer;
    computer.m_NetId = 0;
    computer.m_Name = u"Computer (Rot)";
    computer.m_Kind = LOBBY_KIND_COMPUTER_LAST;
    computer.m_Nation = 2;
    computer.m_Team = 2;
    computer.m_Handicap = -20;
    computer.m_Color = 0;
    game.lobby = {human, computer};
    return game;
}
} // namespace

// Checks the raw bytes rather than a round trip, which would still pass if writer and reader moved
// a field together.
TEST(RecordedGame, TheHeaderHoldsEachFieldAtItsPlace)
{
    const RecordedGame game = SomeSkirmish();
    const CommandRecordHeader header = MakeCommandRecordHeader(game);
    const uint8_t* d = header.descriptor.data();
    ASSERT_EQ(header.lobbyRecords.size(), 2u);
    const uint8_t* computer = header.lobbyRecords[1].data();
    struct Case {
        const char* field;
        int32_t written;
        int32_t expected;
    };
    // The ten rules lie one after another from byte 372 to 411. In a lobby record the name takes
    // the first 80 bytes and seven words follow; "Computer (Rot)" has 14 units, so its end stands
    // at byte 28. The ready word is 1 although SomeSkirmish sets no such field.
    const Case cases[] = {
        {"name's first unit", d[0] | d[1] << 8, u'R'},
        {"path's first byte", d[80], 'd'},
        {"level checksum", WordAt(d, 344), -123456},
        {"player count", WordAt(d, 348), 2},
        {"map size", WordAt(d, 352), 1},
        {"unit limit", WordAt(d, 372), 7},
        {"map explored", WordAt(d, 376), 1},
        {"game type", WordAt(d, 380), 2},
        {"lock teams", WordAt(d, 384), 1},
        {"save replay", WordAt(d, 388), 0},
        {"resources", WordAt(d, 392), 3},
        {"time limit", WordAt(d, 396), 30},
        {"game speed", WordAt(d, 400), 6},
        {"build number", WordAt(d, 404), 277},
        {"checksum setting", WordAt(d, 408), 250},
        {"lobby name's first unit", computer[0] | computer[1] << 8, u'C'},
        {"lobby name's end", computer[28] | computer[29] << 8, 0},
        {"lobby kind", WordAt(computer, 80), 4},
        {"lobby netcom id", WordAt(computer, 84), 0},
        {"lobby nation", WordAt(computer, 88), 2},
        {"lobby team", WordAt(computer, 92), 2},
        {"lobby handicap", WordAt(computer, 96), -20},
        {"lobby colour", WordAt(computer, 100), 0},
        {"lobby ready", WordAt(computer, 104), 1},
        {"host's netcom id", WordAt(header.lobbyRecords[0].data(), 84), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.field;
}

TEST(RecordedGame, EveryFieldComesBackThroughAFile)
{
    const RecordedGame game = SomeSkirmish();
    CMemFile file;
    ASSERT_TRUE(MakeCommandRecordHeader(game).Write(file));
    // Writing leaves the position at the end of the file, so it must go back to the start before
    // reading.
    file.Seek(0, CFile::begin);
    CommandRecordHeader header;
    ASSERT_TRUE(header.Read(file));
    RecordedGame back;
    ASSERT_TRUE(ReadRecordedGame(header, back));
    EXPECT_EQ(back.level.GetPath(), game.level.GetPath());
    EXPECT_EQ(std::u16string(back.level.LevelName), u"Riverford");
    EXPECT_EQ(back.level.LevelCheckSum, game.level.LevelCheckSum);
    EXPECT_EQ(back.level.SpielerCount, game.level.SpielerCount);
    EXPECT_EQ(back.level.MapSize, game.level.MapSize);
    const GameDescriptorRules& r = back.rules;
    EXPECT_EQ((std::vector<int32_t>{r.UnitLimit, r.MapExplored, r.GameType, r.LockTeams, r.SaveReplay, r.Resourcen,
                                    r.TimeLimit, r.GameSpeed, r.BuildNumber, r.CheckSumEnabled}),
              (std::vector<int32_t>{7, 1, 2, 1, 0, 3, 30, 6, 277, 250}));
    // The loop below indexes both lists by the length of the original, so a shorter list has to
    // stop the test here.
    ASSERT_EQ(back.lobby.size(), game.lobby.size());
    for (size_t i = 0; i < game.lobby.size(); ++i) {
        SCOPED_TRACE(i);
        const SLobbyRecord& a = game.lobby[i];
        const SLobbyRecord& b = back.lobby[i];
        EXPECT_EQ(b.m_Name, a.m_Name);
        EXPECT_EQ((std::vector<int32_t>{b.m_Kind, b.m_NetId, b.m_Nation, b.m_Team, b.m_Handicap, b.m_Color}),
                  (std::vector<int32_t>{a.m_Kind, a.m_NetId, a.m_Nation, a.m_Team, a.m_Handicap, a.m_Color}));
    }
}

// The name field has 80 bytes, room for 40 units. One is kept for the terminator, so 60 letters
// come back as 39.
TEST(RecordedGame, ALongNameIsCutToKeepItsEnd)
{
    RecordedGame game = SomeSkirmish();
    game.lobby[0].m_Name.assign(60, u'x');
    RecordedGame back;
    ASSERT_TRUE(ReadRecordedGame(MakeCommandRecordHeader(game), back));
    EXPECT_EQ(back.lobby[0].m_Name, std::u16string(39, u'x'));
}

TEST(RecordedGame, ARecordWithoutTheRulesAndPlayersIsRefused)
{
    // The older header: the level description, zeros after it, no lobby records.
    CommandRecordHeader old = MakeCommandRecordHeader(SomeSkirmish());
    // The bytes before 372 stay valid, so the refusal has to come from the missing rules and
    // players and not from a damaged level description.
    std::memset(old.descriptor.data() + 372, 0, RECORD_DESCRIPTOR_SIZE - 372);
    old.lobbyRecords.clear();
    LogCapture log;
    RecordedGame back;
    // A marker value that the zeroed descriptor can't produce. If it is still there afterwards,
    // the reader did not write into the result before refusing.
    back.rules.GameType = -1;
    EXPECT_FALSE(ReadRecordedGame(old, back));
    EXPECT_TRUE(log.Contains("vorhandenes Recordfile ist nicht mehr abtodate!\n")) << log.All();
    EXPECT_EQ(back.rules.GameType, -1) << "nothing of a refused record is taken";
    EXPECT_TRUE(back.lobby.empty());
}
