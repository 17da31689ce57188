// The key functions of the controls page: their texts from the text table, the function being
// edited and its rebinding on the settings' key map.
#include "app/KeyFunctionList.h"
#include "gui/KeyChord.h"
#include "input/KeyMap.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {
// Four functions, each with its key id and command; kKeys gives each id its default keys.
const char* const kBindings = "KEY 5 0 0 0 Game.HM.SelectGroup 5\n"
                              "KEY 7 0 0 0 Game.HM.SelectGroup 7\n"
                              "KEY 9 0 0 0 Game.HM.SelectGroup 9\n"
                              "KEY 12000 0 0 0 ResetCamera\n";
const char* const kKeys = "5=5\n7=CONTROL 7\n9=F9\n12000=HOME\n";

// Builds the list from four bindings and a small text table. Key 5 finds its text under 40005,
// keys 7 and 12000 under their own ids, and key 9 has none, which Build sees as an empty text.
class KeyFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys.LoadKeyFileText(kBindings);
        keys.LoadDefaultKeysText(kKeys);
        list.Build(keys, [this](int32_t id) {
            const auto it = texts.find(id);
            return it == texts.end() ? std::u16string() : it->second;
        });
    }
    std::map<int32_t, std::u16string> texts{{40005, u"Select group 5"}, {7, u"Seven"}, {12000, u"Camera"}};
    CKeyMap keys;
    CKeyFunctionList list;
};
} // namespace

TEST_F(KeyFunctions, EachKeyIdShowsItsTextOrError)
{
    LogCapture log;
    // Built a second time because SetUp's build ran before the log was captured.
    list.Build(keys, [this](int32_t id) {
        const auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    });
    const std::vector<std::u16string> expected = {u"Select group 5", u"Seven", u"error", u"Camera [KEYID 12000]"};
    EXPECT_EQ(list.GetTexts(), expected);
    EXPECT_EQ(log.ErrorCount(), 1u);
    EXPECT_TRUE(log.Contains("error text does not exist"));
    // Nothing is selected yet, so both fields hold an empty text.
    EXPECT_EQ(list.GetNameBuffer()[0], 0);
    EXPECT_EQ(list.GetKeyBuffer()[0], 0);
}

TEST_F(KeyFunctions, AFreeCombinationRebindsTheChosenFunctionATakenOneDoesNot)
{
    // The list has the indices 0 to 3, so -1 and 4 lie just outside on either side.
    list.Select(-1, keys);
    list.Select(4, keys);
    EXPECT_EQ(list.GetSelectedKeyId(), -1) << "outside the list";
    EXPECT_FALSE(list.Assign(CKeyChord(std::string("F5")), keys)) << "nothing chosen";

    // Index 1 is the second binding, key 7.
    list.Select(1, keys);
    EXPECT_EQ(list.GetSelectedKeyId(), 7);
    EXPECT_EQ(std::u16string(list.GetNameBuffer()), u"Seven");
    const std::u16string shownBefore(list.GetKeyBuffer());
    EXPECT_EQ(shownBefore, CKeyChord(std::string("CONTROL 7")).GetDisplayText());

    // F9 belongs to key 9: refused, the field shows key 7's own keys again.
    EXPECT_FALSE(list.Assign(CKeyChord(std::string("F9")), keys));
    std::string bound;
    ASSERT_TRUE(keys.GetKeyText(7, bound));
    EXPECT_EQ(bound, "CONTROL 7");
    EXPECT_EQ(std::u16string(list.GetKeyBuffer()), shownBefore);

    // F5 is in none of the default keys, so it is free.
    EXPECT_TRUE(list.Assign(CKeyChord(std::string("F5")), keys));
    ASSERT_TRUE(keys.GetKeyText(7, bound));
    EXPECT_EQ(bound, CKeyChord(std::string("F5")).GetText());
    EXPECT_EQ(std::u16string(list.GetKeyBuffer()), CKeyChord(std::string("F5")).GetDisplayText());
    std::string command;
    // Looks the other way, from the keys to the command: the new combination must trigger key 7's
    // function.
    EXPECT_TRUE(keys.FindCommand(CKeyChord(std::string("F5")).GetText(), command));
    EXPECT_EQ(command, "Game.HM.SelectGroup 7");
}
