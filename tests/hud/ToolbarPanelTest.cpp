// The toolbar panel and the building placement of the in-game GUI: which buttons a selection
// shows, what their clicks post, the build menu's tabs and pages, and how the placement tints
// its preview and posts the site, and the economy section shown without a selection.
#include "core/CodePage.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "game/ProductionQueue.h"
#include "game/WorkerPool.h"
#include "gui/ControlQuery.h"
#include "gui/MenuSlider.h"
#include "hud/BuildMenuPanel.h"
#include "hud/BuildingPlacementLayer.h"
#include "hud/GameViewLayer.h"
#include "hud/HudFeedback.h"
#include "hud/HudPanel.h"
#include "hud/IngameGui.h"
#include "hud/InfoMessages.h"
#include "hud/MinimapWidget.h"
#include "gui/MousePointer.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarInfo.h"
#include "hud/ToolbarPanel.h"
#include "hud/ToolbarSections.h"
#include "objects/HandleManagerCastle.h"
#include "objects/ToolbarDefs.h"
#include "hud/WorkerPoolPanel.h"
#include "objects/HandleManagerEconomy.h"
#include "render/effects/GroundDecal.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PlayerCommandIds.h"
#include "objects/TargetDefinitions.h"
#include "objects/Banners.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <array>
#include <functional>
#include <vector>
#include "support/TestPaths.h"

namespace hud_toolbar_test {

using Block = std::vector<int32_t>;

// Ground 8 world units per pixel inside the 64-cell map; objects nowhere.
class GroundOnly : public IHudPicking {
public:
    CHandle* PickHandleAt(int32_t, int32_t, bool) override { return nullptr; }
    bool FindMouseTarget(MouseTarget&, int32_t, int32_t, int32_t) override { return false; }
    int32_t PickTargetForDefinition(const CButtonMouseMode&, int32_t, int32_t, int32_t) override { return HID_INVALID; }
    void SelectInScreenRect(const GuiRect&, int32_t) override {}
    bool GroundPointAt(int32_t x, int32_t y, Vector3& world) override
    {
        world = Vector3(float(x) * 8.0f, 0.0f, float(y) * 8.0f);
        return x >= 0 && y >= 0 && x < 1024 && y < 1024;
    }
};

class ToolbarWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
        ASSERT_TRUE(world.hm().GetTargets().ReadRuleFiles());
        ASSERT_TRUE(world.hm().GetEconomy().Toolbar().Read());
        // Value 1 allows a type's buttons for the player.
        world.SetDefaults(GUID_SOLDIER, {{1, 1}, {14, 120}, {18, 12}});
        world.SetDefaults(GUID_WORKER, {{1, 1}, {14, 60}, {18, 4}});
        world.SetDefaults(GUID_HOUSE, {{1, 1}, {13, 300}, {14, 800}, {23, 6}, {27, 8}, {38, 5}});
        world.hm().SetLocalPlayer(0);
        // Every object is drawn and may be selected.
        world.hm().GetFog().SetShowMode(0);
        world.engine.SetNetwork(&network);
        hud = std::make_unique<CIngameGui>(&world.engine);
        hud->SetPicking(std::make_unique<GroundOnly>());
        hud->SetKeyQuery([](const char*) { return false; });
        hud->GetCommandController().m_PlaySound = [](int32_t, int32_t, GUID, int32_t, int32_t) {};
    }
    void TearDown() override
    {
        hud.reset();
        world.engine.SetNetwork(nullptr);
    }
    void Select(const std::vector<CHandle*>& handles)
    {
        world.hm().GetSelection().ClearSelection();
        hud->RefreshToolbarMode();
        for (CHandle* h : handles)
            world.hm().GetSelection().SelectHandle(h, false);
        hud->RefreshToolbarMode();
    }
    CToolbarPanel& Panel() { return *hud->GetToolbarPanel(); }
    // Position -> button message of the shown command buttons.
    std::map<int, int32_t> Commands()
    {
        std::map<int, int32_t> out;
        for (int i = 0; i < CToolbarPanel::COMMAND_BUTTONS; ++i)
            if (!Panel().GetCommandButton(i)->IsEmpty())
                out[i] = Panel().GetCommandButton(i)->GetDef()->buttonMsg;
        return out;
    }
    std::vector<int32_t> ListMessages()
    {
        std::vector<int32_t> out;
        for (int i = 0; i < CToolbarPanel::LIST_ENTRIES; ++i)
            if (!Panel().GetListEntry(i)->IsEmpty())
                out.push_back(Panel().GetListEntry(i)->GetDef()->buttonMsg);
        return out;
    }
    std::vector<Block> PostedWith(int32_t id)
    {
        std::vector<Block> out;
        for (const Block& b : network.posted)
            if (!b.empty() && b[0] == id)
                out.push_back(b);
        return out;
    }

    ObjectTestWorld world;
    RecordingNetwork network;
    std::unique_ptr<CIngameGui> hud;
};

TEST_F(ToolbarWorld, EverySectionIsAPlainHudPanelThatDrawsOnlyItsSkin)
{
    for (int32_t i = 0; i < CToolbarPanel::SECTION_COUNT; ++i) {
        SCOPED_TRACE(i);
        const CWidget* section = Panel().GetSection(1 << i);
        ASSERT_NE(section, nullptr);
        EXPECT_NE(dynamic_cast<const CHudPanel*>(section), nullptr);
    }
}

TEST_F(ToolbarWorld, TheToolbarShowsTheCommandsOfTheSelection)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* soldier2 = world.Create(GUID_SOLDIER, 0, 4, 3);
    CHandle* worker = world.Create(GUID_WORKER, 0, 5, 3);
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    CHandle* garrisonHouse = world.Create(GUID_HOUSE, 0, 20, 10);
    CHandle* enemy = world.Create(GUID_SOLDIER, 1, 30, 30);
    ASSERT_TRUE(soldier && soldier2 && worker && house && garrisonHouse && enemy);
    garrisonHouse->SetMatchBits(0x403);
    struct Row {
        const char* name;
        std::vector<CHandle*> selection;
        std::map<int, int32_t> commands;  // only checked while the command section shows
        int32_t portrait;
        std::vector<int32_t> list;
        GUID shown;
    };
    const Row rows[] = {
        {"nothing", {}, {}, 0, {}, 0},
        {"one soldier", {soldier}, {{0, 422}, {1, 423}, {2, 420}, {3, 448}, {4, 411}}, GUID_SOLDIER, {}, GUID_SOLDIER},
        // The worker builds the house and the barracks.
        {"one worker", {worker}, {{1, 5201}, {5, 5203}}, GUID_WORKER, {}, GUID_WORKER},
        // A building that takes no garrison shows only its last button.
        {"a plain house", {house}, {{17, 529}}, GUID_HOUSE, {}, GUID_HOUSE},
        // One that does shows its production and its upgrade.
        {"a garrison house", {garrisonHouse}, {{2, 5101}, {3, 5102}, {4, 9100}, {5, 9010}, {6, 9101}, {14, 447}}, GUID_HOUSE, {}, GUID_HOUSE},
        // Several: one list entry each, highest message first; the first type's commands.
        {"two soldiers and a worker", {soldier, worker, soldier2}, {{1, 5201}, {5, 5203}}, GUID_WORKER,
         {GUID_WORKER, GUID_SOLDIER, GUID_SOLDIER}, GUID_WORKER},
        // Another player's soldier: the portrait only.
        {"an enemy", {enemy}, {}, GUID_SOLDIER, {}, GUID_SOLDIER},
    };
    for (const Row& row : rows) {
        Select(row.selection);
        SCOPED_TRACE(row.name);
        if (Panel().GetMode() & CToolbarPanel::SECTION_COMMANDS) {
            EXPECT_EQ(Commands(), row.commands);
        }
        else
            EXPECT_TRUE(row.commands.empty());
        EXPECT_EQ(Panel().GetPortrait()->GetIcon(), row.portrait);
        if (Panel().GetMode() & CToolbarPanel::SECTION_LIST) {
            EXPECT_EQ(ListMessages(), row.list);
        }
        else
            EXPECT_TRUE(row.list.empty());
        EXPECT_EQ(Panel().GetShownGuid(), row.shown);
        // Target orders switch on while their layer waits for the target.
        if (std::string(row.name) == "one soldier") {
            EXPECT_TRUE(Panel().GetCommandButton(3)->IsToggleable());
            EXPECT_TRUE(Panel().GetCommandButton(4)->IsToggleable());
        }
    }
    // The worker's building buttons switch on and off; the others are plain buttons.
    Select({worker});
    EXPECT_TRUE(Panel().GetCommandButton(1)->IsToggleable());
    Select({soldier});
    EXPECT_FALSE(Panel().GetCommandButton(0)->IsToggleable());
    // Of several types, the shown type's entries are highlighted.
    Select({soldier, worker, soldier2});
    EXPECT_EQ(Panel().GetListEntry(0)->GetHighlight() & 1, 1);
    EXPECT_EQ(Panel().GetListEntry(1)->GetHighlight() & 1, 0);
}

TEST_F(ToolbarWorld, ListEntriesAndNextTypeChooseWhatTheCommandsShow)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* soldier2 = world.Create(GUID_SOLDIER, 0, 4, 3);
    CHandle* worker = world.Create(GUID_WORKER, 0, 5, 3);
    ASSERT_TRUE(soldier && soldier2 && worker);
    Select({soldier, worker, soldier2});
    ASSERT_EQ(Panel().GetShownGuid(), GUID_WORKER);
    // The next type is the soldiers'; the one after wraps to the worker.
    int32_t next[] = {CIngameGui::MSG_NEXT_LIST_TYPE, 0};
    hud->OnMessage(next);
    EXPECT_EQ(Panel().GetShownGuid(), GUID_SOLDIER);
    EXPECT_EQ(Commands(), (std::map<int, int32_t>{{0, 422}, {1, 423}, {2, 420}, {3, 448}, {4, 411}}));
    hud->OnMessage(next);
    EXPECT_EQ(Panel().GetShownGuid(), GUID_WORKER);
    // A left click on a highlighted entry keeps that object alone; a right click lets it go.
    Panel().GetListEntry(0)->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(world.hm().GetSelection().GetSelectionCount(), 1);
    EXPECT_EQ(world.hm().GetSelection().GetSelected().front(), worker);
    Select({soldier, worker, soldier2});
    const HID second = Panel().GetListHID(1);
    Panel().GetListEntry(1)->OnRClick(GuiPoint{0, 0});
    EXPECT_EQ(world.hm().GetSelection().GetSelectionCount(), 2);
    EXPECT_FALSE(world.hm().GetSelection().IsSelected(world.hm().GetHandle(second, false)));
    // Nothing here posts a command but the build menu's early load of the wall tool's model.
    for (const auto& posted : network.posted)
        EXPECT_EQ(posted[0], PCMD_PRELOAD_MODEL);
}

