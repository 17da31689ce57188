// The in-game GUI between the game view and the command controller: clicks and frames select,
// the pointer follows what a right click would do, and a right click posts the order.
#include "hud/IngameGui.h"

#include "game/GameEngine.h"
#include "gui/GuiEvent.h"
#include "hud/GameViewLayer.h"
#include "hud/HudFeedback.h"
#include "hud/HudInfo.h"
#include "hud/InfoMessages.h"
#include "gui/MousePointer.h"
#include "hud/PatternPlacementLayer.h"
#include "hud/BuildingPlacementLayer.h"
#include "hud/TargetLayers.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarPanel.h"
#include "hud/ToolbarSections.h"
#include "objects/ButtonMouseMode.h"
#include "objects/FogState.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "objects/Tournament.h"
#include "world/CastleLots.h"
#include "support/LogCapture.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "support/TestPaths.h"

namespace {

using Block = std::vector<int32_t>;

// The demo's pointer for going into a building, and the archer, the one unit that shoots from
// inside.
constexpr int32_t kEnterPointer = 10;
constexpr GUID kArcher = 5105;

// The view as a table: which object stands at which screen point, and the ground 8 world units
// per pixel up to the map's edge (64 cells of 128 units).
constexpr float kWorldPerPixel = 8.0f;
constexpr float kMapWorldSize = 64.0f * 128.0f;

class TablePicking : public IHudPicking {
public:
    explicit TablePicking(CHandleManager& hm) : m_Hm(hm) {}
    CHandle* PickHandleAt(int32_t x, int32_t y, bool) override
    {
        auto it = objects.find({x, y});
        return it == objects.end() ? nullptr : it->second;
    }
    bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player) override
    {
        if (CHandle* h = PickHandleAt(x, y, true))
            if (m_Hm.GetTargets().TestTargetOnHandle(*h, result, player))
                return true;
        if (!m_Hm.GetTargets().GetDefaultTarget(result))
            return false;
        result.kind += MOUSE_TARGET_NO_OBJECT_BIT;
        return true;
    }
    int32_t PickTargetForDefinition(const CButtonMouseMode& definition, int32_t x, int32_t y, int32_t player) override
    {
        MatchRule chain = definition.m_TargetRules;
        chain.m_Player = player;
        CHandle* h = PickHandleAt(x, y, true);
        return h && h->Match(chain, player, nullptr) ? h->GetHID() : HID_INVALID;
    }
    void SelectInScreenRect(const GuiRect& r, int32_t list) override
    {
        for (const auto& [point, h] : objects)
            if (h->GetHandleList() == list && point.first > r.left && point.first < r.right &&
                point.second > r.top && point.second < r.bottom)
                m_Hm.GetSelection().SelectHandle(h, false);
    }
    bool GroundPointAt(int32_t x, int32_t y, Vector3& world) override
    {
        world = Vector3(float(x) * kWorldPerPixel, 0.0f, float(y) * kWorldPerPixel);
        return x >= 0 && y >= 0 && world.x <= kMapWorldSize && world.z <= kMapWorldSize;
    }
    std::map<std::pair<int32_t, int32_t>, CHandle*> objects;

private:
    CHandleManager& m_Hm;
};

class HudWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        {
            const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
            ASSERT_TRUE(world.hm().GetTargets().ReadRuleFiles());
            ASSERT_TRUE(world.hm().GetEconomy().Toolbar().Read());
        }
        // Sight (value 18) as the demo units have it.
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 12}});
        world.SetDefaults(GUID_WORKER, {{14, 60}, {18, 4}});
        world.hm().SetLocalPlayer(0);
        // Every object is drawn; whether it is in sight is the rules' question.
        world.hm().GetFog().SetShowMode(0);
        world.engine.SetNetwork(&network);
        auto table = std::make_unique<TablePicking>(world.hm());
        view = table.get();
        hud.SetPicking(std::move(table));
        hud.SetKeyQuery([this](const char* binding) { return held.count(binding) > 0; });
        hud.GetCommandController().m_PlaySound = [](int32_t, int32_t, GUID, int32_t, int32_t) {};
    }
    void TearDown() override { world.engine.SetNetwork(nullptr); }

    CHandle* Place(GUID guid, int32_t list, int32_t x, int32_t y)
    {
        CHandle* h = world.Create(guid, list, x / 16, y / 16);
        if (h)
            view->objects[{x, y}] = h;
        return h;
    }
    void SeeAll()
    {
        for (int32_t i = 0; i < 40 && world.hm().GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED; ++i)
            world.hm().GetFog().UpdateFog();
    }
    // What the game view layer sends for a click and for a frame.
    void Click(int32_t x, int32_t y)
    {
        int32_t up[] = {GAMEVIEW_LEFT_UP, 4, x, y, x, y};
        hud.OnMessage(up);
    }
    void Frame(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        int32_t drag[] = {GAMEVIEW_DRAG, 4, left, top, right, bottom};
        hud.OnMessage(drag);
        int32_t up[] = {GAMEVIEW_LEFT_UP, 4, left, top, right, bottom};
        hud.OnMessage(up);
    }
    void RightClick(int32_t x, int32_t y)
    {
        int32_t move[] = {GAMEVIEW_MOVE, 2, x, y};
        hud.OnMessage(move);
        int32_t down[] = {GAMEVIEW_RIGHT_DOWN, 2, x, y};
        hud.OnMessage(down);
        int32_t click[] = {GAMEVIEW_RIGHT_CLICK, 2, x, y};
        hud.OnMessage(click);
        int32_t up[] = {GAMEVIEW_RIGHT_UP, 2, x, y};
        hud.OnMessage(up);
    }
    // A finished building stands at full strength and opens its doors to units.
    static void OpenAsFinished(CHandle& building)
    {
        building.GetValues().Fill(VALUE_HITPOINTS);
        building.SetMatchBits(MATCHCODE_FINISHED_BUILDING);
        building.SendMessage(CMessageBlock(PMSG_QUARTER_OPEN, {}));
    }
    // What a unit's walk to the building ends in.
    static int32_t Quarter(CHandle& building, const CHandle& unit)
    {
        return building.SendMessage(CMessageBlock(PMSG_QUARTER_QUARTER, {int32_t(unit.GetHID())}));
    }
    std::set<HID> Selected()
    {
        std::set<HID> out;
        for (const CHandle* h : world.hm().GetSelection().GetSelected())
            out.insert(h->GetHID());
        return out;
    }

    ObjectTestWorld world;
    RecordingNetwork network;
    CIngameGui hud{&world.engine};
    TablePicking* view = nullptr;
    std::set<std::string> held;
};

