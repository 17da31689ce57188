/*
 * Checks CFileList against real files: the fixture fills a scratch folder with entries of set
 * modification times, scans it by pattern and flags, and walks the result. Entries and Names turn
 * that walk into vectors, so most checks compare whole lists, while others call GetFirst and
 * GetNext by hand to pin down the iteration itself. Names are UTF-8 on disk, UTF-16 in the entries
 * and Latin-1 in the narrow-string calls. The wildcard matcher is also tested alone, without a
 * folder.
 */
#include "app/FileList.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class FileListTest : public ::testing::Test {
protected:

    // name is UTF-8, as on disk.
    void MakeFile(const std::string& name, int64_t time)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream(path) << "x";
        // The temporary stream above is already closed here. A write after this step would replace
        // the set time with the current one.
        SetTime(path, time);
    }
    void MakeFolder(const std::string& name, int64_t time)
    {
        std::filesystem::create_directories(folder / name);
        // Creating something inside the folder later changes its modification time again.
        SetTime(folder / name, time);
    }
    static void SetTime(const std::filesystem::path& path, int64_t time)
    {
        struct utimbuf times{static_cast<time_t>(time), static_cast<time_t>(time)};
        // ASSERT_EQ leaves only this helper: the test is marked as failed, but its body runs on.
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
    // Every entry as the callers take them: GetFirst, then GetNext until false.
    static std::vector<FileListEntry> Entries(const CFileList& list)
    {
        std::vector<FileListEntry> entries;
        FileListPosition position;
        FileListEntry entry;
        if (!list.GetFirst(position, entry))
            return entries;
        // The entry from GetFirst is not stored, because the first GetNext returns it again;
        // storing both would double it.
        while (list.GetNext(position, entry))
            entries.push_back(entry);
        return entries;
    }
    static std::vector<std::u16string> Names(const CFileList& list)
    {
        std::vector<std::u16string> names;
        for (const FileListEntry& e : Entries(list))
            names.push_back(e.name);
        return names;
    }

    ScratchFolder scratch{"filelist"};
    // Must stay below scratch: members are initialised in the order of their declaration.
    const std::filesystem::path folder = scratch.Absolute();
};

constexpr int64_t TEN = 1700000000; // some day at 10:00

TEST_F(FileListTest, NewestFirstAndEqualTimesInSearchOrder)
{
    MakeFile("ten.sav", TEN);
    MakeFile("twelve.sav", TEN + 7200);
    MakeFile("eleven.sav", TEN + 3600);
    MakeFile("b-same.sav", TEN + 3600);
    MakeFile("a-same.sav", TEN + 3600);
    CFileList list(folder.string(), "*.sav", CFileList::LIST_FILES);
    const std::vector<FileListEntry> entries = Entries(list);
    // Stops the test before entries[4] could read past the end of a shorter list.
    ASSERT_EQ(entries.size(), 5u);
    // The three files at TEN + 3600 were made as eleven, b-same, a-same but are expected by name,
    // so creation order does not decide a tie.
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"twelve.sav", u"a-same.sav", u"b-same.sav", u"eleven.sav",
                                                        u"ten.sav"}));
    EXPECT_EQ(entries[0].time, TEN + 7200);
    EXPECT_EQ(entries[4].time, TEN);

    // A second scan merges into the same order.
    MakeFile("old.txt", TEN - 1);
    MakeFile("new.txt", TEN + 9999);
    // The new times lie outside the first scan's range (TEN to TEN + 7200), so the added entries
    // must land at the two ends, not in a block behind the old ones.
    list.Scan(folder.string(), "*.txt", CFileList::LIST_FILES);
    EXPECT_EQ(Names(list).front(), u"new.txt");
    EXPECT_EQ(Names(list).back(), u"old.txt");
}