TEST_F(ToolbarWorld, ASelectionWithoutAListShowsItsOwnCommandsAfterASeveralSelection)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* soldier2 = world.Create(GUID_SOLDIER, 0, 4, 3);
    CHandle* worker = world.Create(GUID_WORKER, 0, 5, 3);
    ASSERT_TRUE(soldier && soldier2 && worker);
    Select({soldier, worker, soldier2});
    ASSERT_EQ(Panel().GetShownGuid(), GUID_WORKER);
    // A click on one soldier: the selection changes at once, with one refresh; the soldier's
    // toolbar has no list, so the list's worker no longer decides the buttons.
    world.hm().GetSelection().ClearSelection();
    world.hm().GetSelection().SelectHandle(soldier, false);
    hud->RefreshToolbarMode();
    ASSERT_FALSE(Panel().GetMode() & CToolbarPanel::SECTION_LIST);
    EXPECT_FALSE(Panel().IsListActive());
    EXPECT_EQ(Panel().GetShownGuid(), GUID_SOLDIER);
    EXPECT_EQ(Commands(), (std::map<int, int32_t>{{0, 422}, {1, 423}, {2, 420}, {3, 448}, {4, 411}}));
}

TEST_F(ToolbarWorld, ABuildingWithUnitsInsideOffersToLetThemOutAndToShootFromIt)
{
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* soldier2 = world.Create(GUID_SOLDIER, 0, 4, 3);
    ASSERT_TRUE(house && soldier && soldier2);
    house->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
    house->SendMessage(CMessageBlock(PMSG_QUARTER_OPEN, {}));
    const std::map<int, int32_t> production{{2, 5101}, {3, 5102}, {4, 9100}, {5, 9010}, {6, 9101}, {14, 447}};
    Select({house});
    EXPECT_EQ(Commands(), production) << "empty: nothing to let out";
    for (CHandle* unit : {soldier, soldier2})
        ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_QUARTER_QUARTER, {int32_t(unit->GetHID())})), 0);
    Select({house});
    std::map<int, int32_t> garrison = production;
    garrison[12] = 416;
    garrison[13] = 410;
    EXPECT_EQ(Commands(), garrison);
    EXPECT_EQ(ListMessages(), (std::vector<int32_t>{GUID_SOLDIER, GUID_SOLDIER})) << "the units inside";
    EXPECT_TRUE(Panel().GetCommandButton(13)->IsToggleable()) << "shooting waits for its target";

    // "Let out" posts the emptying of the selected building; a click on one unit inside lets
    // that one out.
    Panel().GetCommandButton(12)->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(PostedWith(PCMD_EMPTY_BUILDING), (std::vector<Block>{{PCMD_EMPTY_BUILDING, 1, int32_t(house->GetHID())}}));
    // The units inside are listed from the seventh place on.
    const HID inside = Panel().GetListHID(6);
    Panel().GetListEntry(6)->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(PostedWith(PCMD_LEAVE_BUILDING),
              (std::vector<Block>{{PCMD_LEAVE_BUILDING, 2, int32_t(house->GetHID()), int32_t(inside)}}));
}

// The house, the keep and the barracks share the let-out, shoot-from-inside and meeting-point
// buttons (the message index keeps the house's record of each, and the others log that): each
// building's own buttons still act on that building.
TEST_F(ToolbarWorld, TheSharedGarrisonButtonsActOnTheBuildingThatShowsThem)
{
    constexpr GUID kKeep = 5202, kBarracks = 5203;
    for (const GUID type : {GUID_HOUSE, kKeep, kBarracks}) {
        SCOPED_TRACE(type);
        world.SetDefaults(type, {{1, 1}, {13, 300}, {14, 800}, {23, 6}, {27, 8}, {38, 5}});
        network.posted.clear();
        CHandle* building = world.Create(type, 0, 10 + 20 * int(type - GUID_HOUSE), 10);
        CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
        ASSERT_TRUE(building && soldier);
        building->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
        building->SendMessage(CMessageBlock(PMSG_QUARTER_OPEN, {}));
        ASSERT_EQ(building->SendMessage(CMessageBlock(PMSG_QUARTER_QUARTER, {int32_t(soldier->GetHID())})), 0);
        Select({building});
        std::map<int, int32_t> shared;
        for (const auto& [place, message] : Commands())
            if (place >= 12)
                shared[place] = message;
        EXPECT_EQ(shared, (std::map<int, int32_t>{{12, 416}, {13, 410}, {14, 447}}));
        const std::vector<ButtonDef>* toolbar = world.hm().GetEconomy().Toolbar().GetToolbar(type);
        ASSERT_NE(toolbar, nullptr);
        EXPECT_TRUE(std::any_of(toolbar->begin(), toolbar->end(), [](const ButtonDef& b) { return b.buttonMsg == 447; }))
            << "the toolbar that gives the building its meeting point";
        Panel().GetCommandButton(12)->OnLClick(GuiPoint{0, 0});
        EXPECT_EQ(PostedWith(PCMD_EMPTY_BUILDING), (std::vector<Block>{{PCMD_EMPTY_BUILDING, 1, int32_t(building->GetHID())}}));
        EXPECT_TRUE(Panel().GetCommandButton(13)->IsToggleable()) << "shooting waits for its target";
        EXPECT_TRUE(Panel().GetCommandButton(14)->IsToggleable()) << "the meeting point waits for its place";
    }
}

TEST_F(ToolbarWorld, TheGamesRefreshRequestsRefillTheToolbarOncePerFrame)
{
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    ASSERT_TRUE(house && soldier);
    house->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
    house->SendMessage(CMessageBlock(PMSG_QUARTER_OPEN, {}));
    // The HUD's feedback, as the running game has it, passes the game's requests on.
    CInfoMessages messages(&world.engine);
    CHudFeedback feedback(world.hm().GetEconomy().Feedback(), messages);
    IGameFeedback& before = world.hm().GetEconomy().Feedback();
    world.hm().GetEconomy().SetFeedback(&feedback);
    feedback.SetRefreshListener(hud.get());
    Select({house});
    ASSERT_TRUE(ListMessages().empty());
    // A unit going in asks for the refresh of the selected house; it runs with the frame.
    ASSERT_EQ(house->SendMessage(CMessageBlock(PMSG_QUARTER_QUARTER, {int32_t(soldier->GetHID())})), 0);
    EXPECT_TRUE(ListMessages().empty()) << "not before the frame";
    hud->Update();
    EXPECT_EQ(ListMessages(), (std::vector<int32_t>{GUID_SOLDIER}));
    EXPECT_EQ(Commands().count(12), 1u) << "the let-out button with the first unit inside";
    // Let out: the list empties and the garrison's buttons go.
    house->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTERALL, {0}));
    hud->Update();
    EXPECT_TRUE(ListMessages().empty());
    EXPECT_EQ(Commands().count(12), 0u);
    // A request while nothing is selected clears the list's state with the selection.
    world.hm().GetSelection().ClearSelection();
    hud->Update();
    EXPECT_FALSE(Panel().IsListActive());
    EXPECT_EQ(Panel().GetShownGuid(), 0);
    world.hm().GetEconomy().SetFeedback(&before);
}

// The production's progress reaches the selected house's buttons through the HUD's feedback,
// as the running game reports it: only the button making that type, and all with -1.
TEST_F(ToolbarWorld, TheGamesProductionProgressReachesTheButtonMakingTheType)
{
    CHandle* house = world.Create(GUID_HOUSE, 0, 20, 10);
    ASSERT_TRUE(house);
    house->SetMatchBits(0x403);
    CInfoMessages messages(&world.engine);
    CHudFeedback feedback(world.hm().GetEconomy().Feedback(), messages);
    IGameFeedback& before = world.hm().GetEconomy().Feedback();
    world.hm().GetEconomy().SetFeedback(&feedback);
    feedback.SetRefreshListener(hud.get());
    Select({house});
    CToolbarButton* soldiers = Panel().GetCommandButton(2);
    CToolbarButton* workers = Panel().GetCommandButton(3);
    ASSERT_TRUE(soldiers && workers);
    ASSERT_EQ(workers->GetDef()->buttonMsg, GUID_WORKER);
    world.hm().GetEconomy().Feedback().SetButtonProgress(GUID_WORKER, 0x40000000, 2);
    EXPECT_FLOAT_EQ(workers->GetProgress(), 0.5f);
    EXPECT_EQ(workers->GetCounter(), 2);
    EXPECT_FLOAT_EQ(soldiers->GetProgress(), 1.0f) << "another type's button";
    world.hm().GetEconomy().Feedback().SetButtonProgress(-1, 0x7FFFFFFF, 0);
    EXPECT_FLOAT_EQ(workers->GetProgress(), 1.0f);
    EXPECT_EQ(workers->GetCounter(), 0);
    world.hm().GetEconomy().SetFeedback(&before);
}

// A shortcut ("LINKGUID") of the build menu: a building's production counter from the game
// reaches the shortcut to its type, not the build button of the same type; an available
// shortcut to a type without open upgrades is shaded darker.
TEST_F(ToolbarWorld, AShortcutShowsItsTypesProductionCounterAndIsShadedWithoutUpgrades)
{
    ScratchFolder folder("shortcutmenu");
    std::ofstream(folder.Absolute() / "buildmenu.ini")
        << "NEWTAB Haus\nGUID " << GUID_HOUSE << "\nLINKGUID " << GUID_HOUSE << "\n";
    {
        const ScopedWorkingFolder menuFolder(folder.Absolute());
        hud->LoadBuildMenu(-1, "buildmenu.ini");
    }
    hud->RefreshBuildMenu();
    CToolbarButton* plain = nullptr;
    CToolbarButton* shortcut = nullptr;
    for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
        if (e.kind == CIngameGui::BuildMenuEntry::BUTTON)
            (e.link ? shortcut : plain) = static_cast<CToolbarButton*>(e.widget);
    ASSERT_TRUE(plain && shortcut);
    ASSERT_EQ(shortcut->GetDef()->flags, CIngameGui::SHORTCUT_FLAGS);

    CInfoMessages messages(&world.engine);
    CHudFeedback feedback(world.hm().GetEconomy().Feedback(), messages);
    IGameFeedback& before = world.hm().GetEconomy().Feedback();
    world.hm().GetEconomy().SetFeedback(&feedback);
    feedback.SetRefreshListener(hud.get());
    world.hm().GetEconomy().Feedback().SendToolbarMessage({52, 4, GUID_HOUSE, 0x40000000, 3, int32_t(CIngameGui::SHORTCUT_FLAGS)});
    EXPECT_FLOAT_EQ(shortcut->GetProgress(), 0.5f);
    EXPECT_EQ(shortcut->GetCounter(), 3);
    EXPECT_FLOAT_EQ(plain->GetProgress(), 1.0f) << "the build button is no shortcut";
    EXPECT_EQ(plain->GetCounter(), 0);
    world.hm().GetEconomy().Feedback().SendToolbarMessage({52, 4, GUID_WORKER, 0x40000000, 1, int32_t(CIngameGui::SHORTCUT_FLAGS)});
    EXPECT_EQ(shortcut->GetCounter(), 3) << "another type's counter";
    world.hm().GetEconomy().Feedback().SendToolbarMessage({52, 4, GUID_HOUSE, 0x7FFFFFFF, 0, int32_t(CIngameGui::SHORTCUT_FLAGS)});
    EXPECT_FLOAT_EQ(shortcut->GetProgress(), 1.0f);
    EXPECT_EQ(shortcut->GetCounter(), 0);
    world.hm().GetEconomy().SetFeedback(&before);

    // The demo house has no upgrades to offer.
    struct Row {
        int32_t state;
        uint32_t shortcutShade;
    };
    const Row rows[] = {{CToolbarButton::STATE_ACTIVE, 0xFF777777u},
                        {CToolbarButton::STATE_UNAVAILABLE, 0u},
                        {CToolbarButton::STATE_IN_PROGRESS, 0u}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        for (CToolbarButton* button : {plain, shortcut}) {
            int32_t state[] = {BUTTON_SET_STATE, 2, GUID_HOUSE, row.state};
            button->HandleMessage(state);
        }
        EXPECT_EQ(shortcut->ShortcutShadeTint(CToolbarButton::TINT_NORMAL), row.shortcutShade);
        EXPECT_EQ(plain->ShortcutShadeTint(CToolbarButton::TINT_NORMAL), 0u);
    }
}

