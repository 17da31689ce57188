// The key map: reading both key files, the context cascade and the command for a chord.
#include <gtest/gtest.h>

#include "input/KeyMap.h"
#include <filesystem>

#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace {

// Five lines give three bindings: the lower-case key word and the comment line are skipped without
// disturbing the lines after them.
TEST(KeyMap, KeysFileLinesKeepEarlierNumbersWhenOneIsMissing)
{
    CKeyMap map;
    map.LoadKeyFileText("KEY 12 0 0 0 Game.Pause now\n"
                        "key 13 0 0 0 lower case is no binding\n"
                        "; a comment\n"
                        "KEY 14 3 2 5101 build tower\n"
                        "KEY 15 0 0 0\n");
    const std::list<KeyBinding>& all = map.GetBindings();
    ASSERT_EQ(all.size(), 3u);
    auto it = all.begin();
    EXPECT_EQ(it->keyId, 12);
    EXPECT_EQ(it->command, "Game.Pause now");
    ++it;
    EXPECT_EQ((std::vector<int32_t>{it->keyId, it->group, it->subgroup, it->guid}),
              (std::vector<int32_t>{14, 3, 2, 5101}));
    ++it;
    // The fourth number finds no blank after it: it keeps 5101 and is the command.
    EXPECT_EQ((std::vector<int32_t>{it->keyId, it->group, it->subgroup, it->guid}),
              (std::vector<int32_t>{15, 0, 0, 5101}));
    EXPECT_EQ(it->command, "0");
}

// The key file ties commands to key numbers and the default keys tie those numbers to chords, so a
// lookup needs both. Of the bindings that fit the context the most specific wins: in group 3 key 7
// gives b, elsewhere a. For key 9 the type 5101 beats subgroup 2 although both fit. Key 8 is bound
// to 256, which the group mask meets whatever group is selected. Chords compare as text, so A
// CONTROL is not CONTROL A.
TEST(KeyMap, MoreSpecificBindingsComeFirst)
{
    CKeyMap map;
    map.LoadKeyFileText("KEY 7 0 0 0 a\nKEY 7 3 0 0 b\nKEY 8 256 0 0 tab\nKEY 9 0 2 0 nation\nKEY 9 0 0 5101 type\n");
    map.LoadDefaultKeysText("7=CONTROL A\n8=B\n9=C\n");
    const struct {
        int32_t group;
        uint32_t mask;
        int32_t subgroup, guid;
        const char* chord;
        const char* command; // nullptr: none
    } cases[] = {
        {3, 0, 0, 0, "CONTROL A", "b"},   {0, 0, 0, 0, "CONTROL A", "a"},    {0, 0, 0, 0, "B", nullptr},
        {0, 256, 0, 0, "B", "tab"},       {5, 256, 0, 0, "B", "tab"},        {0, 0, 2, 0, "C", "nation"},
        {0, 0, 2, 5101, "C", "type"},     {0, 0, 0, 0, "A CONTROL", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + " " + c.chord);
        // One map serves all rows, so each row sets all four parts of the context; otherwise it
        // would inherit the row before.
        map.SetGuidContext(c.guid);
        map.SelectSubgroup(c.subgroup);
        map.SelectBindingGroup(c.group);
        map.SetGroupMask(c.mask);
        std::string command;
        const bool found = map.FindCommand(c.chord, command);
        EXPECT_EQ(found, c.command != nullptr);
        if (c.command) {
            EXPECT_EQ(command, c.command);
        }
    }
}

TEST(KeyMap, SelectingTheSameTypeTwiceLogsOnce)
{
    CKeyMap map;
    map.LoadKeyFileText("KEY 1 0 0 0 x\n");
    map.SelectBindingGroup(0);
    // Capturing starts only after the group is selected, so just the two calls below can add to
    // the count.
    LogCapture log;
    map.SetGuidContext(5101);
    map.SetGuidContext(5101);
    size_t set = 0;
    for (const std::string& line : log.Texts())
        set += line.find("Setze Guid 5101") != std::string::npos ? 1 : 0;
    EXPECT_EQ(set, 1u);
}

TEST(KeyMap, DefaultKeysRefuseUnknownAndTooManyKeys)
{
    LogCapture log;
    CKeyMap map;
    map.LoadDefaultKeysText("1=CONTROL 1\n2=BANANA\n3=SHIFT CONTROL ALT A B\nno equals here\n=5\n1=ESCAPE\n4= A\n");
    std::string text;
    EXPECT_TRUE(map.GetKeyText(1, text));
    EXPECT_EQ(text, "ESCAPE") << "the later line wins";
    EXPECT_FALSE(map.GetKeyText(2, text));
    // A failed lookup still writes to the text, so callers have to go by the return value.
    EXPECT_EQ(text, "not defined");
    EXPECT_FALSE(map.GetKeyText(3, text));
    EXPECT_TRUE(map.GetKeyText(4, text));
    EXPECT_EQ(text, " A") << "kept as written; it never equals a chord's text";
    EXPECT_TRUE(log.Contains("doppelte keyid: 1")) << log.All();
    EXPECT_EQ(log.Count(LOG_WARNING), 2u) << log.All();
    std::list<int32_t> ids;
    map.GetKeyIds(ids);
    // A number given twice is listed twice, although only its later chord counts. Numbers 2 and 3
    // are absent because their chords were refused: an unknown key name, and five keys in one
    // chord.
    EXPECT_EQ(ids, (std::list<int32_t>{1, 1, 4}));
}

TEST(KeyMap, DemoFilesBindControlGroupsAndEscape)
{
    // The paths below are relative to the source folder.
    ScopedWorkingFolder inSource{std::filesystem::path(KORVANTH_SOURCE_DIR)};
    CKeyMap map;
    ASSERT_TRUE(map.LoadKeyFile("data/gifcon/keys.ini"));
    ASSERT_TRUE(map.LoadDefaultKeys("data/gifcon/defaultkeys.ini"));
    map.SetGuidContext(0);
    map.SelectSubgroup(1);
    map.SelectBindingGroup(0);
    map.SetGroupMask(0);
    // Each digit needs two different commands, one alone and one with CONTROL, and the plain one
    // must name its own digit. A line copied for another group without changing the number fails
    // here.
    for (int group = 0; group <= 9; ++group) {
        SCOPED_TRACE(group);
        std::string select, set;
        ASSERT_TRUE(map.FindCommand(std::to_string(group), select));
        ASSERT_TRUE(map.FindCommand("CONTROL " + std::to_string(group), set));
        EXPECT_NE(select, set);
        EXPECT_NE(select.find(std::to_string(group)), std::string::npos);
    }
    std::string menu;
    EXPECT_TRUE(map.FindCommand("ESCAPE", menu));
}

}  // namespace
