/*
 * Checks how type descriptions, drop-down lists and configuration values are read and looked up.
 * Most tests give a store a small text, count the warnings that LogCapture collects and then query
 * what was kept. The reading depends on line order: a GUID line opens a type, a PROPID line opens
 * an entry in it, and value lines go to what was opened last; VALUEGUID and DROPDOWN lines work
 * together in the same way. Configuration values are handed over as ready arrays, one for each
 * list and type, with a default array behind them.
 */
#include "ObjectTestWorld.h"
#include "objects/ConfigValueStore.h"
#include "objects/DropDownStore.h"
#include "objects/HandleTypeCatalog.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr GUID kGuid = 4711;
constexpr uint32_t kValueId = 5;

// Builds an array from id and text pairs. The numbers are stored as strings and turned into
// integers only when they are read. The caller owns the array until it passes it on to a store.
std::unique_ptr<CValueArray> Values(std::initializer_list<std::pair<uint32_t, const char*>> values)
{
    auto array = std::make_unique<CValueArray>();
    for (const auto& [id, text] : values) {
        auto entry = std::make_unique<CValueEntry>();
        entry->SetString(text);
        array->SetAt(id, std::move(entry));
    }
    return array;
}
} // namespace

TEST(TypeCatalogue, UpgradeBitMasks)
{
    struct Case {
        const char* text; // what follows "PROPID "
        bool ok;
        uint32_t mask;
    };
    // Each number after the id sets one bit, so "1 3" gives 2 + 8 = 0xA, and no number at all
    // means every bit. A trailing blank counts as a number 0 and sets bit 0. Bit numbers wrap at
    // 32, so 33 sets bit 1. Letters and negative numbers refuse the line.
    const Case cases[] = {
        {"5", true, kAllBits}, {"5 1 3", true, 0xA},   {"5 ", true, 0x1},      {"5 33", true, 0x2},
        {" 5", true, kAllBits}, {"5 1 x", false, 0},   {"5 -1", false, 0},     {"5 31", true, 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t mask = 0;
        // After a refusal the mask is not compared, so callers should use it only when the
        // function returns true.
        EXPECT_EQ(ParsePropIdMask(c.text, mask), c.ok);
        if (c.ok) {
            EXPECT_EQ(mask, c.mask);
        }
    }
}

TEST(TypeCatalogue, ReadsTypesVariantsAndValues)
{
    LogCapture log;
    CHandleTypeCatalog catalog;
    // Both line endings are accepted, and the last line counts although no line break ends it: its
    // PROPID 2 is the one entry that the second type 100 has.
    catalog.ReadText("GUID 100\r\n"
                     "NAME Erster Typ\n"
                     "VALUEID 100 0 0 1024\n"
                     "PROPID 17 1\n"
                     "VALUEID 180001 0 0 3\n"
                     "PROPID 17 2\n"
                     "VALUEID 180001 0 0 4\n"
                     "PROPID 0\n"
                     "GUID 200\n"
                     "VALUEID 7 1 0 NAME im Wert\n"
                     "GUID 100\n"
                     "PROPID 2");
    EXPECT_TRUE(log.Texts().empty());
    ASSERT_EQ(catalog.GetCount(), 2);
    // A repeated GUID replaces the earlier type.
    const CHandleType* t100 = catalog.GetHandleType(100);
    ASSERT_NE(t100, nullptr);
    EXPECT_EQ(t100->GetEntries().size(), 1u);
    EXPECT_EQ(t100->GetValue(TYPE_VALUE_FLAGS), -1);

    // The keyword NAME inside a value text makes it a NAME line: the text from column 6 on.
    const CHandleType* t200 = catalog.GetHandleType(200);
    ASSERT_NE(t200, nullptr);
    // NAME and its blank make five characters, and five are cut from the front whatever they are.
    // VALUEID thus loses "VALUE" and keeps "ID 7 1 0 ...". The line is used up as a name, so value
    // 7 does not exist.
    EXPECT_EQ(t200->GetName(), "ID 7 1 0 NAME im Wert");
    EXPECT_EQ(t200->GetValue(7), -1);
    EXPECT_EQ(catalog.GetHandleType(300), nullptr);
}

TEST(TypeCatalogue, VariantsAreFoundInFileOrder)
{
    CHandleTypeCatalog catalog;
    // The last field of a VALUEID line is the value. Those before the first PROPID describe the
    // type itself, which is why the flags can be read with GetValue.
    catalog.ReadText("GUID 100\nVALUEID 100 0 0 1024\nPROPID 17 1\nVALUEID 180001 0 0 3\nPROPID 17 2\n"
                     "VALUEID 180001 0 0 4\nPROPID 0\n");
    const CHandleType* type = catalog.GetHandleType(100);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetValue(TYPE_VALUE_FLAGS), TYPE_FLAG_NEUTRAL);
    struct Case {
        int32_t id;
        uint32_t mask;
        int32_t value; // 180001 of the entry found, 0 for the entry without it, -1 for none
    };
    // The search takes the first entry with the right id whose mask shares a bit with the one
    // asked for. The two attack entries have the masks 0x2 and 0x4: 0x6 fits both and finds the
    // first, 0x4 only the second, 0x8 neither. An entry without bits fits any of these masks.
    const Case cases[] = {
        {PROPERTY_ATTACK, 0x6, 3}, {PROPERTY_ATTACK, 0x4, 4}, {PROPERTY_ATTACK, 0x8, -1},
        {PROPERTY_ATTACK, kAllBits, 3}, {PROPERTY_WALKING, 0x8, 0}, {PROPERTY_STAND, kAllBits, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " mask " << c.mask);
        const HandleTypeEntry* entry = type->FindProperty(c.id, c.mask);
        if (c.value < 0) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->values->GetInt(180001), c.value);
    }
}

