// The lobby's choices: a changed slot keeps a colour no other occupied slot has and a team that
// does not put every occupied slot into one, a ready slot keeps its choices, records outside the
// choices are refused, and lobby chat lines travel packed two units a word.
#include <gtest/gtest.h>

#include <vector>

#include "net/NetComEngine.h"

namespace {

// Sets up small lobbies and sends single records or chat lines through the checks, comparing both
// the returned result and what is left in the record. CheckLobbySlot gets the lobby as it stood
// before the change and the changed record, which it corrects in place. The record tests go
// through WriteLobbyRecord and ReadLobbyRecord, and the chat tests through the block maker and its
// reader. Slot leaves nation, handicap and ready at the record's defaults, and the tests that need
// other values set them afterwards.
LobbyPlayerRecord Slot(int32_t id, int32_t kind, int32_t team, int32_t colour)
{
    LobbyPlayerRecord r;
    r.netcomId = id;
    r.kind = kind;
    r.team = team;
    r.colour = colour;
    return r;
}

}  // namespace

TEST(LobbySlotCheck, ColourAndTeamChangesAreTakenBackWhereTheyClash)
{
    const std::vector<LobbyPlayerRecord> two = {Slot(-1, LOBBY_HUMAN, 0, 0), Slot(0, LOBBY_HUMAN, 1, 1)};
    // Slot 1 is the only one outside team 1, so moving it there would leave all three in one team,
    // while team 3 still keeps two sides.
    const std::vector<LobbyPlayerRecord> threeInTeam1 = {Slot(-1, LOBBY_HUMAN, 1, 0), Slot(0, LOBBY_HUMAN, 1, 1),
                                                         Slot(1, 4, 2, 2)};
    // The free slot still carries team 1 and colour 1, so a check that forgot to skip free slots
    // would find a clash with the host's new choices.
    const std::vector<LobbyPlayerRecord> oneOccupied = {Slot(-1, LOBBY_HUMAN, 0, 0), Slot(0, LOBBY_FREE, 1, 1)};
    const std::vector<LobbyPlayerRecord> noneOccupied = {Slot(-1, LOBBY_FREE, 0, 0), Slot(0, LOBBY_FREE, 1, 1),
                                                         Slot(1, LOBBY_FREE, 2, 2)};
    // A refused choice goes back to the value the lobby holds for that netcom id. In the second
    // row slot 0 asks for colour 0, which the host has, and ends with its old colour 1. In the
    // third it asks for team 0, which would put both slots there, and ends with its old team 1. A
    // netcom id the lobby lacks has no old value, so that record stays as sent.
    struct Row {
        const char* what;
        std::vector<LobbyPlayerRecord> lobby;
        LobbyPlayerRecord changed;
        ELobbySlotCheck result;
        int32_t team, colour;  // of the record afterwards
    } rows[] = {
        {"a free colour", two, Slot(0, LOBBY_HUMAN, 1, 5), LOBBYCHECK_KEPT, 1, 5},
        {"the other slot's colour", two, Slot(0, LOBBY_HUMAN, 1, 0), LOBBYCHECK_COLOUR, 1, 1},
        {"the other slot's team", two, Slot(0, LOBBY_HUMAN, 0, 1), LOBBYCHECK_TEAM, 1, 1},
        {"team 1 kept while the others are all in team 1", threeInTeam1, Slot(1, 4, 1, 2), LOBBYCHECK_TEAM, 2, 2},
        {"another team of three", threeInTeam1, Slot(1, 4, 3, 2), LOBBYCHECK_KEPT, 3, 2},
        {"one occupied slot: no check", oneOccupied, Slot(-1, LOBBY_HUMAN, 1, 1), LOBBYCHECK_KEPT, 1, 1},
        {"a free slot's colour does not count", oneOccupied, Slot(-1, LOBBY_HUMAN, 0, 1), LOBBYCHECK_KEPT, 0, 1},
        {"none occupied: back with the team message", noneOccupied, Slot(0, LOBBY_FREE, 2, 1), LOBBYCHECK_TEAM, 1, 1},
        {"a slot the lobby does not hold", two, Slot(3, LOBBY_HUMAN, 0, 0), LOBBYCHECK_KEPT, 0, 0},
    };
    for (const Row& row : rows) {
        // The check writes into its argument, so it works on a copy and the table row stays as
        // given.
        LobbyPlayerRecord r = row.changed;
        EXPECT_EQ(CheckLobbySlot(row.lobby, r), row.result) << row.what;
        EXPECT_EQ(r.team, row.team) << row.what;
        EXPECT_EQ(r.colour, row.colour) << row.what;
    }
}

