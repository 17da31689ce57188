/*
 * Checks the path helpers and the engine file, which reads a resource either as a block from a
 * mounted archive or as a loose file on disk. The path tests compare splitting, case mapping and
 * name normalisation with tables of Windows-1252 strings. The file tests first put entries into an
 * archive and mount it, or write a loose file, and then open by name. Both sources share one
 * interface but differ at the edges: a block cannot be written, and a seek in it stops at the last
 * byte.
 */
#include "ResourceArchiveTestFixture.h"

#include "core/EngineFile.h"
#include "core/PathFunctions.h"
#include "core/ResourceArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace filetest;

namespace {

// One path and its expected parts. The directory keeps its closing separator, and the title is the
// file name without its last extension, so "c.d.e" gives "c.d".
struct PathCase {
    const char* path;
    const char* directory;
    const char* fileName;
    const char* title;
};

TEST(PathFunctions, SplitPathsLowerCasedExceptBareNames)
{
    const PathCase cases[] = {
        {"Data\\Models\\Tree.qmo", "data\\models\\", "tree.qmo", "tree"},
        {"tree.qmo", "", "tree.qmo", "tree"},
        {"Data/Models/Tree.QMO", "data/models/", "tree.qmo", "tree"},
        {"Tree.QMO", "", "Tree.QMO", "Tree"},
        {"a/b.c/d", "a/b.c/", "d", "d"},
        {"a/b/c.d.e", "a/b/", "c.d.e", "c.d"},
        // "/" wins over a backslash that comes later.
        {"A/B\\C.X", "a/", "b\\c.x", "b\\c"},
        {"MEN\xDC/\xC4RGER.TXT", "men\xFC/", "\xE4rger.txt", "\xE4rger"},
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Reused for all three calls, so each has to replace the old contents, also when its
        // result is empty.
        std::string out;
        ExtractDirectory(c.path, out);
        EXPECT_EQ(out, c.directory);
        ExtractFileName(c.path, out);
        EXPECT_EQ(out, c.fileName);
        ExtractTitle(c.path, out);
        EXPECT_EQ(out, c.title);
        // The forms that return a string must agree with those that fill one.
        EXPECT_EQ(GetDirectoryPart(c.path), c.directory);
        EXPECT_EQ(GetFileNamePart(c.path), c.fileName);
        EXPECT_EQ(GetTitlePart(c.path), c.title);
    }
}

TEST(PathFunctions, UmlautCaseMappingTouchesOnlyAsciiLettersAndThreeUmlauts)
{
    std::string lower = "\xC4\xD6\xDC\xDF";
    MakeLowerUmlaut(lower);
    EXPECT_EQ(lower, "\xE4\xF6\xFC\xDF");

    // Every byte: only A-Z and the three umlauts move, and upper undoes lower for them.
    for (int b = 1; b < 256; ++b) {
        std::string s(1, static_cast<char>(b));
        std::string l = s;
        MakeLowerUmlaut(l);
        const bool moves = (b >= 'A' && b <= 'Z') || b == 0xC4 || b == 0xD6 || b == 0xDC;
        EXPECT_EQ(l != s, moves) << b;
        char buffer[2] = {static_cast<char>(b), 0};
        LowerCaseUmlautInPlace(buffer);
        EXPECT_EQ(std::string(buffer), l) << b;
        // Only bytes that were lowered can be compared this way: a byte such as "a" stays put when
        // lowered but would be raised to "A".
        if (moves) {
            MakeUpperUmlaut(l);
            EXPECT_EQ(l, s) << b;
        }
    }
    std::string upper = "stra\xDF" "e \xE4\xF6\xFC \xE9";
    MakeUpperUmlaut(upper);
    EXPECT_EQ(upper, "STRA\xDF" "E \xC4\xD6\xDC \xE9");

    EXPECT_EQ(FindLastChar("a/b/c", '/'), 3);
    EXPECT_EQ(FindLastChar("abc", '/'), -1);
    EXPECT_EQ(FindLastChar("", 'x'), -1);
}

TEST(PathFunctions, ResourceNamesNormalise)
{
    // Lower case and forward slashes come with either setting; trimming adds the removal of outer
    // white space and then of one leading "." and one "/". " .\\Data" thus becomes "data" with it
    // and " ./data" without it.
    const struct {
        const char* in;
        bool trim;
        const char* out;
    } cases[] = {
        {" .\\Data\\GFX\\A.TGA ", true, "data/gfx/a.tga"},
        {" .\\Data\\GFX\\A.TGA ", false, " ./data/gfx/a.tga "},
        {"/Data/x", true, "data/x"},
        {"./x", true, "x"},
        {"../x", true, "./x"}, // only one "." and then one "/" go
        {"//x", true, "/x"},
        {"\t\r\nMEN\xDC\\Dialogs.MAP \n", true, "men\xFC/dialogs.map"},
        {"   ", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(NormaliseResourceName(c.in, c.trim), c.out) << c.in;
    }
}

class EngineFileBlock : public ArchiveFolderTest {
protected:
    // Serves each text as a stored archive entry, so the engine file holds it as a block.
    void Serve(const std::vector<std::pair<std::string, std::string>>& files)
    {
        CResourceArchiveWriter writer;
        for (const auto& [name, text] : files)
            ASSERT_TRUE(writer.AddFile(name, ToBytes(text), 1000, false));
        ASSERT_TRUE(writer.Write(Path("kvt0.qma").string()));
        ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    }
};

TEST_F(EngineFileBlock, ReadLineSplitsOnNewlineAndDropsCarriageReturns)
{
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"", {}},
        {"x", {"x"}},
        {"a\rb\r\n\rc\n", {"ab", "c"}},
        {"\r", {""}}, // a lone "\r" is data that was read: one empty line
    };
    std::vector<std::pair<std::string, std::string>> files;
    // The entry names carry the index of their case, so the loop below can pair files[i] with
    // cases[i] after a single mount.
    for (size_t i = 0; i < std::size(cases); ++i)
        files.emplace_back("lines" + std::to_string(i) + ".txt", cases[i].text);
    Serve(files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(files[i].second);
        CEngineFile file;
        ASSERT_TRUE(file.Open(files[i].first));
        std::vector<std::string> lines;
        // The old text must be gone at the end: for the empty file only the failing call can have
        // cleared it.
        std::string line = "junk";
        while (file.ReadLine(line))
            lines.push_back(line);
        EXPECT_EQ(lines, cases[i].lines);
        EXPECT_EQ(line, "");
        EXPECT_FALSE(file.ReadLine(line)); // stays at the end
    }
}

