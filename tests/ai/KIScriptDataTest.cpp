// Script data: typed slots addressed by packed references, and the sparse script arrays.
#include "ai/DataObject.h"
#include "ai/KILimits.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// Copies the entries into an ordered map, so comparisons do not depend on the order in which
// CKIMemoryMap hands them out.
std::map<uint32_t, int32_t> Entries(const CKIMemoryMap& map)
{
    std::map<uint32_t, int32_t> entries;
    for (const auto& [key, value] : map.Entries())
        entries[key] = value;
    return entries;
}

CKIMemoryMap Make(const std::map<uint32_t, int32_t>& entries)
{
    CKIMemoryMap map;
    for (const auto& [key, value] : entries)
        map.SetAt(key, value);
    return map;
}
} // namespace

TEST(KIScriptData, SlotAccessAndItsRefusals)
{
    // The three parts of KIMakeRef follow the arguments of CreateSlot: kind, slot number, index
    // below the size. Kind 0 holds plain values, kind 1 references and kind 2 arrays.
    CDataObject data;
    data.CreateSlot(0, 0, 5);
    data.CreateSlot(1, 0, 1);
    data.CreateSlot(2, 3, 2);
    LogCapture log;
    // Slot 10 does not exist: the write is dropped without an error and the read gives 0. A bad
    // index in a slot that does exist, as with index 5 of 5 below, is logged.
    data.SetValue(KIMakeRef(0, 10, 0), 1);
    EXPECT_EQ(log.ErrorCount(), 0u);
    EXPECT_EQ(data.GetItem(KIMakeRef(0, 10, 0)), 0);
    data.SetValue(KIMakeRef(0, 0, 5), 1);
    EXPECT_TRUE(log.Contains("illegale varindex")) << log.All();
    data.SetValue(KIMakeRef(2, 3, 0), 1);
    EXPECT_TRUE(log.Contains("array darf kein wert")) << log.All();
    // A reference variable reads 0, assigns nothing, and SetValue replaces the reference itself.
    data.SetValue(KIMakeRef(1, 0, 0), 0x1234);
    EXPECT_EQ(data.GetValue(KIMakeRef(1, 0, 0)), 0);
    data.Assign(KIMakeRef(1, 0, 0), 99);
    EXPECT_EQ(data.GetItem(KIMakeRef(1, 0, 0)), 0x1234);
    // An array variable's value is its own reference, and that reference finds the array.
    EXPECT_EQ(data.GetValue(KIMakeRef(2, 3, 1)), static_cast<int32_t>(KIMakeRef(2, 3, 1)));
    EXPECT_NE(data.FindArray(KIMakeRef(2, 3, 1)), nullptr);
    // Index 2 is just past the two arrays of this slot, and the reference after it is of kind 0;
    // both name no array.
    EXPECT_EQ(data.FindArray(KIMakeRef(2, 3, 2)), nullptr);
    EXPECT_EQ(data.FindArray(KIMakeRef(0, 0, 1)), nullptr);
    // A raw array element read names the array: reading that name again gives the same name.
    const int32_t handle = data.GetItem(KIMakeRef(2, 3, 1));
    EXPECT_EQ(data.GetItem(static_cast<uint32_t>(handle)), handle);
}

TEST(KIScriptData, AssignCopiesArraysAndRefusesArrayReferences)
{
    CDataObject data;
    data.CreateSlot(2, 0, 2);
    data.CreateSlot(3, 0, 1);
    *data.FindArray(KIMakeRef(2, 0, 0)) = Make({{0, 1}, {1, 2}});
    *data.FindArray(KIMakeRef(2, 0, 1)) = Make({{1, 7}, {5, 9}});
    // The entries go from the array of the first argument into the one named by the second, and
    // they are merged. Key 0 keeps its 1, key 1 changes from 2 to 7 and key 5 is added, while the
    // source stays as it was.
    data.Assign(KIMakeRef(2, 0, 1), static_cast<int32_t>(KIMakeRef(2, 0, 0)));
    EXPECT_EQ(Entries(*data.FindArray(KIMakeRef(2, 0, 0))), (std::map<uint32_t, int32_t>{{0, 1}, {1, 7}, {5, 9}}));
    EXPECT_EQ(Entries(*data.FindArray(KIMakeRef(2, 0, 1))), (std::map<uint32_t, int32_t>{{1, 7}, {5, 9}}));
    LogCapture log;
    data.Assign(KIMakeRef(3, 0, 0), 0);
    EXPECT_TRUE(log.Contains("nicht erlaubt eine Referenz")) << log.All();
    // A plain value popped onto an array target names no array: nothing happens.
    data.Assign(KIMakeRef(2, 0, 1), 12345);
    EXPECT_EQ(data.FindArray(KIMakeRef(2, 0, 1))->Size(), 2u);
}

