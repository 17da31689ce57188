// The command controller: what a pressed button or a picked target posts for a selection.
#include "input/CommandController.h"

#include "gui/MessageReceiver.h"
#include "input/KeyMap.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Banners.h"
#include "support/RecordingNetwork.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Block = std::vector<int32_t>;

// A table row's name as a test name.
std::string CaseName(std::string name)
{
    // Test names may hold only letters, digits and underscores. The cast matters because isalnum
    // is undefined for a negative char. Names that differ only in punctuation become equal here
    // and would clash within one suite.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Stand-ins for the selected objects' HIDs and the local player's id in expected blocks.
constexpr int32_t H1 = -1001, H2 = -1002, H3 = -1003, TARGET = -1004, PID = -1005, PINDEX = -1006;

// Receives what the controller tells the HUD and keeps it for comparison. A block is laid out as
// the message id, the number of words that follow, and then those words.
class NotifiedBlocks : public CMessageReceiver {
public:
    int OnMessage(int32_t* block) override
    {
        // Copies 2 + block[1] words: {100008, 1, 0} has a count of 1 and is kept as three words.
        // The copy stays valid after the caller's block is gone.
        notified.emplace_back(block, block + 2 + block[1]);
        return -1;
    }
    std::vector<Block> notified;
};

// Three selected soldiers, a tree as the target, and a recorder on each way out of the controller:
// posted blocks in network, HUD messages in receiver and sounds in sounds. Tests press keys by
// putting binding names into held.
class ControllerWorld {
public:
    ControllerWorld() : controller(&world.engine, &receiver)
    {
        world.engine.SetNetwork(&network);
        // Selection rules, not the fog: everything is in sight.
        world.hm().GetFog().SetShowMode(0);
        controller.m_IsKeyActive = [this](const char* binding) { return held.count(binding) > 0; };
        // The fourth argument is not recorded, so an expected sound has four words: action, flags,
        // GUID and group.
        controller.m_PlaySound = [this](int32_t action, int32_t flags, GUID guid, int32_t, int32_t group) {
            sounds.push_back({action, flags, guid, group});
        };
        for (int32_t i = 0; i < 3; ++i) {
            units.push_back(world.Create(GUID_SOLDIER, 0, 3 + i, 4, CREATE_COUNTS_FOR_PLAYER));
            // Selected in the order of creation, which is the order H1, H2, H3 in the expected
            // blocks.
            world.hm().GetSelection().SelectHandle(units.back(), false);
        }
        target = world.Create(GUID_TREE, 9, 10, 10);
    }
    // network is destroyed before world, so the engine must let go of it first.
    ~ControllerWorld() { world.engine.SetNetwork(nullptr); }

    // The expected words with the stand-ins replaced.
    Block Expand(const Block& words) const
    {
        // The tables are built before any world exists and so cannot hold real HIDs. Every word
        // from -1001 to -1006 is replaced here, which means a table must not use these numbers as
        // plain values.
        Block out;
        for (int32_t w : words) {
            // The index follows from the constant: H1 is -1001 and gives 0, H3 is -1003 and gives
            // 2.
            if (w == H1 || w == H2 || w == H3)
                out.push_back(units[size_t(-1001 - w)]->GetHID());
            else if (w == TARGET)
                out.push_back(target->GetHID());
            else if (w == PID)
                out.push_back(world.engine.GetAktPlayer()->GetPlayerID());
            else if (w == PINDEX)
                out.push_back(world.engine.GetAktPlayerIndex());
            else
                out.push_back(w);
        }
        return out;
    }
    std::vector<Block> Expand(const std::vector<Block>& blocks) const
    {
        std::vector<Block> out;
        for (const Block& b : blocks)
            out.push_back(Expand(b));
        return out;
    }

    // The controller is built with the addresses of the engine and the receiver, so it stands
    // after both and is destroyed before them.
    ObjectTestWorld world;
    RecordingNetwork network;
    NotifiedBlocks receiver;
    CCommandController controller;
    std::set<std::string> held;
    std::vector<std::vector<int32_t>> sounds;
    std::vector<CHandle*> units;
    CHandle* target = nullptr;
};

// The kind goes into the flags, while the message is the id the controller looks up within that
// kind.
ButtonDef Button(uint32_t kind, int32_t message, int32_t buttonId = 0)
{
    ButtonDef button;
    button.flags = kind;
    button.buttonMsg = message;
    button.buttonId = buttonId;
    return button;
}

// One button press and its full outcome. handled is the expected return value; posted and notified
// are compared as whole lists, so an extra block or a different order fails too.
struct ButtonCase {
    const char* name;
    uint32_t kind;
    int32_t message;
    int32_t buttonId;
    std::vector<std::string> held;
    bool handled;
    std::vector<Block> posted;
    std::vector<Block> notified;
};

const uint32_t DO = DO_MSG;

// The second word counts the words after it: dismounting three units has 4, the unit count plus
// three HIDs, and an attack mode has 5 because the mode comes first. PCMD_KILL_UNITS carries no
// unit count, so its 3 is simply the three HIDs. Some commands name only H1, others post one block
// per unit. Repeated production is posted as separate equal blocks, five with Alt, and not as one
// block with an amount.
const ButtonCase kButtonCases[] = {
    {"dismount", DO, 405, 0, {}, true, {{PCMD_DISMOUNT, 4, 3, H1, H2, H3}}, {}},
    {"empty building per unit", DO, 416, 0, {}, true,
     {{PCMD_EMPTY_BUILDING, 1, H1}, {PCMD_EMPTY_BUILDING, 1, H2}, {PCMD_EMPTY_BUILDING, 1, H3}}, {}},
    {"attack mode 3", DO, 420, 0, {}, true, {{PCMD_SET_ATTACK_MODE, 5, 3, 3, H1, H2, H3}}, {}},
    {"attack mode 0 keeps its word", DO, 424, 0, {}, true, {{PCMD_SET_ATTACK_MODE, 5, 0, 3, H1, H2, H3}}, {}},
    {"ghost for the first unit", DO, 436, 0, {}, true, {{PCMD_EVOKE_GHOST, 2, H1, 436}}, {}},
    {"banish carries its id", DO, 553, 0, {}, true, {{PCMD_BANISH, 2, H1, 553}}, {}},
    {"train forward", DO, 449, 0, {}, true, {{PCMD_TRAIN_FORWARD, 1, H1}}, {}},
    {"spell per unit", DO, 482, 0, {}, true,
     {{PCMD_CAST_SPELL, 5, H1, 3, 0, 0, 482}, {PCMD_CAST_SPELL, 5, H2, 3, 0, 0, 482}, {PCMD_CAST_SPELL, 5, H3, 3, 0, 0, 482}},
     {}},
    {"formation 0 has its word", DO, 511, 0, {}, true, {{PCMD_SET_FORMATION, 5, 0, 3, H1, H2, H3}},
     {{100008, 1, 0}}},
    {"banner formation 6", DO, 901, 0, {}, true,
     {{PCMD_FORM_BANNER, 4, 3, H1, H2, H3}, {PCMD_SET_FORMATION, 5, 6, 3, H1, H2, H3}}, {{100008, 1, 1}}},
    {"scatter", DO, 519, 0, {}, true, {{PCMD_SCATTER_UNITS, 4, 3, H1, H2, H3}}, {{100008, 1, -1}}},
    {"market posts the player index", DO, 923, 0, {}, true, {{PCMD_MARKET_TRADE, 2, PINDEX, 3}}, {}},
    {"elite unit", DO, 9303, 0, {}, true, {{PCMD_BUY_ELITE_UNIT, 2, H1, 1}}, {}},
    {"kill own units", DO, 399, 0, {}, true, {{PCMD_KILL_UNITS, 3, H1, H2, H3}}, {}},
    {"close submenu", DO, 417, 0, {}, true, {}, {{100001, 0}}},
    {"panel", DO, 574, 0, {}, true, {}, {{100011, 1, 2}}},
    {"no building for the city mode", DO, 421, 0, {}, true, {}, {{100012, 0}}},
    {"nothing for 577", DO, 577, 0, {}, true, {}, {}},
    {"unknown id", DO, 999, 0, {}, false, {}, {}},
    {"produce once", MAKE_MSG, 5101, 0, {}, true, {{PCMD_PRODUCE, 3, 0, 5101, PID}}, {}},
    {"produce twice", MAKE_MSG, 5101, 39, {"KD_SHIFT_BUTTON"}, true,
     {{PCMD_PRODUCE, 3, 0, 5101, PID}, {PCMD_PRODUCE, 3, 0, 5101, PID}}, {}},
    {"produce five with Alt", MAKE_MSG, 5101, 0, {"KD_ALT_BUTTON"}, true,
     std::vector<Block>(5, Block{PCMD_PRODUCE, 3, 0, 5101, PID}), {}},
    {"upgrade in the building", UPGRADE_MSG, 7001, 0, {}, true, {{PCMD_PRODUCE, 3, H1, 7001, PID}}, {}},
    {"cancel production", 0x06000005u, 5102, 0, {}, true, {{PCMD_CANCEL_PRODUCTION, 4, 0, 5, PID, 5102}}, {}},
    {"leave building", 0x0b000000u, 77, 0, {}, true, {{PCMD_LEAVE_BUILDING, 2, H1, 77}}, {}},
    {"counter upgrade", COUNTERUPGRADE_MSG, 8001, 0, {}, true, {{PCMD_START_COUNTER_UPGRADE, 2, 8001, H1}}, {}},
    {"build buttons are the HUD's", BUILD_MSG, 5201, 0, {}, false, {}, {}},
};

class ControllerButtons : public ::testing::TestWithParam<ButtonCase> {};

}  // namespace