TEST(LobbySlotCheck, AReadySlotKeepsItsChoicesUntilReadyIsCleared)
{
    LobbyPlayerRecord ready = Slot(0, LOBBY_HUMAN, 1, 1);
    ready.ready = 1;
    const std::vector<LobbyPlayerRecord> lobby = {Slot(-1, LOBBY_HUMAN, 0, 0), ready};
    LobbyPlayerRecord nation = ready;
    // Only the nation differs from the lobby's ready record, and ready is still set, so the old
    // nation 0 must come back.
    nation.nation = 2;
    EXPECT_EQ(CheckLobbySlot(lobby, nation), LOBBYCHECK_READY);
    EXPECT_EQ(nation.nation, 0);
    // Clearing ready and a new colour at once is a change of a slot no longer ready.
    LobbyPlayerRecord cleared = ready;
    cleared.ready = 0;
    cleared.colour = 4;
    EXPECT_EQ(CheckLobbySlot(lobby, cleared), LOBBYCHECK_KEPT);
    EXPECT_EQ(cleared.colour, 4);
    // The host makes a ready computer player another one: its handicap goes with its kind.
    LobbyPlayerRecord computer = Slot(1, 1, 2, 2);
    computer.ready = 1;
    computer.handicap = 5;
    LobbyPlayerRecord harder = computer;
    // Ready stays set here, unlike in the case above. The change of kind from 1 to 2 is what lets
    // the handicap go from 5 to 2 despite it.
    harder.kind = 2;
    harder.handicap = 2;
    EXPECT_EQ(CheckLobbySlot({Slot(-1, LOBBY_HUMAN, 0, 0), computer}, harder), LOBBYCHECK_KEPT);
    EXPECT_EQ(harder.handicap, 2);
}

TEST(LobbySlotCheck, AComputerSlotTakesTheTeamOfTheFirstOtherComputer)
{
    // Slot 2 stands before slot 1 in the list, so taking the first computer found would give team
    // 4. By netcom id slot 1 comes first and gives team 5. The human host and the free slot 0,
    // which is the asking slot's own old record, must not be picked.
    const std::vector<LobbyPlayerRecord> lobby = {Slot(-1, LOBBY_HUMAN, 0, 0), Slot(2, 3, 4, 3), Slot(1, 2, 5, 2),
                                                  Slot(0, LOBBY_FREE, 6, 1)};
    LobbyPlayerRecord r = Slot(0, 4, 1, 1);
    ASSERT_TRUE(TakeTeamFromOtherSlot(lobby, r));
    EXPECT_EQ(r.team, 5) << "netcom-id order, not the list's";
    LobbyPlayerRecord alone = Slot(0, 4, 1, 1);
    // With only a human beside it there is no team to take, so the call reports false and leaves
    // team 1 in place.
    EXPECT_FALSE(TakeTeamFromOtherSlot({Slot(-1, LOBBY_HUMAN, 0, 0)}, alone));
    EXPECT_EQ(alone.team, 1);
}

