// Unit groups: what a group command makes, who joins and leaves, speed matching, the slot
// layouts of move and attack groups, and the sub-groups that can follow one leader.
#include "WalkingCombatFakes.h"
#include "WalkingTestWorld.h"

#include "behaviours/combat/PropertyAttack.h"

#include "game/GameEngine.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "path/AttackGroup.h"
#include "path/GroupManager.h"
#include "path/MoveGroup.h"
#include "path/PathPlanner.h"
#include "path/UnitGroupRecord.h"
#include "world/SectorGrid.h"

#include "core/MemFile.h"
#include "core/TextArchive.h"

#include "support/LogCapture.h"
#include "support/WalkingProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

using namespace walk_test;

namespace unit_groups_test {

// Half a cell, which is also the spacing of the slots in the formations below.
constexpr Fixed kHalf = 2048;
// The most a move group's slot may stray from its place on each axis: 512 of 4096, an eighth of a
// cell.
constexpr Fixed kJitter = 512;
// Directions are degrees times 4096. -200 lies outside -180 to 180, so it cannot be mistaken for a
// real direction.
constexpr Fixed kNoDirection = -200 * 4096;
constexpr int32_t kTypeMove = 4;

class UnitGroups : public ::testing::Test {
protected:
    // The body runs before the member t is destroyed, so the groups go while their units and the
    // handle manager still exist.
    ~UnitGroups() override { t.hm().GetGroupManager().Clear(); }

    // A group command for the units, the first listed first.
    static CMessageBlock Command(const std::vector<CHandle*>& units, int32_t type, Fixed x, Fixed z,
                                 Fixed direction = kNoDirection)
    {
        CGroupCommandMsg msg;
        msg.Create(static_cast<int32_t>(units.size()), x, z, -1, type, direction, -1, 0);
        // Units are added from last to first, which makes the finished block list them in the
        // order given. Tests rely on that order, because the first unit becomes the leader.
        for (auto it = units.rbegin(); it != units.rend(); ++it)
            msg.AddUnit((*it)->GetHID());
        // The block belongs to the local message, so it is handed out as a copy.
        return *msg.GetBlock();
    }
    CUnitGroup* Make(const std::vector<CHandle*>& units, int32_t type, Fixed x = Cells(40), Fixed z = Cells(40),
                     Fixed direction = kNoDirection)
    {
        return t.hm().GetGroupManager().CreateGroup(&t.hm(), Command(units, type, x, z, direction));
    }
    // Asks the unit itself which group it believes it is in. That can differ from what the group
    // says: a silent removal takes the unit off the group's list without telling it.
    static int32_t GroupOf(CHandle* unit)
    {
        return unit->SendMessage(CMessageBlock(PMSG_PTTOPT_GETGROUPID, {}));
    }
    // Soldiers in neighbouring cells along x, created from left to right. Tests that rebuild the
    // same objects in a second world depend on this order, since it decides the HIDs.
    std::vector<CHandle*> Row(int32_t count, int32_t cx, int32_t cz)
    {
        std::vector<CHandle*> units;
        for (int32_t i = 0; i < count; ++i)
            units.push_back(t.Soldier(cx + i, cz));
        return units;
    }

    WalkingTestWorld t;
};

TEST_F(UnitGroups, TheOrderTypeChoosesTheGroupClassAndSpeedMatching)
{
    struct Case {
        const char* name;
        int32_t type;
        int32_t kind;
        bool attack;
        bool matching;
    };
    // Types 1 to 3 keep their number as the kind and make attack groups. Type 4 makes a move group
    // of kind 0 that still matches speeds, while 0 and the unknown 9 both end as a plain group
    // without speed matching.
    const Case cases[] = {
        {"line", 1, 1, true, true},  {"ring", 2, 2, true, true},  {"wedge", 3, 3, true, true},
        {"move", 4, 0, false, true}, {"plain", 0, 0, false, false}, {"unknown", 9, 0, false, false},
    };
    // The same two units serve for every case. Each new group draws them out of the one before,
    // which disappears with its last member, so just one group is left at the end.
    const std::vector<CHandle*> units = Row(2, 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnitGroup* group = Make(units, c.type);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetKind(), c.kind);
        EXPECT_EQ(dynamic_cast<CAttackGroup*>(group) != nullptr, c.attack);
        EXPECT_EQ(group->GetSlowestCount() != GROUP_SPEED_MATCHING_OFF, c.matching);
        EXPECT_EQ(group->GetMemberCount(), 2);
        for (CHandle* u : units)
            EXPECT_EQ(GroupOf(u), group->GetID()) << "a unit belongs to the group made last";
        EXPECT_TRUE(group->AllowsPassThrough());
    }
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1) << "each new group took the units from the one before";
}

