/*
 * Checks the archive path end to end. A writer packs named files into numbered containers
 * (kvt0.qma, kvt1.qma) in the served folder, the global archive mounts them into one directory,
 * and the engine file class opens names from there or from newer loose files. The order is write,
 * mount, open, with a fresh mount after a container changes on disk unless the stale mount is the
 * point. Some tests patch container bytes to see which entries are refused and what is logged, or
 * call the unpacker and directory reader directly. The fixture resets the shared global archive
 * after each test.
 */
#include "ResourceArchiveTestFixture.h"

#include "core/EngineFile.h"
#include "core/MemFile.h"
#include "core/ResourceArchive.h"
#include "core/ResourceArchiveWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <map>
#include <tuple>
#include <functional>
#include <random>
#include <thread>

using namespace filetest;

namespace {

// Reads a whole file by its request name. Failures come back as marker texts, so one comparison
// covers content and outcome: the first marker means the open was refused, which includes an entry
// that does not unpack, the second that fewer bytes arrived than GetLength promised.
Bytes Open(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return ToBytes("<missing>");
    Bytes data(static_cast<size_t>(file.GetLength()));
    if (file.Read(data.data(), static_cast<uint32_t>(data.size())) != data.size())
        return ToBytes("<short>");
    return data;
}

// Overwrites four bytes, lowest first, and needs at + 4 bytes to exist in b. The cast to unsigned
// comes before the shift, so negative values keep their bit pattern: -1 becomes FF FF FF FF.
void PutLe32(Bytes& b, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Byte position of a directory entry. With the 260-byte header and 276-byte entries checked in the
// last test, EntryAt(1) is 260 + 276 = 536. Within an entry the name starts at 0, the offset at
// 256, the stored size at 260 and the unpacked size at 264.
size_t EntryAt(int index)
{
    return CResourceArchive::HEADER_SIZE + static_cast<size_t>(index) * CResourceArchive::ENTRY_SIZE;
}

class ResourceArchiveTest : public ArchiveFolderTest {
protected:
    // Builds the container with this number from (name, text, time) triples and replaces any
    // former one on disk. The archive sees the change only after the next Mount. A failed ASSERT
    // leaves this helper, not the calling test.
    void WriteArchive(int number, const std::vector<std::tuple<std::string, std::string, int32_t>>& files,
                      bool compress = true)
    {
        CResourceArchiveWriter writer;
        for (const auto& [name, text, time] : files)
            ASSERT_TRUE(writer.AddFile(name, ToBytes(text), time, compress));
        ASSERT_TRUE(writer.Write(Path("kvt" + std::to_string(number) + ".qma").string()));
    }
};

TEST_F(ResourceArchiveTest, PackedFolderReadsBackIdentical)
{
    // The source folder lies outside the served folder, so loose files cannot stand in.
    const std::filesystem::path source = folder / "source";
    // The fixed seed gives the same noise on each run, so whether it shrinks does not vary.
    std::mt19937 random(7);
    Bytes noise(200000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "HAUS " + std::to_string(i % 97) + " KOSTEN " + std::to_string(i) + "\r\n";
    const std::map<std::string, Bytes> files = {
        {"data/gifcon/property.ini", ToBytes(text)},
        {"data/gfx/noise.tga", noise},
        {"data/empty.txt", {}},
        {"men\xC3\xBC/dialogs.map", ToBytes("Men\xFC")}, // UTF-8 on disk
        {"Data/Upper/CASE.TXT", ToBytes("upper")},
    };
    for (const auto& [name, data] : files)
        WriteFileBytes(source / name, data);

    CResourceArchiveWriter writer;
    // Entry names are relative to the source folder. A loose lookup of the same files would need
    // the prefix "source/", so a request for "data/..." can be met by the archive alone.
    ASSERT_TRUE(writer.AddFolder(source.string(), true));
    ASSERT_TRUE(writer.Write(Path("kvt0.qma").string()));
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    // Names come back sorted, in lower case and with forward slashes. The UTF-8 pair C3 BC from
    // the disk name has become the single byte FC, so requests must use the one-byte form.
    EXPECT_EQ(ResourceArchive().GetNames(),
              (std::vector<std::string>{"data/empty.txt", "data/gfx/noise.tga", "data/gifcon/property.ini",
                                        "data/upper/case.txt", "men\xFC/dialogs.map"}));

    EXPECT_EQ(Open("data/gifcon/property.ini"), files.at("data/gifcon/property.ini"));
    EXPECT_EQ(Open("Data\\GFX\\Noise.TGA"), noise);
    EXPECT_EQ(Open("data/empty.txt"), Bytes{});
    // Case folding covers umlauts too: DC is the capital of FC.
    EXPECT_EQ(Open("MEN\xDC/Dialogs.map"), ToBytes("Men\xFC"));
    EXPECT_EQ(Open("data/upper/case.txt"), ToBytes("upper"));

    const ResourceArchiveRecord* text_record = ResourceArchive().FindRecord("data/gifcon/property.ini");
    ASSERT_NE(text_record, nullptr);
    // The flag is bit 0, so the masked value can be compared with 1 directly.
    EXPECT_EQ(text_record->entry.flags & CResourceArchive::FLAG_COMPRESSED, 1);
    EXPECT_LT(text_record->entry.storedSize, text_record->entry.unpackedSize);
    // Noise does not shrink, so it is stored and handed out with its unpacked size.
    const ResourceArchiveRecord* noise_record = ResourceArchive().FindRecord("data/gfx/noise.tga");
    ASSERT_NE(noise_record, nullptr);
    EXPECT_EQ(noise_record->entry.flags, 0);
    EXPECT_EQ(noise_record->entry.unpackedSize, 200000);
}

// The entry with the larger time is served. On a tie the one met first stays, which means the
// lower archive number, or the earlier directory position within one archive. A replacement
// therefore needs a strictly newer time.
TEST_F(ResourceArchiveTest, NewestEntryWinsAndEqualTimesKeepTheFirst)
{
    const struct {
        int32_t time0, time1;
        const char* served;
    } cases[] = {
        {100, 200, "one"},
        {200, 100, "zero"},
        {100, 100, "zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time0 << " " << c.time1);
        WriteArchive(0, {{"gfx/a.tga", "zero", c.time0}, {"gfx/b.tga", "b0", 5}});
        WriteArchive(1, {{"gfx/a.tga", "one", c.time1}, {"gfx/b.tga", "b1", 5}});
        // Each round mounts again over the previous one. The counts below would grow from round to
        // round if a mount kept the old entries.
        ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
        EXPECT_EQ(ResourceArchive().GetArchiveCount(), 2);
        // The total counts directory entries, not distinct names: two archives with the same two
        // names give 4.
        EXPECT_EQ(ResourceArchive().GetTotalCount(), 4);
        EXPECT_EQ(Open("gfx/a.tga"), ToBytes(c.served));
        EXPECT_EQ(Open("gfx/b.tga"), ToBytes("b0"));
    }
    // Within one archive the same rule holds in directory order.
    WriteArchive(0, {{"x", "first", 7}, {"x", "second", 7}, {"y", "old", 1}, {"y", "new", 2}});
    // The last round left archive 1 behind; without this it would be mounted along with the new
    // archive 0.
    std::filesystem::remove(Path("kvt1.qma"));
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    EXPECT_EQ(Open("x"), ToBytes("first"));
    EXPECT_EQ(Open("y"), ToBytes("new"));
}

// Numbers are tried upwards from 0 and the search ends at the first gap, so kvt2 is not reached
// while kvt1 is absent.
TEST_F(ResourceArchiveTest, MountStopsAtTheFirstMissingNumber)
{
    EXPECT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_NO_ARCHIVE);
    WriteArchive(0, {{"a", "a", 1}});
    WriteArchive(2, {{"c", "c", 1}});
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    EXPECT_EQ(ResourceArchive().GetArchiveCount(), 1);
    EXPECT_EQ(Open("a"), ToBytes("a"));
    EXPECT_FALSE(FileExists("c"));
    std::filesystem::remove(Path("kvt0.qma"));
    // A mount that finds nothing still drops the previous directory; "a" must not be served from
    // the removed container.
    EXPECT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_NO_ARCHIVE);
    EXPECT_FALSE(FileExists("a"));
}

// Unlike a damaged directory, a wrong header text is an error for the mount as a whole: the sound
// archive 0 is given up as well and no names remain.
TEST_F(ResourceArchiveTest, WrongHeaderTextFailsTheWholeMount)
{
    WriteArchive(0, {{"a", "a", 1}});
    WriteArchive(1, {{"b", "b", 1}});
    Bytes bytes = ReadFileBytes(Path("kvt1.qma"));
    // Index 17 is the last character of the 18-character header text, so the altered version is
    // the sole difference.
    bytes[17] = '0'; // "Resource File V1.0"
    WriteFileBytes(Path("kvt1.qma"), bytes);
    LogCapture log;
    EXPECT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_WRONG_HEADER);
    EXPECT_TRUE(log.Contains("kvt1.qma"));
    EXPECT_FALSE(FileExists("a"));
    EXPECT_TRUE(ResourceArchive().GetNames().empty());

    // Bytes after the text's terminator are not examined.
    bytes[17] = '1';
    // The terminator sits at index 18, so 20 to 23 lie behind it but still inside the 256 bytes
    // before the count.
    memcpy(bytes.data() + 20, "rest", 4);
    WriteFileBytes(Path("kvt1.qma"), bytes);
    EXPECT_EQ(ResourceArchive().Mount("kvt"), 0);
    EXPECT_EQ(Open("b"), ToBytes("b"));
}

TEST_F(ResourceArchiveTest, RequestsAreNormalisedOnlyOpenTrims)
{
    WriteArchive(0, {{"data/gfx/a.tga", "pixels", 50}});
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    // Open strips the outer blanks first, and then the leading ".\" can be removed. FileExists and
    // LocateFile go without the trimming, so the same text with blanks finds nothing there.
    EXPECT_EQ(Open(" .\\Data\\GFX\\A.TGA "), ToBytes("pixels"));
    EXPECT_FALSE(FileExists(" .\\Data\\GFX\\A.TGA "));
    EXPECT_TRUE(FileExists(".\\Data\\GFX\\A.TGA"));
    EXPECT_TRUE(FileExists("/data/gfx/a.tga"));

    std::string container;
    int32_t offset = -1, size = -1;
    EXPECT_FALSE(LocateFile("", container, offset, size));
    EXPECT_FALSE(LocateFile(" data/gfx/a.tga", container, offset, size));
    ASSERT_TRUE(LocateFile("Data/Gfx/A.tga", container, offset, size));
    EXPECT_EQ(container, Path("kvt0.qma").string());
    const ResourceArchiveRecord* record = ResourceArchive().FindRecord("data/gfx/a.tga");
    ASSERT_NE(record, nullptr);
    // Locate answers with the stored bytes inside the container, not the unpacked ones. They equal
    // the text here because six bytes do not shrink and are stored plainly, although the helper
    // asks for compression.
    EXPECT_EQ(offset, record->entry.offset);
    EXPECT_EQ(size, record->entry.storedSize);
    Bytes archive = ReadFileBytes(container);
    EXPECT_EQ(Bytes(archive.begin() + offset, archive.begin() + offset + size), ToBytes("pixels"));
}

// A loose file must be strictly newer than its entry: with an entry time of 1000000, a loose time
// of 1000001 wins and an equal one loses.
TEST_F(ResourceArchiveTest, NewerLooseFileWinsOverItsEntry)
{
    WriteArchive(0, {{"data/gfx/a.tga", "archived", 1000000}, {"data/b.txt", "archived b", 1000000}});
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    const struct {
        int64_t looseTime;
        const char* served;
    } cases[] = {
        {1000001, "loose"},
        {1000000, "archived"},
        {999999, "archived"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.looseTime);
        WriteFileBytes(Path("data/gfx/a.tga"), ToBytes("loose"));
        // Must follow the write, which sets the modification time to the present.
        SetModificationTime(Path("data/gfx/a.tga"), c.looseTime);
        EXPECT_EQ(Open("Data/GFX/A.TGA"), ToBytes(c.served));
    }
    // A loose file without an entry is served too, and Locate points at it.
    WriteFileBytes(Path("data/new.txt"), ToBytes("only loose"));
    EXPECT_EQ(Open("data/new.txt"), ToBytes("only loose"));
    std::string container;
    int32_t offset = -1, size = -1;
    ASSERT_TRUE(LocateFile("data/new.txt", container, offset, size));
    EXPECT_EQ(container, Path("data/new.txt").string());
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 10);
    // A folder is no loose file, and no request leaves the data folder.
    std::filesystem::create_directories(Path("data/b.txt.d"));
    EXPECT_EQ(Open("data/b.txt.d"), ToBytes("<missing>"));
    // The file really exists one level above the served folder, so a refusal shows the name was
    // rejected rather than just not found. It lies outside the scratch folder and is removed by
    // hand at the end.
    WriteFileBytes(folder.parent_path() / "korvanth_outside.txt", ToBytes("outside"));
    EXPECT_EQ(Open("../korvanth_outside.txt"), ToBytes("<missing>"));
    EXPECT_FALSE(FileExists("../korvanth_outside.txt"));
    // Nor does an absolute name, however many slashes lead it.
    const std::string outside = (folder.parent_path() / "korvanth_outside.txt").string();
    // One leading slash is accepted on ordinary requests such as "/data/gfx/a.tga". These forms
    // make sure that stripping slashes or a "./" does not leave an absolute path that is then
    // opened.
    for (const std::string& request : {outside, "/" + outside, "//" + outside, ".//" + outside, "\\\\" + outside}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(Open(request), ToBytes("<missing>"));
        EXPECT_FALSE(FileExists(request));
        EXPECT_FALSE(LocateFile(request, container, offset, size));
    }
    std::filesystem::remove(folder.parent_path() / "korvanth_outside.txt");
}

