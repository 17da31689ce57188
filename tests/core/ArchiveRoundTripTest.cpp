/*
 * Saves C++ objects as tagged text through CTextArchive, loads them back and compares both the
 * objects and the text. One fixture class holds a member of nearly all the kinds the archive can
 * store; its Serialize runs for saving and loading alike, Fill gives it awkward values and SameAs
 * compares two of them. The main test saves a filled object, loads it into a fresh one, then saves
 * that again and expects identical text. Other tests cut the saved text short, replace a tag map
 * file on disk, hand typed context pointers to objects being loaded, and list the elements that a
 * load never entered.
 */
#include "ArchiveTestUtil.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    // Compares the floats exactly. Floats are saved with six decimals, so test values must survive
    // that: 0.125 comes back as 0.125000, while 1/3 would not come back equal.
    bool operator==(const Vec3&) const = default;
};
struct IntXY {
    int32_t x = 0, y = 0;
    bool operator==(const IntXY&) const = default;
};

// A plain record without a Serialize of its own, saved through its record operation.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace

// Runs in both directions: the archive decides whether each call writes the field or fills it. The
// results of the four calls are dropped, so a field that fails to load shows up only when the
// rectangles are compared.
bool SerializeRecord(CTextArchive& ar, Rect& r, int flags)
{
    ar.MemberIntD("left", r.left, flags);
    ar.MemberIntD("top", r.top, flags);
    ar.MemberIntD("right", r.right, flags);
    ar.MemberIntD("bottom", r.bottom, flags);
    return true;
}

namespace {

class Base : public CSerializable {
public:
    bool Serialize(CTextArchive& ar) override
    {
        ar.MemberInt("m_BaseValue", m_BaseValue, 0);
        return true;
    }
    int32_t m_BaseValue = 0;
};

class Leaf : public Base {
public:
    // Writes its own members first and the base's last, all into the same element. The base value
    // therefore becomes a sibling of m_Name, and a derived class must not reuse a base member's
    // tag name.
    bool Serialize(CTextArchive& ar) override
    {
        ar.SerializeString("m_Name", m_Name, 0);
        ar.MemberVector3("m_Position", m_Position, 0);
        return Base::Serialize(ar);
    }
    // Includes the inherited m_BaseValue, so a load that skipped the call to Base::Serialize would
    // be noticed.
    bool operator==(const Leaf& o) const
    {
        return m_BaseValue == o.m_BaseValue && m_Name == o.m_Name && m_Position == o.m_Position;
    }
    std::string m_Name;
    Vec3 m_Position;
};

// Every member and container kind of the archive.
class Everything : public CSerializable {
public:
    // The object owns its raw message blocks, including those a load put there, and frees them
    // with delete[]. The unique_ptr members rule out copying, so two objects cannot free the same
    // block. m_NoMsg is not freed and has to stay null.
    ~Everything() override
    {
        delete[] m_Msg;
        for (int32_t* block : m_MsgQueue)
            delete[] block;
    }

