// A fog snapshot answers match rules the way its object did when last seen: the same
// evaluator, the same diplomacy; only the tests that need the living object fail on it.
#include "objects/HandleManagerWorld.h"
#include "WorldTestLevel.h"

#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/Area.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandle.h"
#include "world/DiscoveredHandleList.h"

#include <gtest/gtest.h>

using namespace world_test;

namespace {
// Builds a level with a house of player 1 and a tree, has the fog remember them, then puts the
// same match rules to the memory and to the living object. The living object's answer is the
// expected value, so the rule table carries no results of its own. The table runs once under the
// starting diplomacy and once after player 0 has made peace with player 1. The house's status has
// to be set before the fog update, or the two sides would describe different states.
constexpr int32_t kSnapshotMapSize = 32;
constexpr int32_t kSnapshotHouseMatch = 0x800FF;

// Sets the two mode words and leaves the other fields at their defaults; a rule that needs a
// property, mask or GUID is completed by the caller.
MatchRule SnapshotRule(uint32_t mode, uint32_t mode2 = 0)
{
    MatchRule rule;
    rule.m_Mode = mode;
    rule.m_Mode2 = mode2;
    return rule;
}

TEST(SnapshotRules, SnapshotAndObjectAgree)
{
    WorldTestLevel level(kSnapshotMapSize, 50);
    CHandleManager& hm = level.hm();
    hm.SetLocalPlayer(0);
    hm.World().GetFOGVisible()->Fill(true);
    hm.World().GetFOGDiscovered()->Fill(true);
    CHandle* house = level.CreateInCell(GUID_HOUSE, 1, 10, 10);
    CHandle* tree = level.CreateInCell(GUID_TREE, HANDLE_LIST_TREES, 20, 20);
    ASSERT_TRUE(house && tree);
    house->SetStatus(STATUS_CONSTRUCT, true);
    const CDiscoveredHandle* houseMemory = hm.World().GetDiscoveredList()->Find(house->GetHID());
    const CDiscoveredHandle* treeMemory = hm.World().GetDiscoveredList()->Find(tree->GetHID());
    ASSERT_TRUE(houseMemory && treeMemory);
    // The memory entries were looked up before this call and are read after it, so the update has
    // to work on them in place.
    hm.World().UpdateDiscovered(CellRect{0, 0, kSnapshotMapSize - 1, kSnapshotMapSize - 1});
    ASSERT_TRUE(houseMemory->HasSnapshot());

    MatchRule building = SnapshotRule(MM_CHECKPROPERTY);
    building.m_PropertyId = PROPERTY_BUILDING;
    MatchRule houseBits = SnapshotRule(MM_CHECKHANDLETYPE);
    houseBits.m_MatchCode = kSnapshotHouseMatch;
    MatchRule constructing = SnapshotRule(MM_CHECKSTATUS);
    constructing.m_StatusMask = STATUS_CONSTRUCT;
    MatchRule guid = SnapshotRule(MM_CHECKGUID);
    guid.m_MatchGUID = GUID_HOUSE;
    struct Case {
        const char* name;
        MatchRule rule;
    };
    const Case cases[] = {
        {"enemy list", SnapshotRule(MM_HL_ENEMYLIST)},
        {"friend list", SnapshotRule(MM_HL_FRIENDLIST)},
        {"own list", SnapshotRule(MM_HL_MYLIST)},
        {"tree list", SnapshotRule(MM_HL_TREELIST)},
        {"player lists", SnapshotRule(MM_HL_PLAYERLIST)},
        {"building", building},
        {"house bits", houseBits},
        {"under construction", constructing},
        {"GUID", guid},
        {"everything", SnapshotRule(MM_ANDALL)},
    };
    // Reads the diplomacy as it stands at the call. Ten rules, three players and two objects give
    // 60 comparisons a run.
    const auto compare = [&](const char* when) {
        for (const Case& c : cases)
            for (int32_t player : {0, 1, HANDLE_LIST_NEUTRAL})
                for (const auto& [object, memory] : {std::pair{house, houseMemory}, std::pair{tree, treeMemory}}) {
                    SCOPED_TRACE(testing::Message() << when << ": " << c.name << ", player " << player);
                    EXPECT_EQ(memory->Match(c.rule, player), object->Match(c.rule, player, nullptr));
                }
    };
    compare("war");
    // Peace between 0 and 1: the snapshot follows the same tables as the living object.
    hm.GetFog().SetEnemy(0, 1, false);
    hm.GetFog().SetFriend(0, 1, true);
    compare("peace");
    // Agreement alone would also hold if both sides missed the peace, so this pins the answer
    // itself.
    EXPECT_FALSE(houseMemory->Match(SnapshotRule(MM_HL_ENEMYLIST), 0));

    // Tests that ask the living object fail on its memory.
    EXPECT_FALSE(houseMemory->Match(SnapshotRule(0, MM2_CAN_FIGHT_FAR), 0));
}
} // namespace