// An attack order to one member of a battle formation reaches the others as an interrupting
// copy that carries the group's id; their copies are not passed on again.
TEST_F(UnitGroups, AnAttackOrderReachesTheOtherMembersOfABattleFormationOnce)
{
    struct Case {
        const char* name;
        int32_t type;
        std::vector<int32_t> order;
        bool passedOn;
    };
    // An order at an object has two parameters, one at a point has -1 first and five in all. The
    // third case already carries a group id as its extra last parameter, which marks it as a copy
    // and must stop it from going round again.
    const Case cases[] = {
        {"line, an object", 1, {0, 0}, true},
        {"wedge, a point", 3, {-1, 0, 640, 0, 640}, true},
        {"ring, a copy from the group", 2, {0, 0, 7}, false},
        {"a move group", 4, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index gives each round its own row, two cells apart, because the soldiers of
        // the earlier rounds stay in the world.
        const std::vector<CHandle*> units = Row(3, 10, 10 + 2 * int32_t(&c - cases));
        for (CHandle* u : units)
            Install<CPropertyAttack>(u, PROPERTY_ATTACK);
        CHandle* enemy = t.world.Create(GUID_SOLDIER, 2, 30, 30);
        CUnitGroup* group = Make(units, c.type);
        ASSERT_NE(group, nullptr);
        CMessageBlock order = CMessageBlock::WithCount(PMSG_ATTACK, int32_t(c.order.size()));
        for (size_t i = 0; i < c.order.size(); ++i)
            order.SetParam(int32_t(i), c.order[i]);
        // The 0 in the table only holds the place of the target, whose HID is not known until the
        // enemy has been created. The point order keeps its -1.
        if (c.order[0] == 0)
            order.SetParam(0, enemy->GetHID());
        units[0]->IssueOrder(COrder(order));
        // The unit that was given the order acts on it at once, so nothing waits in its queue. The
        // others must find theirs queued.
        EXPECT_TRUE(units[0]->GetMessageQueue().IsEmpty());
        for (size_t i = 1; i < units.size(); ++i) {
            const CMessageQueue& queue = units[i]->GetMessageQueue();
            if (!c.passedOn) {
                EXPECT_TRUE(queue.IsEmpty());
                continue;
            }
            ASSERT_EQ(queue.GetCount(), 1);
            const CMessageQueueEntry& entry = queue.GetEntries().front();
            ASSERT_TRUE(entry.IsMessage());
            EXPECT_TRUE(entry.IsInterrupting());
            const CMessageBlock& copy = *entry.m_Message;
            // The copy is the order plus one parameter at the end: two become three for an object,
            // five become six for a point. All the earlier parameters must arrive unchanged.
            ASSERT_EQ(copy.Count(), order.Count() + 1);
            for (int32_t p = 0; p < order.Count(); ++p)
                EXPECT_EQ(copy.Param(p), order.Param(p));
            EXPECT_EQ(copy.Param(order.Count()), group->GetID());
        }
        // The members carry their copies out without sending any further.
        for (size_t i = 1; i < units.size(); ++i)
            units[i]->RunMessageQueue();
        for (CHandle* u : units)
            EXPECT_TRUE(u->GetMessageQueue().IsEmpty());
        // Ends this round's group while the soldiers stay, so the next case starts without groups.
        t.hm().GetGroupManager().Clear();
    }
}

TEST_F(UnitGroups, OnlyLivingWalkersJoinAndAGroupWithoutMembersIsNotMade)
{
    std::vector<CHandle*> units = Row(3, 10, 10);
    // The dead soldier still has its handle, so it is the status that must keep it out and not a
    // missing object.
    units[1]->SetStatus(STATUS_DIED, true);
    CHandle* house = t.world.Create(GUID_HOUSE, 1, 20, 20);
    units.push_back(house);
    CUnitGroup* group = Make(units, kTypeMove);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->HasMember(units[0]->GetHID()));
    EXPECT_FALSE(group->HasMember(units[1]->GetHID())) << "a dead unit";
    EXPECT_FALSE(group->HasMember(house->GetHID())) << "no walking behaviour";
    EXPECT_EQ(group->GetMemberCount(), 2);

    // Neither of these two may join, so creation yields null and leaves no empty group behind; the
    // count still shows just the group made above.
    EXPECT_EQ(Make({units[1], house}, kTypeMove), nullptr);
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1);
}

TEST_F(UnitGroups, ANewLevelCountsGroupIdsFromZeroAgain)
{
    // Takes id 0, so that the second group's id 1 proves the counter has moved before the level is
    // cleared.
    ASSERT_NE(Make(Row(2, 10, 10), kTypeMove), nullptr);
    CUnitGroup* group = Make(Row(2, 20, 20), kTypeMove);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetID(), 1);
    // The level's objects go, and with them its groups and the ids they used.
    t.hm().DeleteAllHandles();
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 0);
    group = Make(Row(2, 10, 10), kTypeMove);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetID(), 0);
}

TEST_F(UnitGroups, TheIdCounterSkipsMinusOneAndWraps)
{
    const std::vector<CHandle*> units = Row(2, 10, 10);
    t.hm().GetGroupManager().SetNextGroupID(-1);
    // The failed attempt still uses up the number: the counter goes from -1 to 0, so the same
    // command succeeds the second time. Callers have to cope with a null result here.
    EXPECT_EQ(Make(units, kTypeMove), nullptr) << "the id -1 names no group";
    CUnitGroup* group = Make(units, kTypeMove);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetID(), 0);
    EXPECT_EQ(t.hm().GetGroupManager().FindGroup(GROUP_NONE), nullptr);
    EXPECT_EQ(t.hm().GetGroupManager().FindGroup(12345), nullptr);
}

TEST_F(UnitGroups, JoiningAnotherGroupLeavesTheOldOneWhichGoesWithItsLastMember)
{
    CGroupManager& groups = t.hm().GetGroupManager();
    const std::vector<CHandle*> units = Row(3, 10, 10);
    CUnitGroup* first = Make({units[0], units[1]}, kTypeMove);
    ASSERT_NE(first, nullptr);
    // The id is kept because the first group is destroyed further down when its last member moves
    // over. After that its pointer may not be used, and only a lookup by id can tell that it is
    // gone.
    const int32_t firstID = first->GetID();
    CUnitGroup* second = Make({units[1], units[2]}, kTypeMove);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->HasMember(units[1]->GetHID()));
    EXPECT_EQ(first->GetMemberCount(), 1);

    // The unit does not have to be removed from its old group first; joining does that. A second
    // attempt changes nothing and returns false.
    EXPECT_TRUE(groups.AddToGroup(second, units[0]));
    EXPECT_EQ(groups.FindGroup(firstID), nullptr) << "the old group lost its last member";
    EXPECT_FALSE(groups.AddToGroup(second, units[0])) << "already a member";
    EXPECT_EQ(second->GetMemberCount(), 3);

    struct Case {
        const char* name;
        bool silent;
        int32_t groupAfter;
    };
    // Both removals take the unit off the group's list. Told silently or not makes a difference
    // only to the unit: the silent one still reports the old group id, the other reports
    // GROUP_NONE. Removing either again returns false.
    for (const Case& c : {Case{"silent", true, second->GetID()}, Case{"told", false, GROUP_NONE}}) {
        SCOPED_TRACE(c.name);
        CHandle* unit = c.silent ? units[0] : units[1];
        EXPECT_TRUE(groups.RemoveFromGroup(second, unit, unit->GetHID(), c.silent));
        EXPECT_EQ(GroupOf(unit), c.groupAfter);
        EXPECT_FALSE(groups.RemoveFromGroup(second, unit, unit->GetHID(), c.silent)) << "not a member any more";
    }
    // The pointer passed in last reports whether the group survived. It starts as the group and
    // comes back null once the last member is out, which warns the caller that the group no longer
    // exists.
    CUnitGroup* left = second;
    EXPECT_TRUE(groups.RemoveFromGroup(second, units[2], units[2]->GetHID(), false, &left));
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(groups.GetGroupCount(), 0);
}