// Each case damages a copy of a sound two-entry archive 0; archive 1 stays sound and must
// still be served.
struct Damage {
    const char* what;
    // Changes the finished container in memory, before it is written to disk.
    std::function<void(Bytes&)> apply;
    // Zero in each case below: broken entries, directories and cut-off headers cost their own
    // content but do not fail the mount.
    int mountResult;
    bool firstServed;  // entry "first" still readable afterwards
    bool secondServed; // entry "second"
    // Part of the expected log line, in the one-byte character set. Literals are split after an
    // escape when the next letter is a hex digit, as in "au\xDF" "erhalb"; otherwise the compiler
    // would read the "e" as part of the escape.
    const char* logged;
};

TEST_F(ResourceArchiveTest, DamagedArchivesAreRefusedWithALogLine)
{
    const std::string first(3000, 'f');
    // Damage to the header or directory loses both entries, damage to one entry loses that one
    // alone. For example, cutting at EntryAt(1) + 100 = 636 leaves less than the 812 bytes that
    // two entries need, so even the intact first one is not served.
    const Damage cases[] = {
        {"count beyond the file", [](Bytes& b) { PutLe32(b, 256, 1000); }, 0, false, false, "Verzeichnis"},
        {"negative count", [](Bytes& b) { PutLe32(b, 256, -1); }, 0, false, false, "Verzeichnis"},
        {"truncated directory", [](Bytes& b) { b.resize(EntryAt(1) + 100); }, 0, false, false, "Verzeichnis"},
        {"truncated header", [](Bytes& b) { b.resize(100); }, 0, false, false, "Kopf"},
        {"empty file", [](Bytes& b) { b.clear(); }, 0, false, false, "Kopf"},
        {"name without terminator", [](Bytes& b) { memset(b.data() + EntryAt(0), 'n', 256); }, 0, false, true,
         "Namensende"},
        {"empty name", [](Bytes& b) { b[EntryAt(0)] = 0; }, 0, false, true, "Name"},
        {"offset beyond the file", [](Bytes& b) { PutLe32(b, EntryAt(0) + 256, 1 << 30); }, 0, false, true,
         "au\xDF" "erhalb"},
        {"negative offset", [](Bytes& b) { PutLe32(b, EntryAt(0) + 256, -4); }, 0, false, true, "au\xDF" "erhalb"},
        {"stored size beyond the file", [](Bytes& b) { PutLe32(b, EntryAt(1) + 260, 1 << 20); }, 0, true, false,
         "au\xDF" "erhalb"},
        {"offset plus size overflow", [](Bytes& b) {
             // 2147483645 + 100 does not fit in 32 signed bits. A check that adds the two as
             // int32_t could see a negative end and let the entry pass.
             PutLe32(b, EntryAt(1) + 256, INT32_MAX - 2);
             PutLe32(b, EntryAt(1) + 260, 100);
         }, 0, true, false, "au\xDF" "erhalb"},
        {"stored entry with a larger unpacked size", [](Bytes& b) { PutLe32(b, EntryAt(1) + 264, 4000); }, 0,
         true, false, "Gr\xF6\xDF" "en"},
        {"impossible inflate ratio", [](Bytes& b) { PutLe32(b, EntryAt(0) + 264, INT32_MAX); }, 0, false, true,
         "unm\xF6glich"},
        {"inflates to fewer bytes", [](Bytes& b) { PutLe32(b, EntryAt(0) + 264, 3001); }, 0, false, true,
         "entpacken"},
        {"inflates to more bytes", [](Bytes& b) { PutLe32(b, EntryAt(0) + 264, 2999); }, 0, false, true,
         "entpacken"},
        {"garbage instead of zlib", [](Bytes& b) {
             // The container is far below 64 KiB, so the two low bytes hold the complete offset.
             const size_t offset = static_cast<size_t>(b[EntryAt(0) + 256]) | static_cast<size_t>(b[EntryAt(0) + 257]) << 8;
             // The low half of the first zlib byte names the method, 8 for deflate. Flipping it
             // gives 7, which inflate rejects.
             b[offset] ^= 0xFF;
             b[offset + 5] ^= 0x55;
         }, 0, false, true, "entpacken"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(1, {{"other", "sound", 1}});
        {
            CResourceArchiveWriter writer;
            ASSERT_TRUE(writer.AddFile("first", ToBytes(first), 1, true));
            ASSERT_TRUE(writer.AddFile("second", ToBytes("two"), 1, false));
            Bytes bytes;
            // Build returns the container as bytes, so the damage is applied before anything
            // reaches the disk.
            ASSERT_TRUE(writer.Build(bytes));
            c.apply(bytes);
            WriteFileBytes(Path("kvt0.qma"), bytes);
        }
        // Capturing starts before the mount and is read after the opens, so it does not matter
        // which of the two steps reports the damage.
        LogCapture log;
        EXPECT_EQ(ResourceArchive().Mount("kvt"), c.mountResult);
        EXPECT_EQ(Open("first"), c.firstServed ? ToBytes(first) : ToBytes("<missing>"));
        EXPECT_EQ(Open("second"), c.secondServed ? ToBytes("two") : ToBytes("<missing>"));
        EXPECT_EQ(Open("other"), ToBytes("sound"));
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        EXPECT_TRUE(log.Contains("kvt0.qma")) << log.All();
    }
}

TEST_F(ResourceArchiveTest, ArchiveShrunkAfterMountFailsTheOpen)
{
    // Stored without compression, so the data takes its full 5000 bytes at the end of the file.
    // Cutting 10 bytes leaves the directory intact, and the mounted record now promises more than
    // the file holds.
    WriteArchive(0, {{"big", std::string(5000, 'x'), 1}}, false);
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    Bytes bytes = ReadFileBytes(Path("kvt0.qma"));
    bytes.resize(bytes.size() - 10);
    WriteFileBytes(Path("kvt0.qma"), bytes);
    LogCapture log;
    EXPECT_EQ(Open("big"), ToBytes("<missing>"));
    EXPECT_TRUE(log.Contains("nicht vollst\xE4ndig"));
}

// Decompress takes the stored block by reference and replaces it with the unpacked one on success.
// On failure the block is released and left null, so the caller never keeps the packed bytes.
TEST_F(ResourceArchiveTest, DecompressFreesTheStoredBlockAndDemandsTheExactSize)
{
    const std::string text(10000, 'k');
    // Holds the buffer's capacity going in; compress2 then sets it to the real packed length,
    // which the copies below rely on.
    uLongf packedSize = compressBound(text.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
    // One byte too few, one too many and zero are all refused; the expected size must match
    // exactly.
    for (const int32_t expected : {10000, 9999, 10001, 0}) {
        SCOPED_TRACE(expected);
        std::unique_ptr<uint8_t[]> block(new uint8_t[packedSize]);
        memcpy(block.get(), packed.data(), packedSize);
        int32_t size = expected;
        const bool ok = CResourceArchive::Decompress(block, static_cast<int32_t>(packedSize), size);
        EXPECT_EQ(ok, expected == 10000);
        EXPECT_EQ(block != nullptr, ok);
        if (ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get()), size), text);
        }
    }
}

