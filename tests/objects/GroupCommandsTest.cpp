// Group orders and banner commands as players send them: the sender's units move as one group,
// banners form, change formation and disband, and commands naming another player's units
// change nothing.
#include "behaviours/WalkingTestWorld.h"

#include "objects/Banners.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"

#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <map>

#include <string>
#include <vector>

using namespace walk_test;

namespace group_commands_test {

constexpr int32_t kMe = 1, kOther = 2;
constexpr int32_t kCrewBehaviour = 47;
constexpr uint32_t kStandardBearer = 0x800000;
constexpr Fixed kNoDirection = -200 * 4096;
constexpr int32_t kTypeMove = 4;
// A plain group move: its group has kind 0, so a repeated order continues it.
constexpr int32_t kTypePlain = 0;

// Gives each test three soldiers and a standard bearer of player 1 and one soldier of player 2.
// Commands are built as raw message blocks and run with an explicit sender, so a test can pair any
// block with either player.
class GroupCommands : public ::testing::Test {
protected:
    GroupCommands()
    {
        for (int32_t i = 0; i < 3; ++i)
            mine.push_back(Crew(t.world.Create(GUID_SOLDIER, kMe, 10 + i, 10)));
        bearer = t.world.Create(GUID_SOLDIER, kMe, 10, 12);
        // The flag is added with OR so that the soldier's other match bits stay as they were. It
        // is what makes this unit able to lead a banner.
        bearer->SetMatchInt(bearer->GetMatchInt(0) | kStandardBearer);
        theirs = Crew(t.world.Create(GUID_SOLDIER, kOther, 20, 20));
    }
    // The body of a destructor runs before the members are destroyed, so the groups are cleared
    // while the world and its units still exist.
    ~GroupCommands() override { t.hm().GetGroupManager().Clear(); }

    // Installs the recorder at slot 47 and hands the same object back, so that creation and setup
    // fit into one expression.
    CHandle* Crew(CHandle* h)
    {
        t.world.Record(h, kCrewBehaviour);
        return h;
    }
    static CMessageBlock GroupOrder(const std::vector<CHandle*>& units, int32_t type, Fixed x, Fixed z)
    {
        CGroupCommandMsg msg;
        msg.Create(static_cast<int32_t>(units.size()), x, z, -1, type, kNoDirection, -1, 0);
        for (auto it = units.rbegin(); it != units.rend(); ++it)
            msg.AddUnit((*it)->GetHID());
        // The block is returned by value, since the message that holds it ends with this function.
        return *msg.GetBlock();
    }
    // Lays out the head values, then the number of units, then their HIDs. A head of {3} with two
    // units gives four parameters: 3, 2 and the two HIDs. With an empty head the count is
    // parameter 0, which the forged commands rely on. The head is taken by value because it is
    // extended here.
    static CMessageBlock ListCommand(int32_t id, std::vector<int32_t> head, const std::vector<CHandle*>& units)
    {
        head.push_back(static_cast<int32_t>(units.size()));
        for (CHandle* u : units)
            head.push_back(u->GetHID());
        CMessageBlock block = CMessageBlock::WithCount(id, static_cast<int32_t>(head.size()));
        for (size_t i = 0; i < head.size(); ++i)
            block.SetParam(static_cast<int32_t>(i), head[i]);
        return block;
    }
    bool Run(const CMessageBlock& cmd, int32_t sender) { return t.hm().Commands().ExecuteCommandFrom(cmd, sender, true, false); }
    // Asks the unit itself by message, so the tests see the membership as the unit knows it.
    // Group() then looks that id up in the manager, which ties the two sides together.
    static int32_t GroupOf(CHandle* unit)
    {
        return unit->SendMessage(CMessageBlock(PMSG_PTTOPT_GETGROUPID, {}));
    }
    CUnitGroup* Group(CHandle* unit) { return t.hm().GetGroupManager().FindGroup(GroupOf(unit)); }
    // The bearer stands second in the list, so a banner led by whichever unit comes first would
    // fail the tests.
    void FormBanner(int32_t sender)
    {
        Run(ListCommand(PCMD_FORM_BANNER, {}, {mine[0], bearer, mine[1]}), sender);
    }