TEST_F(HudWorld, ClicksAndFramesSelectTheLocalPlayersObjects)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* b = Place(GUID_SOLDIER, 0, 140, 110);
    CHandle* worker = Place(GUID_WORKER, 0, 300, 300);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 160, 120);
    ASSERT_TRUE(a && b && worker && enemy);

    Click(100, 100);
    EXPECT_EQ(Selected(), std::set<HID>{a->GetHID()});
    // A frame takes the player's objects inside it, never the enemy's.
    Frame(90, 90, 200, 200);
    EXPECT_EQ(Selected(), (std::set<HID>{a->GetHID(), b->GetHID()}));
    // A frame drawn the other way round arrives normalised from the layer; a thin one is a click.
    Frame(90, 90, 91, 400);
    EXPECT_TRUE(Selected().empty());
    // With the add key a click adds, and a second click on a selected one takes it out again.
    Click(100, 100);
    held.insert("KD_ADD_TO_GROUP");
    Click(300, 300);
    EXPECT_EQ(Selected(), (std::set<HID>{a->GetHID(), worker->GetHID()}));
    Click(100, 100);
    EXPECT_EQ(Selected(), std::set<HID>{worker->GetHID()});
    held.clear();
    // Empty ground clears the selection.
    Click(700, 700);
    EXPECT_TRUE(Selected().empty());
    // An enemy may be looked at alone; a click on one's own then replaces it.
    Click(160, 120);
    EXPECT_EQ(Selected(), std::set<HID>{enemy->GetHID()});
    Click(100, 100);
    EXPECT_EQ(Selected(), std::set<HID>{a->GetHID()});
    // Message 102 selects one object alone.
    int32_t only[] = {CIngameGui::MSG_SELECT_ONLY, 1, int32_t(b->GetHID())};
    hud.OnMessage(only);
    EXPECT_EQ(Selected(), std::set<HID>{b->GetHID()});
}

constexpr GUID kGateType = 5205;

TEST_F(HudWorld, ToolbarSectionsFollowTheKindOfSelection)
{
    CHandle* soldier = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* soldier2 = Place(GUID_SOLDIER, 0, 120, 100);
    CHandle* worker = Place(GUID_WORKER, 0, 300, 300);
    CHandle* house = Place(GUID_HOUSE, 0, 500, 500);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 160, 120);
    CHandle* gate = Place(kGateType, 0, 700, 500);
    ASSERT_TRUE(soldier && soldier2 && worker && house && enemy && gate);
    struct Row {
        const char* name;
        std::vector<CHandle*> selection;
        int32_t mask;
    };
    const Row rows[] = {
        {"nothing", {}, 0x141},
        {"an enemy", {enemy}, 0x103},
        {"two soldiers", {soldier, soldier2}, 0x327},
        {"a soldier and a worker", {soldier, worker}, 0x327},
        // A fighter: info, commands and fight status.
        {"one soldier", {soldier}, 0x307},
        // No fighter, no building: the fight status goes.
        {"one worker", {worker}, 0x107 & ~0x200},
        // A house takes a garrison; its toolbar sets the meeting point of the units it makes,
        // so their fight status shows.
        {"one house", {house}, 0x327},
        // A gate's toolbar has no meeting point: no fight status.
        {"one gate", {gate}, 0x307 & ~0x200},
    };
    for (const Row& row : rows) {
        world.hm().GetSelection().ClearSelection();
        for (CHandle* h : row.selection)
            world.hm().GetSelection().SelectHandle(h, false);
        int32_t refresh[] = {CIngameGui::MSG_REFRESH_TOOLBAR, 0};
        hud.OnMessage(refresh);
        EXPECT_EQ(hud.GetToolbarSectionMask(), row.mask) << row.name;
    }
}

TEST_F(HudWorld, ThePointerShowsWhatARightClickWouldDo)
{
    CHandle* soldier = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* worker = Place(GUID_WORKER, 0, 120, 100);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 150, 100);
    CHandle* tree = Place(GUID_TREE, HANDLE_LIST_TREES, 240, 100);
    CHandle* house = Place(GUID_HOUSE, 0, 300, 100);
    ASSERT_TRUE(soldier && worker && enemy && tree && house);
    OpenAsFinished(*house);
    SeeAll();
    // The soldier's own answer picks the attack pointer.
    constexpr int32_t kAttackPointers[] = {13, 12, 6, 20};
    const int32_t answer = soldier->SendMessage(CMessageBlock(PMSG_PTTOPT_CANATTACKUNIT, {int32_t(enemy->GetHID())}));
    const int32_t attackPointer = answer >= 0 && answer < 4 ? kAttackPointers[answer] : 7;
    struct Row {
        const char* name;
        CHandle* selected;
        int32_t x, y;
        int32_t pointer;
        int32_t command;
    };
    const Row rows[] = {
        {"nothing selected", nullptr, 500, 500, 7, 0},
        {"ground", soldier, 500, 500, 1, 448},
        {"enemy in sight", soldier, 150, 100, attackPointer, 411},
        {"own house", soldier, 300, 100, kEnterPointer, 414},
        {"tree for a lumberjack", worker, 240, 100, 4, 400},
        {"tree for a soldier is ground", soldier, 240, 100, 1, 448},
    };
    for (const Row& row : rows) {
        world.hm().GetSelection().ClearSelection();
        if (row.selected)
            world.hm().GetSelection().SelectHandle(row.selected, false);
        hud.RefreshToolbarMode();
        MousePointer().SetPointer(-1, 0);
        int32_t move[] = {GAMEVIEW_MOVE, 2, row.x, row.y};
        hud.OnMessage(move);
        EXPECT_EQ(MousePointer().GetPointer(), row.pointer) << row.name;
        if (row.command != 0)
            EXPECT_EQ(hud.GetOrderTarget().m_GuiCommand, row.command) << row.name;
        else
            EXPECT_EQ(hud.GetOrderTarget().m_Flags, 0) << row.name;
    }
}

TEST_F(HudWorld, RightClicksPostWalkAndAttackOrders)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* b = Place(GUID_SOLDIER, 0, 120, 100);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 160, 100);
    ASSERT_TRUE(a && b && enemy);
    SeeAll();
    Frame(50, 50, 140, 150);
    ASSERT_EQ(Selected().size(), 2u);

    RightClick(400, 300);
    ASSERT_EQ(network.posted.size(), 1u);
    const Block& walk = network.posted[0];
    EXPECT_EQ(walk[0], PCMD_GROUP_ORDER);
    // The place is the ground under the pointer in cells (20.12): 400 * 8 / 128 = 25, 300 * 8 / 128 = 18.75.
    EXPECT_NE(std::find(walk.begin(), walk.end(), IntToFixed(25)), walk.end());
    EXPECT_NE(std::find(walk.begin(), walk.end(), IntToFixed(75) / 4), walk.end());
    EXPECT_NE(std::find(walk.begin(), walk.end(), int32_t(a->GetHID())), walk.end());
    EXPECT_NE(std::find(walk.begin(), walk.end(), int32_t(b->GetHID())), walk.end());

    RightClick(160, 100);
    ASSERT_EQ(network.posted.size(), 2u);
    const Block expected{PCMD_ATTACK, 5, int32_t(enemy->GetHID()), 2, int32_t(a->GetHID()), int32_t(b->GetHID()), 0};
    EXPECT_EQ(network.posted[1], expected);
    // The selection itself is not changed by an order.
    EXPECT_EQ(Selected().size(), 2u);
}