TEST(TypeCatalogue, BadLinesAreSkippedWithALogLine)
{
    struct Case {
        const char* name;
        const char* text;
        size_t warnings;
        size_t entries; // of type 100
    };
    // The good lines at the end of each text show that reading goes on after a bad one. A refused
    // GUID or PROPID costs one warning, and the value lines below it are dropped without a further
    // one. The last case has 4294967296, which is 2 to the power of 32: cut to 32 bits it would
    // pass as property 0 and give a second entry.
    const Case cases[] = {
        {"GUID without a number", "GUID abc\nPROPID 3\nVALUEID 40001 0 0 1\nGUID 100\nPROPID 0\n", 1, 1},
        {"property id above 59", "GUID 100\nPROPID 60\nVALUEID 610001 0 0 1\nPROPID 0\n", 1, 1},
        {"negative property id", "GUID 100\nPROPID -1\nPROPID 0\n", 1, 1},
        {"property id missing", "GUID 100\nPROPID\nPROPID x 1\nPROPID 0\n", 2, 1},
        {"bits that are no numbers", "GUID 100\nPROPID 3 a\nVALUEID 40001 0 0 1\nPROPID 0\n", 1, 1},
        {"unknown keyword", "GUID 100\nPROPERTY 3\nPROPID 0\n", 1, 1},
        {"value line without numbers", "GUID 100\nPROPID 0\nVALUEID x\n", 1, 1},
        {"lines before the first type", "NAME x\nPROPID 3\nVALUEID 4 0 0 1\nGUID 100\nPROPID 0\n", 2, 1},
        {"comments and blank lines are no fault", "// GUID 5\n; PROPID 3\n\n   \nGUID 100\nPROPID 0\n", 0, 1},
        {"a repeated value replaces the first", "GUID 100\nPROPID 0\nVALUEID 1 0 0 1\nVALUEID 1 0 0 2\n", 1, 1},
        {"huge numbers", "GUID 99999999999\nGUID 100\nPROPID 4294967296\nPROPID 0\n", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CHandleTypeCatalog catalog;
        catalog.ReadText(c.text);
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << ::testing::PrintToString(log.Texts());
        const CHandleType* type = catalog.GetHandleType(100);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetEntries().size(), c.entries);
        // A refused GUID line must not leave a type behind, so type 100 is the only one.
        EXPECT_EQ(catalog.GetCount(), 1);
    }
}

TEST(TypeCatalogue, DemoTypes)
{
    // The capture has to exist before the world, which reads the demo types while it is being
    // built.
    LogCapture log;
    ObjectTestWorld world;
    ASSERT_TRUE(world.ready);
    EXPECT_TRUE(log.Texts().empty()) << ::testing::PrintToString(log.Texts());
    const CHandleType* soldier = world.hm().GetTypeCatalog().GetHandleType(GUID_SOLDIER);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetName(), "Fu\xdfsoldat");
    EXPECT_EQ(world.hm().GetTypeCatalog().GetHandleType(GUID_TREE)->GetValue(TYPE_VALUE_FLAGS) & TYPE_FLAG_TREE, TYPE_FLAG_TREE);
    EXPECT_EQ(world.hm().GetTypeCatalog().GetHandleType(GUID_GOLD)->GetValue(TYPE_VALUE_FLAGS) & TYPE_FLAG_RESOURCE, TYPE_FLAG_RESOURCE);
}