    // The world is the first member and so the last one destroyed. The pointers below it are plain
    // references to objects that the world created, and the fixture does not delete them.
    WalkingTestWorld t;
    std::vector<CHandle*> mine;
    CHandle* bearer = nullptr;
    CHandle* theirs = nullptr;
};

TEST_F(GroupCommands, AGroupOrderMovesTheSendersUnitsAsOneGroupAndSkipsForeignOnes)
{
    // The foreign unit stands between the two own ones, so skipping it must not end the walk
    // through the list: two of the three listed units have to join.
    Run(GroupOrder({mine[0], theirs, mine[1]}, kTypePlain, Cells(40), Cells(40)), kMe);
    CUnitGroup* group = Group(mine[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetMemberCount(), 2);
    EXPECT_EQ(Group(mine[1]), group);
    EXPECT_EQ(GroupOf(theirs), GROUP_NONE);
    EXPECT_FALSE(group->HasMember(theirs->GetHID()));
    GroupTarget target;
    ASSERT_TRUE(group->GetMemberTarget(mine[0]->GetHID(), target));
    CPoint2D offset;
    ASSERT_TRUE(group->GetOffset(mine[0]->GetHID(), offset));
    EXPECT_EQ(target.x, Cells(40) + offset.m_x) << "a member's share is the target plus its formation offset";

    const int32_t id = group->GetID();
    // The same two units in swapped order and of the same kind count as the same group. Its id
    // stays and only the target moves, from 40 to 30 cells.
    Run(GroupOrder({mine[1], mine[0]}, kTypePlain, Cells(30), Cells(30)), kMe);
    EXPECT_EQ(GroupOf(mine[0]), id) << "the same units in the same formation keep their group";
    EXPECT_EQ(group->GetTarget().x, Cells(30));
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1);

    // Here mine[0] leaves and mine[1] stays behind alone. The group therefore still exists, and
    // the pointer taken above can still be read for its count of 1.
    Run(GroupOrder({mine[0]}, kTypePlain, Cells(20), Cells(20)), kMe);
    EXPECT_EQ(GroupOf(mine[0]), GROUP_NONE) << "a single unit walks alone and leaves its group";
    EXPECT_EQ(group->GetMemberCount(), 1);

    // At this point mine[1] still belongs to the plain group and mine[2] to none. A final count of
    // 1 means that neither the emptied plain group nor the group of the first move order is left
    // over.
    Run(GroupOrder({mine[1], mine[2]}, kTypeMove, Cells(30), Cells(30)), kMe);
    Run(GroupOrder({mine[1], mine[2]}, kTypeMove, Cells(30), Cells(30)), kMe);
    EXPECT_NE(GroupOf(mine[1]), id) << "a move group in formation is made again for every order";
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1);
}

// A walk onto a wall: the list holds the target value, the wall piece, then the units.
CMessageBlock WallWalk(int32_t target, const CHandle* wall, const std::vector<CHandle*>& units)
{
    // Seven head words, then the list length, then the list. The length covers the target value
    // and the wall as well as the units: three units give a length of 5 and a block of 7 + 1 + 5 =
    // 13 words.
    std::vector<int32_t> words = {Cells(40), Cells(40), -1, kTypePlain, kNoDirection, -1, 0,
                                  static_cast<int32_t>(units.size()) + 2, target, static_cast<int32_t>(wall->GetHID())};
    for (const CHandle* u : units)
        words.push_back(static_cast<int32_t>(u->GetHID()));
    CMessageBlock block = CMessageBlock::WithCount(PCMD_GROUP_WALL_WALK, static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i), words[i]);
    return block;
}

