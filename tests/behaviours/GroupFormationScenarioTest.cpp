// A banner of thirty marches across a fixture map in line formation: on arrival every soldier
// stands at its place relative to the group target (the formation offset the group computed),
// so the formation keeps its shape. The deviations are printed; the bound is the test.
#include "WalkingTestWorld.h"

#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Banners.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace walk_test;

namespace group_formation_test {

// The player who gives both commands below, first forming the banner and then marching it.
constexpr int32_t kPlayer = 1;
constexpr int32_t kCrewBehaviour = 47;
constexpr uint32_t kStandardBearer = 0x800000;
constexpr int32_t kLineFormation = 1;
// An upper bound so that a banner that never settles fails the test instead of hanging it.
constexpr int32_t kRoundLimit = 600;
// One round without movement is not yet rest; ten in a row are asked for.
constexpr int32_t kQuietRounds = 10;
// A soldier stops within its goal radius (at most half a cell here) of its place.
constexpr Fixed kPlaceTolerance = 2048;

// Builds a block with the count in parameter 0 and the HIDs behind it in the given order. Thirty
// units therefore need 31 parameters, with the first unit in parameter 1.
CMessageBlock ListCommand(int32_t id, const std::vector<CHandle*>& units)
{
    CMessageBlock block = CMessageBlock::WithCount(id, static_cast<int32_t>(units.size()) + 1);
    block.SetParam(0, static_cast<int32_t>(units.size()));
    for (size_t i = 0; i < units.size(); ++i)
        block.SetParam(static_cast<int32_t>(i) + 1, units[i]->GetHID());
    return block;
}

TEST(GroupFormationScenario, ABannerOfThirtyArrivesInItsFormation)
{
    WalkingTestWorld t;
    std::vector<CHandle*> soldiers;
    CHandle* bearer = t.Soldier(12, 14);
    // The bit is added to the match bits the soldier already has, so he still matches as a
    // soldier.
    bearer->SetMatchInt(bearer->GetMatchInt(0) | kStandardBearer);
    soldiers.push_back(bearer);
    // The grid has 5 times 6 places, but the bearer is already in the list, so 29 are filled and
    // the last one, at 13, 12, stays empty.
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t col = 0; col < 6 && soldiers.size() < 30; ++col) {
            CHandle* s = t.Soldier(8 + col, 8 + row);
            t.world.Record(s, kCrewBehaviour);
            soldiers.push_back(s);
        }
    ASSERT_EQ(soldiers.size(), 30u);
    ASSERT_TRUE(t.hm().Commands().ExecuteCommandFrom(ListCommand(PCMD_FORM_BANNER, soldiers), kPlayer, true, false));
    // The bearer himself is not counted in his banner: 30 soldiers give 29.
    ASSERT_EQ(t.hm().GetBanners().FindBanner(bearer->GetHID())->size(), 29u);

    const Fixed tx = Cells(44.5), tz = Cells(40.5), direction = 0;
    CGroupCommandMsg msg;
    msg.Create(static_cast<int32_t>(soldiers.size()), tx, tz, -1, kLineFormation, direction, -1, 0);
    // Units are added from the back, so the bearer, first in the list, comes last in the message.
    // They have to be in before the block is handed over below.
    for (auto it = soldiers.rbegin(); it != soldiers.rend(); ++it)
        msg.AddUnit((*it)->GetHID());
    ASSERT_TRUE(t.hm().Commands().ExecuteCommandFrom(*msg.GetBlock(), kPlayer, true, false));
    // The group is reached through the bearer, who is asked for its id once the command has run.
    CUnitGroup* group = t.hm().GetGroupManager().FindGroup(
        bearer->SendMessage(CMessageBlock(PMSG_PTTOPT_GETGROUPID, {})));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetMemberCount(), 30);
    ASSERT_EQ(group->GetKind(), kLineFormation);

    int32_t quiet = 0, rounds = 0;
    // Any soldier on the move sets the quiet count back to 0. A banner that never rests leaves the
    // loop with 600 rounds, which the check below reports.
    for (; rounds < kRoundLimit && quiet < kQuietRounds; ++rounds) {
        t.Round();
        const bool moving = std::any_of(soldiers.begin(), soldiers.end(), [](CHandle* s) { return s->HasStatus(STATUS_MOVE); });
        quiet = moving ? 0 : quiet + 1;
    }
    EXPECT_LT(rounds, kRoundLimit) << "the banner never came to rest";

    Fixed worst = 0;
    // The offsets are read from the group after the march, so it must still know its members then.
    for (CHandle* s : soldiers) {
        CPoint2D offset;
        ASSERT_TRUE(group->GetOffset(s->GetHID(), offset));
        // The place is the target plus the soldier's own offset. With an offset of one cell, 4096,
        // along x it lies at 45.5, 40.5.
        const CPoint2D place(tx + offset.m_x, tz + offset.m_z);
        const Fixed off = PointDistance(CPoint2D(s->GetPosX(), s->GetPosZ()), place);
        worst = std::max(worst, off);
        // Used for the failure text alone; leaders have to meet the same tolerance as the others.
        const bool leader = group->GetSubGroups().count(s->GetHID()) != 0;
        EXPECT_LE(off, kPlaceTolerance) << "soldier " << std::hex << s->GetHID() << " leader " << leader << " pos "
                                        << std::dec << s->GetPosX() / 4096.0 << "," << s->GetPosZ() / 4096.0 << " subgroups "
                                        << group->GetSubGroups().size();
    }
    std::printf("formation of 30: rest after %d rounds, worst distance from its place %.3f cells\n", rounds,
                static_cast<double>(worst) / 4096.0);
}

} // namespace group_formation_test