    // The order of the calls fixes the order of the elements in the text. Return values are mostly
    // ignored; a member that fails to load is caught later by SameAs. A new member needs a line
    // here, a value in Fill and a comparison in SameAs, or the test passes without covering it.
    bool Serialize(CTextArchive& ar) override
    {
        ar.MemberInt("m_Int", m_Int, 0);
        ar.MemberIntD("m_IntD", m_IntD, 0);
        ar.MemberDword("m_Color", m_Color, 0);
        ar.MemberBool("m_IsOn", m_IsOn, 0);
        ar.MemberFloat("m_Speed", m_Speed, 0);
        ar.SerializeString("m_File", m_File, 0);
        ar.MemberByte("m_Byte", m_Byte, 0);
        ar.MemberSignedByte("m_SByte", m_SByte, 0);
        ar.MemberWord("m_Word", m_Word, 0);
        ar.MemberVector3("m_At", m_At, 0);
        ar.MemberIntXY("m_RasterPos", m_RasterPos, 0);
        ar.MemberMessage("Msg", m_Msg, 0);
        ar.MemberMessage("NoMsg", m_NoMsg, 0);
        ar.MemberObject("m_Leaf", m_Leaf, 0);
        ar.Member("m_Rect", m_Rect, 0);
        ar.MemberTimedHid("m_Timed", m_Timed, 0);

        ar.MemberIntArray("m_ByPassTable", m_Ints, 4, 0);
        // SerializeFixedArray takes no name, so the section supplies the enclosing element.
        // EndSection is called only if BeginSection returned true, which keeps the two balanced.
        if (ar.BeginSection("m_SinceLastGameTick", 0)) {
            ar.SerializeFixedArray(m_Ticks, 3, 0);
            ar.EndSection("m_SinceLastGameTick");
        }
        ar.MemberWCharArray("NetName", m_WName, 8, 0);
        ar.MemberFixedArray("m_Used", m_Used, 3, 0);
        ar.MemberFixedArray("LevelPath", m_Path, 6, 0);
        ar.MemberFixedArray("m_Player", m_Leaves, 2, 0);
        ar.MemberMapArray("m_GuidCounter", m_MapArray, 2, 0);
        ar.MemberIntListArray("m_AddTowerList", m_ListArray, 2, 0);
        ar.MemberFixedArray("m_LineToolOffset", m_Pairs, 2, 0);
        ar.MemberFixedArray("m_Areas", m_Rects, 2, 0);

        ar.MemberIntList("m_Ids", m_Ids, 0);
        ar.MemberStringList("heflist", m_Strings, 0);
        ar.MemberList("m_Rects", m_RectList, 0);
        ar.MemberList("m_MsgQueue", m_MsgQueue, 0);
        ar.MemberTimedHidList("m_Pool", m_Pool, 0);
        ar.MemberOwnedList("List", m_Owned, 0);
        ar.MemberOwnedList("NoList", m_NoOwned, 0);
        ar.MemberOwnedList("PairList", m_OwnedPairs, 0);

        ar.SerializeArray("m_listGlobal", m_Array, 0);
        ar.MemberArray("m_ClickLists", m_ClickLists, 0);

        ar.SerializeIntMap("m_Experience", m_IntMap, 0);
        ar.MemberIntBoolMap("m_TaskMap", m_BoolMap, 0);
        ar.MemberMap("m_BannerMap", m_OwnedMap, 0);
        ar.MemberMap("m_AllTowers", m_RectMap, 0);
        if (ar.BeginSection("m_arrayGlobal", 0)) {
            ar.MapOfMaps(m_MapOfMaps, 0);
            ar.EndSection("m_arrayGlobal");
        }
        if (ar.BeginSection("m_TagMap", 0)) {
            ar.MapStringInt(m_TextMap, 0);
            ar.EndSection("m_TagMap");
        }

        // Children whose names are data.
        if (ar.BeginSection("m_Objects", 0)) {
            // The two directions differ here because a load cannot ask for names it does not know
            // yet: it walks the children and takes the map key from each tag, while a save takes
            // the tag from each key.
            if (ar.IsLoading()) {
                // The loop has no step of its own, since EnterNextChild moves pos on. Each entered
                // child must be left again before the next one, or later reads would look inside
                // the wrong element.
                for (ArchivePosition pos = ar.FirstChildPosition(); pos;) {
                    std::string name;
                    ar.EnterNextChild(pos, name);
                    ar.MemberObject("obj", m_Objects[name], 0);
                    ar.LeaveElement();
                }
            } else {
                for (auto& [name, leaf] : m_Objects) {
                    ar.WriteOpenTag(name.c_str());
                    ar.MemberObject("obj", leaf, 0);
                    ar.WriteCloseTag(name.c_str());
                }
            }
            ar.EndSection("m_Objects");
        }
        return true;
    }