// A shortcut leads to a building of the player's: it shows only while the player has one of
// its type, while the build button of the same type shows all along.
TEST_F(ToolbarWorld, AShortcutShowsOnlyWhileThePlayerOwnsABuildingOfItsType)
{
    ScratchFolder folder("shortcutowned");
    std::ofstream(folder.Absolute() / "buildmenu.ini")
        << "NEWTAB Haus\nNATION -1\nGUID " << GUID_HOUSE << "\nLINKGUID " << GUID_HOUSE << "\n";
    {
        const ScopedWorkingFolder menuFolder(folder.Absolute());
        hud->LoadBuildMenu(-1, "buildmenu.ini");
    }
    CToolbarButton* plain = nullptr;
    CToolbarButton* shortcut = nullptr;
    for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
        if (e.kind == CIngameGui::BuildMenuEntry::BUTTON)
            (e.link ? shortcut : plain) = static_cast<CToolbarButton*>(e.widget);
    ASSERT_TRUE(plain && shortcut);
    // The house's build button asks for a worker.
    ASSERT_TRUE(world.Create(GUID_WORKER, 0, 5, 3, CREATE_COUNTS_FOR_PLAYER));
    hud->RefreshBuildMenu();
    EXPECT_TRUE(plain->IsVisible());
    EXPECT_FALSE(shortcut->IsVisible()) << "no house to lead to";
    ASSERT_TRUE(world.Create(GUID_HOUSE, 0, 9, 9, CREATE_COUNTS_FOR_PLAYER));
    hud->RefreshBuildMenu();
    EXPECT_TRUE(plain->IsVisible());
    EXPECT_TRUE(shortcut->IsVisible()) << "the player's house";
}

// The console's {385, 1, on} lays a number over the portrait: the icon it shows, refreshed with
// the selection; off takes it away again.
TEST_F(ToolbarWorld, ThePortraitNumberNamesTheShownIconWhileSwitchedOn)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* worker = world.Create(GUID_WORKER, 0, 5, 3);
    ASSERT_TRUE(soldier && worker);
    int32_t on[] = {CToolbarPanel::MSG_PORTRAIT_NUMBER, 1, 1};
    EXPECT_EQ(hud->OnMessage(on), 0) << "the controller passes it to its toolbar";
    CToolbarLabel* number = Panel().GetOverlayLabel();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetParent(), Panel().GetPortrait());
    EXPECT_EQ(number->GetRect(), Panel().GetPortrait()->GetClientArea());
    for (CHandle* h : {soldier, worker}) {
        Select({h});
        EXPECT_TRUE(number->GetText() == MultiByteToWideNew(std::to_string(Panel().GetPortrait()->GetIcon())));
        EXPECT_EQ(Panel().GetPortrait()->GetIcon(), int32_t(h->GetTypeGUID()));
    }
    int32_t again[] = {CToolbarPanel::MSG_PORTRAIT_NUMBER, 1, 1};
    hud->OnMessage(again);
    EXPECT_EQ(Panel().GetPortrait()->GetChildCount(), 1) << "one number at a time";
    int32_t off[] = {CToolbarPanel::MSG_PORTRAIT_NUMBER, 1, 0};
    hud->OnMessage(off);
    EXPECT_EQ(Panel().GetOverlayLabel(), nullptr);
    EXPECT_EQ(Panel().GetPortrait()->GetChildCount(), 0);
    Select({soldier});
    EXPECT_EQ(Panel().GetPortrait()->GetIcon(), int32_t(GUID_SOLDIER));
}

// After loading, the build-menu frame has the first page's size plus a strip of 60 below it;
// a file without tabs leaves the frame as it was.
TEST_F(ToolbarWorld, TheBuildMenuFrameTakesItsFirstPagesSizeAndAStripBelow)
{
    CWidget* frame = hud->GetBuildMenuFrame();
    ASSERT_TRUE(frame);
    const GuiRect slot = frame->GetRect();
    struct Row {
        const char* name;
        const char* file;
        bool resized;
    };
    const Row rows[] = {
        {"two tabs", "NEWTAB Haus\nGUID 1\nNEWTAB Hof\nTXT 5\n", true},
        {"no tab", "GUID 1\nTXT 5\n", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Back to the slot's rect, as the controller made it.
        frame->SetRect(slot);
        frame->SetClientArea({0, 0, slot.Width(), slot.Height()});
        ScratchFolder folder("framemenu");
        std::ofstream(folder.Absolute() / "buildmenu.ini") << r.file;
        {
            const ScopedWorkingFolder menuFolder(folder.Absolute());
            hud->LoadBuildMenu(-1, "buildmenu.ini");
        }
        if (!r.resized) {
            EXPECT_EQ(frame->GetRect(), slot);
            continue;
        }
        ASSERT_FALSE(hud->GetBuildMenuPages().empty());
        const GuiRect page = hud->GetBuildMenuPages().front()->GetRect();
        // The first page is as large as its slot; the frame's slot is not asked.
        EXPECT_EQ(frame->GetRect(), (GuiRect{slot.left, slot.top, slot.left + page.Width(), slot.top + page.Height() + 60}));
        EXPECT_EQ(frame->GetClientArea(), (GuiRect{0, 0, page.Width(), page.Height() + 60}));
    }
}

// A tab's "NEWTAB" line names its skins: the first is its look while closed, the second while
// its page is open; a word that names no skin file gives none.
TEST_F(ToolbarWorld, EachBuildMenuTabWearsTheSkinsItsLineNames)
{
    ScratchFolder folder("tabskins");
    std::ofstream(folder.Absolute() / "closed.bkg") << "CLIENTAREA 1 1 1 1\n";
    std::ofstream(folder.Absolute() / "open.bkg") << "CLIENTAREA 2 2 2 2\n";
    std::ofstream(folder.Absolute() / "buildmenu.ini") << "NEWTAB closed.bkg open.bkg\nNEWTAB closed.bkg\tclosed.bkg\n"
                                                          "NEWTAB open.bkg\nNEWTAB Hof\n";
    {
        const ScopedWorkingFolder menuFolder(folder.Absolute());
        hud->LoadBuildMenu(-1, "buildmenu.ini");
    }
    const std::vector<CBuildMenuPanel*>& tabs = hud->GetBuildMenuTabs();
    ASSERT_EQ(tabs.size(), 4u);
    const int skins[] = {2, 2, 1, 0};
    for (size_t t = 0; t < tabs.size(); ++t)
        EXPECT_EQ(tabs[t]->GetSkinCount(), skins[t]) << "tab " << t;
}

TEST_F(ToolbarWorld, AClickOnACommandPostsItForTheSelection)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* soldier2 = world.Create(GUID_SOLDIER, 0, 4, 3);
    ASSERT_TRUE(soldier && soldier2);
    Select({soldier, soldier2});
    // Button 1 is the defensive mode (423): attack mode 2 for both soldiers.
    CToolbarButton* defend = Panel().GetCommandButton(1);
    ASSERT_EQ(defend->GetDef()->buttonMsg, 423);
    defend->OnLClick(GuiPoint{0, 0});
    const std::vector<Block> modes = PostedWith(PCMD_SET_ATTACK_MODE);
    ASSERT_EQ(modes.size(), 1u);
    const Block& b = modes.front();
    EXPECT_NE(std::find(b.begin(), b.end(), int32_t(soldier->GetHID())), b.end());
    EXPECT_NE(std::find(b.begin(), b.end(), int32_t(soldier2->GetHID())), b.end());
    // While the game is paused the toolbar takes no clicks.
    int32_t pause[] = {CIngameGui::MSG_PAUSE, 1};
    hud->OnMessage(pause);
    network.posted.clear();
    int32_t click[] = {TOOLBAR_CLICK, 2, 423, int32_t(DO_MSG)};
    hud->OnMessage(click);
    EXPECT_TRUE(network.posted.empty());
}

// A ware chosen, the command section offers a button for every other player with a trading
// headquarters and a back button; a partner's button posts the trade for the selection. The
// selection's own buttons come back after a partner, after the back button, and when another
// object heads the selection.
TEST_F(ToolbarWorld, AChosenWareOffersTheTradePartnersUntilOneIsChosen)
{
    CHandle* trader = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* other = world.Create(GUID_SOLDIER, 0, 4, 3);
    CHandle* ownHq = world.Create(GUID_HOUSE, 0, 10, 10);
    CHandle* partner1 = world.Create(GUID_HOUSE, 1, 30, 30);
    CHandle* plain2 = world.Create(GUID_HOUSE, 2, 40, 30);
    CHandle* partner3 = world.Create(GUID_HOUSE, 3, 50, 30);
    ASSERT_TRUE(trader && other && ownHq && partner1 && plain2 && partner3);
    for (CHandle* hq : {ownHq, partner1, partner3})
        hq->SetMatchBits(0x8000003);
    Select({trader});
    const std::map<int, int32_t> own = Commands();
    ASSERT_FALSE(own.empty());
    auto click = [&](int32_t message) {
        int32_t block[] = {TOOLBAR_CLICK, 2, message, int32_t(DO_MSG)};
        hud->OnMessage(block);
    };
    const std::map<int, int32_t> partners{{0, 521}, {1, 523}, {13, 494}};

    click(492);
    EXPECT_TRUE(Panel().IsOffering());
    EXPECT_EQ(Commands(), partners);
    // A refresh of the game keeps them.
    Panel().Refresh(CToolbarPanel::SECTION_COMMANDS);
    EXPECT_EQ(Commands(), partners);
    Panel().GetCommandButton(1)->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(PostedWith(PCMD_TRADE), (std::vector<Block>{{PCMD_TRADE, 4, 2, 3, 1, int32_t(trader->GetHID())}}));
    EXPECT_FALSE(Panel().IsOffering());
    EXPECT_EQ(Commands(), own);

    click(490);
    ASSERT_EQ(Commands(), partners);
    Panel().GetCommandButton(13)->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(Commands(), own) << "back";
    EXPECT_EQ(PostedWith(PCMD_TRADE).size(), 1u);

    click(491);
    ASSERT_EQ(Commands(), partners);
    Select({other});
    EXPECT_FALSE(Panel().IsOffering()) << "another object heads the selection";
    EXPECT_EQ(Commands(), own);
    Select({trader});
    EXPECT_EQ(Commands(), own);
    EXPECT_EQ(PostedWith(PCMD_TRADE).size(), 1u);
}