TEST_F(UnitGroups, TheSlowestMemberSetsTheSpeedUntilItLeaves)
{
    const std::vector<CHandle*> units = Row(3, 10, 10);
    const Fixed speeds[] = {kSoldierSpeed, kSoldierSpeed / 2, kSoldierSpeed / 2};
    // The speeds are set before the group is made, because it takes up its members' cruising
    // speeds as they join. Two equal slow ones are needed to see the counter at work.
    for (size_t i = 0; i < units.size(); ++i)
        WalkingProbe(WalkingTestWorld::Walk(units[i])).m_SpeedInfo.m_CruisingSpeed = speeds[i];
    CUnitGroup* group = Make(units, kTypeMove);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSlowestSpeed(), kSoldierSpeed / 2);
    EXPECT_EQ(group->GetSlowestCount(), 2);
    // The order is what brings the common speed to the members; the check after it finds the fast
    // first soldier slowed to half as well.
    ASSERT_TRUE(group->SetOrder(0x201, std::nullopt, std::nullopt));
    for (CHandle* u : units)
        EXPECT_EQ(WalkingProbe(WalkingTestWorld::Walk(u)).m_SpeedInfo.m_DefaultSpeed, kSoldierSpeed / 2) << "everyone walks as slowly";

    // One of two equally slow members leaves, so the group speed must stay. Only when the second
    // goes does the group have to look for a new slowest member and find the full speed of the
    // first soldier.
    t.hm().GetGroupManager().RemoveFromGroup(group, units[1], units[1]->GetHID(), false);
    EXPECT_EQ(group->GetSlowestSpeed(), kSoldierSpeed / 2) << "one slow member is left";
    EXPECT_EQ(WalkingProbe(WalkingTestWorld::Walk(units[1])).m_SpeedInfo.m_DefaultSpeed, kSoldierSpeed / 2)
        << "a leaving member walks at its own cruising speed again";
    t.hm().GetGroupManager().RemoveFromGroup(group, units[2], units[2]->GetHID(), false);
    EXPECT_EQ(group->GetSlowestSpeed(), kSoldierSpeed);
    EXPECT_EQ(group->GetSlowestCount(), 1);
    EXPECT_EQ(WalkingProbe(WalkingTestWorld::Walk(units[0])).m_SpeedInfo.m_DefaultSpeed, kSoldierSpeed)
        << "the remaining member was told the new group speed";
}

TEST_F(UnitGroups, ACommandContinuesAGroupOnlyForTheSameUnitsAndFormation)
{
    const std::vector<CHandle*> units = Row(3, 10, 10);
    CHandle* stranger = t.Soldier(20, 20);
    CUnitGroup* group = Make({units[0], units[1]}, 1, Cells(40), Cells(40), 90 * 4096);
    ASSERT_NE(group, nullptr);
    struct Case {
        const char* name;
        std::vector<CHandle*> units;
        int32_t type;
        bool same;
        Fixed directionAfter;
    };
    // The order in which units are named does not count, only the set of them, as the first case
    // shows by swapping the two. The last column is the direction in the command after the
    // comparison, which the call may change.
    const Case cases[] = {
        {"same units and formation", {units[1], units[0]}, 1, true, kNoDirection},
        {"another formation takes the group's direction", {units[0], units[1]}, 2, false, 90 * 4096},
        {"one unit more", {units[0], units[1], units[2]}, 1, false, kNoDirection},
        {"another unit", {units[0], stranger}, 1, false, kNoDirection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBlock block = Command(c.units, c.type, Cells(30), Cells(30));
        CGroupCommandMsg msg(&block);
        // The comparison can write to the message: for the same units in another formation the
        // command, given without a direction, takes over the group's 90 degrees. It makes no
        // group, so all cases are compared with the same one.
        EXPECT_EQ(group->IsSameCommand(msg), c.same);
        EXPECT_EQ(msg.GetArg4(), c.directionAfter);
    }
}

TEST_F(UnitGroups, FiveUnitsNearTheirSlotsTakeTheFirstRowAndEveryJitterComesFromTheGameTable)
{
    // Centre (12.5, 10.5): slot i's place is each unit's own cell.
    std::vector<CHandle*> units = {t.Soldier(12, 10), t.Soldier(11, 10), t.Soldier(13, 10), t.Soldier(10, 10),
                                   t.Soldier(14, 10)};
    // The row's columns in 0.5 steps are (0, -1, +1, -2, +2), which slot i's unit stands at
    // only when the spacing were 1.0; move them to half-cell spacing around the centre.
    const Fixed columns[] = {0, -kHalf, kHalf, -2 * kHalf, 2 * kHalf};
    for (size_t i = 0; i < units.size(); ++i)
        units[i]->SetPosition(CPoint3D(CPoint2D(Cells(12.5) + columns[i], Cells(10.5)), 0), false, false);
    // Read before the group is made, since making it draws from the game's random table. Five
    // members with two draws each move the index by 10; any other number would put later draws out
    // of step.
    const int32_t before = t.world.engine.GetRandomIndex();
    CUnitGroup* group = Make(units, kTypeMove);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(t.world.engine.GetRandomIndex(), before + 10) << "two draws (x, z) per member";
    // The columns lie evenly on both sides, so the average of the positions is exactly the middle
    // unit's 12.5.
    EXPECT_EQ(group->GetCentre().m_x, Cells(12.5));
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        CPoint2D offset;
        ASSERT_TRUE(group->GetOffset(units[i]->GetHID(), offset));
        EXPECT_LE(std::abs(offset.m_x - columns[i]), kJitter);
        EXPECT_LE(std::abs(offset.m_z), kJitter);
    }
    // Another game in the same state draws the same jitter.
    WalkingTestWorld again;
    std::vector<CHandle*> copies;
    for (size_t i = 0; i < units.size(); ++i) {
        copies.push_back(again.Soldier(10, 10));
        copies.back()->SetPosition(CPoint3D(CPoint2D(Cells(12.5) + columns[i], Cells(10.5)), 0), false, false);
    }
    CUnitGroup* copy = again.hm().GetGroupManager().CreateGroup(&again.hm(), Command(copies, kTypeMove, Cells(40), Cells(40)));
    ASSERT_NE(copy, nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
        CPoint2D a, b;
        group->GetOffset(units[i]->GetHID(), a);
        copy->GetOffset(copies[i]->GetHID(), b);
        EXPECT_EQ(a.m_x, b.m_x);
        EXPECT_EQ(a.m_z, b.m_z);
    }
    t.hm().GetGroupManager().Clear();
}