TEST_F(GroupCommands, AWallWalkMovesTheSendersListedUnitsAsOneGroup)
{
    // The wall belongs to the sender, so ownership alone would not keep it out of the group. Its
    // place as the second list entry has to.
    CHandle* wall = t.world.Create(GUID_HOUSE, kMe, 30, 30);
    // A target value that happens to be another player's unit's HID draws nobody into the group.
    Run(WallWalk(static_cast<int32_t>(theirs->GetHID()), wall, {mine[0], theirs, mine[1]}), kMe);
    CUnitGroup* group = Group(mine[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetMemberCount(), 2);
    EXPECT_EQ(Group(mine[1]), group);
    EXPECT_EQ(GroupOf(theirs), GROUP_NONE);
    EXPECT_EQ(GroupOf(wall), GROUP_NONE);

    const int32_t id = group->GetID();
    // Only the set of units counts, not their order in the list, so swapping the two keeps the
    // group and its id.
    Run(WallWalk(0, wall, {mine[1], mine[0]}), kMe);
    EXPECT_EQ(GroupOf(mine[0]), id) << "the same units keep their group";
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1);

    // One unit more is a different set, so a new group is made. Both members of the old group move
    // over, which leaves it empty.
    Run(WallWalk(0, wall, {mine[0], mine[1], mine[2]}), kMe);
    CUnitGroup* bigger = Group(mine[2]);
    ASSERT_NE(bigger, nullptr);
    EXPECT_NE(bigger->GetID(), id);
    EXPECT_EQ(bigger->GetMemberCount(), 3);
    EXPECT_EQ(Group(mine[0]), bigger);
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 1) << "the old group went with its last member";

    // The sender is checked against the owner of the listed unit. If it were not, this order for a
    // single unit would take mine[0] out of its group.
    Run(WallWalk(0, wall, {mine[0]}), kOther);
    EXPECT_EQ(Group(mine[0]), bigger) << "another player's command moves nobody of mine";
}

TEST_F(GroupCommands, AMoveGroupWithoutTargetPointIsDissolvedAtOnce)
{
    // Both coordinates are -4096, which stands for an order without a target point. The units must
    // end up without a group and the manager without an empty one.
    Run(GroupOrder({mine[0], mine[1]}, kTypeMove, -4096, -4096), kMe);
    EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), 0);
    EXPECT_EQ(GroupOf(mine[0]), GROUP_NONE);
    EXPECT_EQ(GroupOf(mine[1]), GROUP_NONE);
}

TEST_F(GroupCommands, BannersFormTakeAFormationAsAnAttackGroupAndDisband)
{
    FormBanner(kMe);
    const HID leader = bearer->GetHID();
    ASSERT_TRUE(t.hm().GetBanners().IsBannerLeader(leader)) << "the listed standard bearer leads, wherever it is listed";
    EXPECT_TRUE(t.hm().GetBanners().IsInBanner(mine[0]->GetHID()));
    EXPECT_TRUE(t.hm().GetBanners().IsInBanner(mine[1]->GetHID()));

    // Formation value 3 is stored as 902 + 3 = 905, and the group that is formed takes 3 as its
    // kind. Naming the leader is enough to bring in the two members, which the list leaves out.
    Run(ListCommand(PCMD_SET_FORMATION, {3}, {bearer, mine[2]}), kMe);
    EXPECT_EQ(bearer->GetBannerFormation(), 905);
    CUnitGroup* group = Group(bearer);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetKind(), 3);
    EXPECT_EQ(group->GetMemberCount(), 3) << "the leader and its two members";
    EXPECT_EQ(GroupOf(mine[2]), GROUP_NONE) << "a listed unit that leads no banner is skipped";

    // The keep flag is taken off first: 6 - 5 = 1, stored as 902 + 1 = 903.
    Run(ListCommand(PCMD_SET_FORMATION, {6}, {bearer}), kMe);
    EXPECT_EQ(bearer->GetBannerFormation(), 903) << "values 5..9 are the formations 0..4 with the keep flag";

    // The command names just the leader, yet the member looked up below has to lose its banner as
    // well.
    Run(CMessageBlock(PCMD_DISBAND_BANNER, {static_cast<int32_t>(leader)}), kMe);
    EXPECT_FALSE(t.hm().GetBanners().IsBannerLeader(leader));
    EXPECT_FALSE(t.hm().GetBanners().IsInBanner(mine[0]->GetHID()));
}

