/*
 * Checks the compressed file class against its format, against zlib and against damaged or failing
 * storage. A compressed file is the magic "ZZZZ", the text length as four little-endian bytes and
 * one zlib stream, joined from blocks of 128 KB that are deflated separately and end in sync
 * flushes. The tests write generated text in small pieces, compare the bytes on disk or in memory,
 * and read them back through the same class, which hands files without the magic through
 * unchanged. A failure has to show in the failure flag, in the result of closing and in the log.
 * The last test covers a file that stores nothing and sums up what is written to it.
 */
#include "ResourceArchiveTestFixture.h"

#include "core/ChecksumFile.h"
#include "core/CompressedFile.h"
#include "core/MemFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

using namespace filetest;

namespace {

// Differs from the plain mode below in the top bit alone, which is the one that asks for
// compression.
constexpr uint32_t WRITE_COMPRESSED = 0x80001001u; // compress, create, write
constexpr uint32_t WRITE_PLAIN = 0x1001u;

// A savegame-like text: named members, numbers, some repetition.
std::string SavegameText(size_t bytes)
{
    std::string text;
    // The fixed seed gives the same text on every run, so sizes and bytes can be compared between
    // files. The unsigned arithmetic wraps by design.
    uint32_t x = 12345;
    while (text.size() < bytes) {
        x = x * 214013 + 2531011;
        text += "<m_Handle><m_HID>" + std::to_string((x >> 16) & 0x7FFF) + "</><m_Pos><m_x>" +
                std::to_string(x % 100000) + "</><m_z>" + std::to_string(x / 7 % 1000) + "</></></>";
    }
    // The loop overshoots by part of a record; the cut gives exactly the length asked for, even in
    // the middle of a tag.
    text.resize(bytes);
    return text;
}

// Reads bytes 4 to 7, lowest first: E0 93 04 00 is 0x000493E0, or 300000. The file must hold at
// least 8 bytes, as no bounds are checked here.
uint32_t HeaderLength(const Bytes& file)
{
    return static_cast<uint32_t>(file[4]) | static_cast<uint32_t>(file[5]) << 8 |
           static_cast<uint32_t>(file[6]) << 16 | static_cast<uint32_t>(file[7]) << 24;
}

// Counterpart of HeaderLength: changes the stored length and leaves the magic and the stream
// alone, so that header and data can be made to disagree.
void SetHeaderLength(Bytes& file, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// Inflates the bytes after the header with zlib alone, as any outside tool would.
std::string InflateIndependently(const Bytes& file)
{
    z_stream s{};
    EXPECT_EQ(inflateInit(&s), Z_OK);
    std::string out;
    // Skips the magic and the length, four bytes each; zlib knows neither. The cast is needed
    // because next_in may be declared non-const, while inflate does not write to its input.
    s.next_in = const_cast<Bytef*>(file.data() + 8);
    s.avail_in = static_cast<uInt>(file.size() - 8);
    char buffer[65536];
    int rc;
    do {
        s.next_out = reinterpret_cast<Bytef*>(buffer);
        s.avail_out = sizeof buffer;
        rc = inflate(&s, Z_NO_FLUSH);
        // Only the part of the buffer filled by this call is added: its size less what inflate
        // left free.
        out.append(buffer, sizeof buffer - s.avail_out);
    } while (rc == Z_OK && (s.avail_in > 0 || s.avail_out == 0));
    // The stream is never finished: it ends with the input, not with Z_STREAM_END.
    EXPECT_TRUE(rc == Z_OK || rc == Z_BUF_ERROR) << rc;
    inflateEnd(&s);
    return out;
}

// Reads to the end in pieces of the given size and returns what was delivered, even if the stream
// broke off. Both flags are optional. Since a failed read and a normal end both return 0 here,
// callers that care must pass them.
std::string ReadAll(const std::string& path, bool* failed = nullptr, bool* closed = nullptr, uint32_t chunk = 4096)
{
    CCompressedFile file;
    EXPECT_TRUE(file.Open(path, 0));
    std::string out;
    std::vector<char> buffer(chunk);
    uint32_t n;
    while ((n = file.Read(buffer.data(), chunk)) > 0)
        out.append(buffer.data(), n);
    if (failed)
        *failed = file.Failed();
    // Closing comes after the query of the failure flag, and its result is kept apart, so a test
    // can demand that both report the damage.
    const bool ok = file.Close();
    if (closed)
        *closed = ok;
    return out;
}

// Adds a writer to the archive folder fixture. Its assertions are fatal for the helper alone: a
// failed one returns from WriteCompressed, and the calling test goes on.
class CompressedFileTest : public ArchiveFolderTest {
protected:
    // Writes text compressed in pieces of the given size (the archive writes many small ones).
    void WriteCompressed(const std::string& path, const std::string& text, size_t piece)
    {
        CCompressedFile file;
        ASSERT_TRUE(file.Open(path, WRITE_COMPRESSED));
        // The last piece is cut to what remains, so the text needs not be a multiple of the piece
        // size.
        for (size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(file.Write(text.data() + at, static_cast<uint32_t>(std::min(piece, text.size() - at))));
        ASSERT_TRUE(file.Close());
    }
};

TEST_F(CompressedFileTest, SavegameSizedTextRoundTripsAndInflatesWithPlainZlib)
{
    // 6291579 bytes are 48 full blocks and a tail of 123. Written in sevens, a block boundary will
    // usually fall inside a piece, since 131072 is no multiple of 7.
    const std::string text = SavegameText(6 * 1024 * 1024 + 123);
    const std::string path = Path("save.sav").string();
    WriteCompressed(path, text, 7);

    const Bytes file = ReadFileBytes(path);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(memcmp(file.data(), "ZZZZ", 4), 0);
    EXPECT_EQ(HeaderLength(file), text.size());
    EXPECT_LT(file.size(), text.size() / 3);
    EXPECT_EQ(InflateIndependently(file), text);

    for (uint32_t chunk : {4096u, 200000u}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        // Both flags start with the value that would fail the checks, so a helper that did not set
        // them would be noticed.
        bool failed = true, closed = false;
        EXPECT_EQ(ReadAll(path, &failed, &closed, chunk), text) << chunk;
        EXPECT_FALSE(failed);
        EXPECT_TRUE(closed);
    }
}

TEST_F(CompressedFileTest, WritesOneSyncFlushedBlockPer128KB)
{
    const std::string text = SavegameText(300000);
    const std::string path = Path("blocks.sav").string();
    WriteCompressed(path, text, 1000);
    const Bytes file = ReadFileBytes(path);
    EXPECT_EQ(HeaderLength(file), 300000u);

    // The same three blocks (131072, 131072, 37856 bytes) deflated by zlib directly, each on a
    // raw stream of its own primed with the 32 KB before it, after the zlib header of the
    // fastest level (RFC 1950: deflate with a 32 KB window, level class 0, check bits).
    Bytes expected = ToBytes("ZZZZ");
    // The length was checked above, so it can be copied from the file; the rest of the expected
    // bytes is built independently.
    expected.insert(expected.end(), file.begin() + 4, file.begin() + 8);
    expected.insert(expected.end(), {0x78, 0x01});
    for (size_t at : {size_t{0}, size_t{131072}, size_t{262144}}) {
        SCOPED_TRACE(testing::Message() << "block at " << at);
        z_stream s{};
        // The negative window size asks for raw deflate, without a zlib header or trailing
        // checksum. The blocks could not be joined into one stream if each brought its own.
        ASSERT_EQ(deflateInit2(&s, CCompressedFile::DEFLATE_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        if (at > 0) {
            // Lets matches reach back across the block boundary. A reader that inflates in
            // sequence has those 32 KB in its window already, so it needs no dictionary. The first
            // block has nothing before it.
            ASSERT_EQ(deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(text.data() + at - 32768), 32768), Z_OK);
        }
        const size_t n = std::min<size_t>(131072, text.size() - at);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        s.avail_in = static_cast<uInt>(n);
        // Leaves room for incompressible data and for the flush marker, so a single deflate call
        // takes the whole block; the check of avail_in confirms it.
        Bytes out(compressBound(n) + 64);
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        // A sync flush ends on a byte boundary without marking a final block, which is what allows
        // the next block to be appended directly.
        ASSERT_EQ(deflate(&s, Z_SYNC_FLUSH), Z_OK);
        EXPECT_EQ(s.avail_in, 0u);
        out.resize(out.size() - s.avail_out);
        deflateEnd(&s);
        // Each block ends on the empty stored block of a sync flush.
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(Bytes(out.end() - 4, out.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
        expected.insert(expected.end(), out.begin(), out.end());
    }
    // Comparing whole files also proves that nothing follows the last block, neither a final block
    // nor a checksum.
    EXPECT_EQ(file, expected);
}

TEST_F(CompressedFileTest, TheBytesDoNotDependOnTheNumberOfDeflatingThreads)
{
    // Eleven full blocks and a short one: more than every thread count has in flight.
    const std::string text = SavegameText(11 * CCompressedFile::BLOCK_SIZE + 4321);
    Bytes inLine;
    // Zero has to come first: its result is the reference for all the other counts, and the one
    // that is inflated independently.
    for (const uint32_t threads : {0u, 1u, 2u, 3u, 4u, 9u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const std::string path = Path("threads" + std::to_string(threads) + ".sav").string();
        {
            CCompressedFile file;
            // The count is set before the file is opened for writing.
            file.SetDeflateThreads(threads);
            ASSERT_TRUE(file.Open(path, WRITE_COMPRESSED));
            // 131072 is no multiple of 3000: the 44th piece runs from 129000 to 132000 and so
            // crosses the first block boundary.
            for (size_t at = 0; at < text.size(); at += 3000)
                ASSERT_TRUE(file.Write(text.data() + at, static_cast<uint32_t>(std::min<size_t>(3000, text.size() - at))));
            ASSERT_TRUE(file.Close());
        }
        const Bytes written = ReadFileBytes(path);
        if (threads == 0) {
            inLine = written;
            EXPECT_EQ(InflateIndependently(written), text);
        }
        EXPECT_EQ(written, inLine);
    }
}

TEST_F(CompressedFileTest, FileClosedWithoutWritesHoldsOnlyTheHeader)
{
    const std::string path = Path("empty.sav").string();
    {
        CCompressedFile file;
        ASSERT_TRUE(file.Open(path, WRITE_COMPRESSED));
        // An empty string is a valid write but brings no data, so not even the two bytes of the
        // zlib header appear in the file.
        EXPECT_TRUE(file.WriteString(""));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), (Bytes{'Z', 'Z', 'Z', 'Z', 0, 0, 0, 0}));
    bool failed = true, closed = false;
    EXPECT_EQ(ReadAll(path, &failed, &closed), "");
    EXPECT_FALSE(failed);
    EXPECT_TRUE(closed);
}

TEST_F(CompressedFileTest, PlainFilesPassThroughBothWays)
{
    const std::string path = Path("profiles.ini").string();
    {
        CCompressedFile file;
        ASSERT_TRUE(file.Open(path, WRITE_PLAIN));
        ASSERT_TRUE(file.WriteString("<a>1</>"));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), ToBytes("<a>1</>"));
    EXPECT_EQ(ReadAll(path), "<a>1</>");

    // Near misses of the magic: one differs in its fourth byte, the others are too short to hold
    // it. The bytes read while looking for the magic must still be delivered as data.
    for (const std::string text : {"ZZZY and more", "ZZZ", "", "Z"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        WriteFileBytes(Path("plain.txt"), ToBytes(text));
        CCompressedFile file;
        ASSERT_TRUE(file.Open(Path("plain.txt").string(), 0));
        EXPECT_FALSE(file.IsCompressed());
        EXPECT_EQ(file.GetDataLength(), text.size());
        std::string out(64, '\0');
        // Shrinks the buffer to the count that Read returned, 13 for the first text and 0 for the
        // empty one.
        out.resize(file.Read(out.data(), 64));
        EXPECT_EQ(out, text);
        if (text.size() > 2) {
            // Plain data can be positioned, unlike compressed data. Byte 2 exists only in texts of
            // three bytes or more, hence the condition.
            EXPECT_EQ(file.Seek(2, CFile::begin), 2);
            char c = 0;
            EXPECT_EQ(file.Read(&c, 1), 1u);
            EXPECT_EQ(c, text[2]);
        }
        EXPECT_TRUE(file.Close());
    }
}

TEST_F(CompressedFileTest, DamagedStreamsEndEarlyAndReportTheFailure)
{
    const std::string text = SavegameText(400000);
    const std::string good = Path("good.sav").string();
    WriteCompressed(good, text, 4096);
    const Bytes sound = ReadFileBytes(good);

    // Each row damages a copy of the sound file and names a piece of the German log message it
    // must cause, in Windows-1252 like the message itself.
    const struct {
        const char* what;
        std::function<void(Bytes&)> apply;
        const char* logged;
    } cases[] = {
        {"magic only", [](Bytes& b) { b.resize(4); }, "Kopf"},
        {"half a length", [](Bytes& b) { b.resize(6); }, "Kopf"},
        {"header without data", [](Bytes& b) { b.resize(8); }, "k\xFCrzer"},
        {"truncated stream", [](Bytes& b) { b.resize(b.size() / 2); }, "k\xFCrzer"},
        {"length too large", [](Bytes& b) { SetHeaderLength(b, 400001); }, "k\xFCrzer"},
        {"length too small", [](Bytes& b) { SetHeaderLength(b, 399999); }, "l\xE4nger"},
        {"length zero", [](Bytes& b) { memset(b.data() + 4, 0, 4); }, "l\xE4nger"},
        {"garbage after the header", [](Bytes& b) {
             // A fixed pattern rather than random bytes. It starts with 8 * 131 + 7 = 1055, cut to
             // 0x1F, which cannot begin a zlib stream.
             for (size_t i = 8; i < b.size(); ++i)
                 b[i] = static_cast<uint8_t>(i * 131 + 7);
         }, "besch\xE4" "digt"},
        {"finished stream shorter than its header", [&text](Bytes& b) {
             // A stream with its final block, which inflate ends in the same call as the data.
             Bytes packed(compressBound(static_cast<uLong>(text.size())));
             uLongf packedSize = static_cast<uLongf>(packed.size());
             // Packs just the first 4000 of the 400000 bytes, and the header goes on promising all
             // of them. The stream itself is correct and complete, so only the count can reveal
             // the shortage.
             ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                                 static_cast<uLong>(text.size() / 100), 9), Z_OK);
             b.resize(8);
             b.insert(b.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
             SetHeaderLength(b, static_cast<uint32_t>(text.size()));
         }, "k\xFC" "rzer"},
        {"flipped bits in the middle", [](Bytes& b) {
             // XOR with a value other than zero changes each of the 64 bytes for certain;
             // overwriting could leave some as they were.
             for (size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i)
                 b[i] ^= 0xA5;
         }, ""},
    };
    // Small reads go through the file's own buffer, large ones are inflated where they go.
    for (uint32_t chunk : {4096u, 1u << 20})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", reads of " << chunk);
            // Every case starts from a fresh copy, so damage does not add up.
            Bytes damaged = sound;
            c.apply(damaged);
            WriteFileBytes(Path("bad.sav"), damaged);
            LogCapture log;
            bool failed = false, closed = true;
            const std::string out = ReadAll(Path("bad.sav").string(), &failed, &closed, chunk);
            EXPECT_TRUE(failed);
            EXPECT_FALSE(closed);
            EXPECT_TRUE(log.Contains("bad.sav")) << log.All();
            EXPECT_TRUE(log.Contains(c.logged)) << log.All();
            // What was delivered is a prefix of the real data, never more than the header says.
            EXPECT_LE(out.size(), text.size());
            // In these two cases inflate may decode wrong bytes before it notices an error, and
            // the unfinished stream has no checksum to compare. For them only the length limit
            // above holds.
            if (std::string(c.what) != "garbage after the header" && std::string(c.what) != "flipped bits in the middle") {
                EXPECT_EQ(out, text.substr(0, out.size()));
            }
        }
}

TEST_F(CompressedFileTest, StreamOverAMemoryFileMatchesTheDiskFile)
{
    const std::string text = SavegameText(300000);
    const std::string disk = Path("disk.sav").string();
    WriteCompressed(disk, text, 1000);
    // Declared outside the block because its bytes are examined after the compressing file on top
    // of it has been closed and destroyed.
    CMemFile memory;
    {
        CCompressedFile file;
        ASSERT_TRUE(file.OpenOn(memory, WRITE_COMPRESSED, "memory"));
        for (size_t at = 0; at < text.size(); at += 1000)
            ASSERT_TRUE(file.Write(text.data() + at, static_cast<uint32_t>(std::min<size_t>(1000, text.size() - at))));
        ASSERT_TRUE(file.Close());
    }
    const Bytes written = ReadFileBytes(disk);
    // Has to be fatal: the comparison below reads as many bytes as the disk file has and would run
    // past a shorter memory file.
    ASSERT_EQ(static_cast<size_t>(memory.GetLength()), written.size());
    EXPECT_EQ(memcmp(memory.GetData(), written.data(), written.size()), 0);

    // Read back, compressed and plain, from a view of the bytes.
    for (const Bytes& bytes : {written, ToBytes("plain text")}) {
        CMemFile view(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CCompressedFile file;
        ASSERT_TRUE(file.OpenOn(view, 0, "view"));
        // The buffer is ten bytes larger than the data, so a read that delivered too much would
        // show. The size of the input tells the compressed round from the plain one.
        std::string out(bytes.size() == written.size() ? text.size() + 10 : 20, '\0');
        out.resize(file.Read(out.data(), static_cast<uint32_t>(out.size())));
        EXPECT_EQ(out, bytes.size() == written.size() ? text : std::string("plain text"));
        EXPECT_TRUE(file.Close());
    }
}

TEST_F(CompressedFileTest, FailedWriteKeepsTheOldFile)
{
    const std::string path = Path("keep.sav").string();
    WriteCompressed(path, "old savegame", 100);
    const Bytes old = ReadFileBytes(path);
    {
        CCompressedFile file;
        ASSERT_TRUE(file.Open(path, WRITE_COMPRESSED));
        ASSERT_TRUE(file.Write("new", 3));
        // Gives up the new contents after a successful write; the file under the final name must
        // still hold the old bytes.
        file.Abort();
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    // A file that cannot be created fails the open.
    CCompressedFile file;
    // Starts at 0, so another value afterwards proves that the open passed on a reason.
    int error = 0;
    EXPECT_FALSE(file.Open(Path("no/such/folder/x.sav").string(), WRITE_COMPRESSED, &error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(file.Open(Path("missing.sav").string(), 0));
    // Compressed data cannot be positioned.
    ASSERT_TRUE(file.Open(path, 0));
    EXPECT_TRUE(file.IsCompressed());
    EXPECT_EQ(file.Seek(0, CFile::begin), -1);
    // The length comes from the header and not from the size on disk: "old savegame" has 12
    // characters.
    EXPECT_EQ(file.GetDataLength(), 12u);
}

// A carrier that takes only its first bytes: the disk filling up while a large game is saved.
class CFullCarrierFile : public CMemFile {
public:
    explicit CFullCarrierFile(size_t room) : m_Room(room) {}
    bool Write(const void* data, uint32_t count) override
    {
        // Refuses a write that would pass the limit as a whole, without storing the part that
        // fits. A write that ends exactly at the limit still succeeds.
        if (GetLength() + count > static_cast<int64_t>(m_Room))
            return false;
        return CMemFile::Write(data, count);
    }

private:
    size_t m_Room;
};

TEST_F(CompressedFileTest, AWriteFailingInALaterBlockFailsTheFileOnce)
{
    // Full blocks are deflated beside the writer; a failure there must still reach the caller,
    // at a Write when more blocks follow than the threads hold in flight.
    const std::string text = SavegameText(16 * CCompressedFile::BLOCK_SIZE + 99);
    for (const uint32_t threads : {0u, 4u})
    for (const size_t room : {size_t{8}, size_t{60000}}) {
        SCOPED_TRACE(testing::Message() << "room " << room << ", " << threads << " threads");
        CFullCarrierFile carrier(room);
        LogCapture log;
        CCompressedFile file;
        file.SetDeflateThreads(threads);
        ASSERT_TRUE(file.OpenOn(carrier, WRITE_COMPRESSED, "full.sav"));
        bool allWritten = true;
        for (size_t at = 0; at < text.size(); at += 5000)
            allWritten &= file.Write(text.data() + at, static_cast<uint32_t>(std::min<size_t>(5000, text.size() - at)));
        EXPECT_FALSE(allWritten);
        EXPECT_TRUE(file.Failed());
        EXPECT_FALSE(file.Close());
        EXPECT_TRUE(log.Contains("full.sav")) << log.All();
        EXPECT_TRUE(log.Contains("Schreiben fehlgeschlagen")) << log.All();
        EXPECT_EQ(log.ErrorCount(), 1u) << log.All();
    }
}

// Each byte counts as signed, times its place in the call starting at 1, and the places start anew
// with every call. So {1, 2} in one call gives 1 + 4 = 5, but in two calls 1 + 2 = 3: how the
// writer splits its output is part of the sum.
TEST(ChecksumFile, WeightsEachByteByItsPlaceInTheCall)
{
    const struct {
        std::vector<Bytes> calls;
        int sum;
    } cases[] = {
        {{{0x80}}, -128},
        {{{1, 2}}, 5},
        {{{1}, {2}}, 3},
        {{{0xFF, 0xFF, 0xFF}}, -6},
        {{{}}, 0},
        {{{'<'}, {'m', '_', 'x'}, {'>'}}, 60 + 109 + 2 * 95 + 3 * 120 + 62},
        // Longer than a word, signed bytes in every place of it, and a tail: -1 * (1 + ... + 17)
        // + 2 * (1 + 2) for the first two bytes set to 1.
        {{{1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         -(17 * 18 / 2) + 2 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sum " << c.sum);
        CChecksumFile file;
        for (const Bytes& call : c.calls)
            EXPECT_TRUE(file.Write(call.data(), static_cast<uint32_t>(call.size())));
        EXPECT_EQ(file.GetSum(), c.sum);
    }
    // The sum wraps like a 32-bit integer: 0x7F * (1 + ... + n) for a long call.
    Bytes many(100000, 0x7F);
    CChecksumFile big;
    big.SetFilePath("unused.txt");
    big.Write(many.data(), static_cast<uint32_t>(many.size()));
    // The exact sum is 635006350000. Its low 32 bits are 3646157488, which as a signed number is
    // -648809808.
    const uint64_t exact = 127ull * 100000ull * 100001ull / 2;
    EXPECT_EQ(big.GetSum(), static_cast<int>(static_cast<uint32_t>(exact)));
    EXPECT_EQ(big.GetFilePath(), "unused.txt");
    char c;
    // Nothing written is kept, so there is nothing to read back; the path is merely remembered.
    EXPECT_EQ(big.Read(&c, 1), 0u);
}

} // namespace
