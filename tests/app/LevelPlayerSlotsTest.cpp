// The skirmish slots of a level: one free slot per player section, with the section's nation
// and colour (or the section before's), teams by slot.
#include <gtest/gtest.h>

#include "app/LevelPlayerSlots.h"
#include "core/DataLines.h"

namespace {

// The fields that differ from slot to slot. Their order matters: Read and the case table fill them
// by position, so {0, 1, 2, 4} means netcomId 0, team 1, nation 2, colour 4.
struct Slot {
    int32_t netcomId, team, nation, colour;
};

// Checks here what is the same for every slot, so the cases list only what varies; a failed EXPECT
// still lets the slot be collected.
std::vector<Slot> Read(const std::string& text)
{
    CDataLines lines(text);
    std::vector<Slot> slots;
    for (const LobbyPlayerRecord& r : ReadLevelPlayerSlots(lines)) {
        EXPECT_EQ(r.kind, LOBBY_FREE);
        EXPECT_EQ(r.name, u"EMPTY");
        EXPECT_EQ(r.handicap, 0);
        EXPECT_EQ(r.ready, 0);
        slots.push_back({r.netcomId, r.team, r.nation, r.colour});
    }
    return slots;
}

// The body must end in a newline. The empty inner block brings the first closing brace before
// CONFIGDATA, whose colour 7 is a valid one and would show up in the results if it were read.
std::string Section(const std::string& body)
{
    return "[PLAYER]\n{\n" + body + "{\n}\n[CONFIGDATA]\n{\nPLAYER_COLOR 7\n}\n}\n";
}

} // namespace

TEST(LevelPlayerSlots, EveryPlayerSectionIsAFreeSlotWithItsNationAndColour)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Slot> slots;
    };
    // A slot's team is its index and its netcomId one less. The limits show in pairs: nation 2 and
    // colour 8 are taken, nation 3 and colour 9 are not, which leaves the first section at 0.
    const Case cases[] = {
        {"none", "PROJECT_FILE \"x.prj\"\n[NEUTRAL]\n{\n}\n", {}},
        {"two, as the demo level",
         Section("PLAYER_NAME \"W\"\nPLAYER_PLAYER \"0\"\nPLAYER_TYPE 0\nPLAYER_COLOR 0\n") +
             Section("PLAYER_NAME \"O\"\nPLAYER_PLAYER \"1\"\nPLAYER_TYPE 1\nPLAYER_COLOR 1\n"),
         {{-1, 0, 0, 0}, {0, 1, 1, 1}}},
        {"three, the middle one without lines keeps the first one's",
         Section("PLAYER_PLAYER \"2\"\nPLAYER_COLOR 4\n") + Section("") + Section("  PLAYER_COLOR 8\n"),
         {{-1, 0, 2, 4}, {0, 1, 2, 4}, {1, 2, 2, 8}}},
        {"a nation or colour outside the lists is not taken",
         Section("PLAYER_PLAYER \"Elfen\"\nPLAYER_COLOR 9\n") + Section("PLAYER_PLAYER \"3\"\nPLAYER_COLOR -1\n"),
         {{-1, 0, 0, 0}, {0, 1, 0, 0}}},
        {"lines after the section's first closing brace are not its own",
         Section("PLAYER_COLOR 2\n"), {{-1, 0, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Slot> slots = Read(c.text);
        // Ends the whole test on a mismatch, as the loop below indexes both lists by one size.
        ASSERT_EQ(slots.size(), c.slots.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots[i].netcomId, c.slots[i].netcomId);
            EXPECT_EQ(slots[i].team, c.slots[i].team);
            EXPECT_EQ(slots[i].nation, c.slots[i].nation);
            EXPECT_EQ(slots[i].colour, c.slots[i].colour);
        }
    }
}

TEST(LevelPlayerSlots, NoMoreSlotsThanAGameHasPlayers)
{
    std::string text;
    // The modulo keeps the colours within 0 to 8.
    for (int i = 0; i < 10; ++i)
        text += Section("PLAYER_COLOR " + std::to_string(i % 9) + "\n");
    CDataLines lines(text);
    const std::vector<LobbyPlayerRecord> slots = ReadLevelPlayerSlots(lines);
    ASSERT_EQ(slots.size(), 8u);
    // The first eight sections count, so the last slot comes from i = 7.
    EXPECT_EQ(slots.back().netcomId, 6);
    EXPECT_EQ(slots.back().colour, 7);
}
