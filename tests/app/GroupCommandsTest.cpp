// The control-group commands of the key bindings (Ctrl+digit stores, the digit selects).
#include <gtest/gtest.h>

#include "app/GroupCommands.h"
#include "objects/ObjectTestWorld.h"

#include <optional>
#include <string>

namespace {

using Reply = std::optional<std::string>;

// Runs command lines through RunGroupCommand against a small world. Group 1 gets soldiers a and b,
// group 2 gets c, and each is then selected in turn. A group has to replace the selection, not add
// to it: the count is 2 after group 1 and 1 after group 2, where adding would give 3.
TEST(GroupCommands, StoreAndSelectTheLocalPlayersGroups)
{
    ObjectTestWorld world;
    world.hm().SetLocalPlayer(0);
    world.hm().GetFog().SetShowMode(0);
    CHandle* a = world.Create(GUID_SOLDIER, 0, 3, 4);
    CHandle* b = world.Create(GUID_SOLDIER, 0, 5, 4);
    CHandle* c = world.Create(GUID_SOLDIER, 0, 7, 4);
    ASSERT_TRUE(a && b && c);
    world.hm().GetSelection().SelectHandle(a, false);
    world.hm().GetSelection().SelectHandle(b, false);
    EXPECT_EQ(RunGroupCommand(&world.engine, "Game.HM.SetGroup 1"), Reply("Gruppe 1 gesetzt"));
    // SelectHandle with false adds to the selection, so without this clear group 2 would hold a, b
    // and c.
    world.hm().GetSelection().ClearSelection();
    world.hm().GetSelection().SelectHandle(c, false);
    // The lower-case line has to work like the mixed-case one above: command names match without
    // regard to case.
    EXPECT_EQ(RunGroupCommand(&world.engine, "game.hm.setgroup 2"), Reply("Gruppe 2 gesetzt"));
    EXPECT_EQ(RunGroupCommand(&world.engine, "Game.HM.SelectGroup 1"), Reply("Gruppe 1 gew\xE4hlt"));
    ASSERT_EQ(world.hm().GetSelection().GetSelectionCount(), 2);
    EXPECT_TRUE(world.hm().GetSelection().IsSelected(a));
    EXPECT_TRUE(world.hm().GetSelection().IsSelected(b));
    EXPECT_EQ(RunGroupCommand(&world.engine, "Game.HM.SelectGroup 2"), Reply("Gruppe 2 gew\xE4hlt"));
    ASSERT_EQ(world.hm().GetSelection().GetSelectionCount(), 1);
    EXPECT_TRUE(world.hm().GetSelection().IsSelected(c));
}

// A group command without a number from 0 to 9 is answered with the range message, while a line
// that is no group command gives nullopt, so a caller can tell "refused" from "not mine".
TEST(GroupCommands, RefuseWhatIsNoGroupAndLeaveOtherLinesAlone)
{
    ObjectTestWorld world;
    const struct {
        const char* line;
        Reply reply;
    } rows[] = {
        {"Game.HM.SetGroup 10", Reply("Gruppe 0 bis 9 erwartet.")},
        {"Game.HM.SetGroup -1", Reply("Gruppe 0 bis 9 erwartet.")},
        {"Game.HM.SelectGroup", Reply("Gruppe 0 bis 9 erwartet.")},
        {"Game.HM.SelectGroup x", Reply("Gruppe 0 bis 9 erwartet.")},
        {"ResetCamera", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RunGroupCommand(&world.engine, row.line), row.reply) << row.line;
    // Group 1 is a valid number, so this answer can only come from the missing engine.
    EXPECT_EQ(RunGroupCommand(nullptr, "Game.HM.SelectGroup 1"), Reply("Kein Spiel vorhanden."));
}

}  // namespace
