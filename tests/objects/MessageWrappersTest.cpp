/*
 * Tests for the wrapper classes that give names to the parameter positions of a message block.
 * Most build a message through a constructor or setter and compare its id and whole parameter
 * list, which fixes the word layout that receivers rely on. The path and group messages are also
 * filled up to their limit and given false counts or indices. The last test covers who owns the
 * block under a wrapper.
 */
#include "ObjectTestWorld.h"
#include "objects/AttackModeMsg.h"
#include "objects/BehaviourSettingsMsg.h"
#include "objects/FindToMsg.h"
#include "objects/GroupCommandMsg.h"
#include "objects/MessageIds.h"
#include "objects/PathMsg.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
constexpr HID kUnit = 0x30802;
constexpr HID kOtherUnit = 0x40802;
const CPoint2D kNoPoint(-1, -1);

// Reads the parameters through the wrapper, so that one comparison covers both their number and
// their order.
std::vector<int32_t> Params(CMsg& msg)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < msg.GetCount(); ++i)
        out.push_back(msg.GetParam(i));
    return out;
}
} // namespace

TEST(MessageWrappers, FindToForms)
{
    // A unit target leaves the position at (-1, -1). A point target, as in the next message,
    // leaves the unit at HID_INVALID instead.
    CFindToMsg unit(kUnit, 5, false, FINDTO_MODE2);
    EXPECT_EQ(unit.GetBlock()->Id(), PMSG_PTTOPT_FINDTO);
    EXPECT_TRUE(unit.IsUnitTarget());
    EXPECT_EQ(unit.GetTargetPos(), kNoPoint);
    EXPECT_EQ(unit.GetTargetHID(), kUnit);
    EXPECT_EQ(unit.GetParam2(), -1);
    EXPECT_EQ(unit.GetFlagMode(), 2);

    // The true argument selects the running id. With both mode flags set, GetFlagMode answers 1,
    // so the first mode wins.
    CFindToMsg facing(4096, 8192, 1, 45 * 4096, 2, true, FINDTO_MODE1 | FINDTO_MODE2);
    EXPECT_EQ(facing.GetBlock()->Id(), PMSG_PTTOPT_FINDTO_RUN);
    EXPECT_EQ(facing.GetTargetHID(), HID_INVALID);
    EXPECT_EQ(facing.GetTargetPos(), CPoint2D(4096, 8192));
    EXPECT_EQ(facing.GetDirection(), 45 * 4096);
    EXPECT_EQ(facing.GetSecondPos(), kNoPoint);
    EXPECT_EQ(facing.GetLastButOne(), 2);
    EXPECT_EQ(facing.GetFlagMode(), 1);
    EXPECT_FALSE(facing.HasFlag4());
    facing.SetFlag4();
    EXPECT_TRUE(facing.HasFlag4());
    EXPECT_EQ(facing.GetFlags(), FINDTO_MODE1 | FINDTO_MODE2 | FINDTO_FLAG4);

    CFindToMsg twoPoints(1, 2, 3, 4, 5, 6, false, 0);
    EXPECT_EQ(twoPoints.GetDirection(), DIRECTION_NONE);
    EXPECT_EQ(twoPoints.GetSecondPos(), CPoint2D(4, 5));
    EXPECT_EQ(twoPoints.GetParam2(), 3);
    EXPECT_EQ(twoPoints.GetFlagMode(), 0);
    twoPoints.SetTargetPos(CPoint2D(9, 8));
    // This shows the layout: target in 0 and 1, the single value in 2, the second point in 3 and
    // 4, then the last but one and the flags.
    EXPECT_EQ(Params(twoPoints), (std::vector<int32_t>{9, 8, 3, 4, 5, 6, 0}));
}