TEST_F(EngineFileBlock, SeekClampsIntoTheBlock)
{
    Serve({{"ten.bin", "0123456789"}, {"empty.bin", ""}});
    // Origins 0, 1 and 2 are start, current position and end, and any other leaves the position
    // alone. From the end, the offset counts backwards from the last byte: 2 gives 9 - 2 = 7, and
    // -3 would give 12 and is clamped to 9. The extreme offsets would overflow in 32-bit
    // arithmetic.
    const struct {
        int start, offset, origin, expected;
    } cases[] = {
        {0, 0, 2, 9},   {0, 100, 0, 9}, {0, -5, 0, 0},  {4, 3, 1, 7},     {4, -20, 1, 0},
        {0, 2, 2, 7},   {0, -3, 2, 9},  {5, 1, 7, 5},   {0, 9, 0, 9},     {0, INT32_MAX, 1, 9},
        {9, INT32_MIN, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.origin);
        CEngineFile file;
        ASSERT_TRUE(file.Open("ten.bin"));
        file.Seek(c.start, 0);
        file.Seek(c.offset, c.origin);
        EXPECT_EQ(file.GetPosition(), c.expected);
        char b = 0;
        // Reading a digit proves that the position is really used and not merely reported.
        EXPECT_EQ(file.Read(&b, 1), 1u);
        EXPECT_EQ(b, '0' + c.expected);
    }
    CEngineFile empty;
    ASSERT_TRUE(empty.Open("empty.bin"));
    // Without a last byte to stop at, the position has to be 0 and not -1.
    empty.Seek(5, 0);
    EXPECT_EQ(empty.GetPosition(), 0);
    EXPECT_EQ(empty.GetLength(), 0);
    char b;
    EXPECT_EQ(empty.Read(&b, 1), 0u);
}

