// Chat lines: the line the game shows for a player's chat command, and a record that carries
// the chat so that its replay shows the same lines again.
#include "objects/CommandRecorder.h"
#include "objects/CommandTestWorld.h"

#include "game/GameChat.h"
#include "game/Player.h"
#include "objects/CommandRecordHeader.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The word count goes in front of the characters, and each UTF-16 unit takes a word of its own.
// For player 0 and "los" the result is PCMD_CHAT, 0, 0xFF, 3, 'l', 'o', 's'.
std::vector<int32_t> ChatCommand(int32_t player, const std::u16string& text)
{
    std::vector<int32_t> words = {PCMD_CHAT, player, 0xFF, static_cast<int32_t>(text.size())};
    for (char16_t c : text)
        words.push_back(c);
    return words;
}

// The lines a game would show for the chat its feedback received, in order.
std::vector<std::u16string> ShownLines(CommandWorld& w)
{
    std::vector<std::u16string> lines;
    for (const std::string& call : w.feedback.calls) {
        if (call.rfind("chat ", 0) != 0)
            continue;
        // "chat " is five characters long, so the search for the next space starts behind it.
        // "chat 2 warte" has that space at 6, which gives player 2 and the text "warte"; later
        // spaces stay part of the text.
        const size_t space = call.find(' ', 5);
        const int32_t player = std::stoi(call.substr(5, space - 5));
        const std::string text = call.substr(space + 1);
        // The cast from char to char16_t per character is enough for the plain ASCII texts used
        // here. A line MakeChatLine refuses is left out, not kept as an empty entry.
        if (auto line = MakeChatLine(w.world.engine, player, std::u16string(text.begin(), text.end())))
            lines.push_back(line->text);
    }
    return lines;
}

} // namespace

TEST(GameChat, ALineIsTheNameAndTheTextInThePlayersColour)
{
    CommandWorld w;
    w.player(3).SetName(u"Rika");
    w.player(3).SetColor(3);
    w.player(1).SetName(u"Bo");
    w.player(1).SetColor(42);
    const struct {
        const char* name;
        int32_t player;
        std::u16string text;
        bool shown;
        std::u16string line;
        uint32_t colour;
    } cases[] = {
        {"colour index 3", 3, u"hallo", true, u"Rika: hallo", 0xFFC41800u},
        {"an index outside the table: grey", 1, u"x", true, u"Bo: x", 0xFFACACACu},
        {"player outside 0..7", 8, u"x", false, u"", 0},
        {"negative player", -1, u"x", false, u"", 0},
    };
    for (const auto& c : cases) {
        const auto line = MakeChatLine(w.world.engine, c.player, c.text);
        ASSERT_EQ(line.has_value(), c.shown) << c.name;
        // A refused line has no value to look into, and the ASSERT above has already checked that
        // the refusal was expected.
        if (!line)
            continue;
        EXPECT_EQ(line->text, c.line) << c.name;
        EXPECT_EQ(line->colour, c.colour) << c.name;
        EXPECT_EQ(line->ms, CHAT_LINE_MS);
    }
    // The name counts towards the limit: "Rika: " and 2000 letters together are cut to exactly
    // CHAT_LINE_MAX.
    const auto longLine = MakeChatLine(w.world.engine, 3, std::u16string(2000, u'a'));
    ASSERT_TRUE(longLine);
    EXPECT_EQ(longLine->text.size(), CHAT_LINE_MAX) << "cut to what the info line holds";
}

TEST(GameChat, TheRecordCarriesChatAndTheReplayShowsItAgain)
{
    ScratchFolder folder("game_chat");
    const std::string file = folder.File("chat.rec");
    std::vector<std::u16string> live;
    {
        CommandWorld w;
        w.player(0).SetName(u"Ada");
        w.player(2).SetName(u"Cem");
        // Recording has to run before the first command, or that command would be missing from the
        // file.
        ASSERT_TRUE(w.hm().Recording().StartRecording(file, 1, CommandRecordHeader{}));
        w.Run(0, ChatCommand(0, u"los"));
        w.hm().DoGameTick(100);
        w.Run(2, ChatCommand(2, u"warte"));
        w.Run(2, ChatCommand(0, u"falscher Name"));  // refused: not the sender's own name
        w.hm().DoGameTick(100);
        w.hm().GetRecorder().StopRecording();
        live = ShownLines(w);
    }
    // Checked before the replay, since two empty lists would also compare equal at the end.
    ASSERT_EQ(live, (std::vector<std::u16string>{u"Ada: los", u"Cem: warte"}));
    CommandWorld replay;
    // The shown lines take their names from the engine they are made in, so the replay's players
    // need the same names as the recorded ones.
    replay.player(0).SetName(u"Ada");
    replay.player(2).SetName(u"Cem");
    // Playback begins at the first command, behind the header that StartRecording was given.
    ASSERT_TRUE(replay.hm().Recording().StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
    // One tick more than the two that were recorded, so the commands given before the second tick
    // have certainly had their turn.
    for (int i = 0; i < 3; ++i)
        replay.hm().DoGameTick(100);
    EXPECT_EQ(ShownLines(replay), live);
}