// A headquarters' head-hunter button offers the other players who have anything, by colour; a
// colour offers the first three unit types of that player that he still has; a type posts the
// hire of that hunter at the headquarters. A player with only buildings offers his building
// only while the hunter is already in the game.
TEST_F(ToolbarWorld, AHeadHunterIsHiredThroughAColourAndATypeOfThatPlayer)
{
    constexpr GUID kHunter = 4100;
    constexpr int32_t kColourFirst = 470, kBack = 409, kBackSlot = 13;
    // Counted as the player's, as a level's objects are: the offer asks the counts.
    auto create = [&](GUID guid, int32_t list, int32_t x, int32_t z) {
        return world.Create(guid, list, x, z, CREATE_COUNTS_FOR_PLAYER);
    };
    CHandle* hq = create(GUID_HOUSE, 0, 10, 10);
    ASSERT_TRUE(hq && create(GUID_SOLDIER, 1, 30, 30) && create(GUID_WORKER, 1, 31, 30) &&
                create(GUID_SOLDIER, 1, 32, 30) && create(GUID_HOUSE, 1, 40, 40) && create(GUID_HOUSE, 2, 50, 20));
    CHandle* dead = create(GUID_WORKER, 2, 51, 20);
    ASSERT_NE(dead, nullptr);
    dead->SetStatus(STATUS_DIED, true);
    Select({hq});
    const std::map<int, int32_t> own = Commands();
    const int32_t colour1 = kColourFirst + world.engine.GetPlayer(1)->GetColor();
    const int32_t colour2 = kColourFirst + world.engine.GetPlayer(2)->GetColor();
    auto click = [&](int32_t message, uint32_t kind) {
        int32_t block[] = {TOOLBAR_CLICK, 2, message, int32_t(kind)};
        hud->OnMessage(block);
    };
    auto hireButtons = [&] {
        click(kHunter, SELECTHEADHUNTER_MSG);
        ASSERT_TRUE(Panel().IsOffering());
        ASSERT_EQ(Commands(), (std::map<int, int32_t>{{0, colour1}, {1, colour2}, {kBackSlot, kBack}}))
            << "the players with objects, not the own one";
    };
    struct Row {
        const char* name;
        bool hunterInGame;
        int colourSlot;
        std::map<int, int32_t> offered;
    };
    const Row rows[] = {
        {"units, each type once", false, 0, {{0, GUID_SOLDIER}, {1, GUID_WORKER}, {kBackSlot, kBack}}},
        {"only a building, no hunter yet", false, 1, {{kBackSlot, kBack}}},
        {"only a building, the hunter out", true, 1, {{3, GUID_HOUSE}, {kBackSlot, kBack}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CHandle* hunter = row.hunterInGame ? world.Create(kHunter, HANDLE_LIST_NEUTRAL, 20, 20) : nullptr;
        if (row.hunterInGame) {
            ASSERT_EQ(world.hm().Guids().GetHeadHunter(0), hunter);
        }
        hireButtons();
        Panel().GetCommandButton(row.colourSlot)->OnLClick(GuiPoint{0, 0});
        EXPECT_EQ(Commands(), row.offered);
        Panel().GetCommandButton(kBackSlot)->OnLClick(GuiPoint{0, 0});
        EXPECT_EQ(Commands(), own) << "back";
    }
    EXPECT_TRUE(PostedWith(PCMD_HEADHUNTER).empty());

    hireButtons();
    Panel().GetCommandButton(0)->OnLClick(GuiPoint{0, 0});
    Panel().GetCommandButton(1)->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(PostedWith(PCMD_HEADHUNTER),
              (std::vector<Block>{{PCMD_HEADHUNTER, 4, 0, 1, GUID_WORKER, int32_t(hq->GetHID())}}))
        << "hunter slot 0, player 1's workers, at this headquarters";
    EXPECT_FALSE(Panel().IsOffering());
    EXPECT_EQ(Commands(), own);
}

TEST_F(ToolbarWorld, ButtonBlocksReachTheirButtonOrAll)
{
    CToolbarButton a(GuiRect{0, 0, 10, 10}, nullptr, nullptr, 1, true, nullptr);
    const ButtonDef make = MakeButtonDef(5101, KIND_MAKE);
    const ButtonDef build = MakeButtonDef(5201, KIND_BUILD);
    a.SetDef(&build);
    CToolbarButton b(GuiRect{0, 0, 10, 10}, nullptr, &make, 1, false, nullptr);
    CToolbarButton empty(GuiRect{0, 0, 10, 10}, nullptr, nullptr, 1, false, nullptr);
    struct Row {
        const char* name;
        Block block;
        bool answerA, answerB;
        float progressB;
        int32_t counterB;
    };
    const Row rows[] = {
        // Full progress above 0.99; every button gets it and none claims it.
        {"progress to all", {52, 3, -1, 0x7FFFFFFF, 2}, false, false, 1.0f, 2},
        {"half for the soldier", {52, 3, 5101, 0x40000000, 3}, false, true, 0.5f, 3},
        // With a kind word only the buttons of exactly that flags word change.
        {"kind of another button", {52, 4, -1, 0, 7, int32_t(BUILD_MSG)}, false, false, 0.5f, 3},
        {"kind of this button", {52, 4, -1, 0, 7, int32_t(MAKE_MSG)}, false, false, 0.0f, 7},
        {"another message", {53, 2, 9999, 3}, false, false, 0.0f, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Block ba = row.block, bb = row.block, be = row.block;
        EXPECT_EQ(a.OnMessage(ba.data()), row.answerA);
        EXPECT_EQ(b.OnMessage(bb.data()), row.answerB);
        EXPECT_FALSE(empty.OnMessage(be.data()));
        EXPECT_FLOAT_EQ(b.GetProgress(), row.progressB);
        EXPECT_EQ(b.GetCounter(), row.counterB);
    }
    // Toggle state by block, and the query writes it back.
    Block on{50, 2, 5201, 1};
    EXPECT_TRUE(a.OnMessage(on.data()));
    Block ask{51, 2, 5201, 0};
    a.OnMessage(ask.data());
    EXPECT_EQ(ask[3], 1);
    // A button greyed by the state block takes no clicks; blinking stops at a click.
    Block grey{53, 2, 5101, CToolbarButton::STATE_UNAVAILABLE};
    b.OnMessage(grey.data());
    EXPECT_EQ(b.IconTint(), CToolbarButton::TINT_GREYED);
    Block blink{54, 2, 5101, -1};
    EXPECT_TRUE(b.OnMessage(blink.data()));
    b.OnRClick(GuiPoint{0, 0});
    EXPECT_EQ(b.GetBlinkTime(), 0);
}

TEST_F(ToolbarWorld, BuildMenuTabsOpenOnePageAtATime)
{
    // The player's plot keeps the castle tab.
    ASSERT_TRUE(world.hm().Castle().Lots().SetupLot(0, 0, 10, 30, 3, 4));
    hud->RefreshBuildMenu();
    const std::vector<CBuildMenuPanel*>& tabs = hud->GetBuildMenuTabs();
    ASSERT_EQ(tabs.size(), 3u) << "the demo build menu's castle, houses and military tabs";
    CWidget* frame = hud->GetBuildMenuFrame();
    ASSERT_TRUE(frame);
    // Nation 0 of the demo: the wall tool on the first page, the house on the second, the
    // barracks on the third.
    std::vector<int32_t> buttons;
    for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
        if (e.kind == CIngameGui::BuildMenuEntry::BUTTON)
            buttons.push_back(e.id);
    EXPECT_EQ(buttons, (std::vector<int32_t>{1770, 5201, 5201, 5203, 5203})) << "each building with its shortcut";
    EXPECT_FALSE(frame->IsVisible());
    tabs[1]->OnLClick(GuiPoint{0, 0});
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_EQ(tabs[0]->GetSelectedIndex(), 1);
    EXPECT_TRUE(hud->GetBuildMenuPages()[1]->IsVisible());
    EXPECT_FALSE(hud->GetBuildMenuPages()[0]->IsVisible());
    // The open tab's click closes the menu.
    tabs[1]->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(tabs[0]->GetSelectedIndex(), -1);
    EXPECT_FALSE(frame->IsVisible());
    // The hot key past the last tab opens the last one; a second press closes it.
    int32_t key[] = {CBuildMenuPanel::MSG_HOT_KEY, 1, CBuildMenuPanel::TOOLTIP_BASE + 7};
    EXPECT_TRUE(tabs[0]->OnMessage(key));
    EXPECT_EQ(tabs[0]->GetSelectedIndex(), 2);
    EXPECT_TRUE(tabs[0]->OnMessage(key));
    EXPECT_EQ(tabs[0]->GetSelectedIndex(), -1);
    // A hidden tab never opens; the open one stays.
    tabs[0]->SelectTabByIndex(0);
    tabs[1]->SetVisible(0);
    tabs[0]->SelectTabByIndex(1);
    EXPECT_EQ(tabs[0]->GetSelectedIndex(), 0);
}

TEST_F(ToolbarWorld, TheConsolesBuildButtonPressesThatButtonOnTheOpenTabOnly)
{
    ASSERT_TRUE(world.Create(GUID_WORKER, 0, 5, 3, CREATE_COUNTS_FOR_PLAYER));
    hud->RefreshBuildMenu();
    const std::vector<CBuildMenuPanel*>& tabs = hud->GetBuildMenuTabs();
    ASSERT_EQ(tabs.size(), 3u);
    hud->SelectBuildButton(5203);
    EXPECT_EQ(hud->GetPlacementMessage(), -1) << "no tab open";
    tabs[1]->OnLClick(GuiPoint{0, 0});
    hud->SelectBuildButton(5203);
    EXPECT_EQ(hud->GetPlacementMessage(), -1) << "the barracks is on the military tab";
    tabs[2]->OnLClick(GuiPoint{0, 0});
    hud->SelectBuildButton(5203);
    EXPECT_EQ(hud->GetPlacementMessage(), 5203);
}

TEST_F(ToolbarWorld, TheShortcutProgressReachesTheBuildMenusShortcutsOnly)
{
    ScratchFolder folder("shortcutprogress");
    std::ofstream(folder.Absolute() / "buildmenu.ini") << "NEWTAB Haus\nLINKGUID " << GUID_HOUSE << "\n";
    {
        const ScopedWorkingFolder menuFolder(folder.Absolute());
        hud->LoadBuildMenu(-1, "buildmenu.ini");
    }
    CToolbarButton* shortcut = nullptr;
    for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
        if (e.kind == CIngameGui::BuildMenuEntry::BUTTON && e.link)
            shortcut = static_cast<CToolbarButton*>(e.widget);
    ASSERT_TRUE(shortcut);
    // A toolbar button of the same message beside it hears nothing.
    const ButtonDef def{0, GUID_HOUSE, CIngameGui::SHORTCUT_FLAGS};
    CToolbarButton* onToolbar = Panel().Add(std::make_unique<CToolbarButton>(nullptr, &def, 1, false));
    hud->SetShortcutProgress(GUID_HOUSE, 0x40000000, 2);
    EXPECT_FLOAT_EQ(shortcut->GetProgress(), 0.5f);
    EXPECT_EQ(shortcut->GetCounter(), 2);
    EXPECT_FLOAT_EQ(onToolbar->GetProgress(), 1.0f);
    EXPECT_EQ(onToolbar->GetCounter(), 0);
    hud->SetShortcutProgress(GUID_WORKER, 0, 5);
    EXPECT_EQ(shortcut->GetCounter(), 2) << "another handle's";
}

// The production buttons' progress as the queue sends it.
class ProgressShown : public IGameFeedback {
public:
    void SetButtonProgress(GUID guid, int32_t progress, int32_t count) override { shown.push_back({guid, progress, count}); }
    std::vector<Block> shown;
};

TEST_F(ToolbarWorld, TheWholeRefreshMakesTheBuildMenuAnewForThePlayersNationOnTheOpenTab)
{
    auto buttons = [this]() {
        std::vector<int32_t> out;
        for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
            if (e.kind == CIngameGui::BuildMenuEntry::BUTTON)
                out.push_back(e.id);
        return out;
    };
    // The menu file is read again from the game's folder.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    CPlayer* player = world.engine.GetAktPlayer();
    ASSERT_TRUE(player);
    ProgressShown progress;
    IGameFeedback& before = world.hm().GetEconomy().Feedback();
    world.hm().GetEconomy().SetFeedback(&progress);
    hud->GetBuildMenuTabs()[1]->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(hud->GetBuildMenuTabs()[0]->GetSelectedIndex(), 1);
    struct Row {
        bool active;
        int32_t nation;
        std::vector<int32_t> buttons;
    };
    // A player out of the game builds nothing; the demo's nations 0 and 2 build the same, each
    // with its own wall tool.
    const Row rows[] = {
        {false, 0, {}}, {true, 2, {3770, 5201, 5201, 5203, 5203}}, {true, 7, {}}, {true, 0, {1770, 5201, 5201, 5203, 5203}}};
    for (const Row& row : rows) {
        player->SetActive(row.active);
        player->SetNationID(row.nation);
        progress.shown.clear();
        hud->RequestUpdate(CIngameGui::UPDATE_ALL);
        hud->Update();
        EXPECT_EQ(buttons(), row.buttons) << row.active << " " << row.nation;
        const std::vector<CBuildMenuPanel*>& tabs = hud->GetBuildMenuTabs();
        ASSERT_EQ(tabs.size(), 3u);
        EXPECT_EQ(tabs[0]->GetSelectedIndex(), 1) << "the open tab stays open";
        EXPECT_TRUE(hud->GetBuildMenuPages()[1]->IsVisible());
        // The production buttons are reset and shown again.
        ASSERT_FALSE(progress.shown.empty());
        EXPECT_EQ(progress.shown.front(), (Block{-1, PRODUCTION_PROGRESS_NONE, 0}));
    }
    world.hm().GetEconomy().SetFeedback(&before);
}

// Only the whole refresh asked alone makes the menu anew for the player's nation: the game's
// "everything" (-1) and masks with more bits refresh what is shown and keep the menu.
TEST_F(ToolbarWorld, OnlyTheWholeRefreshAskedAloneMakesTheBuildMenuAnew)
{
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    CPlayer* player = world.engine.GetAktPlayer();
    ASSERT_TRUE(player);
    player->SetActive(true);
    auto firstButton = [this]() {
        for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
            if (e.kind == CIngameGui::BuildMenuEntry::BUTTON)
                return e.id;
        return 0;
    };
    struct Row {
        int32_t mask;
        int32_t wallTool;  // the nation's wall tool leads the menu
    };
    const Row rows[] = {{CIngameGui::UPDATE_ALL, 3770}, {CIngameGui::UPDATE_ALL | CIngameGui::UPDATE_COUNTS, 1770},
                        {-1, 1770}, {CIngameGui::UPDATE_ALL | CIngameGui::UPDATE_SELECTION_CLEARED, 1770}};
    for (const Row& row : rows) {
        player->SetNationID(0);
        hud->RequestUpdate(CIngameGui::UPDATE_ALL);
        hud->Update();
        ASSERT_EQ(firstButton(), 1770);
        player->SetNationID(2);
        hud->RequestUpdate(row.mask);
        hud->Update();
        EXPECT_EQ(firstButton(), row.wallTool) << "mask " << row.mask;
    }
}

// The castle tab builds on the player's plot: without one it is hidden and an open menu moves
// on to the next tab; with one it shows while the menu is enabled and the tab is not locked.
TEST_F(ToolbarWorld, TheCastleTabShowsOnlyWhileThePlayerHasAPlot)
{
    const std::vector<CBuildMenuPanel*>& tabs = hud->GetBuildMenuTabs();
    ASSERT_EQ(tabs.size(), 3u);
    struct Row {
        bool plot;
        bool enabled;
        bool locked;
        int32_t openBefore;
        bool castleShown;
        int32_t openAfter;
    };
    const Row rows[] = {
        {true, true, false, 0, true, 0},    {false, true, false, 0, false, 1}, {false, true, false, 2, false, 2},
        {false, true, false, -1, false, -1}, {true, false, false, -1, false, -1}, {true, true, true, -1, false, -1},
    };
    for (const Row& row : rows) {
        world.hm().Castle().Lots().ClearLot(0);
        if (row.plot) {
            ASSERT_TRUE(world.hm().Castle().Lots().SetupLot(0, 0, 10, 30, 3, 4));
        }
        world.hm().Players().SetButtonLocked(180, row.locked);
        hud->SetBuildMenuEnabled(true);
        tabs[0]->SetVisible(1);
        tabs[0]->SelectTabByIndex(row.openBefore);
        ASSERT_EQ(tabs[0]->GetSelectedIndex(), row.openBefore);
        hud->SetBuildMenuEnabled(row.enabled);
        hud->RefreshBuildMenu();
        EXPECT_EQ(tabs[0]->IsVisible() != 0, row.castleShown) << row.plot << row.enabled << row.locked;
        EXPECT_EQ(tabs[1]->IsVisible() != 0, row.enabled) << "the other tabs stay";
        EXPECT_EQ(tabs[0]->GetSelectedIndex(), row.openAfter) << row.plot << " open " << row.openBefore;
    }
    world.hm().Players().SetButtonLocked(180, false);
}

TEST_F(ToolbarWorld, ASelectedBuildingShowsItsOwnAttackModeInTheFightStatus)
{
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    ASSERT_TRUE(house);
    house->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
    struct Row {
        int32_t mode;
        std::array<bool, 3> on;  // 420, 422, 423
    };
    const Row rows[] = {{1, {false, true, false}}, {2, {false, false, true}}, {3, {true, false, false}}, {0, {false, false, false}}};
    for (const Row& row : rows) {
        house->SendMessage(CMessageBlock(PMSG_BUILDING_SETATTACKMODE, {row.mode}));
        Select({house});
        Panel().Refresh(CToolbarPanel::SECTION_STATUS);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Panel().GetStatusButton(i)->IsToggled(), row.on[size_t(i)]) << "mode " << row.mode << " button " << i;
    }
}

// An attack behaviour that only tells its mode.
class CAttackModeAnswer : public CProperty {
public:
    explicit CAttackModeAnswer(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override { return msg.Id() == PMSG_ATTACK_GETATTACKMODE ? m_Mode : 0; }
    int32_t m_Mode = 0;
};

// Every selected soldier switches on the button of his own attack mode: a mixed selection shows
// several, and a mode outside 1..3 switches none.
TEST_F(ToolbarWorld, ASelectionOfSeveralAttackModesShowsEachOfThemInTheFightStatus)
{
    CHandle* a = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* b = world.Create(GUID_SOLDIER, 0, 4, 3);
    ASSERT_TRUE(a && b);
    CAttackModeAnswer* modes[2] = {};
    for (int i = 0; i < 2; ++i) {
        CHandle* h = i == 0 ? a : b;
        auto property = std::make_unique<CAttackModeAnswer>(h);
        modes[i] = property.get();
        h->SetProperty(PROPERTY_ATTACK, std::move(property));
        if (!h->GetEnabledProperties().Contains(PROPERTY_ATTACK)) {
            modes[i]->StoreEnabled(false);
            modes[i]->SetEnabled(true);
            h->ApplyPropertyRequests();
        }
    }
    struct Row {
        int32_t modeA, modeB;
        std::array<bool, 3> on;  // 420, 422, 423
    };
    const Row rows[] = {{1, 2, {false, true, true}}, {3, 3, {true, false, false}}, {1, 0, {false, true, false}},
                        {2, 3, {true, false, true}}};
    for (const Row& row : rows) {
        modes[0]->m_Mode = row.modeA;
        modes[1]->m_Mode = row.modeB;
        Select({a, b});
        Panel().Refresh(CToolbarPanel::SECTION_STATUS);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Panel().GetStatusButton(i)->IsToggled(), row.on[size_t(i)])
                << "modes " << row.modeA << "/" << row.modeB << " button " << i;
    }
}

// The info section's portrait of a nation's building counts the upgrades its owner has of those
// listed for it: level = their number plus one when there is any, at most 4.
TEST_F(ToolbarWorld, TheBuildingsPortraitShowsTheLevelOfTheOwnersUpgrades)
{
    struct Row {
        GUID shown;
        std::vector<GUID> owned;
        int32_t icon;
    };
    const Row rows[] = {
        {1010, {}, 1010},
        {1010, {9010, 9012}, 1013},
        {1010, {9010, 9011, 9012}, 1014},
        {2010, {9010}, 2010},  // another nation's upgrade
        {2010, {9410}, 2012},
        {2060, {9413, 9414}, 2063},
        {3060, {9813, 9814, 9815}, 3063},
        {1040, {9016}, 1042},
        {1140, {9019}, 1142},
        {1060, {9015}, 1060},  // counted only for 1070, which the game makes as another type
        {GUID_HOUSE, {9010, 9011}, int32_t(GUID_HOUSE)},
    };
    // The nations' buildings, made like the demo's house.
    const std::string types = ReadDemoFile("data/gifcon/property.ini");
    const size_t begin = types.find("GUID 5201\n");
    const size_t end = types.find("\nGUID ", begin + 1);
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos);
    std::string added;
    for (const Row& row : rows)
        if (!world.hm().GetTypeCatalog().GetHandleType(row.shown) && added.find("GUID " + std::to_string(row.shown) + "\n") == std::string::npos)
            added += "GUID " + std::to_string(row.shown) + types.substr(begin + 9, end - begin - 9) + "\n";
    world.hm().GetTypeCatalog().ReadText(added);
    for (const Row& row : rows)
        ASSERT_TRUE(world.hm().GetTypeCatalog().GetHandleType(row.shown)) << row.shown;
    int32_t cell = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        world.SetDefaults(row.shown, {{1, 1}});
        // Each on ground of its own: a removed building leaves its cells only later.
        CHandle* building = world.Create(row.shown, 0, 6 + 4 * (cell % 6), 8 + 5 * (cell / 6));
        ++cell;
        ASSERT_TRUE(building);
        for (GUID g : row.owned)
            world.hm().GetGuidGroups().AddGuidCount(0, g, 1);
        Select({building});
        Panel().Refresh(CToolbarPanel::SECTION_INFO);
        EXPECT_EQ(Panel().GetPortrait()->GetIcon(), row.icon);
        for (GUID g : row.owned)
            world.hm().GetGuidGroups().AddGuidCount(0, g, -1);
        world.hm().GetSelection().ClearSelection();
        world.hm().DeleteHandle(building->GetHID());
    }
}