    // Meant for a fresh object and to be called once: a second call would leak the message blocks
    // and append to the lists again.
    void Fill()
    {
        // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
        // int before the minus sign is applied.
        m_Int = -2147483647 - 1;
        m_IntD = 2147483647;
        m_Color = 0xFF80C0FFu;
        m_IsOn = true;
        m_Speed = -1.5f;
        // Holds both tag delimiters, a slash and the escape byte itself, so the value survives
        // only if saving escapes it and loading undoes that.
        m_File = "data\\maps/<burg> & \x1b esc";
        m_Byte = 200;
        m_SByte = -100;
        m_Word = 54321;
        m_At = {1.25f, -2.5f, 1000.0f};
        m_RasterPos = {-3, 4};
        // The second word counts the words after the two-word header: here 2, so the block is 2 +
        // 2 = 4 words long.
        m_Msg = new int32_t[4]{0x50000001, 2, 17, -18};
        m_Leaf.m_Name = "leaf";
        m_Leaf.m_Position = {0.5f, 0.25f, 0.125f};
        m_Leaf.m_BaseValue = 77;
        m_Rect = {1, 2, 3, 4};
        m_Timed = {0x1234, 99};
        for (int i = 0; i < 4; ++i)
            m_Ints[i] = i * 100 - 150;
        m_Ticks[0] = 5;
        m_Ticks[2] = 7;
        std::u16string name = u"Spieler\u00e4";
        // Seven letters plus the umlaut fill all eight places, leaving no terminating zero. A
        // longer name would run past the array.
        std::copy(name.begin(), name.end(), m_WName);
        m_Used[1] = true;
        m_Path[0] = 'C';
        // Bytes outside ASCII, negative where char is signed, must come back unchanged. The last
        // three places stay zero.
        m_Path[1] = static_cast<char>(0xE4);
        m_Path[2] = -5;
        m_Leaves[0].m_Name = "first";
        m_Leaves[1].m_Name = "second";
        m_Leaves[1].m_BaseValue = 2;
        m_MapArray[0] = {{1, 2}, {3, 4}};
        m_MapArray[1] = {{-5, 6}};
        m_ListArray[0].AddTail(1);
        m_ListArray[1].AddTail(2);
        m_ListArray[1].AddTail(3);
        m_Pairs[0] = {1, 1};
        m_Pairs[1] = {-2, 2};
        m_Rects[1] = {5, 6, 7, 8};
        m_Ids.AddTail(10);
        m_Ids.AddTail(20);
        // An empty item must not vanish from the list, and the third contains what would be a
        // closing tag if it were written unescaped.
        m_Strings = {"a", "", "c</>d"};
        m_RectList = {{1, 1, 1, 1}, {2, 2, 2, 2}};
        // The shortest possible block, with a count of 0 and nothing after the header, followed by
        // one with a single extra word.
        m_MsgQueue = {new int32_t[2]{7, 0}, new int32_t[3]{8, 1, 9}};
        m_Pool.AddTail({1, 100});
        m_Pool.AddTail({2, 200});
        m_Owned = std::make_unique<CIntList>();
        m_Owned->AddTail(42);
        m_OwnedPairs = std::make_unique<std::list<IntXY>>(std::list<IntXY>{{1, 2}, {3, 4}});
        m_Array = {5, 4, 3};
        m_ClickLists.push_back(std::make_unique<std::list<IntXY>>(std::list<IntXY>{{9, 9}}));
        // A null entry followed by an empty list: the two must stay distinct after loading,
        // because sameOwned treats null and empty as different.
        m_ClickLists.push_back(nullptr);
        m_ClickLists.push_back(std::make_unique<std::list<IntXY>>());
        m_IntMap = {{1, 10}, {-2, 20}, {300, 30}};
        m_BoolMap = {{1, true}, {2, false}};
        m_OwnedMap[5] = std::make_unique<CIntList>();
        m_OwnedMap[5]->AddTail(55);
        m_OwnedMap[6] = nullptr;
        m_RectMap = {{1, {9, 8, 7, 6}}};
        // Outer key 4 has an empty inner map, and the key itself still has to be kept.
        m_MapOfMaps = {{1, {{2, 3}}}, {4, {}}};
        m_TextMap = {{"alpha", 1}, {"a<b", 2}, {"", 3}};
        m_Objects["0000002A"].m_Name = "obj 42";
        m_Objects["00000007"].m_BaseValue = 7;
        // Keys become tag names, so this one needs escaping and the next one gives an empty tag
        // name. The map sorts them, so the save order is the empty key, this one, 00000007, then
        // 0000002A.
        m_Objects["/key>from<data"].m_BaseValue = 8;
        m_Objects[""].m_BaseValue = 9;
    }