TEST_F(UnitGroups, AttackFormationsTurnWithTheGroupDirectionAndSkipBlockedSlots)
{
    struct Case {
        const char* name;
        Fixed direction;
        bool blockCentre;
        // Offsets of the nearest unit to each slot, in half cells, in the order the slots fill.
        std::vector<std::pair<int32_t, int32_t>> offsets;
    };
    const Case cases[] = {
        // -90 degrees turns the layout by 0: slots 0, 1, 2 at x 0, -0.5, +0.5.
        {"facing -90", -90 * 4096, false, {{0, 0}, {-1, 0}, {1, 0}}},
        // 0 degrees turns it by -90 degrees: x' = -z, z' = x.
        {"facing 0", 0, false, {{0, 0}, {0, -1}, {0, 1}}},
        // The centre cell is blocked: later slots' unturned places are tried instead (which
        // ones depends on the soldiers' radius; none stands on the blocked cell).
        {"centre blocked", -90 * 4096, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld world;
        // Three soldiers in a row; the middle one stands on the centre.
        std::vector<CHandle*> units = {world.Soldier(20, 20), world.Soldier(21, 20), world.Soldier(22, 20)};
        // Blocked after the soldiers are placed but before the group is made, because the slots
        // are chosen while it is being made.
        if (c.blockCentre)
            world.Block(21, 20);
        CMessageBlock block = Command(units, GROUP_FORMATION_WEDGE, Cells(40), Cells(40), c.direction);
        CUnitGroup* group = world.hm().GetGroupManager().CreateGroup(&world.hm(), block);
        ASSERT_NE(group, nullptr);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (CHandle* u : units) {
            CPoint2D o;
            ASSERT_TRUE(group->GetOffset(u->GetHID(), o));
            // Offsets are turned into half cells to match the table. The remainder is checked as
            // well, since the division would hide a small stray: 2100 / 2048 is also 1.
            got.push_back({o.m_x / kHalf, o.m_z / kHalf});
            EXPECT_EQ(o.m_x % kHalf, 0) << "attack slots have no jitter";
        }
        // Both lists are sorted, so the test fixes which slots are taken and not which soldier
        // takes which. Sorting also puts equal slots side by side, which the search for duplicates
        // needs.
        std::sort(got.begin(), got.end());
        if (c.blockCentre) {
            for (CHandle* u : units) {
                CPoint2D o;
                group->GetOffset(u->GetHID(), o);
                // Offsets are relative to the group's centre, so the centre is added back to get
                // the place on the map whose cost is asked.
                const CPoint2D place = group->GetCentre() + o;
                EXPECT_LT(world.hm().GetSectorGrid()->GetStaticCostForUnit(place.m_x, place.m_z, u, 0), PATH_COST_BLOCKED);
                EXPECT_FALSE(o.m_x == 0 && o.m_z == 0);
            }
            EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "every slot once";
        } else {
            std::vector<std::pair<int32_t, int32_t>> want = c.offsets;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
        world.hm().GetGroupManager().Clear();
    }
}

TEST_F(UnitGroups, MembersThatCannotSeeTheirLeaderLeadTheirOwnSubGroup)
{
    struct Case {
        const char* name;
        int32_t secondX;
        bool wall;
        size_t leaders;
    };
    // The two soldiers stand two cells apart in the first two cases, and the wall in column 11
    // runs between them from row 5 to 15. In the last case the way is clear and the distance of
    // four cells alone separates them. Each sub-group has one leader, so the number of sub-groups
    // is the number of leaders.
    const Case cases[] = {
        {"side by side", 12, false, 1},
        {"a wall between", 12, true, 2},
        {"too far apart", 14, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingTestWorld world;
        std::vector<CHandle*> units = {world.Soldier(10, 10), world.Soldier(c.secondX, 10)};
        if (c.wall)
            world.BlockRect(11, 5, 11, 15);
        CUnitGroup* group = world.hm().GetGroupManager().CreateGroup(&world.hm(), Command(units, kTypeMove, Cells(40), Cells(40)));
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->SetOrder(0x201, std::nullopt, std::nullopt));
        EXPECT_EQ(group->GetSubGroups().size(), c.leaders);
        EXPECT_EQ(group->GetSubGroups().begin()->first, units[0]->GetHID()) << "the first member leads";
        world.hm().GetGroupManager().Clear();
    }
}

TEST_F(UnitGroups, AMoveGroupWithoutTargetPointRefusesTheOrderAndDissolvesWholly)
{
    const std::vector<CHandle*> units = Row(3, 10, 10);
    // A group can be made with a negative target, but it cannot be sent there: creation succeeds,
    // and it is SetOrder that refuses and returns false.
    CUnitGroup* group = Make(units, kTypeMove, -4096, -4096);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->SetOrder(0x201, std::nullopt, std::nullopt));
    // A member that vanished does not keep the group alive.
    t.hm().DeleteHandle(units[2]->GetHID());
    // The third soldier was deleted just before, so dissolving must work without it and still tell
    // the two remaining ones that they have no group.
    t.hm().GetGroupManager().Dissolve(group);
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 0);
    EXPECT_EQ(GroupOf(units[0]), GROUP_NONE);
    EXPECT_EQ(GroupOf(units[1]), GROUP_NONE);
}

