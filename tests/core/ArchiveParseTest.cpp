#include "ArchiveTestUtil.h"

#include "core/CompressedFile.h"

#include <gtest/gtest.h>

namespace {
// The parser's nesting cap.
constexpr int32_t kLoadDepthMax = 256;
} // namespace

struct ParseCase {
    std::string input;
    bool sound; // false: the damage is reported
    std::string tree;
};

TEST(ArchiveParseTest, TreesFromText)
{
    const ParseCase cases[] = {
        {"<a>x</>", true, "a=x"},
        {"<a></>", true, "a"},
        {"<a>1<b>2</>3</>", true, "a=3{b=2}"},
        {"<a><b>2</b></a><c>3</nonsense>", true, "a{b=2},c=3"},
        {"<a>\r\n<b>1</>\r\n</>\r\n", true, "a=\r\n{b=1}"},
        {"<a b c>1 < 2</>", false, "a b c=1 { 2</}"},
        {"<a>x > y / z</>", true, "a=x > y / z"},
        // An escape byte right before a delimiter does not hide it.
        {"<a\x1b>1\x1b</>", true, "a\x1b=1\x1b"},
        {"<\x1bsa>2</>", true, "/a=2"},
        {"", true, ""},
        {"just text", true, ""},
        {std::string("<a>1</>\0<b>2</>", 15), true, "a=1"},
        {std::string("<a>1\0tail</>", 12), true, "a=tail"},
        // Zero bytes end a token wherever they stand, again after the first.
        {std::string("<a\0b>1</><c>2\0x</>", 18), true, "a=b>1,c=x"},
        {std::string("\0<a>1</>", 8), true, ""},
        // Damaged input: what was read stays in the tree, the damage is reported.
        {"<a><b>1</>", false, "a{b=1}"},
        {"<a><b>1</></>trailing<c>", false, "a{b=1},c"},
        {"<a>1</><>", false, "a=1"},
        {"<a>1</><>\n<b>2</>", false, "a=1"},
        {"<a>1</></><b>2</>", false, "a=1"},
        {"</>", false, ""},
        {"<a>1</><b", false, "a=1"},
        {"<a>unfinished", false, "a"},
        {"<", false, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        LogCapture log;
        LoadedArchive in(c.input);
        EXPECT_TRUE(in.attached);
        EXPECT_EQ(in.archive.HasLoadFailed(), !c.sound);
        EXPECT_EQ(DumpChildren(in.archive.GetRoot()), c.tree);
        // Every damaged file says so in the log.
        EXPECT_EQ(log.Count() > 0, !c.sound);
    }
}

TEST(ArchiveParseTest, ChunkedReadsGiveTheSameTree)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "<e" + std::to_string(i) + ">" + std::string(static_cast<size_t>(i % 50), 'v') + "<in>x</></>";
    LoadedArchive whole(text);
    ASSERT_TRUE(whole.attached);
    for (uint32_t chunk : {1u, 7u, 4095u}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        ProbeFile file(text, chunk);
        CTextArchive archive;
        ASSERT_TRUE(archive.Attach(&file, true));
        EXPECT_EQ(DumpChildren(archive.GetRoot()), DumpChildren(whole.archive.GetRoot())) << chunk;
        EXPECT_EQ(archive.GetElementCount(), 6000);
    }
}

TEST(ArchiveParseTest, LongTokensAreKeptWholeUpToTheLimit)
{
    // Tokens that cross the end of a 4096-byte text buffer move whole into the next one;
    // tokens longer than a buffer get one of their own.
    for (size_t length : {1000u, 4095u, 4096u, 10000u, 65535u}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        std::string name(length, 'n');
        std::string value(length, 'v');
        value[0] = 'A';
        value[length - 1] = 'Z';
        std::string text = "<" + name + ">" + value + "</><x>" + value + "</>";
        LoadedArchive in(text);
        ASSERT_TRUE(in.attached) << length;
        std::string back;
        EXPECT_TRUE(in.archive.SerializeString(name.c_str(), back, 0));
        EXPECT_EQ(back, value);
        EXPECT_TRUE(in.archive.SerializeString("x", back, 0));
        EXPECT_EQ(back, value);
    }
}

