// Upgrade tables held by owning pointers as saved: a table loads back the same, none is an empty
// element that loads as a new empty table, and a damaged table fails the load with a log line.
#include "objects/HandleManagerEconomy.h"
#include "objects/UpgradeTable.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
using OwnedTable = std::unique_ptr<CUpgradeTable>;
using TablesByGuid = std::map<GUID, OwnedTable>;

OwnedTable Filled()
{
    auto table = std::make_unique<CUpgradeTable>();
    table->SetPercent(9001, UPGRADE_VALUE_FIRST, 25);
    table->SetPercent(9002, UPGRADE_VALUE_FIRST, -10);
    table->SetPercent(9001, UPGRADE_VALUE_LAST, 300);
    table->SetPercent(9003, 20, 7);
    return table;
}

std::string Save(OwnedTable& table)
{
    return SaveArchiveText([&](CTextArchive& a) { a.Member("t", table, 0); });
}

bool Load(const std::string& text, OwnedTable& table)
{
    return LoadArchiveText(text, [&](CTextArchive& a) { a.Member("t", table, 0); });
}

void ExpectSums(const CUpgradeTable& table, const std::map<int32_t, int32_t>& sums)
{
    for (int32_t v = UPGRADE_VALUE_FIRST; v <= UPGRADE_VALUE_LAST; ++v) {
        auto it = sums.find(v);
        EXPECT_EQ(table.GetSum(v), it == sums.end() ? 0 : it->second) << "value " << v;
    }
}
} // namespace

TEST(UpgradeTableSave, WhatIsSavedLoadsTheSame)
{
    OwnedTable table = Filled();
    const std::string text = Save(table);
    EXPECT_EQ(text.rfind("<t><m_Upgrade><fixedsize>26</><i0000><mapsize>2</><k0000>9001</><v0000>25</>", 0), 0u)
        << text;

    OwnedTable loaded;
    LogCapture log;
    ASSERT_TRUE(Load(text, loaded)) << log.All();
    ASSERT_NE(loaded, nullptr);
    ExpectSums(*loaded, {{UPGRADE_VALUE_FIRST, 15}, {20, 7}, {UPGRADE_VALUE_LAST, 300}});
    EXPECT_EQ(Save(loaded), text);
    EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
}

TEST(UpgradeTableSave, NoneIsAnEmptyElementAndLoadsAsANewTable)
{
    OwnedTable none;
    EXPECT_EQ(Save(none), "<t></>");

    // A table held before the load is replaced, not merged into.
    OwnedTable loaded = Filled();
    const CUpgradeTable* before = loaded.get();
    ASSERT_TRUE(Load("<t></>", loaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded.get(), before);
    EXPECT_TRUE(loaded->IsEmpty());

    // Within a map of tables as the handle manager keeps them: none comes back as an empty table.
    TablesByGuid tables[UPGRADE_LIST_COUNT];
    tables[0][120] = Filled();
    tables[0][121] = nullptr;
    tables[8][300] = std::make_unique<CUpgradeTable>();
    const auto body = [](TablesByGuid* t) {
        return [t](CTextArchive& a) { a.MemberMapArray("m_GuidUpgrades", t, UPGRADE_LIST_COUNT, 0); };
    };
    const std::string text = SaveArchiveText(body(tables));
    EXPECT_NE(text.find("<k0001>121</><v0001></>"), std::string::npos) << text;

    TablesByGuid back[UPGRADE_LIST_COUNT];
    ASSERT_TRUE(LoadArchiveText(text, body(back)));
    ASSERT_EQ(back[0].size(), 2u);
    ASSERT_NE(back[0][120], nullptr);
    ExpectSums(*back[0][120], {{UPGRADE_VALUE_FIRST, 15}, {20, 7}, {UPGRADE_VALUE_LAST, 300}});
    ASSERT_NE(back[0][121], nullptr);
    EXPECT_TRUE(back[0][121]->IsEmpty());
    ASSERT_EQ(back[8].size(), 1u);
    ASSERT_NE(back[8][300], nullptr);
    EXPECT_TRUE(back[8][300]->IsEmpty());

    // Saved again, the emptied none is a full table and everything else is unchanged.
    tables[0][121] = std::make_unique<CUpgradeTable>();
    EXPECT_EQ(SaveArchiveText(body(back)), SaveArchiveText(body(tables)));
}

TEST(UpgradeTableSave, DamagedTablesFailTheLoadWithALogLine)
{
    OwnedTable table = Filled();
    const std::string text = Save(table);
    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"fewer value maps", "<fixedsize>26</>", "<fixedsize>25</>"},
        {"more value maps", "<fixedsize>26</>", "<fixedsize>27</>"},
        {"a map longer than its entries", "<mapsize>2</>", "<mapsize>1000</>"},
        {"a negative map size", "<mapsize>2</>", "<mapsize>-1</>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = text;
        const size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, c.from.size(), c.to);
        LogCapture log;
        OwnedTable loaded;
        EXPECT_FALSE(Load(damaged, loaded));
        EXPECT_NE(loaded, nullptr);
        EXPECT_GE(log.Count(LOG_WARNING), 1u) << log.All();
    }
}