TEST_F(UnitGroups, AMemberThatTakesItsOwnOrderLeavesItsGroupButABannerMemberStays)
{
    const std::vector<CHandle*> units = Row(3, 10, 10);
    CUnitGroup* group = Make(units, kTypeMove);
    ASSERT_NE(group, nullptr);
    // The last parameter holds the order's flags. 0x201 lacks bit 8, so the soldier takes this as
    // an order of its own and leaves; the next one has 0x209, which is the same with bit 8 added.
    CMessageBlock walk(PMSG_PTTOPT_FINDTO, {Cells(30), Cells(30), 0, kNoDirection, 5, 1});
    units[0]->IssueOrder(t.Order(walk));
    EXPECT_EQ(GroupOf(units[0]), GROUP_NONE);
    EXPECT_FALSE(group->HasMember(units[0]->GetHID()));

    // A group order (flag 8) keeps the member.
    CMessageBlock groupWalk(PMSG_PTTOPT_FINDTO, {Cells(30), Cells(30), 0, kNoDirection, 5, 0x209});
    units[1]->IssueOrder(t.Order(groupWalk));
    EXPECT_TRUE(group->HasMember(units[1]->GetHID()));
}

TEST_F(UnitGroups, AManagerThatEndsTakesItsGroupsWithIt)
{
    {
        // Each world has its own group manager, so the sum of 2 is one group in each. At the end
        // of this block only the inner world is destroyed.
        WalkingTestWorld other;
        std::vector<CHandle*> units = {other.Soldier(5, 5), other.Soldier(6, 5)};
        ASSERT_NE(other.hm().GetGroupManager().CreateGroup(&other.hm(), Command(units, kTypeMove, Cells(9), Cells(9))), nullptr);
        ASSERT_NE(Make(Row(2, 10, 10), kTypeMove), nullptr);
        EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount() + other.hm().GetGroupManager().GetGroupCount(), 2);
    }
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1) << "only the ended manager's group went";
}

// Writes through the archive into memory; the false given to Attach selects writing, and
// LoadGroups passes true to read. The bytes are copied into the string before the file goes out of
// scope.
std::string SaveGroups(CHandleManager& manager)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    manager.GetGroupManager().Serialize(archive, &manager);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Returns void because ASSERT_TRUE needs it. A failed Attach ends only this helper, so callers
// still check what was loaded.
void LoadGroups(const std::string& text, CHandleManager& manager)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    ASSERT_TRUE(archive.Attach(&file, true));
    manager.GetGroupManager().Serialize(archive, &manager);
}

TEST_F(UnitGroups, AGroupIsSavedWithItsGameAndALoadedOneGoesOnTheSame)
{
    const std::vector<CHandle*> units = Row(6, 10, 10);
    CUnitGroup* group = Make({units[0], units[1], units[2], units[3]}, GROUP_FORMATION_WEDGE, Cells(40), Cells(40), 0);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->SetOrder(0x201, std::nullopt, std::nullopt));
    // Ids are noted while the groups exist. Their pointers are useless after RemoveGroupsOf below,
    // and in the other world the groups have to be looked up by id anyway.
    const int32_t id = group->GetID();
    CUnitGroup* second = Make({units[4], units[5]}, kTypeMove, Cells(30), Cells(30));
    ASSERT_NE(second, nullptr);
    const int32_t secondID = second->GetID();
    const std::string saved = SaveGroups(t.hm());

    // The same game loaded elsewhere: the same objects under the same HIDs.
    WalkingTestWorld other;
    std::vector<CHandle*> copies;
    for (int32_t i = 0; i < 6; ++i)
        copies.push_back(other.Soldier(10 + i, 10));
    // Groups are saved by HID, so loading makes sense only if the second world gave the same
    // numbers. Creating as many soldiers in the same order does that, and the last one is checked
    // for it.
    ASSERT_EQ(copies[5]->GetHID(), units[5]->GetHID());
    t.hm().GetGroupManager().RemoveGroupsOf(&t.hm());
    LoadGroups(saved, other.hm());
    CUnitGroup* loaded = other.hm().GetGroupManager().FindGroup(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetHandleManager(), &other.hm());
    EXPECT_EQ(loaded->GetKind(), GROUP_FORMATION_WEDGE);
    EXPECT_EQ(loaded->GetMembers().size(), 4u);
    EXPECT_EQ(loaded->GetSubGroups().size(), 1u);
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(GroupOf(copies[i]), i < 4 ? id : secondID) << "members learn their group again";
    // Saving the loaded groups must give the same text, so a member that is lost or altered on the
    // way through the archive shows up here.
    EXPECT_EQ(SaveGroups(other.hm()), saved) << "saved again, the text is the same";

    // A repeated order for the same units continues the loaded group, as it would the saved one.
    CMessageBlock again = Command({copies[0], copies[1], copies[2], copies[3]}, GROUP_FORMATION_WEDGE, Cells(30), Cells(30), 0);
    CGroupCommandMsg msg(&again);
    EXPECT_TRUE(loaded->IsSameCommand(msg));

    // Records that contradict themselves are dropped; the good one beside them is kept.
    other.hm().GetGroupManager().RemoveGroupsOf(&other.hm());
    // Three records written by hand: 50 is sound, 51 names one unit twice, and 52 holds an offset
    // for a unit it does not list. The next id is 53, above all of them.
    std::list<CUnitGroupRecord> records(3);
    auto it = records.begin();
    it->m_GroupID = 50;
    it->m_Members = {copies[0]->GetHID(), copies[1]->GetHID()};
    (++it)->m_GroupID = 51;
    it->m_Members = {copies[2]->GetHID(), copies[2]->GetHID()};
    (++it)->m_GroupID = 52;
    it->m_Members = {copies[3]->GetHID()};
    it->m_OffsetMap[copies[0]->GetHID()] = CPoint2D(0, 0);
    int32_t next = 53;
    CMemFile file;
    CTextArchive out;
    out.Attach(&file, false);
    // Written under the names and in the order that loading expects, with the counter before the
    // list of groups.
    out.MemberInt("m_NextGroupID", next, 0);
    out.MemberList("m_UnitGroups", records, 0);
    LoadGroups(std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength())),
               other.hm());
    EXPECT_NE(other.hm().GetGroupManager().FindGroup(50), nullptr);
    EXPECT_EQ(other.hm().GetGroupManager().FindGroup(51), nullptr) << "a member twice";
    EXPECT_EQ(other.hm().GetGroupManager().FindGroup(52), nullptr) << "an offset of a unit that is not a member";
}

