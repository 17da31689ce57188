/*
 * Checks that values survive the text archive: the exact text a save produces, what a load makes
 * of good, odd and damaged text, and how lookup, nesting, block writing, failure flags and
 * progress behave. Saves go through SaveText or a ProbeFile, and loads go through LoadedArchive,
 * which parses a string at construction and then answers lookups by name. The same member calls
 * serve both directions, so several tests write with a lambda and feed the result back in. In
 * lookups that find nothing, the last argument picks the result: 0 gives false and -1 gives true.
 * Return values say little about damage, which is why HasWriteFailed, HasLoadFailed and the
 * captured log are checked separately.
 */
#include "ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <utility>
#include <vector>

TEST(ArchiveValueTest, IntMemberIsWrittenExactlyInFiveWrites)
{
    // ProbeFile keeps each Write call as its own string, so the test sees how the text was split
    // and not just the joined result. Without WriteInBlocks the archive passes each piece on as it
    // comes: opener, name, closer, value, end tag. Merging two of them would keep the text the
    // same but fail here.
    ProbeFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    int32_t x = 4096;
    EXPECT_TRUE(archive.MemberInt("m_x", x, 0));
    // The multiplayer checksum weights bytes by their place within each write.
    EXPECT_EQ(file.writes, (std::vector<std::string>{"<", "m_x", ">", "4096", "</>"}));
    EXPECT_FALSE(archive.HasWriteFailed());
}