TEST(MessageWrappers, PathWaypoints)
{
    CPathMsg path(3, 10, 20, 1, 2, 3, 99, false);
    // Seven fixed parameters and two for each of the three waypoints: 7 + 3 * 2 = 13.
    EXPECT_EQ(path.GetCount(), 13);
    EXPECT_EQ(path.GetBlock()->Id(), PMSG_PTTOPT_PATH);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(path.AddWaypoint(CPoint2D(i, -i)));
    // The current index names the last parameter written. At 12 it equals the maximum, so a fourth
    // waypoint, which would need 13 and 14, is refused.
    EXPECT_EQ(path.GetCurWaypointIndex(), 12);
    EXPECT_EQ(path.GetMaxWaypointIndex(), 12);
    EXPECT_FALSE(path.AddWaypoint(CPoint2D(7, 7)));
    EXPECT_EQ(Params(path), (std::vector<int32_t>{10, 20, 0, 99, 1, 2, 3, 0, 0, 1, -1, 2, -2}));

    CPathMsg shortPath(1, 10, 20, 30);
    EXPECT_EQ(Params(shortPath), (std::vector<int32_t>{10, 20, 1, 30, -1, DIRECTION_NONE, -1, 0, 0}));
    CPathMsg full(0, 1, 2, 3, 4, 5, 6, true);
    EXPECT_EQ(full.GetBlock()->Id(), PMSG_PTTOPT_PATH_RUN);

    // Saved indices that do not fit the block never let a waypoint land outside it.
    path.AddWaypoint(CPoint2D(0, 0));
    std::string text = SaveObject(path);
    const std::string from = "<curWaypointIndex_>12</>";
    // The search text must be present, since replace throws when find returns npos. The refused
    // waypoint above left the index at 12, so it is.
    text.replace(text.find(from), from.size(), "<curWaypointIndex_>-40</>");
    CPathMsg loaded(0, 0, 0, 0);
    ASSERT_TRUE(LoadObject(text, loaded));
    // The index of -40 would put the point before the block, so the call fails and the count stays
    // 13.
    EXPECT_FALSE(loaded.AddWaypoint(CPoint2D(1, 1)));
    EXPECT_EQ(loaded.GetCount(), 13);
}

TEST(MessageWrappers, AttackModeAndBehaviourSettings)
{
    struct ModeCase {
        int32_t mode;
        bool flag;
        std::vector<int32_t> params;
    };
    // Parameter 1 holds the mode and parameter 3 the flag. The other two swap between 1 and 4:
    // mode 0 gives 1 and 4, modes 1 and 4 give 4 and 1.
    const ModeCase modes[] = {{0, false, {1, 0, 4, 0}}, {1, true, {4, 1, 1, 1}}, {4, false, {4, 4, 1, 0}}};
    for (const ModeCase& c : modes) {
        SCOPED_TRACE(c.mode);
        CAttackModeMsg msg;
        msg.SetAttackMode(c.mode, c.flag);
        EXPECT_EQ(msg.GetBlock()->Id(), PMSG_ATTACK_SETATTACKMODE);
        EXPECT_EQ(Params(msg), c.params);
    }
    CAttackModeMsg ex;
    ex.SetAttackModeEx(1, 7);
    // The extended form stores its first argument, then that value less one, then its second
    // argument: (3, 7) becomes 3, 2, 7, 0.
    EXPECT_EQ(Params(ex), (std::vector<int32_t>{1, 0, 7, 0}));
    ex.SetAttackModeEx(3, 7);
    EXPECT_EQ(Params(ex), (std::vector<int32_t>{3, 2, 7, 0}));

    struct SettingsCase {
        const char* name;
        std::function<void(CBehaviourSettingsMsg&)> build;
        std::vector<int32_t> params;
    };
    // Parameter 1 says whether there is a tether and parameter 2 holds its value. Without one the
    // given 12 is replaced by -1, while -2 and the -3 of preset 4 are kept as they are.
    const SettingsCase settings[] = {
        {"preset 3 kept", [](CBehaviourSettingsMsg& m) { m.SetPreset(3, true); }, {1, 0, -1, 0, 1}},
        {"preset 4", [](CBehaviourSettingsMsg& m) { m.SetPreset(4, false); }, {1, 1, -3, 1, 0}},
        {"tether of -5 means none", [](CBehaviourSettingsMsg& m) { m.Set(true, -5, true, false); }, {1, 1, -1, 0, 0}},
        {"tether of -2 stays", [](CBehaviourSettingsMsg& m) { m.Set(true, -2, false, true); }, {0, 1, -2, 1, 0}},
        {"no tether", [](CBehaviourSettingsMsg& m) { m.Set(false, 12, false, false); }, {0, 0, -1, 0, 0}},
        {"unknown preset changes nothing", [](CBehaviourSettingsMsg& m) { EXPECT_FALSE(m.SetPreset(5, true)); },
         {0, 0, 0, 0, 0}},
    };
    for (const SettingsCase& c : settings) {
        SCOPED_TRACE(c.name);
        CBehaviourSettingsMsg msg;
        c.build(msg);
        EXPECT_EQ(msg.GetBlock()->Id(), PMSG_PTTOPT_BEHAVIOURSETTINGS);
        EXPECT_EQ(Params(msg), c.params);
    }
}