// Four threads open 20 files 20 times each, 1600 opens in all, against one mounted directory.
// Mounting is finished before the first thread starts, so this covers parallel reading, not
// mounting during reads.
TEST_F(ResourceArchiveTest, ConcurrentOpensServeTheSameBytes)
{
    std::vector<std::tuple<std::string, std::string, int32_t>> files;
    for (int i = 0; i < 20; ++i)
        files.emplace_back("f" + std::to_string(i), std::string(1000 + i * 100, static_cast<char>('a' + i)), 1);
    WriteArchive(0, files);
    ASSERT_EQ(ResourceArchive().Mount("kvt"), 0);
    // Atomic because the threads share it; it is compared after the joins, when nobody writes any
    // more.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                for (const auto& [name, text, time] : files)
                    if (Open(name) != ToBytes(text))
                        ++wrong;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(ResourceArchiveWriter, RefusesNamesThatDoNotFitAnEntry)
{
    CResourceArchiveWriter writer;
    EXPECT_FALSE(writer.AddFile("", {}, 0, false));
    // Blanks are trimmed before the length check, so this counts as an empty name.
    EXPECT_FALSE(writer.AddFile("  ", {}, 0, false));
    // The longest accepted name has 254 characters. Refused names add no entry, so the count below
    // is 1.
    EXPECT_FALSE(writer.AddFile(std::string(255, 'a'), {}, 0, false));
    EXPECT_TRUE(writer.AddFile(std::string(254, 'a'), {}, 0, false));
    EXPECT_EQ(writer.GetCount(), 1u);

    // The layout field by field: header text, count, then the entry.
    Bytes bytes;
    ASSERT_TRUE(writer.Build(bytes));
    ASSERT_EQ(bytes.size(), 260u + 276u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data())), "Resource File V1.1");
    EXPECT_EQ(bytes[256], 1);
    EXPECT_EQ(bytes[260 + 254], 0);
    // Data begins right behind the directory: 260 + 1 * 276 = 536, low byte first.
    EXPECT_EQ(bytes[260 + 256], 0x18); // offset 536 = 0x218
    EXPECT_EQ(bytes[260 + 257], 0x02);

    // The view reads from the vector's memory, so bytes must stay alive and unchanged while it is
    // used.
    CMemFile view(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::vector<ResourceArchiveEntry> entries;
    // The empty file's offset equals the container's size, 536. That is a valid position, since no
    // bytes are read there.
    ASSERT_EQ(CResourceArchive::ReadDirectory(view, "mem", entries), CResourceArchive::DIRECTORY_OK);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, std::string(254, 'a'));
    EXPECT_EQ(entries[0].offset, 536);
}

} // namespace