TEST_P(ControllerButtons, PostsTheTableBlocks)
{
    const ButtonCase& c = GetParam();
    ControllerWorld w;
    // The expected blocks name three units, so with any other selection the comparisons below
    // would say nothing.
    ASSERT_EQ(w.world.hm().GetSelection().GetSelectionCount(), 3);
    w.held.insert(c.held.begin(), c.held.end());
    EXPECT_EQ(w.controller.HandleGuiCommand(Button(c.kind, c.message, c.buttonId), true), c.handled);
    // Expanded only here, because the HIDs belong to this world.
    EXPECT_EQ(w.network.posted, w.Expand(c.posted));
    EXPECT_EQ(w.receiver.notified, w.Expand(c.notified));
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerButtons, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

namespace {

// One order with the keys held while it is given. flags says whether a point or an object was
// picked, and units takes that many soldiers from the front of the list.
struct OrderCase {
    const char* name;
    int32_t guiId;
    uint8_t flags;
    // Handed to IssueOrder and found again in some blocks: the group move of three carries the 1
    // just before its unit count, and an attack ends with the value. Order 427 on an object adds
    // bit 2, so 1 becomes 1 | 4 = 5.
    int32_t orderFlags;
    std::vector<std::string> held;
    int32_t units;  // how many of the three are in the list
    std::vector<Block> posted;
};

// The picked point: cell (10, 20) of 128-unit cells.
constexpr float kPointX = 10.0f * kTestTile, kPointZ = 20.0f * kTestTile;
// Map positions are fixed point with 4096 to a cell, so cell 10 is 40960 and cell 20 is 81920.
constexpr int32_t kMapX = 10 * 4096, kMapZ = 20 * 4096;
// The facing word of a point order given without a direction, -819200. Facings are degrees times
// 4096, so this reads as -200 degrees.
constexpr int32_t kNoFacing = -200 * 4096;

// A queued order wraps the complete plain block. For two units the inner payload is 10 words,
// eight fixed ones and two HIDs, and the outer count is 12 because the inner id and count are
// added. The group move lists its units last first, while the other orders keep the order in which
// they were added. The attack and mount rows stay unwrapped although a queue key is held.
const OrderCase kOrderCases[] = {
    {"move of two with Shift", 448, TargetOrder::TARGET_POINT, 0, {"KD_SHIFT_BUTTON"}, 2,
     {{PCMD_MSGQUEUE, 12, PCMD_GROUP_ORDER, 10, kMapX, kMapZ, -1, 0, kNoFacing, -1, 0, 2, H2, H1}}},
    {"move of three, last first", 448, TargetOrder::TARGET_POINT, 1, {}, 3,
     {{PCMD_GROUP_ORDER, 11, kMapX, kMapZ, -1, 0, kNoFacing, -1, 1, 3, H3, H2, H1}}},
    {"Shift and Ctrl queue alone", 448, TargetOrder::TARGET_POINT, 0, {"KD_SHIFT_BUTTON", "KD_CONTROL_BUTTON"}, 1,
     {{PCMD_MSGQUEUE, 11, PCMD_GROUP_ORDER, 9, kMapX, kMapZ, -1, 0, kNoFacing, -1, 0, 1, H1}}},
    {"Ctrl queues for the group", 448, TargetOrder::TARGET_POINT, 0, {"KD_CONTROL_BUTTON"}, 1,
     {{PCMD_MSGQUEUE_GROUP, 11, PCMD_GROUP_ORDER, 9, kMapX, kMapZ, -1, 0, kNoFacing, -1, 0, 1, H1}}},
    {"meeting point", 447, TargetOrder::TARGET_POINT, 0, {}, 2, {{PCMD_SET_MEETING_POINT, 5, kMapX, kMapZ, 2, H1, H2}}},
    {"reconnoitre", 484, TargetOrder::TARGET_POINT, 0, {}, 1, {{PCMD_RECONNOITRE, 7, H1, 10, 20, 30, 5000, 1, 484}}},
    {"attack with Ctrl is not queued", 411, TargetOrder::TARGET_OBJECT, 5, {"KD_CONTROL_BUTTON"}, 3,
     {{PCMD_ATTACK, 6, TARGET, 3, H1, H2, H3, 5}}},
    {"attack area on an object sets bit 2", 427, TargetOrder::TARGET_OBJECT, 1, {}, 2,
     {{PCMD_ATTACK, 5, TARGET, 2, H1, H2, 5}}},
    {"cut wood queued with Shift", 400, TargetOrder::TARGET_OBJECT, 0, {"KD_SHIFT_BUTTON"}, 3,
     {{PCMD_MSGQUEUE, 7, PCMD_CUT_WOOD, 5, TARGET, 3, H1, H2, H3}}},
    {"mount always carries the target", 403, TargetOrder::TARGET_OBJECT, 0, {"KD_SHIFT_BUTTON"}, 1,
     {{PCMD_MOUNT, 3, TARGET, 1, H1}}},
    {"460 posts 454", 460, TargetOrder::TARGET_OBJECT, 0, {}, 2, {{PCMD_BOMBERMAN_ORDER, 3, H1, TARGET, 454}}},
    {"456 posts its own id", 456, TargetOrder::TARGET_OBJECT, 0, {}, 2, {{PCMD_KILLER_ORDER, 3, H1, TARGET, 456}}},
    {"meeting point on an object", 447, TargetOrder::TARGET_OBJECT, 0, {}, 1,
     {{PCMD_SET_MEETING_POINT, 4, -1, TARGET, 1, H1}}},
    {"sap", 536, TargetOrder::TARGET_OBJECT, 0, {}, 1, {{PCMD_SAP, 3, H1, TARGET, 1}}},
    {"unknown object order", 999, TargetOrder::TARGET_OBJECT, 0, {}, 3, {}},
    {"neither point nor object", 448, 0, 0, {}, 3, {}},
    {"empty list", 448, TargetOrder::TARGET_POINT, 0, {}, 0, {}},
};

class ControllerOrders : public ::testing::TestWithParam<OrderCase> {};

}  // namespace

TEST_P(ControllerOrders, PostsTheTableBlocks)
{
    const OrderCase& c = GetParam();
    ControllerWorld w;
    w.held.insert(c.held.begin(), c.held.end());
    // IssueOrder works on the controller's own list, not on the selection in the world: the row
    // with an empty list posts nothing although three soldiers are still selected.
    w.controller.ClearSelection();
    for (int32_t i = 0; i < c.units; ++i)
        w.controller.AddSelected(w.units[size_t(i)]->GetHID());
    TargetOrder order;
    // Target and point are both filled in for every row, so m_Flags alone decides which one is
    // used. With flags of 0 neither is, and nothing is posted.
    order.m_Flags = c.flags;
    order.m_GuiCommand = c.guiId;
    order.m_TargetHID = w.target->GetHID();
    // The same point is given twice, in map units and in world units, and the two have to agree.
    order.m_MapX = kMapX;
    order.m_MapZ = kMapZ;
    order.m_WorldX = kPointX;
    order.m_WorldZ = kPointZ;
    w.controller.IssueOrder(order, c.orderFlags);
    EXPECT_EQ(w.network.posted, w.Expand(c.posted));
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerOrders, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(CommandController, PointOrderMarksThePointAndDragsAFacing)
{
    ControllerWorld w;
    w.controller.ClearSelection();
    w.controller.AddSelected(w.units[0]->GetHID());
    TargetOrder order;
    order.m_Flags = TargetOrder::TARGET_POINT | TargetOrder::TARGET_DIRECTION;
    order.m_GuiCommand = 448;
    order.m_MapX = kMapX;
    order.m_MapZ = kMapZ;
    order.m_WorldX = kPointX;
    order.m_WorldZ = kPointZ;
    order.m_Facing = 0.0f;
    order.m_Spread = 1.5f;
    w.controller.IssueOrder(order, 0);
    ASSERT_EQ(w.network.posted.size(), 1u);
    // No rotation dragged: 90 degrees; spread 1.5.
    EXPECT_EQ(w.network.posted[0][6], 90 * 4096);
    // The spread uses the same scale as the map: 1.5 x 4096 = 6144.
    EXPECT_EQ(w.network.posted[0][7], 6144);
    // The receiver is told the point as x, 0, z, so that it can mark it.
    EXPECT_EQ(w.receiver.notified, (std::vector<Block>{{250, 3, kMapX, 0, kMapZ}}));
}

TEST(CommandController, PointOutsideTheMapPostsNothing)
{
    ControllerWorld w;
    // With a unit in the list, an empty result can only come from the point itself.
    w.controller.AddSelected(w.units[0]->GetHID());
    TargetOrder order;
    order.m_Flags = TargetOrder::TARGET_POINT;
    order.m_GuiCommand = 448;
    // Each pair leaves the map on one axis only: x below 0, z below 0, and x one cell beyond the
    // map size.
    for (const auto& [x, z] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{(kTestMapSize + 1) * 4096, 0}}) {
        order.m_MapX = x;
        order.m_MapZ = z;
        w.controller.IssueOrder(order, 0);
    }
    EXPECT_TRUE(w.network.posted.empty());
}

TEST(CommandController, SingleHandleOrderUsesThatHandleOnly)
{
    ControllerWorld w;
    // The list stays empty throughout, so a posted block can only have come from m_SingleHID.
    w.controller.ClearSelection();
    TargetOrder order;
    order.m_Flags = TargetOrder::TARGET_OBJECT | TargetOrder::TARGET_SINGLE;
    order.m_GuiCommand = 460;
    order.m_TargetHID = w.target->GetHID();
    order.m_SingleHID = w.units[2]->GetHID();
    w.controller.IssueOrder(order, 0);
    EXPECT_EQ(w.network.posted, w.Expand(std::vector<Block>{{PCMD_BOMBERMAN_ORDER, 3, H3, TARGET, 454}}));
    // A single handle that is gone: nothing.
    w.network.posted.clear();
    // The low 16 bits are still those of the living tree, yet the order must find no object.
    order.m_SingleHID = w.target->GetHID() + 0x10000;
    w.controller.IssueOrder(order, 0);
    EXPECT_TRUE(w.network.posted.empty());
}

TEST(CommandController, EmptySelectionPostsNoSelectionCommand)
{
    ControllerWorld w;
    w.world.hm().GetSelection().ClearSelection();
    // These ids all post something when units are selected. Without a selection the press still
    // counts as handled, so the result is true.
    for (int32_t id : {405, 416, 420, 436, 449, 9303})
        EXPECT_TRUE(w.controller.ExecuteGuiCommand(Button(DO_MSG, id), true)) << id;
    EXPECT_TRUE(w.network.posted.empty());
    // The result is an empty block, not a header with a unit count of 0.
    EXPECT_TRUE(w.controller.BuildSelectionCommand(PCMD_DISMOUNT, 0).empty());
}

TEST(CommandController, WithoutANetworkNothingLeaves)
{
    ControllerWorld w;
    w.world.engine.SetNetwork(nullptr);
    // A press counts as handled even when there is no network to post to, and the missing network
    // must not bring the controller down.
    EXPECT_TRUE(w.controller.ExecuteGuiCommand(Button(DO_MSG, 405), true));
    EXPECT_TRUE(w.network.posted.empty());
}

TEST(CommandController, KeyContextFollowsTheSelection)
{
    ControllerWorld w;
    CKeyMap keys;
    w.controller.m_KeyMap = &keys;
    // No handle at all is a context of its own, group 1 with GUID 0, and differs from a handle
    // that leaves the context alone, as the tree does at the end.
    w.controller.UpdateKeyContext(nullptr);
    EXPECT_EQ(keys.GetBindingGroup(), 1);
    EXPECT_EQ(keys.GetGuidContext(), 0);
    w.controller.UpdateKeyContext(w.units[0]);
    EXPECT_EQ(keys.GetBindingGroup(), 2);
    EXPECT_EQ(keys.GetGuidContext(), GUID_SOLDIER);
    CHandle* house = w.world.Create(GUID_HOUSE, 0, 20, 20);
    // A null house would ask for group 1 instead, and the checks below would then point at the
    // wrong cause.
    ASSERT_NE(house, nullptr);
    w.controller.UpdateKeyContext(house);
    EXPECT_EQ(keys.GetBindingGroup(), 3);
    EXPECT_EQ(keys.GetGuidContext(), GUID_HOUSE);
    // A tree has none of the behaviours: nothing changes.
    w.controller.UpdateKeyContext(w.target);
    EXPECT_EQ(keys.GetBindingGroup(), 3);
}

TEST(CommandController, UnitsAnswerEverySelectionBuildingsOnce)
{
    ControllerWorld w;
    w.controller.PlaySelectionResponse(w.units[0]);
    w.controller.PlaySelectionResponse(w.units[1]);
    ASSERT_EQ(w.sounds.size(), 2u);
    // A unit answers with action 100 in group 2, the house further down with 103 in group 1.
    EXPECT_EQ(w.sounds[0], (std::vector<int32_t>{100, 0x18, w.units[0]->GetDisplayGUID(), 2}));
    CHandle* house = w.world.Create(GUID_HOUSE, 0, 20, 20);
    w.controller.PlaySelectionResponse(house);
    w.controller.PlaySelectionResponse(house);
    // Three sounds and not four: the second call for the same house stays silent.
    ASSERT_EQ(w.sounds.size(), 3u);
    EXPECT_EQ(w.sounds[2], (std::vector<int32_t>{103, 0x12, house->GetDisplayGUID(), 1}));
    // With the switch off a unit no longer answers either, so the count stays at three.
    w.controller.m_UnitResponse = false;
    w.controller.PlaySelectionResponse(w.units[0]);
    EXPECT_EQ(w.sounds.size(), 3u);
}

TEST(CommandController, ShortcutSelectsFirstThenLooks)
{
    ControllerWorld w;
    // The constructor has selected all three soldiers; without this the count of 1 below would not
    // show what the shortcut did.
    w.world.hm().GetSelection().ClearSelection();
    w.controller.SelectByShortcut(GUID_SOLDIER);
    ASSERT_EQ(w.world.hm().GetSelection().GetSelectionCount(), 1);
    EXPECT_EQ(w.world.hm().GetSelection().GetSelected()[0]->GetTypeGUID(), GUID_SOLDIER);
    // No objects of the type: nothing changes.
    w.controller.SelectByShortcut(GUID_HOUSE);
    // This world has no house, and the soldier picked before has to stay selected.
    EXPECT_EQ(w.world.hm().GetSelection().GetSelectionCount(), 1);
}

#include "hud/IngameGui.h"

TEST(CommandController, TheHudTakesFormationAndOrderMarker)
{
    // The HUD brings its own controller, so this test builds its world by hand instead of using
    // ControllerWorld, whose controller reports to a plain recorder.
    ObjectTestWorld world;
    RecordingNetwork network;
    world.engine.SetNetwork(&network);
    world.hm().GetFog().SetShowMode(0);
    CIngameGui hud(&world.engine);
    CCommandController& controller = hud.GetCommandController();
    // No key reads as held, so the order below is posted plainly and its first word is
    // PCMD_GROUP_ORDER, not PCMD_MSGQUEUE.
    controller.m_IsKeyActive = [](const char*) { return false; };
    CHandle* unit = world.Create(GUID_SOLDIER, 0, 3, 4);
    world.hm().GetSelection().SelectHandle(unit, false);
    EXPECT_TRUE(controller.HandleGuiCommand(Button(DO_MSG, 513), true));
    // Button 511 stands for formation 0 in the button table, so 513 gives 513 - 511 = 2.
    EXPECT_EQ(world.hm().GetBanners().GetFormationID(), 2);
    // Scattering sends -1 first: the formation stays.
    EXPECT_TRUE(controller.HandleGuiCommand(Button(DO_MSG, 519), true));
    EXPECT_EQ(world.hm().GetBanners().GetFormationID(), 2);
    TargetOrder order;
    order.m_Flags = TargetOrder::TARGET_POINT;
    order.m_GuiCommand = 448;
    order.m_MapX = kMapX;
    order.m_MapZ = kMapZ;
    order.m_WorldX = kPointX;
    order.m_WorldZ = kPointZ;
    controller.IssueOrder(order, 0);
    ASSERT_TRUE(hud.HasOrderMarker());
    int32_t x = 0, y = 0, z = 0;
    hud.GetOrderMarker(x, y, z);
    EXPECT_EQ(x, kMapX);
    EXPECT_EQ(z, kMapZ);
    // The group order carries the formation the HUD set.
    ASSERT_FALSE(network.posted.empty());
    // The formation and scatter buttons have posted blocks of their own before, so the order is
    // the last one.
    EXPECT_EQ(network.posted.back()[0], PCMD_GROUP_ORDER);
    // Word 5 is the formation. It is 0 in the order table, where no HUD has set one.
    EXPECT_EQ(network.posted.back()[5], 2);
    // network is declared after world and so destroyed first; the engine must not keep its
    // address.
    world.engine.SetNetwork(nullptr);
}

#include "gui/MousePointer.h"
#include "support/TestVisualProxy.h"

namespace {

// The target's look: answers a pick with a scripted hit point or a miss and keeps what it was asked.
class CPickedProxy : public CTestVisualProxy {
public:
    CPickedProxy(CHandle* owner, bool hits, const Vector3& point)
        : CTestVisualProxy(owner), m_Hits(hits), m_Point(point)
    {
    }
    bool PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                           const Vector3& position, int32_t flags) override
    {
        // Counted before the outcome is chosen, so a pick that misses still shows that the target
        // was asked.
        ++m_Calls;
        m_X = x;
        m_Y = y;
        // best goes in and out, so the incoming value is saved before a hit overwrites it.
        m_Best = best;
        m_Position = position;
        m_Flags = flags;
        // A miss leaves best, bestCentre and hit as they came in, so the caller has only the
        // return value to tell it apart.
        if (!m_Hits)
            return false;
        best = 50.0f;
        bestCentre = 0.0f;
        hit = m_Point;
        return true;
    }
    bool m_Hits;
    Vector3 m_Point;
    int m_Calls = 0;
    // The flags start at -1 because 0 is a valid answer: a walker is picked with no flags at all.
    int32_t m_X = 0, m_Y = 0, m_Flags = -1;
    float m_Best = 0.0f;
    Vector3 m_Position;
};

// One order on the tree and the place it must aim at. hits scripts the answer of the pick, and
// asked says whether a pick may happen at all.
struct WallAimCase {
    const char* name;
    uint8_t flags;
    bool hits;
    int32_t mapX, mapZ;  // where the order aims
    bool asked;          // whether the target was pointed at
};

// The tree stands at the middle of cell (10, 10); the ray hits it at (5, 7).
constexpr int32_t kTreeMap = 10 * 4096 + 2048;
// A hit aims at 5 x 4096 = 20480 and 7 x 4096 = 28672, the other rows at the tree itself, 10 x
// 4096 + 2048 = 43008 on both axes. The last row scripts a hit too, so aiming at the tree there
// shows that the ray was left out.
const WallAimCase kWallAimCases[] = {
    {"the mouse ray's hit", TargetOrder::TARGET_OBJECT, true, 5 * 4096, 7 * 4096, true},
    {"a miss aims at the target", TargetOrder::TARGET_OBJECT, false, kTreeMap, kTreeMap, true},
    {"one named unit aims at the target", TargetOrder::TARGET_OBJECT | TargetOrder::TARGET_SINGLE, true, kTreeMap,
     kTreeMap, false},
};

class WallOrderAim : public ::testing::TestWithParam<WallAimCase> {};

}  // namespace