TEST(MessageWrappers, GroupCommandFillsFromTheLastSlot)
{
    CGroupCommandMsg msg;
    // Eight fixed parameters come first, so room for two units means slots 8 and 9. The first unit
    // lands in 9, the second in 8, and a third finds no room.
    msg.Create(2, 1, 2, 3, 4, 5, 6, 0x30);
    EXPECT_TRUE(msg.AddUnit(kUnit));
    EXPECT_TRUE(msg.AddUnit(kOtherUnit));
    EXPECT_FALSE(msg.AddUnit(kUnit));
    EXPECT_EQ(msg.GetParam(9), kUnit);
    EXPECT_EQ(msg.GetParam(8), kOtherUnit);
    EXPECT_EQ(msg.GetUnitCount(), 2);
    // GetUnit counts from slot 8 upward, so index 0 is the unit added last.
    EXPECT_EQ(msg.GetUnit(0), kOtherUnit);
    EXPECT_EQ(msg.GetOrderType(), 4);
    EXPECT_TRUE(msg.TestFlags(0x10));
    EXPECT_FALSE(msg.TestFlags(0x1));

    // A block claiming more units than it holds reads only the ones it has.
    CMessageBlock lying(PCMD_GROUP_ORDER, {0, 0, 0, 0, 0, 0, 0, 50, kUnit});
    CGroupCommandMsg wrapped(&lying);
    EXPECT_EQ(wrapped.GetUnitCount(), 1);
    EXPECT_EQ(wrapped.GetUnit(1), HID_NONE);
}

TEST(MessageWrappers, OwnedAndBorrowedBlocks)
{
    CMessageBlock foreign(PMSG_DIE, {1, 2});
    {
        CMsg borrowed(&foreign);
        borrowed.SetParam(0, 5);
        EXPECT_FALSE(borrowed.IsOwned());
    }
    // The foreign block outlives its wrapper and got the write.
    EXPECT_EQ(foreign.Param(0), 5);

    // The constructor only borrows the block; Assign makes a copy that the wrapper owns, so the
    // write below does not reach the foreign one.
    CMsg owner(&foreign);
    owner.Assign(&foreign);
    owner.SetParam(1, 9);
    EXPECT_TRUE(owner.IsOwned());
    EXPECT_EQ(foreign.Param(1), 2);
    // Assigning its own block must not free the words before they are copied.
    owner.Assign(owner.GetBlock()); // its own block
    EXPECT_EQ(owner.GetParam(1), 9);
    // A null block leaves the wrapper empty, and reading a parameter then gives 0.
    owner.Assign(nullptr);
    EXPECT_EQ(owner.GetBlock(), nullptr);
    EXPECT_EQ(owner.GetParam(0), 0);

    CMsg saved(PMSG_ATTACK, 2);
    saved.SetParam(1, -3);
    const std::string text = SaveObject(saved);
    // The parameter that was never set is saved as 0, and the ownership flag is written after the
    // block.
    EXPECT_EQ(text, "<obj><msg_><MsgID>273</><MsgSize>2</><MsgParm00>0</><MsgParm01>-3</></><ownMsg_>1</></>");
    CMsg loaded;
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(SaveObject(loaded), text);
}