TEST(ArchiveValueTest, SavedForms)
{
    // Each row pairs the full expected text with a lambda that makes the one call. Values are
    // local variables because the member calls take references, which a load would write into.
    struct Case {
        const char* expected;
        std::function<void(CTextArchive&)> write;
    };
    // Integers are written as signed 32-bit decimals: the dword 0xFFFFFFFF comes out as -1, while
    // the word 65535 fits and stays positive. End tags carry no name, so nesting alone decides
    // which element a "</>" closes.
    const Case cases[] = {
        {"<v>-17</>", [](CTextArchive& ar) { int32_t v = -17; ar.MemberIntD("v", v, 0); }},
        {"<v>-1</>", [](CTextArchive& ar) { uint32_t v = 0xFFFFFFFFu; ar.MemberDword("v", v, 0); }},
        {"<v>0.500000</>", [](CTextArchive& ar) { float v = 0.5f; ar.MemberFloat("v", v, 0); }},
        // Six decimals would make it zero: as many more as it takes to read back the same.
        {"<v>0.0000004</>", [](CTextArchive& ar) { float v = 0.0000004f; ar.MemberFloat("v", v, 0); }},
        {"<v>0.000000</>", [](CTextArchive& ar) { float v = 0.0f; ar.MemberFloat("v", v, 0); }},
        {"<v>-2.250000</>", [](CTextArchive& ar) { float v = -2.25f; ar.MemberFloat("v", v, 0); }},
        {"<v>1</>", [](CTextArchive& ar) { bool v = true; ar.MemberBool("v", v, 0); }},
        {"<v>0</>", [](CTextArchive& ar) { bool v = false; ar.MemberBool("v", v, 0); }},
        {"<v>255</>", [](CTextArchive& ar) { uint8_t v = 255; ar.MemberByte("v", v, 0); }},
        {"<v>-1</>", [](CTextArchive& ar) { int8_t v = -1; ar.MemberSignedByte("v", v, 0); }},
        {"<v>65535</>", [](CTextArchive& ar) { uint16_t v = 65535; ar.MemberWord("v", v, 0); }},
        {"<v>a b\\c/d>e</>", [](CTextArchive& ar) { std::string v = "a b\\c/d>e"; ar.SerializeString("v", v, 0); }},
        {"<v></>", [](CTextArchive& ar) { std::string v; ar.SerializeString("v", v, 0); }},
        {"<v><x>1.000000</><y>2.000000</><z>-3.000000</></>",
         [](CTextArchive& ar) {
             // A local unnamed struct is enough here: the call relies on members called x, y and
             // z, not on a particular vector type. Each component becomes a child element with the
             // usual float format.
             struct { float x = 1, y = 2, z = -3; } v;
             ar.MemberVector3("v", v, 0);
         }},
        {"<v><x>4</><y>-5</></>",
         [](CTextArchive& ar) {
             struct { int32_t x = 4, y = -5; } v;
             ar.MemberIntXY("v", v, 0);
         }},
        {"<s><a>1</></>",
         [](CTextArchive& ar) {
             int32_t a = 1;
             ar.BeginSection("s", 0);
             ar.MemberInt("a", a, 0);
             ar.EndSection("s");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SaveText(c.write), c.expected);
    }
}

// Every row is loaded through four types from the same element, which also shows that a lookup
// does not use the element up. Narrow types keep the low bits of the parsed number: 70000 becomes
// 70000 - 65536 = 4464 as a word, and 112 as a byte.
TEST(ArchiveValueTest, LoadedForms)
{
    struct Case {
        const char* text;
        int32_t asInt;
        uint8_t asByte;
        uint16_t asWord;
        bool asBool;
    };
    // Parsing skips leading blanks, takes an optional sign and stops at the first non-digit, so "
    // -12abc" is -12 and "-" is 0. The two twenty-digit rows fit a clamp to the signed 64-bit
    // limits followed by keeping the low 32 bits: all ones gives -1, all zeros gives 0. For bool,
    // the exact text "0" is the one row that is false; "00", "false" and empty text are true.
    const Case cases[] = {
        {"0", 0, 0, 0, false},   {"1", 1, 1, 1, true},       {"2", 2, 2, 2, true},
        {"true", 0, 0, 0, true}, {"false", 0, 0, 0, true},   {"", 0, 0, 0, true},
        {"300", 300, 44, 300, true}, {" -12abc", -12, 244, 65524, true}, {"70000", 70000, 112, 4464, true},
        {"4294967295", -1, 255, 65535, true}, {"00", 0, 0, 0, true},
        {"+15", 15, 15, 15, true}, {"12abc", 12, 12, 12, true}, {"-", 0, 0, 0, true},
        {"-2147483648", INT32_MIN, 0, 0, true}, {"123456789012345678", -1506741426, 78, 62286, true},
        {"99999999999999999999", -1, 255, 65535, true}, {"-99999999999999999999", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoadedArchive in(std::string("<v>") + c.text + "</>");
        ASSERT_TRUE(in.attached);
        // The numbers start at 99, which no row expects, so a load that returned true without
        // storing anything would be noticed.
        int32_t i = 99;
        uint8_t b = 99;
        uint16_t w = 99;
        bool flag = false;
        EXPECT_TRUE(in.archive.MemberInt("v", i, 0));
        EXPECT_TRUE(in.archive.MemberByte("v", b, 0));
        EXPECT_TRUE(in.archive.MemberWord("v", w, 0));
        EXPECT_TRUE(in.archive.MemberBool("v", flag, 0));
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(b, c.asByte);
        EXPECT_EQ(w, c.asWord);
        EXPECT_EQ(flag, c.asBool);
    }
    // Floats may be read with an exponent even though saving does not write one. Present but empty
    // text sets a float to 0, so e loses its 7; that differs from an absent element, which leaves
    // the variable alone.
    LoadedArchive in("<f>1.25e1</><d>-1</><s>-128</><e></>");
    float f = 0;
    uint32_t d = 0;
    int8_t s = 0;
    float e = 7;
    EXPECT_TRUE(in.archive.MemberFloat("f", f, 0));
    EXPECT_TRUE(in.archive.MemberDword("d", d, 0));
    EXPECT_TRUE(in.archive.MemberSignedByte("s", s, 0));
    EXPECT_TRUE(in.archive.MemberFloat("e", e, 0));
    EXPECT_EQ(f, 12.5f);
    EXPECT_EQ(d, 0xFFFFFFFFu);
    EXPECT_EQ(s, -128);
    EXPECT_EQ(e, 0.0f);
}

TEST(ArchiveValueTest, SavedFloatsReadBackBitForBit)
{
    // 1.000015 written with six decimals read back as the float below it.
    const float values[] = {1.000015f,
                            std::nextafter(1.000015f, 0.0f),
                            std::nextafter(1.000015f, 2.0f),
                            0.1f,
                            1.0f / 3.0f,
                            -123456.789f,
                            16777215.0f,
                            3.4028235e38f,
                            -1.17549435e-38f,
                            1.4e-45f,
                            -0.0f,
                            INFINITY};
    // The extremes force long fixed notation: 1.4e-45 has its first nonzero digit at the 45th
    // decimal place, so a short format buffer or a fixed count of decimals would lose it.
    for (float value : values) {
        SCOPED_TRACE(testing::Message() << value);
        float saved = value;
        const std::string text = SaveText([&](CTextArchive& ar) { ar.MemberFloat("v", saved, 0); });
        // The tag name is "v", so an 'e' in the text could come only from the number itself.
        EXPECT_EQ(text.find('e'), std::string::npos) << text << ": no exponent";
        LoadedArchive in(text);
        float loaded = 7.0f;
        ASSERT_TRUE(in.archive.MemberFloat("v", loaded, 0));
        // Bits are compared because == calls -0.0 and 0.0 equal and would hide a lost sign.
        uint32_t a = 0, b = 0;
        std::memcpy(&a, &value, sizeof a);
        std::memcpy(&b, &loaded, sizeof b);
        EXPECT_EQ(a, b) << text;
    }
    // Savegames written with six decimals load as they always did.
    LoadedArchive old("<v>1.000015</>");
    float loaded = 0;
    ASSERT_TRUE(old.archive.MemberFloat("v", loaded, 0));
    EXPECT_EQ(loaded, static_cast<float>(1.000015));
}

TEST(ArchiveValueTest, MembersAreFoundByNameFirstOneWins)
{
    // Few children are searched one by one; many get a name index: both find the same.
    for (int fillers : {0, CTextArchiveTree::INDEX_MIN_CHILDREN, 1000}) {
        SCOPED_TRACE(testing::Message() << fillers << " more children");
        std::string text = "<extra><a>9</></><b>2</><a>1</><a>3</><c>x</>";
        for (int i = 0; i < fillers; ++i)
            text += "<f" + std::to_string(i) + ">" + std::to_string(i) + "</><a>" + std::to_string(i + 10) + "</>";
        LoadedArchive in(text);
        ASSERT_TRUE(in.attached);
        int32_t a = 0;
        int32_t b = 0;
        EXPECT_TRUE(in.archive.MemberInt("b", b, 0));
        EXPECT_TRUE(in.archive.MemberInt("a", a, 0));
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        // Case matters and the whole name must match.
        int32_t other = 5;
        // "ext" and "f" are prefixes of names that are present, so matching by prefix would be
        // caught. The variable must still hold 5 after the three failed lookups.
        EXPECT_FALSE(in.archive.MemberInt("A", other, 0));
        EXPECT_FALSE(in.archive.MemberInt("ext", other, 0));
        EXPECT_FALSE(in.archive.MemberInt("f", other, 0));
        EXPECT_EQ(other, 5);
        for (int i = 0; i < fillers; i += 97) {
            int32_t filler = -1;
            EXPECT_TRUE(in.archive.MemberInt(("f" + std::to_string(i)).c_str(), filler, 0));
            EXPECT_EQ(filler, i);
        }
    }
}

TEST(ArchiveValueTest, MembersReadInTheirWrittenOrderStillFindTheFirstOfEqualNames)
{
    // A load reads members in the order they were written; a repeated name later in the
    // element must not be taken for the first one, read in order or not.
    std::string many;
    // Reads all 200 names in written order and then asks for the two repeated ones. After i0199
    // the next sibling is the second i0005 with -5, so a shortcut that accepts the next sibling on
    // a name match would return -5 where 5 is right.
    std::vector<std::pair<std::string, int32_t>> manyReads;
    for (int i = 0; i < 200; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "i%04d", i);
        many += std::string("<") + name + ">" + std::to_string(i) + "</>";
        manyReads.emplace_back(name, i);
    }
    many += "<i0005>-5</><i0199>-199</>";
    manyReads.emplace_back("i0005", 5);
    manyReads.emplace_back("i0199", 199);
    manyReads.emplace_back("i0200", -1);
    // Each row lists lookups in order, because the place where one lookup ends may affect the
    // next. In the jump row, "b" is read first and the sibling after it is the second "a" with 3,
    // yet the answer must be 1.
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, int32_t>> reads; // name, value (-1: missing)
    };
    const Row rows[] = {
        {"a repeat after the next", "<a>1</><b>2</><a>3</><c>4</>", {{"a", 1}, {"b", 2}, {"a", 1}, {"c", 4}}},
        {"a repeat right after", "<x>0</><a>1</><a>2</>", {{"x", 0}, {"a", 1}, {"a", 1}, {"a", 1}}},
        {"out of order", "<a>1</><b>2</><a>3</><c>4</>", {{"c", 4}, {"a", 1}, {"b", 2}, {"a", 1}}},
        {"a jump past a name, then its repeat", "<x>0</><a>1</><b>2</><a>3</>", {{"b", 2}, {"a", 1}, {"x", 0}}},
        {"a missing one between", "<a>1</><b>2</><b>3</>", {{"a", 1}, {"zz", -1}, {"b", 2}, {"b", 2}}},
        {"many, then repeats", many, manyReads},
        {"no repeats", "<a>1</><b>2</><c>3</>", {{"a", 1}, {"b", 2}, {"b", 2}, {"c", 3}, {"a", 1}}},
    };
    // At the top level, and inside a closed element (which the parser marks when its
    // children's names all differ).
    for (const Row& row : rows)
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.what << (nested ? ", nested" : ""));
            LoadedArchive in(nested ? "<r>" + row.text + "</>" : row.text);
            ASSERT_TRUE(in.attached);
            if (nested) {
                ASSERT_TRUE(in.archive.BeginSection("r", 0));
            }
            // -1 does double duty: it is the starting value and the mark for a name that is not
            // there, so no element in a row may expect a real -1.
            for (const auto& [name, expected] : row.reads) {
                int32_t value = -1;
                EXPECT_EQ(in.archive.MemberInt(name.c_str(), value, 0), expected != -1) << name;
                EXPECT_EQ(value, expected) << name;
            }
        }
}