    bool SameAs(const Everything& o) const
    {
        // Null equals only null. The counts are compared before one is used as a length, so
        // differing blocks are not read past their end: {7, 0} against {8, 1, 9} stops at the
        // first word.
        auto sameBlock = [](const int32_t* a, const int32_t* b) {
            if (!a || !b)
                return a == b;
            return a[0] == b[0] && a[1] == b[1] && std::equal(a + 2, a + 2 + a[1], b + 2);
        };
        auto sameOwned = [](const auto& a, const auto& b) { return (!a && !b) || (a && b && *a == *b); };
        // The sizes are checked first because std::equal with three iterators does not know where
        // the second range ends.
        bool queues = m_MsgQueue.size() == o.m_MsgQueue.size() &&
                      std::equal(m_MsgQueue.begin(), m_MsgQueue.end(), o.m_MsgQueue.begin(), sameBlock);
        bool clicks = m_ClickLists.size() == o.m_ClickLists.size() &&
                      std::equal(m_ClickLists.begin(), m_ClickLists.end(), o.m_ClickLists.begin(),
                                 [&](const auto& a, const auto& b) { return sameOwned(a, b); });
        bool ownedMap = m_OwnedMap.size() == o.m_OwnedMap.size() &&
                        std::equal(m_OwnedMap.begin(), m_OwnedMap.end(), o.m_OwnedMap.begin(),
                                   [&](const auto& a, const auto& b) {
                                       return a.first == b.first && sameOwned(a.second, b.second);
                                   });
        return m_Int == o.m_Int && m_IntD == o.m_IntD && m_Color == o.m_Color && m_IsOn == o.m_IsOn &&
               m_Speed == o.m_Speed && m_File == o.m_File && m_Byte == o.m_Byte && m_SByte == o.m_SByte &&
               m_Word == o.m_Word && m_At == o.m_At && m_RasterPos == o.m_RasterPos && sameBlock(m_Msg, o.m_Msg) &&
               m_NoMsg == o.m_NoMsg && m_Leaf == o.m_Leaf && m_Rect == o.m_Rect && m_Timed == o.m_Timed &&
               std::equal(m_Ints, m_Ints + 4, o.m_Ints) && std::equal(m_Ticks, m_Ticks + 3, o.m_Ticks) &&
               std::equal(m_WName, m_WName + 8, o.m_WName) && std::equal(m_Used, m_Used + 3, o.m_Used) &&
               std::equal(m_Path, m_Path + 6, o.m_Path) && std::equal(m_Leaves, m_Leaves + 2, o.m_Leaves) &&
               std::equal(m_MapArray, m_MapArray + 2, o.m_MapArray) &&
               std::equal(m_ListArray, m_ListArray + 2, o.m_ListArray) &&
               std::equal(m_Pairs, m_Pairs + 2, o.m_Pairs) && std::equal(m_Rects, m_Rects + 2, o.m_Rects) &&
               m_Ids == o.m_Ids && m_Strings == o.m_Strings && m_RectList == o.m_RectList && queues &&
               m_Pool == o.m_Pool && sameOwned(m_Owned, o.m_Owned) && sameOwned(m_NoOwned, o.m_NoOwned) &&
               sameOwned(m_OwnedPairs, o.m_OwnedPairs) && m_Array == o.m_Array && clicks &&
               m_IntMap == o.m_IntMap && m_BoolMap == o.m_BoolMap && ownedMap && m_RectMap == o.m_RectMap &&
               m_MapOfMaps == o.m_MapOfMaps && m_TextMap == o.m_TextMap && m_Objects == o.m_Objects;
    }