TEST(KIScriptData, MemoryMapEdits)
{
    struct Case {
        const char* name;
        std::map<uint32_t, int32_t> before;
        bool insert;
        int32_t value;
        uint32_t index;
        std::map<uint32_t, int32_t> after;
    };
    // Inserting moves values up within the unbroken run of keys but makes no key for the last one:
    // 1, 2, 3 with 9 put at 1 becomes 1, 9, 2. Removing lowers the keys above the index by one,
    // even when the index itself is absent, so key 7 becomes 6.
    const Case cases[] = {
        {"insert into a run drops the last", {{0, 1}, {1, 2}, {2, 3}}, true, 9, 1, {{0, 1}, {1, 9}, {2, 2}}},
        {"insert at a gap", {{0, 1}, {2, 3}}, true, 9, 1, {{0, 1}, {1, 9}, {2, 3}}},
        {"insert into an empty array", {}, true, 9, 1, {}},
        {"remove renumbers", {{0, 1}, {1, 2}, {2, 3}, {7, 4}}, false, 0, 1, {{0, 1}, {1, 3}, {6, 4}}},
        {"remove an absent key", {{0, 1}, {2, 3}}, false, 0, 1, {{0, 1}, {1, 3}}},
        {"remove from an empty array", {}, false, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKIMemoryMap map = Make(c.before);
        if (c.insert)
            map.InsertAt(c.value, c.index);
        else
            map.RemoveIndex(c.index);
        EXPECT_EQ(Entries(map), c.after);
    }
    CKIMemoryMap map;
    // Reading an absent key gives 0 and also creates the entry, which is why the size is 1
    // afterwards.
    EXPECT_EQ(map.Get(4), 0);
    EXPECT_EQ(map.Size(), 1u);
}

TEST(KIScriptData, SavedSlotsKeepTheTemplateLayout)
{
    CDataObject data;
    data.CreateSlot(0, 0, 3);
    data.CreateSlot(2, 1, 2);
    data.SetValue(KIMakeRef(0, 0, 2), 42);
    data.FindArray(KIMakeRef(2, 1, 1))->SetAt(3, 33);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { data.Serialize(a); });
    // The digits are the kind and slot number, two each; an array adds its index, so Data020101 is
    // array 1 of slot 1 of kind 2.
    EXPECT_NE(text.find("<Data0000><fixedsize>3</>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Data020101><m_mapMem>"), std::string::npos) << text;

    CDataObject loaded;
    // The slots are created before loading, as a template would do; the text then fills in their
    // values.
    loaded.CreateSlot(0, 0, 3);
    loaded.CreateSlot(2, 1, 2);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.Serialize(a); }));
    EXPECT_EQ(loaded.GetItem(KIMakeRef(0, 0, 2)), 42);
    EXPECT_EQ(loaded.FindArray(KIMakeRef(2, 1, 1))->Get(3), 33);

    // A template with another size keeps its own values.
    CDataObject other;
    other.CreateSlot(0, 0, 4);
    other.SetValue(KIMakeRef(0, 0, 2), 7);
    LogCapture log;
    // The saved slot has three values and this one four, so the 42 in the text must not replace
    // the 7. The result of the load is left open.
    LoadArchiveText(text, [&](CTextArchive& a) { other.Serialize(a); });
    EXPECT_EQ(other.GetItem(KIMakeRef(0, 0, 2)), 7);
}