TEST_F(HudWorld, BadRightClicksOrderNothing)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 200, 100);
    ASSERT_TRUE(a && enemy);
    SeeAll();
    Click(100, 100);
    // Past the map's edge there is no ground to walk to.
    RightClick(5000, 100);
    EXPECT_TRUE(network.posted.empty());
    // A paused game takes neither selections nor orders.
    int32_t pause[] = {CIngameGui::MSG_PAUSE, 1};
    hud.OnMessage(pause);
    RightClick(400, 300);
    Click(700, 700);
    EXPECT_TRUE(network.posted.empty());
    EXPECT_EQ(Selected(), std::set<HID>{a->GetHID()});
    int32_t resume[] = {CIngameGui::MSG_PAUSE, 0};
    hud.OnMessage(resume);
    // An enemy's units take no orders from us.
    Click(200, 100);
    RightClick(400, 300);
    EXPECT_TRUE(network.posted.empty());
}

// A right drag on the ground shows the arrow from where the button went down towards the
// pointer while the button is held; the walk posted at the release faces that way, and the
// arrow is gone.
TEST_F(HudWorld, ARightDragShowsTheDirectionArrowUntilTheButtonComesUp)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    ASSERT_TRUE(a);
    SeeAll();
    Click(100, 100);
    auto send = [this](int32_t id, int32_t x, int32_t y) {
        int32_t block[] = {id, 2, x, y};
        hud.OnMessage(block);
    };
    const CGameEngine& engine = world.engine;
    send(GAMEVIEW_MOVE, 400, 300);
    send(GAMEVIEW_RIGHT_DOWN, 400, 300);
    // The ground point where the button went down: 8 world units per pixel.
    const Vector3 start(3200.0f, 0.0f, 2400.0f);

    struct Step {
        const char* name;
        int32_t x, y;
        bool shown;
        float rotation, factor;
    };
    const Step steps[] = {
        // 8 units are no drag.
        {"a pixel aside", 401, 300, false, 0.0f, 0.0f},
        // 24 units along +z: no turn, 1 + 24 / 256 long.
        {"three pixels down", 400, 303, true, 0.0f, 1.09375f},
        // 320 units along +x: a quarter turn the other way, at most twice as long.
        {"forty pixels right", 440, 300, true, -1.5707964f, 2.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        send(GAMEVIEW_MOVE, s.x, s.y);
        ASSERT_EQ(engine.IsArrowShown(), s.shown);
        if (!s.shown)
            continue;
        EXPECT_FLOAT_EQ(engine.GetArrowPosition().x, start.x);
        EXPECT_FLOAT_EQ(engine.GetArrowPosition().z, start.z);
        EXPECT_NEAR(engine.GetArrowRotation(), s.rotation, 1e-5f);
        EXPECT_FLOAT_EQ(engine.GetArrowFactor(), s.factor);
    }
    int32_t click[] = {GAMEVIEW_RIGHT_CLICK, 2, 440, 300};
    hud.OnMessage(click);
    send(GAMEVIEW_RIGHT_UP, 440, 300);
    EXPECT_FALSE(engine.IsArrowShown());
    ASSERT_EQ(network.posted.size(), 1u);
    // {id, count, x, z, -1, formation, facing in degrees (20.12), spread (20.12), ...}: the walk
    // goes to where the drag began, facing east (0 degrees), spread twice.
    const Block& walk = network.posted[0];
    ASSERT_GT(walk.size(), 7u);
    EXPECT_EQ(walk[0], PCMD_GROUP_ORDER);
    EXPECT_EQ(walk[2], IntToFixed(25));
    EXPECT_EQ(walk[3], IntToFixed(75) / 4);
    EXPECT_NEAR(walk[6], 0, 2);
    EXPECT_EQ(walk[7], IntToFixed(2));

    // A pause in the middle of a drag takes the arrow away: no order comes of it.
    send(GAMEVIEW_MOVE, 400, 300);
    send(GAMEVIEW_RIGHT_DOWN, 400, 300);
    send(GAMEVIEW_MOVE, 400, 340);
    ASSERT_TRUE(engine.IsArrowShown());
    int32_t pause[] = {CIngameGui::MSG_PAUSE, 1};
    hud.OnMessage(pause);
    EXPECT_FALSE(engine.IsArrowShown());
}

// No arrow only for a siege engine standing on a wall.
TEST_F(HudWorld, TheDragArrowIsLeftOutOnlyForASiegeEngineOnAWall)
{
    struct Row {
        const char* name;
        bool siegeEngine, onWall, shown;
    };
    const Row rows[] = {
        {"a soldier", false, false, true},
        {"a soldier on a wall", false, true, true},
        {"a siege engine on the ground", true, false, true},
        {"a siege engine on a wall", true, true, false},
    };
    int32_t x = 100;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CHandle* h = Place(GUID_SOLDIER, 0, x, 100);
        ASSERT_TRUE(h);
        x += 40;
        if (r.siegeEngine)
            world.Record(h, PROPERTY_SIEGE_ENGINE);
        h->SetStatus(STATUS_ONWALL, r.onWall);
        world.hm().GetSelection().ClearSelection();
        world.hm().GetSelection().SelectHandle(h, false);
        world.engine.ClearDragPreview();
        world.engine.SetDragPreview(Vector3(640.0f, 0.0f, 640.0f), 0.5f, 1.5f);
        EXPECT_EQ(world.engine.IsArrowShown(), r.shown);
        world.engine.ClearDragPreview();
        EXPECT_FALSE(world.engine.IsArrowShown());
    }
}

TEST_F(HudWorld, AFramePressedBeforeADialogueSelectsNothingAfterItsCloseClick)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* b = Place(GUID_SOLDIER, 0, 140, 110);
    ASSERT_TRUE(a && b);
    Click(100, 100);
    CGameViewLayer& layer = *hud.GetGameViewLayer();
    auto dispatch = [&](int type, int x, int y) {
        CGuiEvent event(type, x, y);
        layer.DispatchEvent(&event);
    };
    // The player presses on the view; a dialogue pauses the game before the button comes up.
    dispatch(CGuiEvent::GUIEVENT_LEFT_DOWN, 90, 90);
    int32_t pause[] = {CIngameGui::MSG_PAUSE, 1};
    hud.OnMessage(pause);
    dispatch(CGuiEvent::GUIEVENT_LEFT_UP, 120, 120);
    EXPECT_FALSE(layer.IsDragging());
    int32_t resume[] = {CIngameGui::MSG_PAUSE, 0};
    hud.OnMessage(resume);
    // The dialogue's close button took the press; its release reaches the view, and a move
    // with the button still held draws no band.
    dispatch(CGuiEvent::GUIEVENT_MOVE, 400, 400);
    dispatch(CGuiEvent::GUIEVENT_LEFT_UP, 400, 400);
    EXPECT_EQ(Selected(), std::set<HID>{a->GetHID()}) << "the old press must not frame both soldiers";
    // A new press and release on the view frames as before.
    dispatch(CGuiEvent::GUIEVENT_LEFT_DOWN, 90, 90);
    dispatch(CGuiEvent::GUIEVENT_MOVE, 200, 200);
    dispatch(CGuiEvent::GUIEVENT_LEFT_UP, 200, 200);
    EXPECT_EQ(Selected(), (std::set<HID>{a->GetHID(), b->GetHID()}));
}