    int32_t m_Int = 0;
    int32_t m_IntD = 0;
    uint32_t m_Color = 0;
    bool m_IsOn = false;
    float m_Speed = 0;
    std::string m_File;
    uint8_t m_Byte = 0;
    int8_t m_SByte = 0;
    uint16_t m_Word = 0;
    Vec3 m_At;
    IntXY m_RasterPos;
    int32_t* m_Msg = nullptr;
    int32_t* m_NoMsg = nullptr;
    Leaf m_Leaf;
    Rect m_Rect;
    TimedHid m_Timed;
    int32_t m_Ints[4] = {};
    int32_t m_Ticks[3] = {};
    char16_t m_WName[8] = {};
    bool m_Used[3] = {};
    char m_Path[6] = {};
    Leaf m_Leaves[2];
    std::map<int32_t, int32_t> m_MapArray[2];
    CIntList m_ListArray[2];
    IntXY m_Pairs[2];
    Rect m_Rects[2];
    CIntList m_Ids;
    std::list<std::string> m_Strings;
    std::list<Rect> m_RectList;
    std::list<int32_t*> m_MsgQueue;
    CTimedHidList m_Pool;
    std::unique_ptr<CIntList> m_Owned;
    std::unique_ptr<CIntList> m_NoOwned;
    std::unique_ptr<std::list<IntXY>> m_OwnedPairs;
    std::vector<int32_t> m_Array;
    std::vector<std::unique_ptr<std::list<IntXY>>> m_ClickLists;
    std::map<int32_t, int32_t> m_IntMap;
    std::map<int32_t, bool> m_BoolMap;
    std::map<int32_t, std::unique_ptr<CIntList>> m_OwnedMap;
    std::map<int32_t, Rect> m_RectMap;
    std::map<int32_t, std::map<int32_t, int32_t>> m_MapOfMaps;
    std::map<std::string, int32_t> m_TextMap;
    std::map<std::string, Leaf> m_Objects;
};

} // namespace

TEST(ArchiveRoundTripTest, SaveLoadSaveGivesTheSameText)
{
    Everything original;
    original.Fill();
    const std::string first = SaveText([&](CTextArchive& ar) { ar.MemberObject("root", original, 0); });
    // No white space anywhere: one line of text.
    EXPECT_EQ(first.find('\n'), std::string::npos);

    LogCapture log;
    LoadedArchive in(first);
    ASSERT_TRUE(in.attached);
    Everything loaded;
    EXPECT_TRUE(in.archive.MemberObject("root", loaded, 0));
    // Shows that each element entered during the load was left again.
    EXPECT_EQ(in.archive.GetCurrent(), in.archive.GetRoot());
    EXPECT_TRUE(loaded.SameAs(original));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(in.archive.HasLoadFailed());

    const std::string second = SaveText([&](CTextArchive& ar) { ar.MemberObject("root", loaded, 0); });
    // Catches differences that SameAs cannot see, such as a value that compares equal but is
    // written differently.
    EXPECT_EQ(second, first);
}

TEST(ArchiveRoundTripTest, DerivedClassesSaveTheirBase)
{
    Leaf leaf;
    leaf.m_Name = "n";
    leaf.m_BaseValue = 3;
    EXPECT_EQ(SaveText([&](CTextArchive& ar) { ar.MemberObject("o", leaf, 0); }),
              "<o><m_Name>n</><m_Position><x>0.000000</><y>0.000000</><z>0.000000</></><m_BaseValue>3</></>");
}

TEST(ArchiveRoundTripTest, EveryCutOfASaveIsReportedAndReadsSafely)
{
    Everything original;
    original.Fill();
    const std::string text = SaveText([&](CTextArchive& ar) { ar.MemberObject("root", original, 0); });
    LogCapture log;
    // Steps by 7 bytes, so the cuts fall inside tags, values and escapes alike. A cut of 0 gives
    // empty text, which counts as undamaged.
    for (size_t cut = 0; cut < text.size(); cut += 7) {
        LoadedArchive in(text.substr(0, cut));
        EXPECT_TRUE(in.attached) << cut;
        // A cut inside the root element always leaves it open.
        EXPECT_EQ(in.archive.HasLoadFailed(), cut != 0) << cut;
        Everything loaded;
        // The result is ignored because how much can be read depends on the cut. What matters is
        // that the read, and the destructor of the half-filled object, cope with it.
        in.archive.MemberObject("root", loaded, 0);
    }
}

TEST(ArchiveRoundTripTest, TagMapFileIsReplacedWhole)
{
    ScratchFolder scratch("tagmap");
    const std::string folder = scratch.Path();
    std::string path = scratch.File("console.xml");
    CTextArchive archive;
    // The first write creates the file from an empty map, so the second has an existing file to
    // replace.
    EXPECT_TRUE(archive.WriteTagMap(path));
    archive.GetTagMap()["Burg"] = 3;
    EXPECT_TRUE(archive.WriteTagMap(path));
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<m_TagMap><mapsize>1</><k0000>Burg</><v0000>3</></>");
    // Only the file itself is left: no temporary file beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u);

    LogCapture log;
    EXPECT_FALSE(archive.WriteTagMap(folder + "/missing/console.xml"));
    EXPECT_GT(log.Count(), 0u);
}

