// Lobby records on the wire: 27 words each, a name of at most 39 units, and blocks whose counts
// must fit their records before any is taken.
#include <gtest/gtest.h>

#include <vector>

#include "net/NetComEngine.h"

namespace {

LobbyPlayerRecord Record(int32_t netcomId, const std::u16string& name)
{
    LobbyPlayerRecord r;
    r.netcomId = netcomId;
    r.name = name;
    r.kind = LOBBY_HUMAN;
    r.nation = 1;
    r.team = 2;
    r.handicap = 3;
    r.colour = 4;
    r.ready = 1;
    return r;
}

// {id, n, k, k records, reserved}, as the host sends the whole lobby.
std::vector<int32_t> WholeLobby(const std::vector<LobbyPlayerRecord>& records)
{
    const int32_t k = int32_t(records.size());
    std::vector<int32_t> b(size_t(LOBBY_RECORD_WORDS * k + 4), 0);
    b[0] = NETMSG_LOBBY_RECORDS;
    b[1] = LOBBY_RECORD_WORDS * k + 2;
    b[2] = k;
    for (int32_t i = 0; i < k; ++i)
        WriteLobbyRecord(records[size_t(i)], &b[size_t(3 + LOBBY_RECORD_WORDS * i)]);
    return b;
}

}  // namespace

TEST(LobbyRecord, ReadsBackWhatWasWrittenWithTheNameCutTo39Units)
{
    const std::u16string longName(60, u'\u00DC');
    int32_t words[LOBBY_RECORD_WORDS];
    WriteLobbyRecord(Record(2, longName), words);
    LobbyPlayerRecord back;
    ASSERT_TRUE(ReadLobbyRecord(words, back));
    EXPECT_EQ(back.name, longName.substr(0, 39));
    EXPECT_EQ(words[0], int32_t(0x00DC00DC));  // two units a word, low half first
    EXPECT_EQ(words[19] >> 16, 0);             // the 40th unit ends the name
    EXPECT_EQ(back.netcomId, 2);
    EXPECT_EQ(back.kind, LOBBY_HUMAN);
    EXPECT_EQ(back.nation, 1);
    EXPECT_EQ(back.team, 2);
    EXPECT_EQ(back.handicap, 3);
    EXPECT_EQ(back.colour, 4);
    EXPECT_EQ(back.ready, 1);
}

TEST(LobbyRecord, RecordsNoMachineMayHoldAreRefused)
{
    struct Row {
        const char* what;
        int32_t kind, netcomId, ready;
        bool taken;
    } rows[] = {
        {"the host's human", LOBBY_HUMAN, -1, 0, true},  {"a computer player", 4, 6, 1, true},
        {"a free slot", LOBBY_FREE, 3, 0, true},          {"netcom id below the host", LOBBY_HUMAN, -2, 0, false},
        {"netcom id past the last slot", LOBBY_HUMAN, 7, 0, false}, {"unknown kind", 5, 0, 0, false},
        {"ready neither 0 nor 1", LOBBY_HUMAN, 0, 2, false},
    };
    for (const Row& row : rows) {
        LobbyPlayerRecord r = Record(row.netcomId, u"X");
        r.kind = row.kind;
        r.ready = row.ready;
        int32_t words[LOBBY_RECORD_WORDS];
        WriteLobbyRecord(r, words);
        LobbyPlayerRecord back;
        EXPECT_EQ(ReadLobbyRecord(words, back), row.taken) << row.what;
    }
}

TEST(LobbyRecord, ALobbyBlockIsTakenOnlyWhenItsCountsFitItsRecords)
{
    const std::vector<int32_t> three = WholeLobby({Record(-1, u"A"), Record(0, u"B"), Record(1, u"C")});
    ASSERT_EQ(three[1], 83);  // 27 x 3 + 2
    ASSERT_EQ(three.size(), 85u);
    std::vector<LobbyPlayerRecord> records;
    ASSERT_TRUE(ReadLobbyBlock(three.data(), records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].name, u"C");

    // One record alone: n = 28, the block's 30 words and a reserved one after it.
    std::vector<int32_t> single(31, 0);
    single[0] = NETMSG_LOBBY_RECORDS;
    single[1] = 28;
    single[2] = 1;
    WriteLobbyRecord(Record(0, u"B"), &single[3]);
    ASSERT_TRUE(ReadLobbyBlock(single.data(), records));
    EXPECT_EQ(records.size(), 1u);

    std::vector<int32_t> wrongCount = three;
    wrongCount[2] = 4;  // says four records where three are
    EXPECT_FALSE(ReadLobbyBlock(wrongCount.data(), records));
    std::vector<int32_t> huge = three;
    huge[2] = 1000000;
    EXPECT_FALSE(ReadLobbyBlock(huge.data(), records));
    std::vector<int32_t> badRecord = three;
    badRecord[3 + LOBBY_RECORD_WORDS + 21] = 9;  // the second record's netcom id
    records.clear();
    EXPECT_FALSE(ReadLobbyBlock(badRecord.data(), records));
    EXPECT_TRUE(records.empty()) << "nothing of a refused block is taken";
}