TEST_F(UnitGroups, ASavedGroupOfObjectsThatAreNotOnePlayersUnitsIsDropped)
{
    CHandle* a = t.Soldier(10, 10);
    CHandle* b = t.Soldier(12, 10);
    CHandle* foreign = t.world.Create(GUID_SOLDIER, 2, 14, 10);
    CHandle* tree = t.world.Create(GUID_TREE, HANDLE_LIST_TREES, 16, 16);
    CHandle* house = t.world.Create(GUID_HOUSE, 1, 20, 20);
    ASSERT_TRUE(a && b && foreign && tree && house);
    struct Case {
        const char* name;
        std::list<int32_t> members;
        bool kept;
    };
    // The first soldier is in every record, so the second member alone decides. One foreign object
    // is enough to drop the whole group, not just that member.
    const Case cases[] = {
        {"two units of the player", {a->GetHID(), b->GetHID()}, true},
        {"a tree", {a->GetHID(), tree->GetHID()}, false},
        {"a house", {a->GetHID(), house->GetHID()}, false},
        {"an object that is not there", {a->GetHID(), MakeHID(40, 1, 1)}, false},
        {"another player's unit", {a->GetHID(), foreign->GetHID()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the group of the case before. All cases use id 60, so a leftover would be found
        // and taken for the new one.
        t.hm().GetGroupManager().RemoveGroupsOf(&t.hm());
        std::list<CUnitGroupRecord> records(1);
        records.front().m_GroupID = 60;
        records.front().m_Members = c.members;
        int32_t next = 61;
        CMemFile file;
        CTextArchive out;
        out.Attach(&file, false);
        out.MemberInt("m_NextGroupID", next, 0);
        out.MemberList("m_UnitGroups", records, 0);
        LogCapture log;
        LoadGroups(std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength())),
                   t.hm());
        EXPECT_EQ(t.hm().GetGroupManager().FindGroup(60) != nullptr, c.kept);
        // The log text says that something is not a unit of the player. It must appear exactly
        // when the group is dropped, so the valid case also proves that no false complaint is
        // written.
        EXPECT_EQ(log.Contains("ist keine Einheit des Spielers"), !c.kept) << log.All();
    }
    t.hm().GetGroupManager().RemoveGroupsOf(&t.hm());
}