TEST_P(WallOrderAim, AimsWhereThePointerHitsTheTarget)
{
    const WallAimCase& c = GetParam();
    ControllerWorld w;
    w.controller.ClearSelection();
    w.controller.AddSelected(w.units[0]->GetHID());
    // The hit is given in world units and expected in map units: five tiles become 5 x 4096. Its
    // height of 3 does not appear in the expected values.
    auto proxy = std::make_unique<CPickedProxy>(w.target, c.hits, Vector3(5.0f * kTestTile, 3.0f, 7.0f * kTestTile));
    // Taken before the move, since proxy is null afterwards. The object itself lives on with the
    // target, so the reference stays good for the checks.
    CPickedProxy& picked = *proxy;
    w.target->SetRenderHandle(std::move(proxy));
    // The pointer is shared by the whole program, so its place is kept and restored for the tests
    // that follow.
    const PointerPos before = MousePointer().GetPosition();
    MousePointer().SetPosition({321, 123}, true);
    TargetOrder order;
    order.m_Flags = c.flags;
    order.m_GuiCommand = 529;
    order.m_TargetHID = w.target->GetHID();
    // Filled in for every row, but it counts only with TARGET_SINGLE.
    order.m_SingleHID = w.units[0]->GetHID();
    w.controller.IssueOrder(order, 0);
    // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and would
    // skip it.
    MousePointer().SetPosition(before, true);

    ASSERT_EQ(w.network.posted.size(), 1u);
    const Block& posted = w.network.posted[0];
    // Words 2 and 3 are read next, so the block must be at least four words long.
    ASSERT_GE(posted.size(), 4u);
    EXPECT_EQ(posted[0], PCMD_GROUP_WALL_WALK);
    EXPECT_EQ(posted[2], c.mapX);
    EXPECT_EQ(posted[3], c.mapZ);
    ASSERT_EQ(w.receiver.notified.size(), 1u);
    // The marker message has x in word 2 and z in word 4, with the 0 between them, and must name
    // the same place as the posted order.
    EXPECT_EQ(w.receiver.notified[0][2], c.mapX);
    EXPECT_EQ(w.receiver.notified[0][4], c.mapZ);
    EXPECT_EQ(picked.m_Calls, c.asked ? 1 : 0);
    if (c.asked) {
        // A fresh pick at the pointer, with the tree's place and flags: a tree does not walk.
        EXPECT_EQ(picked.m_X, 321);
        EXPECT_EQ(picked.m_Y, 123);
        EXPECT_EQ(picked.m_Best, RENDER_PICK_FAR);
        EXPECT_EQ(picked.m_Position.x, w.target->GetPosition().x);
        EXPECT_EQ(picked.m_Position.z, w.target->GetPosition().z);
        EXPECT_EQ(picked.m_Flags, PICK_BY_DISTANCE);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WallOrderAim, ::testing::ValuesIn(kWallAimCases),
                         [](const auto& info) { return CaseName(info.param.name); });

namespace {

// An object, the match code set on it and the flags its look must then be asked with.
struct PickFlagsCase {
    const char* name;
    bool walker;
    int32_t ownBits;  // own match code set on the object, 0: none
    int32_t flags;
};

// The two codes share the low 0xFF and differ above it: 0x80000 asks for PICK_BY_DISTANCE and
// 0x100000 for PICK_HITBOX_ONLY. What does not walk gets PICK_BY_DISTANCE without any code, and
// the hitbox bit is added to it rather than replacing it, as the last row shows.
const PickFlagsCase kPickFlagsCases[] = {
    {"a walker is picked by its boxes", true, 0, 0},
    {"a walker marked solid", true, 0x800FF, PICK_BY_DISTANCE},
    {"a walker picked by its hitbox", true, 0x1000FF, PICK_HITBOX_ONLY},
    {"what does not walk is solid", false, 0, PICK_BY_DISTANCE},
    {"solid and by its hitbox", false, 0x1000FF, PICK_BY_DISTANCE | PICK_HITBOX_ONLY},
};

class HandlePickFlags : public ::testing::TestWithParam<PickFlagsCase> {};

}  // namespace

TEST_P(HandlePickFlags, TellTheLookHowToPick)
{
    const PickFlagsCase& c = GetParam();
    ControllerWorld w;
    CHandle* handle = c.walker ? w.units[0] : w.target;
    // A 0 leaves the object's match bits as they are instead of clearing them.
    if (c.ownBits)
        handle->SetMatchBits(c.ownBits);
    const Vector3 point(1.0f, 2.0f, 3.0f);
    float best = RENDER_PICK_FAR, bestCentre = RENDER_PICK_FAR;
    Vector3 hit;
    // Without a look there is nothing to hit.
    handle->SetRenderHandle(nullptr);
    EXPECT_FALSE(handle->PickTest(7, 8, best, bestCentre, hit));
    auto proxy = std::make_unique<CPickedProxy>(handle, true, point);
    CPickedProxy& picked = *proxy;
    handle->SetRenderHandle(std::move(proxy));
    // The checks below read what the pick recorded, so they make sense only after a hit.
    ASSERT_TRUE(handle->PickTest(7, 8, best, bestCentre, hit));
    EXPECT_EQ(picked.m_Flags, c.flags);
    EXPECT_EQ(picked.m_X, 7);
    EXPECT_EQ(picked.m_Y, 8);
    EXPECT_EQ(picked.m_Position.x, handle->GetPosition().x);
    EXPECT_EQ(picked.m_Position.z, handle->GetPosition().z);
    EXPECT_EQ(hit.x, point.x);
    EXPECT_EQ(hit.z, point.z);
    // The 50 the look reported must reach the caller in place of RENDER_PICK_FAR.
    EXPECT_EQ(best, 50.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, HandlePickFlags, ::testing::ValuesIn(kPickFlagsCases),
                         [](const auto& info) { return CaseName(info.param.name); });