TEST_F(ToolbarWorld, AStoreCountButtonShowsWhatTheBuildingKeepsGreyedWithTheAmount)
{
    world.hm().GetEconomy().Toolbar().ReadText("GUID 5201\nBUTTONID 7\nBUTTONMSG 1290\nSTORE_COUNT_MSG\nENDGUID\n");
    CHandle* house = world.Create(GUID_HOUSE, 0, 10, 10);
    ASSERT_TRUE(house);
    house->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
    Select({house});
    EXPECT_EQ(Commands().count(7), 0u) << "nothing kept";
    house->SendMessage(CMessageBlock(PMSG_BUILDING_STOREOBJECT, {1290}));
    house->SendMessage(CMessageBlock(PMSG_BUILDING_STOREOBJECT, {1290}));
    Select({house});
    ASSERT_EQ(Commands().count(7), 1u);
    const CToolbarButton* b = Panel().GetCommandButton(7);
    EXPECT_EQ(b->GetDef()->buttonMsg, 1290);
    EXPECT_EQ(b->GetState(), CToolbarButton::STATE_UNAVAILABLE);
    EXPECT_EQ(b->GetCounter(), 2);
}

TEST_F(ToolbarWorld, BuildMenuButtonsFollowWhatThePlayerMayBuild)
{
    auto shown = [this]() {
        std::map<int32_t, int32_t> out;  // GUID -> state, for the visible buttons
        hud->RefreshBuildMenu();
        for (const CIngameGui::BuildMenuEntry& e : hud->GetBuildMenuEntries())
            if (e.kind == CIngameGui::BuildMenuEntry::BUTTON && e.widget->IsVisible())
                out[e.id] = static_cast<CToolbarButton*>(e.widget)->GetState();
        return out;
    };
    // Without a worker the buildings that need one are greyed; the wall tool needs none.
    EXPECT_EQ(shown(), (std::map<int32_t, int32_t>{{1770, 1}, {5201, 3}, {5203, 3}}));
    ASSERT_TRUE(world.Create(GUID_WORKER, 0, 5, 3, CREATE_COUNTS_FOR_PLAYER));
    EXPECT_EQ(shown(), (std::map<int32_t, int32_t>{{1770, 1}, {5201, 1}, {5203, 1}}));
    // A locked button is hidden.
    world.hm().Players().SetButtonLocked(5203, true);
    EXPECT_EQ(shown(), (std::map<int32_t, int32_t>{{1770, 1}, {5201, 1}}));
}