TEST_F(HudWorld, AnEnemyInTheFogIsNoTargetButTheGroundBelowIt)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 16, 16);
    ASSERT_TRUE(a);
    SeeAll();
    // Far beyond the soldier's sight.
    CHandle* hidden = Place(GUID_SOLDIER, 1, 1000, 1000);
    ASSERT_TRUE(hidden);
    Click(16, 16);
    RightClick(1000, 1000);
    ASSERT_EQ(network.posted.size(), 1u);
    EXPECT_EQ(network.posted[0][0], PCMD_GROUP_ORDER);
}

TEST_F(HudWorld, ARightClickOnAnOwnBuildingWithRoomSendsTheUnitsIn)
{
    world.SetDefaults(kArcher, {{14, 80}, {18, 12}});
    CHandle* soldier = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* worker = Place(GUID_WORKER, 0, 120, 100);
    CHandle* archer = Place(kArcher, 0, 140, 100);
    CHandle* other = Place(GUID_SOLDIER, 0, 160, 100);
    CHandle* roomy = Place(GUID_HOUSE, 0, 300, 100);
    CHandle* full = Place(GUID_HOUSE, 0, 300, 200);
    CHandle* site = Place(GUID_HOUSE, 0, 300, 300);
    CHandle* guarded = Place(GUID_HOUSE, 0, 200, 300);
    CHandle* enemyHouse = Place(GUID_HOUSE, 1, 180, 116);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 180, 140);
    ASSERT_TRUE(soldier && worker && archer && other && roomy && full && site && guarded && enemyHouse && enemy);
    for (CHandle* b : {roomy, full, guarded, enemyHouse})
        OpenAsFinished(*b);
    // The demo's house holds six.
    for (int i = 0; i < 6; ++i) {
        CHandle* lodger = world.Create(GUID_SOLDIER, 0, 40 + i, 40);
        ASSERT_TRUE(lodger);
        ASSERT_EQ(Quarter(*full, *lodger), 0);
    }
    ASSERT_EQ(Quarter(*guarded, *archer), 0);
    SeeAll();
    const int32_t attackAnswer = soldier->SendMessage(CMessageBlock(PMSG_PTTOPT_CANATTACKUNIT, {int32_t(enemyHouse->GetHID())}));
    constexpr int32_t kAttackPointers[] = {13, 12, 6, 20};
    const int32_t attackPointer = attackAnswer >= 0 && attackAnswer < 4 ? kAttackPointers[attackAnswer] : 7;
    struct Row {
        const char* name;
        CHandle* selected;
        int32_t x, y;
        int32_t command;  // 0: no order at all
    };
    const Row rows[] = {
        {"soldier on an own building with room", soldier, 300, 100, 414},
        {"soldier on a full building: the ground before it", soldier, 300, 200, 448},
        {"soldier on a building not yet opened", soldier, 300, 300, 448},
        {"soldier on an enemy building", soldier, 180, 116, 411},
        {"soldier on an own unit: the ground", soldier, 160, 100, 448},
        // Workers are not made to go in; on an own building they build and mend.
        {"worker on an own building with room", worker, 300, 100, 569},
        {"building with an archer inside on an enemy", guarded, 180, 140, 410},
        // Without archers inside, the right click puts the meeting point on the enemy.
        {"empty building on an enemy", roomy, 180, 140, 447},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.hm().GetSelection().ClearSelection();
        world.hm().GetSelection().SelectHandle(row.selected, false);
        hud.RefreshToolbarMode();
        int32_t move[] = {GAMEVIEW_MOVE, 2, row.x, row.y};
        hud.OnMessage(move);
        if (row.command == 0) {
            EXPECT_EQ(hud.GetOrderTarget().m_Flags, 0);
            continue;
        }
        EXPECT_EQ(hud.GetOrderTarget().m_GuiCommand, row.command);
        if (row.command == 414) {
            EXPECT_EQ(MousePointer().GetPointer(), kEnterPointer);
        } else if (row.command == 411) {
            EXPECT_EQ(MousePointer().GetPointer(), attackPointer);
        }
    }

    // The orders leave as player commands: the two soldiers go in, the archer inside shoots.
    world.hm().GetSelection().ClearSelection();
    world.hm().GetSelection().SelectHandle(soldier, false);
    world.hm().GetSelection().SelectHandle(other, false);
    hud.RefreshToolbarMode();
    RightClick(300, 100);
    world.hm().GetSelection().ClearSelection();
    world.hm().GetSelection().SelectHandle(guarded, false);
    hud.RefreshToolbarMode();
    RightClick(180, 140);
    const std::vector<Block> expected{
        {PCMD_ENTER_BUILDING, 4, int32_t(roomy->GetHID()), 2, int32_t(soldier->GetHID()), int32_t(other->GetHID())},
        {PCMD_QUARTER_ORDER, 3, int32_t(enemy->GetHID()), 1, int32_t(guarded->GetHID())},
    };
    EXPECT_EQ(network.posted, expected);
}

}  // namespace

namespace {

// A TARGET button of the toolbar: pressed, the layer takes the next click.
void PressTargetButton(CIngameGui& gui, int32_t message, bool on = true)
{
    int32_t press[] = {on ? TOOLBAR_TOGGLE_ON : TOOLBAR_TOGGLE_OFF, 2, message, int32_t(uint32_t(KIND_TARGET) << 24)};
    gui.OnMessage(press);
}

// A definition of our own, added behind the file's ones.
const CButtonMouseMode* AddDefinition(CHandleManager& hm, int32_t message, int32_t pointer, uint32_t mode, uint32_t mode2)
{
    auto definition = std::make_unique<CButtonMouseMode>(&hm.GetTargets().GetDefines());
    definition->m_ButtonMsg = message;
    definition->m_PointerId = pointer;
    definition->m_TargetRules.m_Mode = mode;
    definition->m_TargetRules.m_Mode2 = mode2;
    const CButtonMouseMode* raw = definition.get();
    hm.GetTargets().GetTargetDefinitions().push_back(std::move(definition));
    return raw;
}

}  // namespace

