// A group walk with a facing on the demo level: the west camp's five soldiers are sent a few
// cells away with a dragged direction, and every one of them, leader or follower, ends the walk
// turned that way.
#include "DemoLevelScenario.h"
#include "core/Fixed.h"
#include "objects/Handle.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "support/FixedDegrees.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace group_facing_scenario {

constexpr GUID kFacingSoldierType = 5101;
constexpr int32_t kFacingList = 0;
// Steps of 50 ms: the walk of a few cells and the turn at its end, counted generously.
constexpr int32_t kWalkSteps = 600;
// The followers' path order allows five degrees.
constexpr Fixed kTolerance = Deg(5);
constexpr int32_t kRunFlags = 0;

struct Row {
    const char* name;
    int32_t formation;
    int32_t facing; // whole degrees
    int32_t cellsEast, cellsNorth;
};

class GroupFacingScenario : public DemoLevelScenario {
protected:
    GroupFacingScenario() : DemoLevelScenario("group_facing_scenario") {}

    std::vector<CHandle*> Soldiers()
    {
        std::vector<CHandle*> found;
        for (HID hid = hm().GetFirstHIDOfList(kFacingList); !IsNoHID(hid); hid = hm().Registry().NextHID(hid))
            if (CHandle* h = hm().GetHandle(hid, false); h && h->GetTypeGUID() == kFacingSoldierType)
                found.push_back(h);
        return found;
    }
};

// A table of walks one after the other: the same soldiers again and again (a repeated order
// retargets their group), in the plain move and in an attack formation.
TEST_F(GroupFacingScenario, EveryMemberEndsAGroupWalkFacingTheOrderedWay)
{
    std::vector<CHandle*> soldiers = Soldiers();
    ASSERT_GE(soldiers.size(), 5u);
    soldiers.resize(5);
    const Row rows[] = {
        {"east, moving", 0, 0, 4, 0},
        {"north, moving", 0, 90, 0, 4},
        {"back west, moving", 0, 180, -4, 0},
        {"east again in the first attack formation", 1, -90, 4, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Fixed cx = 0, cz = 0;
        for (CHandle* s : soldiers) {
            cx += s->GetPosX() / 5;
            cz += s->GetPosZ() / 5;
        }
        const int32_t n = static_cast<int32_t>(soldiers.size());
        std::vector<int32_t> words{cx + IntToFixed(r.cellsEast), cz + IntToFixed(r.cellsNorth), -1, r.formation,
                                   Deg(r.facing), IntToFixed(2), kRunFlags, n};
        for (CHandle* s : soldiers)
            words.push_back(static_cast<int32_t>(s->GetHID()));
        CMessageBlock command = CMessageBlock::WithCount(PCMD_GROUP_ORDER, static_cast<int32_t>(words.size()));
        for (size_t i = 0; i < words.size(); ++i)
            command.SetParam(static_cast<int32_t>(i), words[i]);
        hm().Commands().ExecuteCommandFrom(command, kFacingList, true, true);
        for (int32_t step = 0; step < kWalkSteps; ++step)
            m_Run.Step();
        for (CHandle* s : soldiers) {
            const Fixed off = FixedNormalizeAngle(s->GetAbsoluteDirection() - Deg(r.facing));
            EXPECT_LE(std::abs(off), kTolerance)
                << s->GetHID() << " at " << FixedToFloat(s->GetPosX()) << "/" << FixedToFloat(s->GetPosZ())
                << " faces " << FixedToFloat(s->GetAbsoluteDirection());
        }
    }
}

} // namespace group_facing_scenario