TEST(ArchiveValueTest, TextWrittenInBlocksIsTheSameAndReachesTheStreamAtTheTopLevel)
{
    // The string holds '<' and the escape character, so escaping is exercised in block mode as
    // well.
    struct Record : CSerializable {
        bool Serialize(CTextArchive& ar) override
        {
            ar.MemberInt("n", n, 0);
            ar.SerializeString("s", s, 0);
            ar.MemberList("l", l, 0);
            return true;
        }
        int32_t n = -42;
        std::string s = "a<b\x1b c";
        std::list<int32_t> l{1, 2, 3};
    };
    // Shared by the plain and the block-writing archive so their texts can be compared. The
    // changing n gives records of different lengths, which moves the block edges to different
    // places within the tags and values.
    const auto write = [](CTextArchive& ar) {
        Record record;
        ar.BeginSection("all", 0);
        for (int i = 0; i < 3000; ++i) {
            record.n = i * 7919 - 100000;
            ar.MemberObject(("r" + std::to_string(i)).c_str(), record, 0);
        }
        ar.EndSection("all");
        std::string top = "plain";
        ar.SerializeString("", top, 0);
    };
    const std::string plain = SaveText(write);
    ProbeFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.WriteInBlocks();
    Record record;
    archive.MemberObject("first", record, 0);
    // A finished top-level member is in the stream, in one write.
    ASSERT_EQ(file.writes.size(), 1u);
    EXPECT_EQ(file.writes[0], SaveText([](CTextArchive& ar) {
                  Record r;
                  ar.MemberObject("first", r, 0);
              }));
    // Drops the write of "first", since plain does not contain it and the joined text must match
    // plain exactly.
    file.writes.clear();
    write(archive);
    EXPECT_FALSE(archive.HasWriteFailed());
    std::string joined;
    for (const std::string& w : file.writes) {
        EXPECT_LE(w.size(), CTextArchive::WRITE_BLOCK);
        joined += w;
    }
    EXPECT_EQ(joined, plain);
    // One section in full blocks, its end, and the last member.
    EXPECT_EQ(file.writes.size(), plain.size() / CTextArchive::WRITE_BLOCK + 2);
}