TEST_F(EngineFileBlock, ReadStopsAtTheEndAndCloseForgetsTheBlock)
{
    Serve({{"ten.bin", "0123456789"}});
    CEngineFile file;
    ASSERT_TRUE(file.Open("TEN.BIN"));
    EXPECT_EQ(file.GetLength(), 10);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.Read(buffer, 0xFFFFFFFFu), 6u); // n is unsigned: a huge request takes the rest
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    // Reading can leave the position one past the last byte, where a seek in this block cannot put
    // it.
    EXPECT_EQ(file.GetPosition(), 10);

    // Writing needs a disk file; over a block it does nothing.
    file.WriteString("x");
    file.Printf("%d", 5);
    EXPECT_EQ(file.GetLength(), 10);

    CFile* view = file.GetCFile();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetLength(), 10);
    // The view starts at the first byte, although the engine file itself stands at its end.
    EXPECT_EQ(view->Read(buffer, 16), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.GetCFile(), nullptr);
    EXPECT_FALSE(file.Open("missing.bin"));
    EXPECT_FALSE(file.Open(""));
}

TEST_F(EngineFileBlock, LooseFileIsReadAndWrittenThroughTheDisk)
{
    WriteFileBytes(Path("data/notes.txt"), ToBytes("eins\r\nzwei\n"));
    ASSERT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_NO_ARCHIVE);
    {
        CEngineFile file;
        ASSERT_TRUE(file.Open("Data\\Notes.TXT"));
        std::string line;
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, "eins");
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, "zwei");
        EXPECT_FALSE(file.ReadLine(line));
        // Counts the bytes on disk, carriage return included: 6 for the first line and 5 for the
        // second. ReadLine drops it from the text alone.
        EXPECT_EQ(file.GetLength(), 11);
        file.Seek(0, 0);
        EXPECT_EQ(file.GetPosition(), 0);
        ASSERT_NE(file.GetCFile(), nullptr);
    }
    {
        CEngineFile file;
        ASSERT_TRUE(file.Open("data/notes.txt", CFile::modeReadWrite));
        // In a loose file this is the true end, behind the last byte. The text written next is
        // therefore appended and overwrites nothing.
        file.Seek(0, 2);
        file.Printf("%s %d\n", "drei", 3);
        file.WriteString("");
    }
    // Compared after the block has ended and the engine file is destroyed, so that everything
    // written has reached the disk.
    EXPECT_EQ(ReadFileBytes(Path("data/notes.txt")), ToBytes("eins\r\nzwei\ndrei 3\n"));
    EXPECT_TRUE(FileExists("data/notes.txt"));
    EXPECT_TRUE(FileExists("DATA/NOTES.TXT"));
    EXPECT_FALSE(FileExists("data/other.txt"));
}

TEST_F(EngineFileBlock, ReadAllTakesTheWholeBlockOrLooseFile)
{
    // Lies beside the mounted archive but not in it, so the third case must fall back to the disk.
    WriteFileBytes(Path("data/loose.bin"), ToBytes("lose Datei"));
    Serve({{"ten.bin", "0123456789"}, {"empty.bin", ""}});
    const std::pair<const char*, std::string> cases[] = {
        {"ten.bin", "0123456789"}, {"empty.bin", ""}, {"data/loose.bin", "lose Datei"}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        CEngineFile file;
        ASSERT_TRUE(file.Open(name)) << name;
        // Filled beforehand to show that the contents are replaced, even by the empty file.
        std::vector<uint8_t> data{1, 2, 3};
        EXPECT_TRUE(file.ReadAll(data)) << name;
        EXPECT_EQ(data, ToBytes(expected)) << name;
    }
}

} // namespace
