// The console groups' command tables: a command's number is its row's place, so every row
// must carry its own number, a name no other row of the table has (names are found without
// regard to case) and an executor.
#include <gtest/gtest.h>

#include "app/DispatcherGameEngine.h"
#include "app/GeneralCommandGroup.h"
#include "app/HandleCommandGroup.h"
#include "core/PathFunctions.h"

#include <set>
#include <string>
#include <vector>

namespace {

struct TableRow {
    int32_t id;
    std::string name;
    bool hasExecutor;
};

template <class Group>
std::vector<TableRow> RowsOf()
{
    std::vector<TableRow> rows;
    for (const auto& row : Group::Commands())
        rows.push_back({row.id, row.name ? row.name : "", row.executor != nullptr});
    return rows;
}

struct Table {
    const char* group;
    std::vector<TableRow> rows;
};

TEST(CommandTables, EveryRowCarriesItsPlaceAUniqueNameAndAnExecutor)
{
    const Table tables[] = {
        {"root", RowsOf<CGeneralCommandGroup>()},
        {"Game", RowsOf<CDispatcherGameEngine>()},
        {"HM", RowsOf<CHandleCommandGroup>()},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.group);
        EXPECT_FALSE(table.rows.empty());
        std::set<std::string> names;
        for (size_t place = 0; place < table.rows.size(); ++place) {
            const TableRow& row = table.rows[place];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.id, static_cast<int32_t>(place));
            EXPECT_FALSE(row.name.empty());
            EXPECT_TRUE(row.hasExecutor);
            std::string lower = row.name;
            MakeLowerUmlaut(lower);
            EXPECT_TRUE(names.insert(lower).second) << "a second row of this name";
        }
    }
}

}  // namespace