TEST(ArchiveValueTest, NamesAndItemsWrittenInBlocksReadAsTheyDoWithoutAndLoadBack)
{
    // Names that go out in one piece, names to escape, a name longer than a tag piece, list
    // items past the four digits, and the widest number and the flags between them.
    const std::string longName(70, 'q');
    // One function for both directions. When loading, on starts false and lowest starts 0, so the
    // checks at the end pass only if the archive really stored the values.
    const auto write = [&](CTextArchive& ar, std::list<int32_t>& items, int32_t& a, int32_t& b, int32_t& c) {
        ar.MemberInt("plain", a, 0);
        ar.MemberInt("x/y<z>", b, 0);
        ar.MemberInt(longName.c_str(), c, 0);
        ar.MemberList("l", items, 0);
        bool on = !ar.IsLoading(), off = false;
        int32_t lowest = ar.IsLoading() ? 0 : INT32_MIN;
        ar.MemberBool("on", on, 0);
        ar.MemberBool("off", off, 0);
        ar.MemberInt("lowest", lowest, 0);
        if (ar.IsLoading()) {
            EXPECT_TRUE(on);
            EXPECT_FALSE(off);
            EXPECT_EQ(lowest, INT32_MIN);
        }
    };
    std::list<int32_t> items;
    for (int32_t i = 0; i < 10002; ++i)
        items.push_back(i * 3 - 7);
    int32_t a = 1, b = -2, c = 3;
    const std::string plain = SaveText([&](CTextArchive& ar) { write(ar, items, a, b, c); });
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.WriteInBlocks();
    write(archive, items, a, b, c);
    // The archive is still attached here; the bytes can be read because finished top-level members
    // have already reached the stream.
    const std::string blocked(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    EXPECT_EQ(blocked, plain);
    // Item names are padded to four digits and simply grow after that: i9999 is followed by
    // i10000. Item 42 holds 42 * 3 - 7 = 119. In a name '/', '<' and '>' become the escape
    // character plus s, l and g.
    for (const char* piece : {"<plain>1</>", "<x\x1bsy\x1blz\x1bg>-2</>", "<i0000>-7</>", "<i0042>119</>",
                              "<i9999>29990</>", "<i10000>29993</>", "<i10001>29996</>",
                              "<on>1</><off>0</><lowest>-2147483648</>"})
        EXPECT_NE(plain.find(piece), std::string::npos) << piece;
    EXPECT_NE(plain.find("<" + longName + ">3</>"), std::string::npos);

    LoadedArchive in(blocked);
    ASSERT_TRUE(in.attached);
    std::list<int32_t> loaded;
    int32_t la = 0, lb = 0, lc = 0;
    write(in.archive, loaded, la, lb, lc);
    EXPECT_EQ(loaded, items);
    EXPECT_EQ(std::vector<int32_t>({la, lb, lc}), std::vector<int32_t>({1, -2, 3}));
}

// A lookup that finds nothing leaves the variable as it was, whatever it returns, so callers can
// set defaults beforehand.
TEST(ArchiveValueTest, MissingMembersKeepTheirValue)
{
    LoadedArchive in("<a>1</>");
    int32_t value = 42;
    std::string text = "keep";
    EXPECT_FALSE(in.archive.MemberInt("missing", value, 0));
    EXPECT_TRUE(in.archive.MemberInt("missing", value, -1));
    EXPECT_FALSE(in.archive.SerializeString("missing", text, 1));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(in.archive.BeginSection("missing", 0));
    // True here does not mean the section was entered: the current element is still the root, and
    // members read next would be looked up there.
    EXPECT_TRUE(in.archive.BeginSection("missing", -1));
    EXPECT_EQ(in.archive.GetCurrent(), in.archive.GetRoot());
}

TEST(ArchiveValueTest, MessageBlocks)
{
    // A message block is an id, a parameter count, then that many parameters. 0x4711 is written in
    // decimal as 18193.
    int32_t three[] = {0x4711, 3, 10, -20, 30};
    int32_t* block = three;
    EXPECT_EQ(SaveText([&](CTextArchive& ar) { ar.MemberMessage("Msg", block, 0); }),
              "<Msg><MsgID>18193</><MsgSize>3</><MsgParm00>10</><MsgParm01>-20</><MsgParm02>30</></>");
    int32_t* none = nullptr;
    EXPECT_EQ(SaveText([&](CTextArchive& ar) { ar.MemberMessage("Msg", none, 0); }), "<Msg></>");

    // 103 entries are the two header values plus 101 parameters, numbered 0 to 100. This is the
    // point where the two-digit parameter suffix has to grow to three digits.
    std::vector<int32_t> big(103, 1);
    big[1] = 101;
    int32_t* bigBlock = big.data();
    std::string text = SaveText([&](CTextArchive& ar) { ar.MemberMessage("Msg", bigBlock, 0); });
    EXPECT_NE(text.find("<MsgParm99>"), std::string::npos);
    EXPECT_NE(text.find("<MsgParm100>"), std::string::npos);

    // The children are out of order and MsgParm01 is left out: values are placed by name, and the
    // gap is filled with 0.
    LoadedArchive in("<Msg><MsgSize>3</><MsgParm02>30</><MsgID>18193</><MsgParm00>10</></><Empty></>");
    int32_t* loaded = nullptr;
    EXPECT_TRUE(in.archive.MemberMessage("Msg", loaded, 0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::vector<int32_t>(loaded, loaded + 5), (std::vector<int32_t>{0x4711, 3, 10, 0, 30}));
    // The load allocated the array with room for header and parameters, and the caller owns it.
    delete[] loaded;
    // An element without id and size leaves the pointer as it was.
    int32_t* untouched = nullptr;
    EXPECT_TRUE(in.archive.MemberMessage("Empty", untouched, 0));
    EXPECT_EQ(untouched, nullptr);
}

// A refused size is not visible in the return value, which stays true. It shows as an untouched
// null pointer, a log entry and HasLoadFailed. The size has to be checked before it is used for
// allocation: 2147483647 plus the two header entries would already overflow 32 bits.
TEST(ArchiveValueTest, DamagedMessageSizesAreRefused)
{
    for (const char* size : {"-1", "-2147483648", "2147483647", "4097"}) {
        SCOPED_TRACE(size);
        LogCapture log;
        LoadedArchive in(std::string("<Msg><MsgID>1</><MsgSize>") + size + "</></>");
        int32_t* loaded = nullptr;
        EXPECT_TRUE(in.archive.MemberMessage("Msg", loaded, 0));
        EXPECT_EQ(loaded, nullptr);
        EXPECT_GT(log.Count(), 0u);
        EXPECT_TRUE(in.archive.HasLoadFailed());
    }
}

class FailingObject : public CSerializable {
public:
    bool Serialize(CTextArchive& archive) override
    {
        archive.MemberInt("a", a, 0);
        // Leaves a section open: the archive must still come back to its element.
        archive.BeginSection("s", -1);
        // With "s" entered, the lookup runs inside it, where the test data has only "x", so
        // Serialize returns false.
        return archive.MemberInt("required", b, 0);
    }
    int32_t a = 0;
    int32_t b = 0;
};

// MemberObject drops the object's own result and returns true because the element was found.
// Reading "after" proves the archive went back to the top level although "s" was never ended.
TEST(ArchiveValueTest, NestedObjectLoadIsTrueEvenWhenItsSerializeFails)
{
    LoadedArchive in("<o><a>5</><s><x>1</></></><after>7</>");
    FailingObject object;
    EXPECT_TRUE(in.archive.MemberObject("o", object, 0));
    EXPECT_EQ(object.a, 5);
    int32_t after = 0;
    EXPECT_TRUE(in.archive.MemberInt("after", after, 0));
    EXPECT_EQ(after, 7);
}

TEST(ArchiveValueTest, SaveModeHasNoMembers)
{
    CMemFile file;
    CTextArchive archive;
    // Saving builds no tree to search, so the member and child queries have nothing to find. The
    // third argument marks the save as a checksum dump.
    archive.Attach(&file, false, true);
    EXPECT_FALSE(archive.HasMember("x"));
    EXPECT_TRUE(archive.IsChecksumDump());
    EXPECT_FALSE(archive.IsLoading());
    EXPECT_EQ(archive.FirstChildPosition(), nullptr);
}

TEST(ArchiveValueTest, ChildrenWithDataNamesAreWalkedInTextOrder)
{
    LoadedArchive in("<objs><0000002A><hp>5</></><00000007><hp>9</></></>");
    ASSERT_TRUE(in.archive.BeginSection("objs", 0));
    std::vector<std::pair<std::string, int32_t>> seen;
    // EnterNextChild moves pos on, fills in the name and makes the child current, so each pass
    // needs its own LeaveElement; otherwise "hp" and the next child would be handled from the
    // wrong element. Text order counts, not numeric order: 2A comes before 07.
    for (ArchivePosition pos = in.archive.FirstChildPosition(); pos;) {
        std::string name;
        in.archive.EnterNextChild(pos, name);
        int32_t hp = 0;
        in.archive.MemberInt("hp", hp, 0);
        seen.emplace_back(name, hp);
        in.archive.LeaveElement();
    }
    EXPECT_TRUE(in.archive.EndSection("objs"));
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"0000002A", 5}, {"00000007", 9}}));
    EXPECT_EQ(in.archive.GetCurrent(), in.archive.GetRoot());
    // Leaving the top level is refused rather than losing the tree.
    in.archive.LeaveElement();
    // EndSection returns true even with no section open, so its result cannot be used to check
    // that begin and end calls match.
    EXPECT_TRUE(in.archive.EndSection("objs"));
    EXPECT_EQ(in.archive.GetCurrent(), in.archive.GetRoot());
}