namespace {
struct GameStandIn {
    int id = 1;
};
struct ModuleStandIn {
    int id = 2;
};
// Reads its id from whatever game the archive was given.
struct NeedsTheGame : CSerializable {
    int32_t m_Value = 0;
    int seenGame = 0;
    bool Serialize(CTextArchive& ar) override
    {
        // Without a context seenGame stays 0, which tells a missing game from one whose id was
        // read.
        if (const GameStandIn* game = ar.GetContext<GameStandIn>())
            seenGame = game->id;
        return ar.Member("m_Value", m_Value, 0);
    }
};
} // namespace

TEST(ArchiveRoundTripTest, LoadContextsAreKeptApartByType)
{
    CTextArchive archive;
    EXPECT_EQ(archive.GetContext<GameStandIn>(), nullptr);
    GameStandIn game;
    ModuleStandIn module;
    archive.SetContext(&game);
    EXPECT_EQ(archive.GetContext<GameStandIn>(), &game);
    EXPECT_EQ(archive.GetContext<ModuleStandIn>(), nullptr);
    archive.SetContext(&module);
    EXPECT_EQ(archive.GetContext<GameStandIn>(), &game);
    EXPECT_EQ(archive.GetContext<ModuleStandIn>(), &module);
    // A bare nullptr carries no type, so the context to clear has to be named explicitly.
    archive.SetContext<GameStandIn>(nullptr);
    EXPECT_EQ(archive.GetContext<GameStandIn>(), nullptr);

    // An object being loaded finds the context it needs.
    LoadedArchive in("<o><m_Value>5</></>");
    ASSERT_TRUE(in.attached);
    // Differs from the default id of 1, so the test sees that the value came from this very
    // object.
    game.id = 42;
    in.archive.SetContext(&game);
    NeedsTheGame object;
    EXPECT_TRUE(in.archive.MemberObject("o", object, 0));
    EXPECT_EQ(object.m_Value, 5);
    EXPECT_EQ(object.seenGame, 42);
}

namespace {

// The elements a load leaves unread, as the round-trip tests of saved classes ask for them.
TEST(ArchiveUnreadElements, NamesWhatNoReadEntered)
{
    struct Case {
        const char* name;
        const char* text;
        std::function<void(CTextArchive&)> read;
        // Expected paths from the root, joined by slashes. An unread element is listed once,
        // without its children.
        std::vector<std::string> unread;
    };
    int32_t v = 0;
    std::list<int32_t> items;
    const Case cases[] = {
        {"every member read", "<a>1</><b>2</>", [&](CTextArchive& a) { a.MemberInt("a", v, 0); a.MemberInt("b", v, 0); }, {}},
        {"a member saved but not loaded", "<a>1</><b>2</><c>3</>",
         [&](CTextArchive& a) { a.MemberInt("a", v, 0); a.MemberInt("b", v, 0); }, {"c"}},
        {"an unread member inside a read one", "<o><x>1</><y>2</></>",
         [&](CTextArchive& a) {
             a.BeginSection("o", 0);
             a.MemberInt("x", v, 0);
             a.EndSection("o");
         },
         {"o/y"}},
        {"an unread element, not its children", "<o><x>1</></><p>2</>", [&](CTextArchive& a) { a.MemberInt("p", v, 0); },
         {"o"}},
        {"a read under another name", "<m_Old>1</>", [&](CTextArchive& a) { a.MemberInt("m_New", v, -1); }, {"m_Old"}},
        {"a list's items", "", [&](CTextArchive& a) { a.MemberList("l", items, 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // Empty text marks the case whose input comes from a real save, so the list's own layout
        // need not be spelled out here.
        if (text.empty()) {
            std::list<int32_t> saved = {4, 5, 6};
            text = SaveText([&](CTextArchive& a) { a.MemberList("l", saved, 0); });
        }
        LoadedArchive loaded(text);
        ASSERT_TRUE(loaded.attached);
        // Reading has to come before the query, since it is the reads that mark elements as
        // entered.
        c.read(loaded.archive);
        EXPECT_EQ(loaded.archive.UnreadElements(), c.unread);
    }
}

} // namespace