TEST_F(UnitGroups, ASavedGroupWhoseTargetsOrSubGroupsNameNoMemberIsDropped)
{
    CHandle* a = t.Soldier(10, 10);
    CHandle* b = t.Soldier(12, 10);
    CHandle* tree = t.world.Create(GUID_TREE, HANDLE_LIST_TREES, 16, 16);
    CHandle* house = t.world.Create(GUID_HOUSE, 1, 20, 20);
    ASSERT_TRUE(a && b && tree && house);
    const HID ha = a->GetHID(), hb = b->GetHID();
    struct Case {
        const char* name;
        std::function<void(CUnitGroupRecord&)> edit;
        const char* log;  // null: the group is kept
    };
    // Each bad case changes one field of a record that is otherwise valid, so the log must name
    // just that field. The target list starts with a unit's HID, and the sub-group list starts
    // with the leader and ends with its follower. A path leader is valid only if it also leads a
    // sub-group, which is why the first case fills both.
    const Case cases[] = {
        {"targets, offsets and a sub-group of its members",
         [&](CUnitGroupRecord& r) {
             r.m_TargetMap = {ha, 4096, 4096, 0};
             r.m_OffsetMap[hb] = CPoint2D(4096, 0);
             r.m_SubGroups = {ha, 1, hb};
             r.m_PathLeaders = {ha};
             r.m_KindLists[0] = {hb};
         },
         nullptr},
        {"a target for a tree", [&](CUnitGroupRecord& r) { r.m_TargetMap = {tree->GetHID(), 4096, 4096, 0}; },
         "m_TargetMap nennt"},
        {"an offset for a house", [&](CUnitGroupRecord& r) { r.m_OffsetMap[house->GetHID()] = CPoint2D(0, 0); },
         "m_OffsetMap nennt"},
        {"a sub-group led by a house", [&](CUnitGroupRecord& r) { r.m_SubGroups = {house->GetHID(), 1, hb}; },
         "m_SubGroups nennt"},
        {"a follower of HID -1", [&](CUnitGroupRecord& r) { r.m_SubGroups = {ha, 1, HID_INVALID}; }, "m_SubGroups nennt"},
        {"a path leader who leads none", [&](CUnitGroupRecord& r) { r.m_PathLeaders = {hb}; }, "m_PathLeaders nennt"},
        {"a kind list naming an object gone", [&](CUnitGroupRecord& r) { r.m_KindLists[2] = {MakeHID(40, 1, 1)}; },
         "m_KindLists nennt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.hm().GetGroupManager().RemoveGroupsOf(&t.hm());
        std::list<CUnitGroupRecord> records(1);
        records.front().m_GroupID = 70;
        records.front().m_Members = {ha, hb};
        // The record is valid before the edit, with two living members, so whatever gets it
        // dropped comes from the edit.
        c.edit(records.front());
        int32_t next = 71;
        CMemFile file;
        CTextArchive out;
        out.Attach(&file, false);
        out.MemberInt("m_NextGroupID", next, 0);
        out.MemberList("m_UnitGroups", records, 0);
        LogCapture log;
        LoadGroups(std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength())),
                   t.hm());
        EXPECT_EQ(t.hm().GetGroupManager().FindGroup(70) != nullptr, c.log == nullptr) << log.All();
        // A dropped group writes two things: which field named a wrong object, and that group 70
        // was discarded.
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
            EXPECT_TRUE(log.Contains("Gruppe 70 verworfen")) << log.All();
        }
    }
    t.hm().GetGroupManager().RemoveGroupsOf(&t.hm());
}

// Whether the group, saved, loads again in a copy of the world.
bool LoadsAgain(const std::vector<CHandle*>& units, int32_t id, CHandleManager& manager)
{
    const std::string saved = SaveGroups(manager);
    manager.GetGroupManager().RemoveGroupsOf(&manager);
    // The same objects under the same HIDs: a unit gone since still took its slot.
    WalkingTestWorld other;
    std::vector<HID> gone;
    int32_t spare = 40;
    for (CHandle* u : units)
        if (u)
            other.Soldier(FixedToInt(u->GetPosX()), FixedToInt(u->GetPosZ()));
        else
            gone.push_back(other.Soldier(spare++, 40)->GetHID());
    // Deleted only after all soldiers exist. Deleted earlier, its slot would be free again and the
    // next soldier might take it, which would shift the HIDs.
    for (HID hid : gone)
        other.hm().DeleteHandle(hid);
    LoadGroups(saved, other.hm());
    const bool found = other.hm().GetGroupManager().FindGroup(id) != nullptr;
    other.hm().GetGroupManager().RemoveGroupsOf(&other.hm());
    // Gives the manager its groups back, so the caller can go on with the same game.
    LoadGroups(saved, manager);
    return found;
}

TEST_F(UnitGroups, ALeaderThatLeavesBeforeItsPathArrivedHandsItsFollowersToTheFirstOfThem)
{
    const std::vector<CHandle*> units = Row(3, 10, 10);
    CUnitGroup* group = Make(units, kTypeMove, Cells(30.5), Cells(30.5));
    ASSERT_NE(group, nullptr);
    // The id outlasts the pointer, which LoadsAgain makes invalid further down.
    const int32_t id = group->GetID();
    ASSERT_TRUE(group->SetOrder(0x201, std::nullopt, std::nullopt));
    const HID leader = units[0]->GetHID(), heir = units[1]->GetHID(), last = units[2]->GetHID();
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    // The starting state: one sub-group led by the first soldier, with the other two following in
    // order. The leader still waits for its path, so nobody has one to follow yet.
    ASSERT_EQ(group->GetSubGroups().at(leader), (std::vector<HID>{heir, last}));
    ASSERT_EQ(group->GetPathLeaders().count(leader), 1u) << "the path is planned on the leader's next tick";

    // The first follower takes over both roles: it leads the rest, and it is now the one waiting
    // for a path. If only the sub-group were handed on, no path would ever be planned for the last
    // soldier.
    t.hm().DeleteHandle(leader);
    ASSERT_EQ(t.hm().GetGroupManager().FindGroup(id), group);
    EXPECT_FALSE(group->HasMember(leader));
    EXPECT_EQ(group->GetSubGroups().count(leader), 0u);
    ASSERT_EQ(group->GetSubGroups().count(heir), 1u);
    EXPECT_EQ(group->GetSubGroups().at(heir), std::vector<HID>{last});
    EXPECT_EQ(group->GetPathLeaders(), std::set<HID>{heir});
    EXPECT_TRUE(LoadsAgain({nullptr, units[1], units[2]}, id, t.hm()));
    // Looked up again because LoadsAgain replaced the group by a newly loaded one.
    group = t.hm().GetGroupManager().FindGroup(id);
    ASSERT_NE(group, nullptr);

    // The heir's path reaches the last soldier, which walks to its own place.
    GroupTarget goal;
    ASSERT_TRUE(group->GetMemberTarget(last, goal));
    // Nobody moves until the path has been planned, so the first two rounds are run whatever the
    // status says; otherwise the loop would end before it began. 200 is only the limit for a walk
    // that never ends.
    for (int32_t round = 0; round < 200 && (units[1]->HasStatus(STATUS_MOVE) || units[2]->HasStatus(STATUS_MOVE) || round < 2); ++round)
        t.Round();
    EXPECT_TRUE(group->GetPathLeaders().empty());
    EXPECT_LE(PointDistance(CPoint2D(units[2]->GetPosX(), units[2]->GetPosZ()), CPoint2D(goal.x, goal.z)), kHalf);
}