TEST(ArchiveValueTest, TextsAndNamesWithMarkupRoundTrip)
{
    const std::string texts[] = {"a<b", "<", "x</>y", "<tag>", "esc\x1bl", "\x1b", "a>b/c", "plain text"};
    // The escape literal is split from the "0" because a hex escape takes every hex digit that
    // follows and would swallow it. The empty name is a valid name too.
    const std::string names[] = {"a>b", "/lead", "in/side", "<", "\x1b" "0", "", "k>>//", "Camera.FogColor"};
    for (const std::string& text : texts) {
        for (const std::string& name : names) {
            std::string value = text;
            std::string saved = SaveText([&](CTextArchive& ar) {
                ar.SerializeString(name.c_str(), value, 0);
                // A second member follows each text so that markup leaking out of the value, such
                // as the "</>" in "x</>y", would break this lookup even if the text itself came
                // back right.
                int32_t after = 1;
                ar.MemberInt("after", after, 0);
            });
            LoadedArchive in(saved);
            ASSERT_TRUE(in.attached) << saved;
            std::string back;
            EXPECT_TRUE(in.archive.SerializeString(name.c_str(), back, 0)) << saved;
            EXPECT_EQ(back, text) << saved;
            int32_t after = 0;
            EXPECT_TRUE(in.archive.MemberInt("after", after, 0));
            EXPECT_EQ(after, 1);
        }
    }
    // Ordinary text, "/" and ">" included, is written byte for byte.
    std::string path = "data\\maps/a>b c.map";
    EXPECT_EQ(SaveText([&](CTextArchive& ar) { ar.SerializeString("p", path, 0); }), "<p>" + path + "</>");
}

