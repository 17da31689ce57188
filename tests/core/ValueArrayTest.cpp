/*
 * Covers single values and the id-keyed array that owns them. An entry is filled from a definition
 * line, a string or an integer, holds its value as text and converts it to a number on request.
 * Entries move into the array, where a second one for the same id replaces the first with a
 * warning, while copying a whole array replaces without one.
 */
#include "ArchiveTestUtil.h"
#include "core/ValueArray.h"

#include <gtest/gtest.h>

TEST(ValueArrayTest, DefinitionLinesParse)
{
    struct Case {
        const char* line;
        bool ok;
        int32_t id;
        int32_t setFlag;
        const char* value;
    };
    // A line is a keyword, three integers, one separating blank and the value. Further blanks
    // belong to the value: after "7" come three, so two are kept. The value may be absent, but the
    // three numbers may not.
    const Case cases[] = {
        {"VALUEID 12 1 0 Hello world", true, 12, 1, "Hello world"},
        {"VALUEID 5 0 0 ", true, 5, 0, ""},
        {"VALUEID 5 0 0", true, 5, 0, ""},
        {"VALUEID -3 2 7   two  blanks ", true, -3, 2, "  two  blanks "},
        {"VALUEID 5 0", false, 0, 0, ""},
        {"VALUEID x 0 0 text", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        {" 1 2 3 text", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        CValueEntry entry;
        // Parse works on the string itself: success leaves just the value in it, failure leaves it
        // as it was, the entry at its defaults and one line in the log.
        std::string line = c.line;
        EXPECT_EQ(entry.Parse(line), c.ok);
        if (c.ok) {
            EXPECT_EQ(entry.GetId(), c.id);
            EXPECT_EQ(entry.GetSetFlag(), c.setFlag);
            EXPECT_EQ(entry.GetString(), c.value);
            EXPECT_EQ(line, c.value);
            EXPECT_EQ(log.Count(), 0u);
        } else {
            EXPECT_EQ(line, c.line);
            EXPECT_EQ(entry.GetSetFlag(), 0);
            EXPECT_EQ(entry.GetString(), "");
            EXPECT_EQ(log.Count(), 1u);
        }
    }
}

// Leading blanks and a sign are accepted, reading stops at the first non-digit, and text without
// digits gives 0. 4294967295 is FFFFFFFF in hex, which reads as -1 in 32 signed bits.
TEST(ValueArrayTest, ValuesReadAsNumbersLikeTheCLibrary)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42}, {"  -7abc", -7}, {"abc", 0}, {"", 0}, {"4294967295", -1}, {"+15", 15},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        CValueEntry entry;
        entry.SetString(text);
        EXPECT_EQ(entry.GetInt(), expected) << text;
    }
    CValueEntry entry;
    entry.SetInt(-123);
    EXPECT_EQ(entry.GetString(), "-123");
    EXPECT_EQ(entry.GetSetFlag(), 1);
}

TEST(ValueArrayTest, SetAtTwiceWarnsOnceAndTheNewerWins)
{
    CValueArray values;
    LogCapture log;
    auto first = std::make_unique<CValueEntry>();
    first->SetInt(1);
    values.SetAt(4, std::move(first));
    EXPECT_EQ(log.Count(), 0u);
    auto second = std::make_unique<CValueEntry>();
    second->SetInt(2);
    values.SetAt(4, std::move(second));
    // Fatal, because Lines()[0] below needs an entry.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "CValueArray: Eintrag (id:4) wird \xfc" "berschrieben.\n");
    EXPECT_EQ(log.Lines()[0].level, LOG_WARNING);
    EXPECT_EQ(values.GetInt(4), 2);
    EXPECT_EQ(values.GetCount(), 1);
}

// Lookup is the way to tell an absent id from a stored 0 or empty text.
TEST(ValueArrayTest, AbsentIdsReadAsZeroAndEmpty)
{
    CValueArray values;
    EXPECT_EQ(values.Lookup(1), nullptr);
    EXPECT_EQ(values.GetInt(1), 0);
    EXPECT_EQ(values.GetString(1), "");
}

// Copying merges: 7 is in both and takes the source's value, 8 is added, and 9 stays although the
// source lacks it.
TEST(ValueArrayTest, CopyFromReplacesSilentlyAndCopiesDeeply)
{
    CValueArray source;
    auto seven = std::make_unique<CValueEntry>();
    seven->SetString("from source");
    source.SetAt(7, std::move(seven));
    auto eight = std::make_unique<CValueEntry>();
    eight->SetInt(8);
    source.SetAt(8, std::move(eight));

    CValueArray target;
    auto old = std::make_unique<CValueEntry>();
    old->SetString("old");
    target.SetAt(7, std::move(old));
    auto kept = std::make_unique<CValueEntry>();
    kept->SetInt(9);
    target.SetAt(9, std::move(kept));

    LogCapture log;
    target.CopyFrom(source);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(target.GetString(7), "from source");
    EXPECT_EQ(target.GetInt(8), 8);
    EXPECT_EQ(target.GetInt(9), 9);
    // The copies are the target's own.
    source.Lookup(7)->SetString("changed");
    EXPECT_EQ(target.GetString(7), "from source");
    EXPECT_NE(target.Lookup(7), source.Lookup(7));
}