TEST_F(GroupCommands, ForgedCommandsChangeNothing)
{
    // The state that every forged command must leave alone: a banner of the bearer with two
    // members, a move group around mine[0], and mine[2] in neither.
    FormBanner(kMe);
    Run(GroupOrder({mine[0], mine[1]}, kTypeMove, Cells(40), Cells(40)), kMe);
    const int32_t groupBefore = GroupOf(mine[0]);
    const int32_t groups = t.hm().GetGroupManager().GetGroupCount();
    const HID leader = bearer->GetHID();

    struct Case {
        const char* name;
        int32_t sender;
        CMessageBlock cmd;
    };
    // The count is parameter 0 here because the head is empty. It is set to 9 while only two HIDs
    // follow, so trusting it would read past the end of the block.
    CMessageBlock longer = ListCommand(PCMD_FORM_BANNER, {}, {mine[2], bearer});
    longer.SetParam(0, 9);
    // In a group order the count is parameter 7. It claims 40 units where two are listed.
    CMessageBlock lyingGroup = GroupOrder({mine[2], mine[0]}, kTypeMove, Cells(5), Cells(5));
    lyingGroup.SetParam(7, 40);
    const Case cases[] = {
        {"another player's group order", kOther, GroupOrder({mine[0], mine[1], mine[2]}, 1, Cells(5), Cells(5))},
        {"another player forms my banner", kOther, ListCommand(PCMD_FORM_BANNER, {}, {mine[2], bearer})},
        {"another player disbands my banner", kOther, CMessageBlock(PCMD_DISBAND_BANNER, {static_cast<int32_t>(leader)})},
        {"another player sets my formation", kOther, ListCommand(PCMD_SET_FORMATION, {3}, {bearer})},
        {"unit count past the block", kMe, longer},
        {"group count past the block", kMe, lyingGroup},
        {"formation value out of range", kMe, ListCommand(PCMD_SET_FORMATION, {10}, {bearer})},
        {"disband without a leader", kMe, CMessageBlock(PCMD_DISBAND_BANNER, {})},
    };
    // The cases share one world and run one after another, so a command that did change something
    // would show in its own row and could go on to fail the rows after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.cmd, c.sender);
        EXPECT_TRUE(t.hm().GetBanners().IsBannerLeader(leader));
        // The list found under a leader holds the members without the leader, so three units in a
        // banner make a size of 2.
        EXPECT_EQ(t.hm().GetBanners().FindBanner(leader)->size(), 2u);
        EXPECT_EQ(bearer->GetBannerFormation(), 903);
        EXPECT_FALSE(t.hm().GetBanners().IsInBanner(mine[2]->GetHID()));
        EXPECT_EQ(GroupOf(mine[0]), groupBefore);
        EXPECT_EQ(GroupOf(mine[2]), GROUP_NONE);
        EXPECT_EQ(t.hm().GetGroupManager().GetGroupCount(), groups);
    }
}

// An attack behaviour that is never busy: every question is answered with 0.
class CQuietAttack : public CProperty {
public:
    explicit CQuietAttack(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock&) override { return 0; }
};