TEST_F(ToolbarWorld, PlacementTintsThePreviewAndPostsOnlyAllowedSites)
{
    CHandle* worker = world.Create(GUID_WORKER, 0, 5, 3);
    ASSERT_TRUE(worker);
    // Sites left of x = 200 pixels are blocked.
    hud->SetSiteTest([](int32_t, const Vector3& at, int32_t, int32_t) { return at.x >= 1600.0f; });
    Select({worker});
    CToolbarButton* barracks = Panel().GetCommandButton(5);
    ASSERT_EQ(barracks->GetDef()->buttonMsg, 5203);
    barracks->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(hud->GetPlacementMessage(), 5203);
    CBuildingPlacementLayer* layer = hud->GetBuildingPlacementLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetGuid(), 5203);
    struct Row {
        const char* name;
        int32_t x, y;
        bool green;
    };
    const Row rows[] = {
        {"open ground", 300, 100, true},
        {"blocked ground", 100, 100, false},
        {"past the map's edge", 2000, 100, false},
        {"edge of the blocked part", 200, 100, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t move[] = {PLACEMENT_MOVED, 4, row.x, row.y, 5203, 0};
        hud->OnMessage(move);
        const float* tint = MousePointer().GetPreviewTint();
        EXPECT_EQ(tint[0], row.green ? 0.0f : 1.0f);
        EXPECT_EQ(tint[1], row.green ? 1.0f : 0.0f);
    }
    // A click on blocked ground is refused: nothing posted, the placement goes on.
    int32_t refused[] = {PLACEMENT_CLICKED, 4, 100, 100, 5203, 0};
    hud->OnMessage(refused);
    EXPECT_TRUE(PostedWith(PCMD_SET_BUILDING_CLICK).empty());
    EXPECT_EQ(hud->GetPlacementMessage(), 5203);
    // On open ground the site is posted for the local player and the placement ends.
    int32_t placed[] = {PLACEMENT_CLICKED, 4, 300, 100, 5203, CBuildingPlacementLayer::QUARTER_TURN};
    hud->OnMessage(placed);
    const std::vector<Block> clicks = PostedWith(PCMD_SET_BUILDING_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    const Block& c = clicks.front();
    ASSERT_EQ(c.size(), 13u);
    EXPECT_EQ(c[1], 11);
    EXPECT_EQ(c[2], 0) << "player";
    EXPECT_EQ(c[3], 300 * 8 / kTestTile) << "cell x";
    EXPECT_EQ(c[4], 100 * 8 / kTestTile) << "cell z";
    EXPECT_EQ(c[5], 5203);
    EXPECT_EQ(c[11], CBuildingPlacementLayer::QUARTER_TURN);
    EXPECT_EQ(hud->GetPlacementMessage(), -1);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_FALSE(barracks->IsToggled()) << "the button is released";
}

TEST_F(ToolbarWorld, PlacementEndsOnRightClickAndOnTheButton)
{
    CHandle* worker = world.Create(GUID_WORKER, 0, 5, 3);
    ASSERT_TRUE(worker);
    Select({worker});
    CToolbarButton* house = Panel().GetCommandButton(1);
    house->OnLClick(GuiPoint{0, 0});
    ASSERT_EQ(hud->GetPlacementMessage(), 5201);
    hud->GetBuildingPlacementLayer()->OnRClick(GuiPoint{0, 0});
    EXPECT_EQ(hud->GetPlacementMessage(), -1);
    EXPECT_FALSE(hud->GetBuildingPlacementLayer()->IsVisible());
    // Pressed and pressed again: on, then off.
    house->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(hud->GetPlacementMessage(), 5201);
    house->OnLClick(GuiPoint{0, 0});
    EXPECT_EQ(hud->GetPlacementMessage(), -1);
    // Rotation: four quarter turns fall short of a whole turn, a fifth wraps.
    CBuildingPlacementLayer* layer = hud->GetBuildingPlacementLayer();
    house->OnLClick(GuiPoint{0, 0});
    int32_t rotate[] = {PLACEMENT_ROTATE, 0};
    EXPECT_EQ(hud->OnMessage(rotate), 1);
    // The test world has no object catalogue, so the layer stays hidden and turns nothing.
    EXPECT_EQ(layer->GetRotation(), 0);
    for (int i = 0; i < 4; ++i)
        layer->Rotate();
    EXPECT_EQ(layer->GetRotation(), 25732);
    layer->Rotate();
    EXPECT_EQ(layer->GetRotation(), 6430);
    EXPECT_TRUE(PostedWith(PCMD_SET_BUILDING_CLICK).empty());
}

TEST_F(ToolbarWorld, EachPlacementLoadsOnlyItsOwnModel)
{
    world.engine.GetProjectCatalog().LoadText(
        "OBJ_NAME \"h\"\nOBJ_GUID 5201\nOBJ_FILENAME \"data\\q3d\\demo\\haus.max\"\n"
        "OBJ_NAME \"k\"\nOBJ_GUID 5203\nOBJ_FILENAME \"data\\q3d\\demo\\kaserne.max\"\n");
    CBuildingPlacementLayer layer(&world.engine, nullptr);
    layer.SetBuilding(GUID_HOUSE);
    const std::string house = layer.GetModelName();
    ASSERT_FALSE(house.empty());
    struct Row {
        const char* name;
        int32_t guid;
        bool ownModel;
    };
    // Each follows a house: the preview drawn next must not be the house's.
    const Row rows[] = {
        {"an area-blocking site", 1800, false},
        {"a type the catalogue lacks", 9999, false},
        {"another building", 5203, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        layer.SetBuilding(GUID_HOUSE);
        layer.SetBuilding(row.guid);
        EXPECT_EQ(layer.GetGuid(), row.guid);
        EXPECT_NE(layer.GetModelName(), house);
        EXPECT_EQ(!layer.GetModelName().empty(), row.ownModel);
    }
}

TEST_F(ToolbarWorld, WithoutASelectionTheEconomyShowsHowTheWorkersAreDivided)
{
    CWorkerPool& pool = world.hm().GetEconomy().WorkerPool();
    // Workers join their player's pool when they are made.
    for (int i = 0; i < 5; ++i)
        world.Create(GUID_WORKER, 0, 10 + i, 10);
    pool.SetResourceWorkerFactor(40, 0);
    pool.SetRates(20, 30, 0);
    const int32_t workers = pool.GetWorkerCount(0);
    ASSERT_EQ(workers, 5);
    Select({});
    ASSERT_TRUE(Panel().GetSection(CToolbarPanel::SECTION_ECONOMY)->IsVisible());
    // 40 % of five workers gather (two, rounded down), three stay free.
    EXPECT_EQ(Panel().GetLeftNumber()->GetText(), u"3");
    EXPECT_EQ(Panel().GetRightNumber()->GetText(), u"2");
    EXPECT_EQ(Panel().GetWorkerSlider()->GetValue(), 40);
    EXPECT_EQ(Panel().GetWorkerPoolPanel()->GetShares(), (std::array<int32_t, 3>{20, 30, 50}));

    // A selection hides the section; its numbers are not refilled.
    Select({world.Create(GUID_SOLDIER, 0, 3, 3)});
    EXPECT_FALSE(Panel().GetSection(CToolbarPanel::SECTION_ECONOMY)->IsVisible());
}

TEST_F(ToolbarWorld, TheEconomyControlsPostThePlayersWorkerCommands)
{
    Select({});
    struct Row {
        const char* name;
        Block sent;
        Block posted;
    };
    const Row rows[] = {
        {"worker slider", {323, 1, 60}, {PCMD_SET_WORKER_RATIO, 2, 60, 0}},
        {"worker slider past the end", {323, 1, 150}, {PCMD_SET_WORKER_RATIO, 2, 100, 0}},
        {"worker slider below the start", {323, 1, -5}, {PCMD_SET_WORKER_RATIO, 2, 0, 0}},
        {"worker-pool triangle", {260, 3, 50, 0, 50}, {PCMD_SET_WORKER_RATES, 4, 50, 0, 50, 0}},
    };
    for (const Row& r : rows) {
        network.posted.clear();
        Block sent = r.sent;
        hud->OnMessage(sent.data());
        ASSERT_EQ(network.posted.size(), 1u) << r.name;
        EXPECT_EQ(network.posted[0], r.posted) << r.name;
    }
    // With a selection the slider speaks for no one.
    Select({world.Create(GUID_SOLDIER, 0, 3, 3)});
    network.posted.clear();
    Block slider{323, 1, 60};
    hud->OnMessage(slider.data());
    EXPECT_TRUE(PostedWith(PCMD_SET_WORKER_RATIO).empty());
}

// An arrow of the worker slider moves it by one worker's share of the hundred, while the
// economy section is shown and the player has workers; otherwise by the arrow's own step.
TEST_F(ToolbarWorld, TheWorkerSlidersArrowMovesItByOneWorkersShare)
{
    struct Row {
        int32_t workers;
        bool selection;
        int32_t step;
        int32_t moved;
    };
    // The player's workers only grow from row to row.
    const Row rows[] = {{0, false, 1, 1}, {3, false, 1, 33}, {8, false, 1, 12}, {8, false, -1, -12}, {8, true, 1, 1}};
    CWorkerPool& pool = world.hm().GetEconomy().WorkerPool();
    for (const Row& row : rows) {
        for (int i = pool.GetWorkerCount(0); i < row.workers; ++i)
            world.Create(GUID_WORKER, 0, 10 + i, 10);
        ASSERT_EQ(pool.GetWorkerCount(0), row.workers);
        Select(row.selection ? std::vector<CHandle*>{world.Create(GUID_SOLDIER, 0, 3, 3)} : std::vector<CHandle*>{});
        Block arrow{GUIMSG_SLIDER_STEP, 1, row.step};
        EXPECT_EQ(hud->OnMessage(arrow.data()), 0);
        EXPECT_EQ(arrow[2], row.moved) << row.workers << " workers, selection " << row.selection;
    }
    // The slider moves by the step its listener leaves in the block, and reports the value.
    Select({});
    CMenuSlider* slider = Panel().GetWorkerSlider();
    int32_t set[] = {GUIMSG_SLIDER_SET, 1, 50};
    slider->OnMessage(set);
    const GuiRect r = slider->GetAbsoluteRect();
    network.posted.clear();
    ASSERT_TRUE(slider->StepArrow(GuiPoint{r.right - 2, (r.top + r.bottom) / 2}));
    EXPECT_EQ(slider->GetValue(), 62);
    EXPECT_EQ(PostedWith(PCMD_SET_WORKER_RATIO), (std::vector<Block>{{PCMD_SET_WORKER_RATIO, 2, 62, 0}}));
}

// The state of the first button of the message: a state block stops at the first one.
int32_t StateOfButton(CWidget* tree, int32_t message)
{
    int32_t state = -1;
    std::function<void(CWidget*)> walk = [&](CWidget* w) {
        if (auto* b = dynamic_cast<CToolbarButton*>(w); b && state == -1 && b->GetDef()->buttonMsg == message)
            state = b->GetState();
        for (int i = 0; i < w->GetChildCount(); ++i)
            walk(w->GetChild(i));
    };
    walk(tree);
    return state;
}

// The banner section shows the formation buttons of toolbar 900 by whether a banner leader is
// selected (without one: the banner button, the leader button greyed, no formations); the pattern section the castle tool's kinds by whether the player owns their
// building; without those the buttons are greyed or hidden, never an empty frame.
TEST_F(ToolbarWorld, BannerAndPatternSectionsFollowTheSelectionAndThePlayer)
{
    world.hm().GetEconomy().Toolbar().ReadText(
        "GUID 900\nBUTTONID 0\nBUTTONMSG 901\nDO_MSG\nBUTTONID 1\nBUTTONMSG 902\nDO_MSG\n"
        "BUTTONID 2\nBUTTONMSG 903\nDO_MSG\nBUTTONID 3\nBUTTONMSG 904\nDO_MSG\nBUTTONID 4\nBUTTONMSG 905\nDO_MSG\n"
        "BUTTONID 5\nBUTTONMSG 906\nDO_MSG\nENDGUID\n");
    hud = std::make_unique<CIngameGui>(&world.engine);
    hud->SetPicking(std::make_unique<GroundOnly>());
    CHandle* leader = world.Create(GUID_SOLDIER, 0, 3, 3);
    CHandle* member = world.Create(GUID_SOLDIER, 0, 4, 3);
    ASSERT_TRUE(leader && member);
    // A crew behaviour lets the member join a banner.
    world.Record(member, 47);
    CWidget* banner = Panel().GetSection(CToolbarPanel::SECTION_BANNER);
    ASSERT_NE(banner, nullptr);
    // The demo's own banner buttons come after the six read here.
    const std::vector<ButtonDef>* records = world.hm().GetEconomy().Toolbar().GetToolbar(900);
    ASSERT_NE(records, nullptr);
    ASSERT_GE(records->size(), 6u);
    ASSERT_EQ(banner->GetChildCount(), int(records->size())) << "one button per record of toolbar 900";

    struct Row {
        const char* name;
        bool banner;
        int32_t formation;
        int32_t states[6];  // 901 .. 906
    };
    const Row rows[] = {
        {"no leader", false, 0, {1, 3, 4, 4, 4, 4}},
        {"a leader in formation 904", true, 904, {1, 1, 1, 3, 1, 4}},
        {"a leader in formation 905", true, 905, {1, 1, 1, 1, 3, 4}},
        {"no leader again", false, 0, {1, 3, 4, 4, 4, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.hm().GetBanners().ClearBanners();
        if (row.banner) {
            world.hm().GetBanners().AddToBanner(leader->GetHID(), member->GetHID());
            ASSERT_TRUE(world.hm().GetBanners().IsBannerLeader(leader->GetHID()));
            leader->SetBannerFormation(row.formation);
        }
        Select({leader, member});
        Panel().SetMode(CToolbarPanel::SECTION_BANNER | CToolbarPanel::SECTION_INFO);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(StateOfButton(banner, 901 + i), row.states[i]) << "button " << 901 + i;
    }
    // A locked banner button hides the whole section's buttons, the leader's too.
    world.hm().Players().SetButtonLocked(901, true);
    Panel().SetMode(CToolbarPanel::SECTION_BANNER | CToolbarPanel::SECTION_INFO);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(StateOfButton(banner, 901 + i), 4) << "locked: button " << 901 + i;
    world.hm().Players().SetButtonLocked(901, false);

    // The castle tool's kinds are greyed while the player has no building of their kind; the next
    // plot stays hidden without a second plot.
    Panel().SetMode(CToolbarPanel::SECTION_PATTERN);
    ASSERT_TRUE(Panel().GetSection(CToolbarPanel::SECTION_PATTERN)->IsVisible());
    EXPECT_FALSE(Panel().GetPatternButton(0)->IsVisible());
    for (int i = 1; i < 4; ++i) {
        CToolbarButton* b = Panel().GetPatternButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetDef()->buttonMsg, 6801 + i);
        EXPECT_EQ(b->GetDef()->flags, 0x09000000u);
        EXPECT_EQ(b->GetDef()->required[0], world.engine.GetNationGuid(0, 9180));
        EXPECT_EQ(b->GetState(), 3);
    }
    // With a building of the kind they are made, locked ones hidden.
    const GUID kind = world.engine.GetNationGuid(0, 9180);
    world.hm().GetGuidGroups().AddGuidCount(0, kind, 1);
    world.hm().Players().SetButtonLocked(6803, true);
    Panel().SetMode(CToolbarPanel::SECTION_PATTERN);
    for (int i = 1; i < 4; ++i) {
        CToolbarButton* b = Panel().GetPatternButton(i);
        SCOPED_TRACE(6801 + i);
        EXPECT_EQ(b->GetDef()->flags, 0x02000000u);
        EXPECT_EQ(b->GetDef()->required[0], kind);
        EXPECT_EQ(b->IsVisible() != 0, i != 2);
        if (i != 2) {
            EXPECT_EQ(b->GetState(), 1);
        }
    }
    world.hm().Players().SetButtonLocked(6803, false);
    world.hm().GetGuidGroups().AddGuidCount(0, kind, -1);
    // The next plot shows once the player has a second plot; one plot is not enough.
    struct PlotRow {
        int32_t plots;
        bool nextShown;
    };
    for (const PlotRow& r : {PlotRow{1, false}, PlotRow{2, true}}) {
        const int32_t slot = r.plots - 1;
        ASSERT_TRUE(world.hm().Castle().Lots().SetupLot(slot, 0, 10 + 20 * slot, 30, 3, 4));
        Panel().SetMode(CToolbarPanel::SECTION_PATTERN);
        EXPECT_EQ(Panel().GetPatternButton(0)->IsVisible() != 0, r.nextShown) << r.plots << " plots";
    }
}

// The tax slider shows the tax building's level (none here: 0), and its changes post the tax
// with a sound for up or down from the second change on.
TEST_F(ToolbarWorld, TheTaxSliderPostsTheTaxWithASoundForUpAndDown)
{
    EXPECT_EQ(TaxValueOf(world.hm(), 0), 0);
    EXPECT_EQ(TaxValueOf(world.hm(), -1), 0);
    EXPECT_EQ(TaxValueOf(world.hm(), 9), 0);
    ASSERT_NE(Panel().GetTaxSlider(), nullptr);
    Panel().SetMode(CToolbarPanel::SECTION_TAX);
    EXPECT_EQ(Panel().GetTaxSlider()->GetValue(), 0);
    std::vector<std::string> sounds;
    hud->m_PlayEventSound = [&](const std::string& name) { sounds.push_back(name); };
    for (int32_t v : {40, 60, 60, 10})
        hud->SetTaxRate(v);
    const std::vector<std::string> expected{"SFX_STEUERSCHRAUBEHOCH", "SFX_STEUERSCHRAUBERUNTER"};
    EXPECT_EQ(sounds, expected);
    const std::vector<Block> taxes = PostedWith(PCMD_SET_TAX);
    ASSERT_EQ(taxes.size(), 4u);
    EXPECT_EQ(taxes[0], (Block{PCMD_SET_TAX, 2, 0, 40}));
    EXPECT_EQ(taxes[3], (Block{PCMD_SET_TAX, 2, 0, 10}));
}

// The overlay mode (from the first button beside the map) shows on that button: 573 + mode.
TEST_F(ToolbarWorld, TheMinimapButtonsStayAndTheFirstShowsTheOverlayMode)
{
    ASSERT_EQ(Panel().GetMinimapButtons().size(), 4u);
    const int32_t expected[] = {573, 571, 570, 576};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Panel().GetMinimapButtons()[i]->GetDef()->buttonMsg, expected[i]);
    Panel().SetMode(0x001);
    EXPECT_TRUE(Panel().GetMinimapButtons()[0]->IsVisible()) << "they are no section of the mask";
    for (int32_t mode : {1, 2, 0}) {
        int32_t block[] = {100011, 1, mode};
        hud->OnMessage(block);
        EXPECT_EQ(Panel().GetMinimapButtons()[0]->GetDef()->buttonMsg, 573 + mode);
    }
}

// The minimap section is the minimap itself, at its slot; a mask may ask for it only while the
// level allows it, and its four buttons, children of the panel, stay whatever the mask.
TEST_F(ToolbarWorld, TheMinimapSectionIsTheMinimapShownOnlyWhileAllowedAndItsButtonsStay)
{
    CWidget* section = Panel().GetSection(CToolbarPanel::SECTION_MINIMAP);
    ASSERT_NE(dynamic_cast<CMinimapWidget*>(section), nullptr);
    const GuiRect slot = hud->GetIconTable().GetSlotRect(100108);
    EXPECT_EQ(section->GetRect().left, slot.left);
    EXPECT_EQ(section->GetRect().top, slot.top);
    EXPECT_EQ(section->GetRect().right, slot.right);
    EXPECT_EQ(section->GetRect().bottom, slot.bottom);
    EXPECT_GT(slot.right - slot.left, 10) << "the demo's slot table has the minimap's slot";
    EXPECT_EQ(section->GetParent(), &Panel());
    for (const CToolbarButton* button : Panel().GetMinimapButtons())
        EXPECT_EQ(button->GetParent(), &Panel()) << "no child of the section";

    struct Step {
        const char* name;
        int allowed;  // -1: left as it is
        int32_t mask;  // -1: no SetMode
        bool shown;
    };
    const Step steps[] = {
        {"allowed, asked for", -1, 0x103, true},
        {"forbidden", 0, -1, false},
        {"forbidden, asked for", -1, 0x103, false},
        {"forbidden, another mask", -1, 0x001, false},
        {"allowed again: shown with the mask it has", 1, -1, true},
        {"allowed, not asked for", -1, 0x001, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.allowed >= 0)
            Panel().SetMinimapAllowed(step.allowed != 0);
        if (step.mask >= 0)
            Panel().SetMode(step.mask);
        EXPECT_EQ(section->IsVisible() != 0, step.shown);
        EXPECT_EQ((Panel().GetMode() & CToolbarPanel::SECTION_MINIMAP) != 0, step.shown);
        for (const CToolbarButton* button : Panel().GetMinimapButtons())
            EXPECT_TRUE(button->IsVisible());
    }
}

TEST_F(ToolbarWorld, TheLevelScriptSwitchesTheMinimapAndTheToolbarsSlotsOffAndOn)
{
    CInfoMessages messages(&world.engine);
    CHudFeedback feedback(world.hm().GetEconomy().Feedback(), messages);
    IGameFeedback& before = world.hm().GetEconomy().Feedback();
    world.hm().GetEconomy().SetFeedback(&feedback);
    feedback.SetRefreshListener(hud.get());
    Select({});
    const auto economy = [&] { return Panel().GetSection(CToolbarPanel::SECTION_ECONOMY)->IsVisible(); };
    const auto minimap = [&] { return Panel().GetSection(CToolbarPanel::SECTION_MINIMAP)->IsVisible(); };
    const auto tabsShown = [&] {
        int shown = 0;
        for (const CBuildMenuPanel* tab : hud->GetBuildMenuTabs())
            shown += tab->IsVisible() ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(economy());
    ASSERT_TRUE(minimap());
    const struct {
        const char* what;
        int32_t section, on;
        bool economy, minimap;
    } rows[] = {
        {"minimap forbidden", 0x100, 0, true, false},
        {"minimap allowed again", 0x100, 1, true, true},
        {"toolbar hidden", 0x40, 0, false, true},
        {"a selection change keeps the economy away", -1, 0, false, true},
        {"toolbar shown", 0x40, 1, true, true},
        {"an unknown section changes nothing", 0x200, 0, true, true},
    };
    for (const auto& row : rows) {
        if (row.section < 0)
            Select({});
        else
            world.hm().GetEconomy().Feedback().SendToolbarMessage({465, 2, row.section, row.on});
        EXPECT_EQ(economy(), row.economy) << row.what;
        EXPECT_EQ(minimap(), row.minimap) << row.what;
    }
    ASSERT_GT(tabsShown(), 0);
    world.hm().GetEconomy().Feedback().SendToolbarMessage({465, 2, 0x40, 0});
    EXPECT_EQ(tabsShown(), 0) << "the build menu's tabs go with the toolbar";
    world.hm().GetEconomy().Feedback().SendToolbarMessage({465, 1, 0x40});
    EXPECT_FALSE(economy()) << "a block without its switch word is dropped";
    world.hm().GetEconomy().SetFeedback(&before);
}

}  // namespace hud_toolbar_test

namespace {

TEST(ToolbarFile, RecordsKeepTheirFirstFiveRequirementsAndOnlyWholeLineFlags)
{
    CToolbarDefs defs;
    defs.ReadText("GUID 7000\n"
                  "BUTTONID 1\nBUTTONMSG 700\nDO_MSG\nGROUP_AND_MSG \nDIRECT_ACCEPT\n"
                  "REQUIRED_GUID 1\nREQUIRED_GUID 0\nREQUIRED_GUID 2\nREQUIRED_GUID 3\nREQUIRED_GUID 4\n"
                  "REQUIRED_GUID 5\nREQUIRED_GUID 6\nREQUIRED_GUID_NATION 9\n"
                  "BUTTONID 2\nBUTTONMSG 701\nSLOTID 44\nBUILD_MSG\n"
                  "ENDGUID\n"
                  "GUID 7001\nBUTTONID 1\nBUTTONMSG 700\nMAKE_MSG\nENDGUID\n");
    const std::vector<ButtonDef>* bar = defs.GetToolbar(7000);
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->size(), 2u);
    const ButtonDef& first = (*bar)[0];
    EXPECT_EQ(first.buttonMsg, 700);
    EXPECT_EQ(first.flags, 0x04000002u) << "a flag line with a trailing blank is no flag";
    EXPECT_EQ(std::vector<GUID>(std::begin(first.required), std::end(first.required)), (std::vector<GUID>{1, 2, 3, 4, 5}));
    EXPECT_EQ(first.requiredNation[0], 9);
    EXPECT_EQ((*bar)[1].flags, 0x13000000u) << "a slot line adds its own kind to the record's";
    EXPECT_EQ((*bar)[1].slotId, 44);
    // The same message in another block stays there; the index keeps the first.
    ASSERT_TRUE(defs.GetToolbar(7001));
    EXPECT_EQ(defs.GetToolbar(7001)->size(), 1u);
    EXPECT_TRUE(defs.IsButtonOfKind(700, DO_MSG));
    // A second block of a type goes before the first in its list; the index still keeps the
    // record filed first.
    defs.ReadText("GUID 7000\nBUTTONID 5\nBUTTONMSG 701\nDO_MSG\nENDGUID\n");
    ASSERT_EQ(defs.GetToolbar(7000)->size(), 3u);
    EXPECT_EQ(defs.GetToolbar(7000)->front().buttonId, 5);
    ButtonDef indexed;
    ASSERT_TRUE(defs.GetToolbarButton(701, indexed));
    EXPECT_EQ(indexed.buttonId, 2);
    EXPECT_EQ(indexed.slotId, 44);
}

TEST(ToolbarFile, ABlockCutOffByTheFilesEndKeepsTheRecordsReadSoFar)
{
    struct Case {
        const char* name;
        const char* cutBlock;
        size_t records;  // filed under 7001; 0 = no toolbar for it
        GUID firstRequirement;  // of the cut block's first record
        int32_t blocks;
    };
    const Case cases[] = {
        {"whole records", "GUID 7001\nBUTTONID 2\nBUTTONMSG 702\nUPGRADE_MSG\nREQUIRED_GUID 5201\n", 1, 5201, 2},
        {"a record begun last", "GUID 7001\nBUTTONID 2\nBUTTONMSG 702\nBUTTONID 3\nBUTTONMSG 703", 2, 0, 2},
        {"nothing after its line", "GUID 7001\n", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CToolbarDefs defs;
        defs.ReadText(std::string("GUID 7000\nBUTTONID 1\nBUTTONMSG 700\nDO_MSG\nENDGUID\n") + c.cutBlock);
        ASSERT_TRUE(defs.GetToolbar(7000)) << "the closed block before it stays";
        const std::vector<ButtonDef>* cut = defs.GetToolbar(7001);
        EXPECT_EQ(cut ? cut->size() : 0u, c.records);
        if (cut && !cut->empty()) {
            EXPECT_EQ(cut->front().required[0], c.firstRequirement);
            ButtonDef indexed;
            EXPECT_TRUE(defs.GetToolbarButton(702, indexed)) << "its records reach the message index";
        }
        EXPECT_TRUE(log.Contains("GUID 7001: Block endet ohne ENDGUID")) << log.All();
        EXPECT_TRUE(log.Contains("Es wurden " + std::to_string(c.blocks) + " Buttons gescannt")) << log.All();
    }
}

}  // namespace