// What the order layer makes of the point under the pointer, for the demo's attack (an enemy in
// sight is required) and walk (any ground) and for definitions of our own with MM2_ bits only
// and with no bits at all.
TEST_F(HudWorld, TheTargetOrderLayerJudgesThePointUnderThePointer)
{
    CHandle* own = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 130, 100);
    ASSERT_TRUE(own && enemy);
    SeeAll();
    // Far beyond the soldier's sight.
    CHandle* hidden = Place(GUID_SOLDIER, 1, 1000, 1000);
    ASSERT_TRUE(hidden);
    SeeAll();
    Frame(90, 90, 110, 110);
    ASSERT_EQ(Selected(), std::set<HID>{own->GetHID()});
    constexpr uint32_t kEnemyList = 0x400;
    AddDefinition(world.hm(), 901, 9, 0, 0);
    // MM2_RETURNTRUE alone: any object under the pointer, else the ground.
    AddDefinition(world.hm(), 902, 10, 0, 0x80);
    AddDefinition(world.hm(), 903, 11, kEnemyList, 0);
    CTargetOrderLayer* layer = nullptr;
    struct Case {
        int32_t message;
        int32_t x, y;
        int32_t result;
        HID target;
        int32_t pointer;
    };
    const HID e = enemy->GetHID();
    // 40 px is 320 world units: 2.5 cells of 128, 10240 in 20.12.
    const Case cases[] = {
        {411, 130, 100, CTargetOrderLayer::RESULT_OBJECT, e, 3},
        {411, 400, 300, CTargetOrderLayer::RESULT_NONE, HID_INVALID, 3},
        {411, 100, 100, CTargetOrderLayer::RESULT_NONE, HID_INVALID, 3},
        {411, 1000, 1000, CTargetOrderLayer::RESULT_NONE, HID_INVALID, 3},  // in the fog
        {448, 40, 40, CTargetOrderLayer::RESULT_GROUND, HID_INVALID, 1},
        {448, 130, 100, CTargetOrderLayer::RESULT_GROUND, HID_INVALID, 1},
        {448, 5000, 40, CTargetOrderLayer::RESULT_NONE, HID_INVALID, 1},  // past the map's edge
        {901, 40, 40, CTargetOrderLayer::RESULT_GROUND, HID_INVALID, 9},
        {903, 400, 300, CTargetOrderLayer::RESULT_NONE, HID_INVALID, 11},
        {903, 130, 100, CTargetOrderLayer::RESULT_OBJECT, e, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << " at " << c.x << "," << c.y);
        PressTargetButton(hud, c.message);
        layer = hud.GetTargetOrderLayer();
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->IsVisible());
        MousePointer().SetColor(0);
        layer->TrackScreenPoint(c.x, c.y);
        EXPECT_EQ(layer->GetResult(), c.result);
        EXPECT_EQ(layer->GetTargetHID(), c.target);
        EXPECT_EQ(MousePointer().GetPointer(), c.pointer);
        EXPECT_EQ(MousePointer().GetColor(), c.result ? CTargetOrderLayer::COLOUR_GREEN : CTargetOrderLayer::COLOUR_RED);
        EXPECT_FLOAT_EQ(MousePointer().GetPreviewTint()[0], c.result ? 0.5f : 1.0f);
        if (c.result == CTargetOrderLayer::RESULT_GROUND && c.x == 40) {
            EXPECT_EQ(layer->GetCellX(), 10240);
            EXPECT_EQ(layer->GetCellZ(), 10240);
        }
    }
    // MM2_ bits alone: the object under the pointer when the chain takes it, else the ground.
    PressTargetButton(hud, 902);
    layer = hud.GetTargetOrderLayer();
    layer->TrackScreenPoint(130, 100);
    EXPECT_EQ(layer->GetResult(), CTargetOrderLayer::RESULT_OBJECT);
    EXPECT_EQ(layer->GetTargetHID(), e);
    layer->TrackScreenPoint(400, 300);
    EXPECT_EQ(layer->GetResult(), CTargetOrderLayer::RESULT_GROUND);
    EXPECT_TRUE(network.posted.empty()) << "pointing alone orders nothing";
}

// The game hands the GUI an order for one named unit (a new unit whose meeting point is on an
// object): only that unit is ordered, whatever is selected, and a target mode the player has
// open stays open for his click.
TEST_F(HudWorld, AnOrderForOneUnitFromTheGameLeavesTheSelectionAndTheOpenModeAlone)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* b = Place(GUID_SOLDIER, 0, 120, 100);
    CHandle* made = Place(GUID_SOLDIER, 0, 60, 60);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 160, 100);
    ASSERT_TRUE(a && b && made && enemy);
    SeeAll();
    Frame(90, 90, 140, 110);
    ASSERT_EQ(Selected().size(), 2u);
    PressTargetButton(hud, 448);
    CTargetOrderLayer* layer = hud.GetTargetOrderLayer();
    ASSERT_TRUE(layer && layer->IsVisible());
    constexpr int32_t kPairFound = 73, kOneUnit = 0x20;
    int32_t order[] = {TARGET_CHOSEN, 6, kPairFound | kOneUnit, 411, int32_t(enemy->GetHID()),
                       enemy->GetPosX(), enemy->GetPosZ(), int32_t(made->GetHID())};
    hud.OnMessage(order);
    ASSERT_EQ(network.posted.size(), 1u);
    const Block attack{PCMD_ATTACK, 4, int32_t(enemy->GetHID()), 1, int32_t(made->GetHID()), 0};
    EXPECT_EQ(network.posted[0], attack);
    EXPECT_TRUE(layer->IsVisible()) << "the player's walk mode is still open";
    EXPECT_EQ(Selected().size(), 2u);
    // A unit that is gone by then is ordered nowhere.
    order[7] = int32_t(HID_INVALID);
    hud.OnMessage(order);
    EXPECT_EQ(network.posted.size(), 1u);
    // The player's own click still walks his selection.
    layer->TrackScreenPoint(40, 40);
    layer->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(network.posted.size(), 2u);
    EXPECT_EQ(network.posted[1][0], PCMD_GROUP_ORDER);
}