TEST(DropDownLists, Translation)
{
    LogCapture log;
    CDropDownStore store;
    // The first DROPDOWN line has no list to go to. An unknown line closes the open list, so
    // "verloren" is not added to list 11, which keeps its single entry.
    store.ReadText("DROPDOWN 9 ausserhalb\n"
                   "VALUEGUID 10\n"
                   "DROPDOWN 1 Rot\n"
                   "DROPDOWN 2 Gr\xdcN\n"
                   "VALUEGUID 11\n"
                   "DROPDOWN 5 Eins Zwei\n"
                   "anderes\n"
                   "DROPDOWN 6 verloren\n"
                   "VALUEGUID\n"
                   "DROPDOWN x kaputt\n");
    EXPECT_EQ(log.Count(LOG_WARNING), 4u) << ::testing::PrintToString(log.Texts());
    struct Case {
        GUID value;
        const char* text;
        int32_t result;
    };
    // Upper and lower case are treated alike, also for the single-byte umlauts 0xDC and 0xFC. A
    // value with a list accepts only its texts, so "17" gives 0 for value 10. Value 12 has no
    // list, and there the text is read as a number, with 0 for "abc".
    const Case cases[] = {
        {10, "ROT", 1}, {10, "gR\xfcn", 2}, {10, "17", 0}, {11, "eins zwei", 5}, {12, "17", 17},
        {12, "abc", 0}, {11, "verloren", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(store.TranslateDropDownValue(c.value, text), c.result);
    }
    ASSERT_NE(store.Find(11), nullptr);
    EXPECT_EQ(store.Find(11)->GetEntries().size(), 1u);
}

TEST(DropDownLists, DemoFile)
{
    LogCapture log;
    CDropDownStore store;
    store.ReadText(ReadDemoFile("data/projects/dropdown.ini"));
    EXPECT_TRUE(log.Texts().empty());
    std::string green = "GR\xdcN";
    EXPECT_EQ(store.TranslateDropDownValue(9001, green), 2);
    std::string hold = "Stellung halten";
    EXPECT_EQ(store.TranslateDropDownValue(9002, hold), 2);
}

TEST(ConfigValues, ListsDefaultsAndFallThrough)
{
    CConfigValueStore store;
    store.SetConfigData(3, kGuid, Values({{14, "0"}, {kValueId, "7"}}));
    store.SetConfigData(HANDLE_LIST_NEUTRAL, kGuid, Values({{kValueId, "8"}}));
    store.SetDefaultData(kGuid, Values({{14, "250"}, {kValueId, "9"}, {6, "11"}}));
    // The list number one past the last is refused, and the query for it below gives 0 instead of
    // the default.
    EXPECT_FALSE(store.SetConfigData(HANDLE_LIST_COUNT, kGuid, Values({})));
    struct Case {
        int32_t list;
        uint32_t id;
        int32_t value;
    };
    // A 0 stored for id 14 does not count as set, so list 3 reads the default 250, just as it does
    // for the missing id 6. An id that is missing everywhere gives 0.
    const Case cases[] = {
        {3, 14, 250}, {3, kValueId, 7}, {3, 6, 11}, {HANDLE_LIST_NEUTRAL, kValueId, 8},
        // Trees and resources read their own (empty) maps, so the default.
        {HANDLE_LIST_TREES, kValueId, 9}, {HANDLE_LIST_RESOURCES, kValueId, 9}, {HANDLE_LIST_COUNT, kValueId, 0},
        {-1, kValueId, 0}, {0, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "list " << c.list << " id " << c.id);
        EXPECT_EQ(store.GetConfigValue(c.list, kGuid, c.id), c.value);
    }
    // The data of trees and resources is the neutral list's.
    EXPECT_EQ(store.GetConfigData(HANDLE_LIST_TREES, kGuid)->GetInt(kValueId), 8);
    // A list without data of its own gets the default array. A type without even that gets a null
    // pointer, which callers have to check for.
    EXPECT_EQ(store.GetConfigData(0, kGuid)->GetInt(kValueId), 9);
    EXPECT_EQ(store.GetConfigData(0, kGuid + 1), nullptr);
}