TEST_F(GroupCommands, ABannerLeaderGathersItsBannerInItsFormation)
{
    // The two members get the quiet attack so that they count as free when the leader calls them
    // back.
    for (CHandle* m : {mine[0], mine[1]})
        m->SetProperty(PROPERTY_ATTACK, std::make_unique<CQuietAttack>(m));
    FormBanner(kMe);
    ASSERT_TRUE(t.hm().GetBanners().ReformBanner(bearer->GetHID()));
    CUnitGroup* group = Group(bearer);
    ASSERT_NE(group, nullptr) << "the order back into formation reached the group manager";
    // The kind is the formation without its base of 902, so a banner standing in 903 gathers as a
    // group of kind 1.
    EXPECT_EQ(group->GetKind(), bearer->GetBannerFormation() - 902);
    EXPECT_EQ(group->GetMemberCount(), 3);
    EXPECT_EQ(Group(mine[0]), group);
}

// Takes the writing step as a callable, so the same helper stores a real banner map and one put
// together by hand. The bytes are copied into a string because the file ends with the function.
std::string SaveBanners(const std::function<void(CTextArchive&)>& write)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    write(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Reads saved text into the banners of another manager. The function returns void because a
// failing ASSERT leaves it with a plain return, and then the caller carries on.
void LoadBanners(const std::string& text, CHandleManager& manager)
{
    // The file is built over this local copy, which is declared first and therefore outlives both
    // the file and the archive.
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    ASSERT_TRUE(archive.Attach(&file, true));
    manager.GetBanners().Serialize(archive);
}

TEST_F(GroupCommands, TheBannerMapIsSavedAndBadEntriesAreDropped)
{
    FormBanner(kMe);
    const std::string saved = SaveBanners([&](CTextArchive& a) { t.hm().GetBanners().Serialize(a); });
    // The test creates none of these units in the second world, so the loaded banner is compared
    // purely by HIDs.
    WalkingTestWorld other;
    LoadBanners(saved, other.hm());
    const std::vector<HID>* list = other.hm().GetBanners().FindBanner(bearer->GetHID());
    ASSERT_NE(list, nullptr);
    // The members come back in the order in which the command listed them, with the leader as the
    // key and not in the list.
    EXPECT_EQ(*list, (std::vector<HID>{mine[0]->GetHID(), mine[1]->GetHID()}));

    // Forged entries: a leader of HID 0, a member 0, a member in two banners, an empty list.
    std::map<int32_t, std::list<int32_t>> forged = {
        {0, {5}}, {100, {101, 0}}, {200, {201, 202}}, {300, {202}}, {400, {}},
    };
    // Writing the map directly under its archive name gets past the rules for forming a banner. A
    // member of 0 costs leader 100 the whole banner, not just that entry. Member 202 is listed
    // under 200 and 300, and the lower key keeps it.
    const std::string bad = SaveBanners([&](CTextArchive& a) { a.MemberMap("m_BannerMap", forged, 0); });
    WalkingTestWorld third;
    // The forged text carries nothing but the map, so a value out of range is set beforehand, and
    // loading has to bring it back to -1.
    third.hm().GetBanners().SetFormationID(9);
    LogCapture log;
    LoadBanners(bad, third.hm());
    EXPECT_EQ(third.hm().GetBanners().FindBanner(0), nullptr);
    EXPECT_EQ(third.hm().GetBanners().FindBanner(100), nullptr);
    ASSERT_NE(third.hm().GetBanners().FindBanner(200), nullptr) << "the first banner naming a member keeps it";
    EXPECT_EQ(third.hm().GetBanners().FindBanner(300), nullptr);
    EXPECT_EQ(third.hm().GetBanners().FindBanner(400), nullptr);
    EXPECT_EQ(third.hm().GetBanners().GetFormationID(), -1) << "a formation outside -1..4 is repaired";
    // Dropping entries must not go unnoticed: the log has to contain the German word for
    // discarded.
    EXPECT_NE(log.All().find("verworfen"), std::string::npos);
}

} // namespace group_commands_test