TEST_F(UnitGroups, ALeaderThatLeavesAfterItsPathArrivedLeavesNoSubGroupBehind)
{
    const std::vector<CHandle*> units = Row(3, 10, 10);
    CUnitGroup* group = Make(units, kTypeMove, Cells(30.5), Cells(30.5));
    ASSERT_NE(group, nullptr);
    const int32_t id = group->GetID();
    ASSERT_TRUE(group->SetOrder(0x201, std::nullopt, std::nullopt));
    // Runs until the leader's path has been handed out, which empties the list of waiting leaders.
    // This is the opposite starting point to the test before.
    for (int32_t round = 0; round < 5 && !group->GetPathLeaders().empty(); ++round)
        t.Round();
    ASSERT_TRUE(group->GetPathLeaders().empty());

    // Its own order takes the leader out of the group.
    CMessageBlock walk(PMSG_PTTOPT_FINDTO, {Cells(20), Cells(20), 0, kNoDirection, 5, 0x201});
    units[0]->IssueOrder(t.Order(walk));
    EXPECT_FALSE(group->HasMember(units[0]->GetHID()));
    // With the path already shared there is nothing left to inherit, so no heir is named and the
    // sub-group is dropped. The followers stay members and go on walking.
    EXPECT_TRUE(group->GetSubGroups().empty()) << "the followers have the path already";
    EXPECT_TRUE(LoadsAgain(units, id, t.hm())) << "a saved game keeps the group";
}

// An order to an island: the followers' substitute goals come from one search for all of them
// when the leader's path arrives (not a search each), and each is the cell its own search finds.
TEST_F(UnitGroups, FollowersOrderedToAnIslandShareOneSearchForTheNearestReachableCells)
{
    // A walled square round (40, 40): its inside is a region no one outside reaches.
    t.BlockRect(34, 34, 46, 34);
    t.BlockRect(34, 46, 46, 46);
    t.BlockRect(34, 35, 34, 45);
    t.BlockRect(46, 35, 46, 45);
    const std::vector<CHandle*> units = Row(4, 10, 10);
    CUnitGroup* group = Make(units, kTypeMove, Cells(40.5), Cells(40.5));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->SetOrder(0x201, std::nullopt, std::nullopt));
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    // A reference into the group, not a copy. It is used again after the rounds and holds only
    // because the leader stays and its sub-group with it.
    const std::vector<HID>& followers = group->GetSubGroups().begin()->second;
    ASSERT_EQ(followers.size(), 3u);
    PathPlanner& planner = t.planner();
    // What each follower would find with a search of its own. This is worked out before any round
    // is run, while the soldiers still stand at their starting places.
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (HID hid : followers) {
        GroupTarget goal;
        ASSERT_TRUE(group->GetMemberTarget(hid, goal));
        const CHandle* follower = t.hm().GetHandle(hid, false);
        ASSERT_NE(planner.GetRegionId(0, FixedToInt(follower->GetPosX()), FixedToInt(follower->GetPosZ())),
                  planner.GetRegionId(0, FixedToInt(goal.x), FixedToInt(goal.z)));
        // The goal's cell goes in and the search replaces it by the nearest cell that can be
        // reached, so the pair holds the result after the call.
        int32_t column = FixedToInt(goal.x), row = FixedToInt(goal.z);
        ASSERT_TRUE(planner.FindNearestReachable(0, CPoint2D(follower->GetPosX(), follower->GetPosZ()), column, row, -1));
        expected.emplace_back(column, row);
    }

    // Read after the searches above, which would otherwise be counted too.
    const int64_t before = planner.GetNearestSearchCount();
    for (int32_t round = 0; round < 5 && !group->GetPathLeaders().empty(); ++round)
        t.Round();
    ASSERT_TRUE(group->GetPathLeaders().empty()) << "the leader's path arrived";
    EXPECT_EQ(planner.GetNearestSearchCount() - before, 1) << "one search for the three followers";
    for (size_t i = 0; i < followers.size(); ++i) {
        GroupTarget goal;
        ASSERT_TRUE(group->GetMemberTarget(followers[i], goal));
        EXPECT_EQ(std::make_pair(FixedToInt(goal.x), FixedToInt(goal.z)), expected[i]) << "follower " << i;
        // The lowest 12 bits are the part within the cell; 2048 means the substitute goal is the
        // middle of the cell.
        EXPECT_EQ(goal.x & 4095, kHalf);
        EXPECT_EQ(goal.z & 4095, kHalf);
    }
}

TEST_F(UnitGroups, AUnitThatChangesOwnerOrIsDeletedLeavesItsGroup)
{
    const std::vector<CHandle*> units = Row(4, 10, 10);
    CUnitGroup* group = Make(units, kTypeMove);
    ASSERT_NE(group, nullptr);
    // Changing the owner gives the unit a new HID, so the old one is noted to ask the group about
    // it. The unit must be gone under both.
    const HID oldHID = units[1]->GetHID();
    t.hm().ChangeHandleList(oldHID, 2);
    t.hm().ProcessMoveList();
    ASSERT_NE(units[1]->GetHID(), oldHID);
    EXPECT_FALSE(group->HasMember(oldHID)) << "the group held the HID the unit had";
    EXPECT_FALSE(group->HasMember(units[1]->GetHID()));
    EXPECT_EQ(GroupOf(units[1]), GROUP_NONE);

    const HID gone = units[2]->GetHID();
    t.hm().DeleteHandle(gone);
    EXPECT_FALSE(group->HasMember(gone));
    // The first and last soldiers are untouched and keep their order in the list.
    EXPECT_EQ(group->GetMembers(), (std::vector<HID>{units[0]->GetHID(), units[3]->GetHID()}));
}

} // namespace unit_groups_test