TEST(ArchiveParseTest, OverlongTokensEndTheLoadAsDamage)
{
    const std::string big(CTextArchiveReader::TOKEN_MAX + 1, 'q');
    const struct {
        std::string text;
        const char* tree;
    } cases[] = {
        {"<a>" + big + "</>", "a"},
        {"<" + big + ">1</>", ""},
        {"<a>1</><" + big, "a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        LogCapture log;
        LoadedArchive in(c.text);
        EXPECT_TRUE(in.attached);
        EXPECT_TRUE(in.archive.HasLoadFailed());
        EXPECT_EQ(DumpChildren(in.archive.GetRoot()), c.tree);
        EXPECT_TRUE(log.Contains("65535")) << log.All();
    }
}

TEST(ArchiveParseTest, LoadsOverTheLimitsAreRefused)
{
    // Twenty elements, more than one read's worth of bytes.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "<e>" + std::string(300, 'x') + "</>";
    const uint64_t size = text.size();
    const std::string oneShort = std::to_string(size - 1) + " Bytes";
    const struct {
        const char* what;
        uint64_t bytes;
        int32_t elements;
        bool attached;
        const char* logged;
    } cases[] = {
        {"both limits just met", size, 20, true, nullptr},
        {"one byte too many", size - 1, 20, false, oneShort.c_str()},
        {"one element too many", size, 19, false, "19 Elemente"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CMemFile file(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
        CTextArchive archive;
        archive.SetLoadLimits(c.bytes, c.elements);
        EXPECT_EQ(archive.Attach(&file, true), c.attached);
        EXPECT_EQ(archive.HasLoadFailed(), !c.attached);
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        else
            EXPECT_EQ(log.Count(), 0u);
    }
    // The default limits hold a large savegame.
    EXPECT_GE(CTextArchive::LOAD_BYTES_MAX, 64ull << 20);
    EXPECT_GE(CTextArchive::LOAD_ELEMENTS_MAX, 1000000);
}

TEST(ArchiveParseTest, CompressedStreamOfEndlessElementsIsRefusedAtTheLimit)
{
    // A few megabytes of "ZZZZ" stream that would open millions of nested elements.
    // More than an older cap of two million elements.
    const uint32_t elements = 3000000;
    CMemFile packed;
    {
        CCompressedFile file;
        ASSERT_TRUE(file.OpenOn(packed, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite, "bomb"));
        const std::string piece = [] {
            std::string p;
            for (int i = 0; i < 4096; ++i)
                p += "<a>";
            return p;
        }();
        for (uint32_t n = 0; n < elements; n += 4096)
            ASSERT_TRUE(file.Write(piece.data(), static_cast<uint32_t>(piece.size())));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_LT(packed.GetLength(), 1 << 20);
    CMemFile view(packed.GetData(), static_cast<uint32_t>(packed.GetLength()));
    CCompressedFile stream;
    ASSERT_TRUE(stream.OpenOn(view, 0, "bomb"));
    LogCapture log;
    CTextArchive archive;
    EXPECT_FALSE(archive.Attach(&stream, true));
    EXPECT_TRUE(archive.HasLoadFailed());
    // Refused by its nesting long before any element cap.
    EXPECT_EQ(archive.GetElementCount(), kLoadDepthMax);
    EXPECT_TRUE(log.Contains("Elemente"));
}

TEST(ArchiveParseTest, ElementsBeyondOneBlockStayValid)
{
    std::string text;
    const int count = CTextArchiveTree::BLOCK_SIZE * 2 + 5;
    for (int i = 0; i < count; ++i)
        text += "<i>" + std::to_string(i) + "</>";
    LoadedArchive in(text);
    ASSERT_TRUE(in.attached);
    EXPECT_EQ(in.archive.GetElementCount(), count);
    int i = 0;
    for (ArchivePosition pos = in.archive.GetRoot()->GetFirstChildPosition(); pos; ++i)
        ASSERT_EQ(CTextArchiveNode::GetNextChild(pos)->GetText(), std::to_string(i));
    EXPECT_EQ(i, count);
}

TEST(ArchiveParseTest, NoStreamRefusesLoadButNotSave)
{
    LogCapture log;
    CTextArchive load;
    EXPECT_FALSE(load.Attach(nullptr, true));
    int32_t value = 5;
    EXPECT_FALSE(load.MemberInt("x", value, 0));
    EXPECT_EQ(value, 5);

    CTextArchive save;
    EXPECT_TRUE(save.Attach(nullptr, false));
    EXPECT_FALSE(save.WriteText("x"));
    EXPECT_FALSE(save.WriteOpenTag("x"));
    EXPECT_FALSE(save.WriteCloseTag("x"));
    EXPECT_TRUE(save.MemberInt("x", value, 0));
    EXPECT_TRUE(save.HasWriteFailed());
}

TEST(ArchiveParseTest, EscapesUndoInPlace)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\x1bl" "b", "a<b"},
        {"\x1bg\x1bs\x1b" "e", ">/\x1b"},
        {"\x1b" "0", ""},
        {"x\x1bqy", "x\x1bqy"},
        {"end\x1b", "end\x1b"},
    };
    for (const auto& [escaped, plain] : cases) {
        SCOPED_TRACE(testing::PrintToString(escaped));
        std::string buffer = escaped;
        size_t length = CTextArchive::UnescapeInPlace(buffer.data());
        EXPECT_EQ(std::string(buffer.c_str(), length), plain);
    }
}

TEST(ArchiveParseTest, LargeGamesLoadAndOnlyTheNestingIsCapped)
{
    // More elements than a whole older limit of two million (a game of some 1,200 walkers),
    // each closed and flat: loads under the default limits.
    {
        constexpr int32_t kElements = 2000001;
        std::string text;
        text.reserve(static_cast<size_t>(kElements) * 8);
        for (int32_t i = 0; i < kElements; ++i)
            text += "<i>7</>";
        LogCapture log;
        LoadedArchive in(text);
        EXPECT_TRUE(in.attached);
        EXPECT_FALSE(in.archive.HasLoadFailed());
        EXPECT_EQ(in.archive.GetElementCount(), kElements);
        EXPECT_EQ(log.Count(), 0u) << log.All();
    }
    // Nesting: the deepest allowed loads, one deeper is refused with its log line.
    const struct {
        const char* what;
        int32_t depth;
        bool attached;
    } cases[] = {
        {"a savegame's depth", 40, true},
        {"the deepest allowed", kLoadDepthMax, true},
        {"one deeper", kLoadDepthMax + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (int32_t i = 0; i < c.depth; ++i)
            text += "<d>";
        for (int32_t i = 0; i < c.depth; ++i)
            text += "</>";
        LogCapture log;
        LoadedArchive in(text);
        EXPECT_EQ(in.attached, c.attached);
        EXPECT_EQ(in.archive.HasLoadFailed(), !c.attached);
        if (!c.attached) {
            EXPECT_TRUE(log.Contains("verschachtelt")) << log.All();
        }
        // A second element at the top level after a deep one is not deeper.
        if (c.attached) {
            LoadedArchive twice(text + text);
            EXPECT_TRUE(twice.attached);
            EXPECT_EQ(twice.archive.GetElementCount(), 2 * c.depth);
        }
    }
}

namespace {
// text as the bytes of a "ZZZZ" stream, as savegames are written.
std::string PackedArchiveText(const std::string& text)
{
    CMemFile packed;
    CCompressedFile file;
    EXPECT_TRUE(file.OpenOn(packed, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite, "packed"));
    for (size_t at = 0; at < text.size(); at += 100000)
        EXPECT_TRUE(file.Write(text.data() + at, static_cast<uint32_t>(std::min<size_t>(100000, text.size() - at))));
    EXPECT_TRUE(file.Close());
    return std::string(reinterpret_cast<const char*>(packed.GetData()), static_cast<size_t>(packed.GetLength()));
}
} // namespace

TEST(ArchiveParseTest, LargeCompressedStreamsParseAsTheirTextWhileTheyInflate)
{
    // Megabytes of elements with tokens of every length up to the longest allowed, so that
    // tokens lie across every piece the stream is inflated in; then the same with damage.
    std::string sound;
    for (int i = 0; sound.size() < 3 * CTextArchiveReader::STREAM_MIN; ++i) {
        const size_t length = i % 97 == 0 ? static_cast<size_t>(CTextArchiveReader::TOKEN_MAX) - i % 5
                                           : static_cast<size_t>(i % 41);
        sound += "<e" + std::to_string(i) + "><n>" + std::string(length, static_cast<char>('a' + i % 26)) + "</>" +
                 (i % 13 == 0 ? "<x\x1bsy>a\x1bl" "b</>" : "") + "</>";
    }
    const std::string overlong(CTextArchiveReader::TOKEN_MAX + 1, 'q');
    const struct {
        const char* what;
        std::string text;
        bool sound;
    } cases[] = {
        {"sound", sound, true},
        {"cut inside an element", sound + "<open><inner>12", false},
        {"an overlong token in the middle", sound + "<t>" + overlong + "</>" + sound, false},
        {"an overlong name at the end", sound + "<" + overlong, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.text.size(), CTextArchiveReader::STREAM_MIN);
        LogCapture log;
        LoadedArchive plain(c.text);
        ASSERT_TRUE(plain.attached);
        const std::string packed = PackedArchiveText(c.text);
        CMemFile view(reinterpret_cast<const uint8_t*>(packed.data()), static_cast<uint32_t>(packed.size()));
        CCompressedFile stream;
        ASSERT_TRUE(stream.OpenOn(view, 0, "packed"));
        CTextArchive archive;
        ASSERT_TRUE(archive.Attach(&stream, true));
        EXPECT_FALSE(stream.Failed());
        EXPECT_EQ(archive.HasLoadFailed(), !c.sound);
        EXPECT_EQ(plain.archive.HasLoadFailed(), !c.sound);
        EXPECT_EQ(archive.GetElementCount(), plain.archive.GetElementCount());
        EXPECT_TRUE(DumpChildren(archive.GetRoot()) == DumpChildren(plain.archive.GetRoot()));
    }
}

TEST(ArchiveParseTest, ADamagedLargeCompressedStreamIsReadToItsEndBeforeAttachReturns)
{
    // The parse ends early (too deep) or at the cut; either way the stream has been read to
    // where it breaks, so the file reports the damage as soon as Attach returns.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<d>";
    std::string flat;
    while (flat.size() < 2 * CTextArchiveReader::STREAM_MIN)
        flat += "<i>" + std::to_string(flat.size()) + "</>";
    const struct {
        const char* what;
        std::string text;
        bool attached;
    } cases[] = {
        {"deep, then text", deep + flat, false},
        {"flat", flat, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string packed = PackedArchiveText(c.text);
        // The last quarter of the packed bytes is gone.
        CMemFile view(reinterpret_cast<const uint8_t*>(packed.data()), static_cast<uint32_t>(packed.size() * 3 / 4));
        LogCapture log;
        CCompressedFile stream;
        ASSERT_TRUE(stream.OpenOn(view, 0, "cut"));
        CTextArchive archive;
        EXPECT_EQ(archive.Attach(&stream, true), c.attached);
        EXPECT_TRUE(archive.HasLoadFailed());
        EXPECT_TRUE(stream.Failed());
        EXPECT_TRUE(log.Contains("cut")) << log.All();
    }
}