TEST(ArchiveValueTest, FailedWritesAreReported)
{
    ProbeFile file;
    file.failWrites = true;
    CTextArchive archive;
    archive.Attach(&file, false);
    int32_t x = 1;
    // The call returns true although the stream refused the bytes, so a save has to ask
    // HasWriteFailed at the end.
    EXPECT_TRUE(archive.MemberInt("x", x, 0));
    EXPECT_TRUE(archive.HasWriteFailed());

    LogCapture log;
    CMemFile memory;
    CTextArchive tooLong;
    tooLong.Attach(&memory, false);
    // One character over the reader's token limit: the writer keeps to that limit as well and
    // reports the failure, although the memory file itself could take the text.
    std::string huge(CTextArchiveReader::TOKEN_MAX + 1, 'h');
    tooLong.SerializeString("t", huge, 0);
    EXPECT_TRUE(tooLong.HasWriteFailed());
    EXPECT_GT(log.Count(), 0u);
}

class ProgressRecorder : public CLoadProgressTarget {
public:
    void ShowLoadProgress(int percent) override { reported.push_back(percent); }
    std::vector<int> reported;
};

// Reading members drives the progress. With 250 members each read is worth 0.4 percent, so whole
// percents are not jumped over and at least 99 reports can be expected; far fewer members would
// make larger steps and fail the last check.
TEST(ArchiveValueTest, ProgressClimbsAndReportsEachPercentOnce)
{
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "<m" + std::to_string(i) + ">" + std::to_string(i) + "</>";
    LoadedArchive in(text);
    ProgressRecorder recorder;
    in.archive.BeginProgress(&recorder);
    for (int i = 0; i < 250; ++i) {
        int32_t value = 0;
        in.archive.MemberInt(("m" + std::to_string(i)).c_str(), value, 0);
        ASSERT_EQ(value, i);
    }
    ASSERT_FALSE(recorder.reported.empty());
    for (size_t i = 1; i < recorder.reported.size(); ++i)
        EXPECT_LT(recorder.reported[i - 1], recorder.reported[i]);
    EXPECT_EQ(recorder.reported.back(), 100);
    EXPECT_GE(recorder.reported.size(), 99u);
}