TEST_F(HudWorld, ATargetButtonOrdersTheSelectionAtTheChosenTarget)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* b = Place(GUID_SOLDIER, 0, 120, 100);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 160, 100);
    ASSERT_TRUE(a && b && enemy);
    SeeAll();
    Frame(50, 50, 140, 150);
    ASSERT_EQ(Selected().size(), 2u);
    // The soldiers' toolbar offers both orders as toggle buttons.
    ASSERT_TRUE(world.hm().GetTargets().IsTargetActive(448));
    ASSERT_TRUE(world.hm().GetTargets().IsTargetActive(411));

    // Walk: the ground cell under the pointer, 40 px = 2.5 cells.
    PressTargetButton(hud, 448);
    CTargetOrderLayer* layer = hud.GetTargetOrderLayer();
    ASSERT_TRUE(layer && layer->IsVisible());
    layer->TrackScreenPoint(40, 40);
    layer->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(network.posted.size(), 1u);
    const Block& walk = network.posted[0];
    EXPECT_EQ(walk[0], PCMD_GROUP_ORDER);
    EXPECT_EQ(walk[2], 10240);
    EXPECT_EQ(walk[3], 10240);
    EXPECT_NE(std::find(walk.begin(), walk.end(), int32_t(a->GetHID())), walk.end());
    EXPECT_NE(std::find(walk.begin(), walk.end(), int32_t(b->GetHID())), walk.end());
    EXPECT_FALSE(layer->IsVisible()) << "the order ends the mode";
    EXPECT_EQ(MousePointer().GetPointer(), CIngameGui::POINTER_NORMAL);

    // Attack: the enemy under the pointer.
    PressTargetButton(hud, 411);
    layer->TrackScreenPoint(160, 100);
    layer->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(network.posted.size(), 2u);
    const Block attack{PCMD_ATTACK, 5, int32_t(enemy->GetHID()), 2, int32_t(a->GetHID()), int32_t(b->GetHID()), 0};
    EXPECT_EQ(network.posted[1], attack);

    // No valid target, a click before any move, a right click and Escape all cancel.
    PressTargetButton(hud, 411);
    layer->TrackScreenPoint(400, 300);
    layer->OnLClick(GuiPoint{0, 0});
    EXPECT_FALSE(layer->IsVisible());
    PressTargetButton(hud, 448);
    layer->OnLClick(GuiPoint{0, 0});
    EXPECT_FALSE(layer->IsVisible());
    PressTargetButton(hud, 448);
    layer->TrackScreenPoint(40, 40);
    layer->OnRClick(GuiPoint{0, 0});
    EXPECT_FALSE(layer->IsVisible());
    PressTargetButton(hud, 448);
    layer->TrackScreenPoint(40, 40);
    EXPECT_TRUE(layer->OnKey(nullptr, char16_t(0x1B)));
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(network.posted.size(), 2u);

    // Another target button takes the mode over; the same button switched off ends it.
    PressTargetButton(hud, 448);
    PressTargetButton(hud, 411);
    EXPECT_EQ(layer->GetMessage(), 411);
    EXPECT_TRUE(layer->IsVisible());
    PressTargetButton(hud, 411, false);
    EXPECT_FALSE(layer->IsVisible());

    // A paused game gives no order from a chosen target.
    PressTargetButton(hud, 448);
    layer->TrackScreenPoint(40, 40);
    int32_t pause[] = {CIngameGui::MSG_PAUSE, 1};
    hud.OnMessage(pause);
    layer->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(network.posted.size(), 2u);
    EXPECT_FALSE(layer->IsVisible());
}

TEST_F(HudWorld, AnEnemySelectionTakesNoTargetOrder)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    CHandle* enemy = Place(GUID_SOLDIER, 1, 160, 100);
    ASSERT_TRUE(a && enemy);
    SeeAll();
    Click(160, 100);
    ASSERT_EQ(Selected(), std::set<HID>{enemy->GetHID()});
    PressTargetButton(hud, 448);
    CTargetOrderLayer* layer = hud.GetTargetOrderLayer();
    layer->TrackScreenPoint(40, 40);
    layer->OnLClick(GuiPoint{0, 0});
    EXPECT_TRUE(network.posted.empty());
}

TEST_F(HudWorld, TheTargetPickTurnsThePointerRedAndPostsThePick)
{
    CHandle* a = Place(GUID_SOLDIER, 0, 100, 100);
    ASSERT_TRUE(a);
    MousePointer().SetColor(2);
    int32_t on[] = {TOOLBAR_TOGGLE_ON, 2, 330, int32_t(uint32_t(KIND_MAKE) << 24)};
    hud.OnMessage(on);
    CTargetPickLayer* pick = hud.GetTargetPickLayer();
    ASSERT_TRUE(pick && pick->IsVisible());
    EXPECT_EQ(MousePointer().GetColor(), 1);
    // A left click picks at the pointer: the object there, or -1 on bare ground.
    MousePointer().SetPosition(PointerPos{100, 100}, false);
    pick->OnLClick(GuiPoint{0, 0});
    MousePointer().SetPosition(PointerPos{400, 300}, false);
    pick->OnLClick(GuiPoint{0, 0});
    MousePointer().SetPosition(PointerPos{5000, 300}, false);
    pick->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(network.posted.size(), 2u) << "past the map's edge nothing is picked";
    EXPECT_EQ(network.posted[0], (Block{PCMD_TOGGLE_PLANNED_REMOVAL, 4, 800, 800, int32_t(a->GetHID()), 0}));
    EXPECT_EQ(network.posted[1], (Block{PCMD_TOGGLE_PLANNED_REMOVAL, 4, 3200, 2400, -1, 0}));
    EXPECT_TRUE(pick->IsVisible()) << "the pick stays until cancelled";
    pick->OnRClick(GuiPoint{0, 0});
    EXPECT_FALSE(pick->IsVisible());
    EXPECT_EQ(MousePointer().GetColor(), 0);
    // A placement ends the pick as well.
    hud.OnMessage(on);
    ASSERT_TRUE(pick->IsVisible());
    int32_t build[] = {TOOLBAR_TOGGLE_ON, 2, 5203, int32_t(uint32_t(KIND_BUILD) << 24)};
    hud.OnMessage(build);
    EXPECT_FALSE(pick->IsVisible());
}