TEST(LobbySlotCheck, RecordsOutsideTheSlotsChoicesAreRefused)
{
    struct Row {
        const char* what;
        // A pointer to member lets each row change one field of an otherwise acceptable record, so
        // the result depends on that field alone. The rows probe both sides of the limits: nation
        // from -1 to 2, team up to 7, colour from 0 to 8, handicap up to 5.
        int32_t LobbyPlayerRecord::*field;
        int32_t value;
        bool taken;
    } rows[] = {
        {"last nation", &LobbyPlayerRecord::nation, 2, true},   {"nation 3", &LobbyPlayerRecord::nation, 3, false},
        {"a level's unknown nation", &LobbyPlayerRecord::nation, -1, true},
        {"nation -2", &LobbyPlayerRecord::nation, -2, false},
        {"team 8", &LobbyPlayerRecord::team, 8, false},         {"team 7", &LobbyPlayerRecord::team, 7, true},
        {"colour 8", &LobbyPlayerRecord::colour, 8, true},      {"colour 9", &LobbyPlayerRecord::colour, 9, false},
        {"negative colour", &LobbyPlayerRecord::colour, -1, false}, {"handicap 5", &LobbyPlayerRecord::handicap, 5, true},
        {"handicap 6", &LobbyPlayerRecord::handicap, 6, false},
    };
    for (const Row& row : rows) {
        LobbyPlayerRecord r = Slot(0, LOBBY_HUMAN, 1, 1);
        r.*row.field = row.value;
        int32_t words[LOBBY_RECORD_WORDS];
        // The writer packs values out of range as they are, and the refusal is expected from the
        // reader.
        WriteLobbyRecord(r, words);
        LobbyPlayerRecord back;
        EXPECT_EQ(ReadLobbyRecord(words, back), row.taken) << row.what;
    }
}

TEST(LobbyChat, ALineTravelsTwoUnitsAWordWithItsEnd)
{
    const MessageBlock odd = MakeLobbyChatBlock(2, u"abc");
    // (3 + 1) / 2 + 2 parameters: the sender, two words of text and one never read.
    ASSERT_EQ(odd.size(), 6u);
    EXPECT_EQ(odd[0], NETMSG_LOBBY_CHAT);
    EXPECT_EQ(odd[1], 4);
    EXPECT_EQ(odd[2], 2);
    EXPECT_EQ(odd[3], int32_t('a' | 'b' << 16));
    // The upper half of this word is zero, and that zero unit ends the line.
    EXPECT_EQ(odd[4], int32_t('c'));
    int32_t who = 0;
    std::u16string text;
    ASSERT_TRUE(ReadLobbyChatBlock(odd.data(), who, text));
    EXPECT_EQ(who, 2);
    EXPECT_EQ(text, u"abc");
    const MessageBlock even = MakeLobbyChatBlock(-1, u"ab");
    // Two units fill one word, so the count is (2 + 1) / 2 + 2 = 3: the sender, the text and a
    // word for the end.
    ASSERT_EQ(even[1], 3) << "an even line's end takes a word of its own";
    ASSERT_TRUE(ReadLobbyChatBlock(even.data(), who, text));
    EXPECT_EQ(text, u"ab");
    EXPECT_EQ(who, -1);
    // The temporary block lives until the whole expression is done, so the pointer from data()
    // holds during the read.
    ASSERT_TRUE(ReadLobbyChatBlock(MakeLobbyChatBlock(0, std::u16string(100, u'x')).data(), who, text));
    EXPECT_EQ(text.size(), 79u) << "a line is cut to 79 units";

    // Overwriting both words after the first text word leaves no zero unit within the four counted
    // parameters. The reader must refuse the block instead of looking for an end beyond it.
    MessageBlock unended = odd;
    unended[4] = int32_t('c' | 'd' << 16);
    unended[5] = int32_t('e' | 'f' << 16);
    EXPECT_FALSE(ReadLobbyChatBlock(unended.data(), who, text));
    MessageBlock markup = MakeLobbyChatBlock(0, u"[COLOR FF000000]");
    EXPECT_FALSE(ReadLobbyChatBlock(markup.data(), who, text)) << "the transcript's markup is not a peer's";
    MessageBlock control = MakeLobbyChatBlock(0, u"a\nb");
    EXPECT_FALSE(ReadLobbyChatBlock(control.data(), who, text));
}