TEST_F(FileListTest, FlagsChooseFoldersOrFiles)
{
    MakeFile("file.sav", TEN);
    MakeFolder("multiplayer", TEN + 10);
    // Folders win over files: with both flags set, file.sav is still left out. Folder lists
    // include "." and "..", and no flag at all gives an empty list.
    const struct {
        int flags;
        std::vector<std::u16string> names; // sorted
    } cases[] = {
        {CFileList::LIST_FOLDERS, {u".", u"..", u"multiplayer"}},
        {CFileList::LIST_FOLDERS | CFileList::LIST_FILES, {u".", u"..", u"multiplayer"}},
        {CFileList::LIST_FILES, {u"file.sav"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CFileList list(folder.string(), "*", c.flags);
        std::vector<std::u16string> names = Names(list);
        // The times of "." and ".." are not set by the test, so the list's own order is not
        // predictable here.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(FileListTest, IterationGivesTheFirstEntryTwice)
{
    MakeFile("a", TEN);
    MakeFile("b", TEN - 5);
    CFileList list(folder.string(), "*", CFileList::LIST_FILES);
    FileListPosition position = nullptr;
    FileListEntry entry;
    ASSERT_TRUE(list.GetFirst(position, entry));
    EXPECT_EQ(entry.name, u"a");
    ASSERT_TRUE(list.GetNext(position, entry));
    EXPECT_EQ(entry.name, u"a");
    ASSERT_TRUE(list.GetNext(position, entry));
    EXPECT_EQ(entry.name, u"b");
    // The position is already past the end once the last entry has been handed out, so the next
    // call returns false.
    EXPECT_EQ(position, nullptr);
    EXPECT_FALSE(list.GetNext(position, entry));

    CFileList missing((folder / "no-such-folder").string(), "*", CFileList::LIST_FILES);
    EXPECT_FALSE(missing.GetFirst(position, entry));
    EXPECT_EQ(missing.GetCount(), 0u);
    std::string name;
    EXPECT_FALSE(missing.GetFirstName(position, name));
}

TEST_F(FileListTest, PatternsMatchWithoutCaseAndNamesCrossCodePages)
{
    MakeFile("Mill.00A", TEN + 3);
    MakeFile("m\xC3\xBChle.00a", TEN + 2); // "mühle" in UTF-8 on disk
    MakeFile("Mill.00B", TEN + 1);
    MakeFile("Mill.00A.bak", TEN);
    CFileList list(folder.string(), "*.00A", CFileList::LIST_FILES);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"Mill.00A", u"m\u00FChle.00a"}));
    FileListPosition position;
    std::string name;
    ASSERT_TRUE(list.GetFirstName(position, name));
    ASSERT_TRUE(list.GetNextName(position, name));
    // Two matches need three calls, a first, a second time and then the other file, since the
    // first name comes twice here too.
    ASSERT_TRUE(list.GetNextName(position, name));
    // The narrow name holds one Latin-1 byte, FC, where the disk has the two bytes C3 BC.
    EXPECT_EQ(name, "m\xFChle.00a");
    EXPECT_FALSE(list.GetNextName(position, name));

    // The folder itself is a game name: Latin-1 "menü" is the UTF-8 folder on disk.
    MakeFolder("men\xC3\xBC", TEN);
    MakeFile("men\xC3\xBC/x.map", TEN);
    CFileList inside((folder.string() + "/men\xFC"), "*.map", CFileList::LIST_FILES);
    EXPECT_EQ(Names(inside), (std::vector<std::u16string>{u"x.map"}));
}

TEST(FileListPattern, WildcardsFollowTheFindRules)
{
    // "*.*" also takes a name without a dot, "?" stands for exactly one character, and case is
    // ignored beyond ASCII as well. A pattern must cover the name to its end: "a*b*c" fails on
    // "aXXbYY" for want of the final c.
    const struct {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*", u"anything", true},       {u"*.*", u"noext", true},      {u"*.00A", u"x.00a", true},
        {u"*.00A", u"x.00A.bak", false}, {u"?.sav", u"a.sav", true},    {u"?.sav", u"ab.sav", false},
        {u"a*b*c", u"aXXbYYc", true},    {u"a*b*c", u"aXXbYY", false},  {u"\u00C4*", u"\u00E4rger", true},
        {u"", u"", true},                {u"", u"a", false},            {u"*", u"", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(CFileList::MatchPattern(cases[i].pattern, cases[i].name), cases[i].match) << "case " << i;
    }
}

} // namespace