// The castle build mode: the wall button opens the pattern layer on the player's lot, the
// layer's pointer is answered with the castle cell's middle and whether the line may take it,
// its clicks leave as the wall tool's commands (held until the game has done the last one),
// and the section's buttons build or discard the plan, choose the gate and a corner template.
TEST_F(HudWorld, TheWallToolPlansOnThePlayersLotThroughCommands)
{
    using Block = std::vector<int32_t>;
    // Lot of player 0: 4 x 3 castle cells from map column 10, rows 21..29 (16 pixels a cell).
    world.hm().Castle().Lots().SetupLot(0, 0, 10, 30, 3, 4);
    const uint32_t make = uint32_t(KIND_MAKE) << 24;
    int32_t wall[] = {TOOLBAR_TOGGLE_ON, 2, 1770, int32_t(uint32_t(KIND_BUILD) << 24)};
    hud.OnMessage(wall);
    CPatternPlacementLayer* layer = hud.GetPatternPlacementLayer();
    ASSERT_TRUE(layer && layer->IsVisible());
    EXPECT_EQ(world.hm().Castle().Lots().GetLineToolMode(), 0);
    EXPECT_EQ(hud.CurrentPatternSlot(), 0);

    struct Move {
        const char* name;
        int32_t x, y;
        Block answer;
    };
    // Castle cell (row 0, column 1) covers map columns 13..15 and rows 27..29: its middle is
    // world (1856, 3648).
    const Move moves[] = {
        {"inside the lot", 13 * 16 + 3, 28 * 16, {PATTERN_MOVED, 4, 1856, 3648, 1, -1}},
        {"beside the lot", 4 * 16, 28 * 16, {PATTERN_MOVED, 4, 512, 3584, 0, -1}},
        {"off the map", -5, 28 * 16, {PATTERN_MOVED, 4, -100, -100, 0, -1}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        Block block{PATTERN_MOVED, 4, m.x, m.y, 0, -1};
        hud.OnMessage(block.data());
        EXPECT_EQ(block, m.answer);
    }

    int32_t click[] = {PATTERN_CLICK, 3, 13 * 16 + 3, 28 * 16, -1};
    hud.OnMessage(click);
    ASSERT_EQ(network.posted.size(), 1u);
    EXPECT_EQ(network.posted[0], (Block{PCMD_LINE_TOOL, 6, 0, 13, 28, -1, 13 * 128 + 24, 28 * 128}));
    // Until the game has done the click the tool takes nothing.
    Block held{PATTERN_MOVED, 4, 13 * 16 + 3, 28 * 16, 0, -1};
    hud.OnMessage(held.data());
    EXPECT_EQ(held, (Block{PATTERN_MOVED, 4, 13 * 16 + 3, 28 * 16, 0, -1}));
    int32_t done[] = {PATTERN_CLICK_DONE, 0};
    hud.OnMessage(done);
    EXPECT_EQ(hud.GetPendingPatternClicks(), 0);

    // A right click without a chosen tool takes the line back at the pointer.
    MousePointer().SetPosition(PointerPos{200, 100}, false);
    int32_t right[] = {PATTERN_RIGHT_CLICK, 1, -1};
    hud.OnMessage(right);
    ASSERT_EQ(network.posted.size(), 2u);
    EXPECT_EQ(network.posted[1], (Block{PCMD_LINE_TOOL_CANCEL, 3, 0, 1600, 800}));

    // The gate is chosen without a template; a corner chooses its template; the chosen tool
    // goes with the click, and a right click puts it away without a command.
    int32_t gate[] = {TOOLBAR_TOGGLE_ON, 2, 6670, int32_t(make)};
    hud.OnMessage(gate);
    EXPECT_EQ(layer->GetPattern(), 6670);
    layer->OnLClick(GuiPoint{13 * 16 + 3, 28 * 16});
    ASSERT_EQ(network.posted.size(), 3u);
    EXPECT_EQ(network.posted[2][5], 6670);
    hud.OnMessage(done);
    int32_t rightGate[] = {PATTERN_RIGHT_CLICK, 1, 6670};
    hud.OnMessage(rightGate);
    EXPECT_EQ(layer->GetPattern(), -1);
    int32_t corner[] = {TOOLBAR_TOGGLE_ON, 2, 6690, int32_t(make)};
    hud.OnMessage(corner);
    ASSERT_EQ(network.posted.size(), 4u);
    EXPECT_EQ(network.posted[3], (Block{PCMD_LOAD_CASTLE_TEMPLATE, 2, 0, 6690}));

    // Build the plan, throw it away; the layer's marker waits off the map after building.
    int32_t build[] = {TOOLBAR_CLICK, 2, 6801, int32_t(make)};
    hud.OnMessage(build);
    int32_t discard[] = {TOOLBAR_CLICK, 2, 331, int32_t(make)};
    hud.OnMessage(discard);
    ASSERT_EQ(network.posted.size(), 6u);
    EXPECT_EQ(network.posted[4], (Block{PCMD_BUILD_CASTLE_PLAN, 1, 0}));
    EXPECT_EQ(network.posted[5], (Block{PCMD_CANCEL_CASTLE_PLAN, 1, 0}));
    EXPECT_EQ(layer->GetMarkerPos()[0], CPatternPlacementLayer::PARKED);

    // Leaving the placement ends the build mode: clicks then send nothing.
    int32_t leave[] = {PLACEMENT_CANCELLED, 0};
    hud.OnMessage(leave);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(world.hm().Castle().Lots().GetLineToolMode(), -1);
    hud.OnMessage(click);
    EXPECT_EQ(network.posted.size(), 6u);
}

// A player without a lot gets no build mode from the wall button, and its clicks send nothing.
TEST_F(HudWorld, WithoutALotTheWallToolSendsNothing)
{
    int32_t wall[] = {TOOLBAR_TOGGLE_ON, 2, 1770, int32_t(uint32_t(KIND_BUILD) << 24)};
    hud.OnMessage(wall);
    EXPECT_EQ(world.hm().Castle().Lots().GetLineToolMode(), -1);
    int32_t click[] = {PATTERN_CLICK, 3, 100, 100, -1};
    hud.OnMessage(click);
    EXPECT_TRUE(network.posted.empty());
}

TEST_F(HudWorld, ACutSceneHidesTheToolbarAndTheBuildMenuAndTheSettingKeepsThemHidden)
{
    hud.SetHudVisible(true);
    CToolbarPanel* toolbar = hud.GetToolbarPanel();
    CWidget* menu = hud.GetBuildMenuFrame();
    ASSERT_TRUE(toolbar && menu);
    struct Row {
        const char* name;
        bool setting;
        int32_t cutScene;
        bool toolbarShown;
    };
    const Row rows[] = {
        {"cut scene on", true, 1, false},
        {"cut scene over", true, 0, true},
        {"the setting off, cut scene over", false, 0, false},
        {"the setting off, cut scene on", false, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hud.SetToolbarSwitch(row.setting);
        menu->SetVisible(1);
        int32_t block[] = {CIngameGui::MSG_CUT_SCENE_TOOLBAR, row.cutScene};
        EXPECT_EQ(hud.OnMessage(block), 0);
        EXPECT_EQ(toolbar->IsVisible() != 0, row.toolbarShown);
        if (row.cutScene > 0) {
            EXPECT_FALSE(menu->IsVisible()) << "the build menu goes with a cut scene";
        }
    }
    hud.SetToolbarSwitch(true);
    EXPECT_TRUE(toolbar->IsVisible());
}

// A button of an info frame's kind takes away the frame whose text its flags name, no other.
TEST_F(HudWorld, AnInfoFrameButtonTakesItsFrameAway)
{
    world.engine.InfoFrames()[42] = InfoFrameDesc{};
    world.engine.InfoFrames()[43] = InfoFrameDesc{};
    int32_t click[] = {110, 2, 915, int32_t(0x19000000u | 42u)};
    hud.OnMessage(click);
    EXPECT_EQ(world.engine.GetInfoFrames().count(42), 0u);
    EXPECT_EQ(world.engine.GetInfoFrames().count(43), 1u);
    EXPECT_TRUE(network.posted.empty()) << "a frame goes without a player command";
}

namespace {

// The demo types and an elite unit of the tournament, made like the demo soldier.
std::string TypesWithAnEliteUnit(GUID elite)
{
    std::string text = ReadDemoFile("data/gifcon/property.ini");
    const size_t begin = text.find("GUID 5101\n");
    const size_t end = text.find("\nGUID ", begin + 1);
    if (begin == std::string::npos || end == std::string::npos)
        return text;
    return text + "\nGUID " + std::to_string(elite) + text.substr(begin + 9, end - begin - 9) + "\n";
}

}  // namespace

TEST(HudTournament, TheExtraButtonShowsTheOfferAndTheSlotButtonsTheLocalPlayersEliteUnits)
{
    constexpr GUID kElite = 8010;
    ObjectTestWorld world(TypesWithAnEliteUnit(kElite));
    ASSERT_TRUE(world.ready);
    ASSERT_TRUE(world.hm().GetTypeCatalog().GetHandleType(kElite));
    world.hm().SetLocalPlayer(0);
    // Every object is drawn and may be selected.
    world.hm().GetFog().SetShowMode(0);
    CIngameGui hud(&world.engine);
    hud.GetCommandController().m_PlaySound = [](int32_t, int32_t, GUID, int32_t, int32_t) {};
    CInfoMessages messages(&world.engine);
    CHudFeedback feedback(world.hm().GetEconomy().Feedback(), messages);
    IGameFeedback& before = world.hm().GetEconomy().Feedback();
    world.hm().GetEconomy().SetFeedback(&feedback);
    feedback.SetRefreshListener(&hud);

    // The extra button: hidden until the local player's tournament offer is drawn, then the
    // offer's button until the offer runs out.
    CToolbarButton* extra = hud.GetExtraButton();
    ASSERT_TRUE(extra);
    EXPECT_FALSE(extra->IsVisible());
    world.hm().GetTournament().Draw(1);
    EXPECT_FALSE(extra->IsVisible()) << "another player's offer";
    world.hm().GetTournament().Draw(0);
    EXPECT_TRUE(extra->IsVisible());
    EXPECT_EQ(extra->GetDef()->buttonMsg, CIngameGui::EXTRA_BUTTON_MESSAGE);
    EXPECT_EQ(ButtonKind(extra->GetDef()->flags), KIND_DO);
    world.hm().GetTournament().Tick(59999);
    EXPECT_TRUE(extra->IsVisible());
    world.hm().GetTournament().Tick(1);
    EXPECT_FALSE(extra->IsVisible()) << "the offer ran out";

    // Slot buttons: one per elite unit of the local player, in the order they came.
    CHandle* mine = world.Create(kElite, 0, 5, 5);
    ASSERT_TRUE(mine);
    world.hm().UpdateEliteUnitUsed(mine->GetHID(), true);
    EXPECT_EQ(hud.GetSlotButtonHID(0), mine->GetHID());
    EXPECT_TRUE(hud.GetSlotButton(0)->IsVisible());
    EXPECT_EQ(ButtonKind(hud.GetSlotButton(0)->GetDef()->flags), KIND_SLOT);
    for (int32_t i = 1; i < CIngameGui::SLOT_BUTTON_COUNT; ++i)
        EXPECT_FALSE(hud.GetSlotButton(i)->IsVisible()) << i;
    // Its click selects it alone.
    CHandle* other = world.Create(GUID_SOLDIER, 0, 7, 5);
    ASSERT_TRUE(other);
    world.hm().GetSelection().SelectHandle(other, false);
    hud.GetSlotButton(0)->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(world.hm().GetSelection().GetSelected().size(), 1u);
    EXPECT_EQ(world.hm().GetSelection().GetSelected().front(), mine);
    // Gone from the player: the button is hidden again.
    world.hm().UpdateEliteUnitUsed(mine->GetHID(), false);
    EXPECT_FALSE(hud.GetSlotButton(0)->IsVisible());

    // Indexes past the four buttons change nothing and name no handle.
    hud.ShowSlotButton(CIngameGui::SLOT_BUTTON_COUNT, mine->GetHID(), true);
    hud.ShowSlotButton(-1, mine->GetHID(), true);
    for (int32_t i = 0; i < CIngameGui::SLOT_BUTTON_COUNT; ++i)
        EXPECT_FALSE(hud.GetSlotButton(i)->IsVisible()) << i;
    EXPECT_EQ(hud.GetSlotButtonHID(CIngameGui::SLOT_BUTTON_COUNT), 0);
    EXPECT_EQ(hud.GetSlotButtonHID(-1), 0);
    world.hm().GetEconomy().SetFeedback(&before);
}

// The offer's buttons show the prizes of the local player's offer; before that offer, outside
// the three buttons and without the handle manager a button shows its own picture.
TEST(HudTournament, TheOffersButtonsShowTheLocalPlayersPrizes)
{
    constexpr GUID kElite = 8010;
    ObjectTestWorld world(TypesWithAnEliteUnit(kElite));
    ASSERT_TRUE(world.ready);
    world.hm().SetLocalPlayer(0);
    auto icon = [&world](int32_t message, bool withManager) {
        ButtonDef def{};
        def.buttonMsg = message;
        def.flags = uint32_t(KIND_DO) << 24;
        CToolbarButton button(GuiRect{0, 0, 56, 56}, nullptr, &def, 1, false, withManager ? &world.hm() : nullptr);
        return button.IconId();
    };
    EXPECT_EQ(icon(9302, true), 9302) << "no offer yet";
    world.hm().GetTournament().Draw(1);
    EXPECT_EQ(icon(9302, true), 9302) << "another player's offer";
    world.hm().GetTournament().Draw(0);
    GUID prize = 0;
    int32_t price = 0;
    ASSERT_TRUE(world.hm().GetTournament().GetEliteUnit(0, 0, prize, price));
    ASSERT_NE(int32_t(prize), 9302);
    struct Row {
        int32_t message;
        bool withManager;
        int32_t icon;
    };
    const Row rows[] = {{9302, true, int32_t(prize)}, {9301, true, 9301}, {9305, true, 9305}, {9302, false, 9302}};
    for (const Row& row : rows)
        EXPECT_EQ(icon(row.message, row.withManager), row.icon) << row.message << " " << row.withManager;
    for (int32_t slot = 1; slot < 3; ++slot) {
        if (world.hm().GetTournament().GetEliteUnit(slot, 0, prize, price)) {
            EXPECT_EQ(icon(9302 + slot, true), int32_t(prize)) << slot;
        }
    }
}

// The chat line asks the controller (message 294) whether the build menu is open: the HUD's own
// info messages are moved right by 250 of 1280 only while the controller shows the menu.
TEST(HudChat, AChatLineMovesRightOnlyWhileTheControllerShowsTheBuildMenu)
{
    ObjectTestWorld world;
    ASSERT_TRUE(world.ready);
    world.hm().SetLocalPlayer(0);
    CWidget root(GuiRect{0, 0, 1280, 1024}, 1);
    CIngameGui hud(&world.engine, &root);
    ASSERT_TRUE(hud.GetHudInfo() && hud.GetHudInfo()->GetInfoMessages());
    CInfoMessages& messages = *hud.GetHudInfo()->GetInfoMessages();
    messages.AddChatLine(u"Angriff!", 0xFFFFFFFF, 6000);
    ASSERT_EQ(messages.GetEntries().size(), 1u);
    const InfoMessageEntry& chat = messages.GetEntries().front();
    struct Row {
        const char* name;
        bool enabled;
        int32_t open;
        float chatX;
    };
    const Row rows[] = {
        {"closed", true, 0, 20.0f},
        {"opened", true, 1, 270.0f},
        {"closed again", true, 0, 20.0f},
        {"asked open while the menu is not allowed", false, 1, 20.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        hud.SetBuildMenuEnabled(r.enabled);
        int32_t open[] = {CIngameGui::MSG_MENU_OPEN, 1, r.open};
        hud.OnMessage(open);
        EXPECT_EQ(messages.ScreenTextX(chat, 1280), r.chatX);
    }
}
