#pragma once
// CIngameGui: the in-game HUD of a running game. It owns the command controller and the game
// view layer (the 3D view in the widget tree, put under the root it is given) with the toolbar
// panel, the build menu and the placement layer below it, and listens to all of them: clicks
// and frames select the local player's objects, the pointer's shape follows what a right click
// would do there, a right click becomes an order of the selection, a toolbar button runs its
// command, and a building picked from a toolbar or the build menu is placed with the mouse.
// Orders leave only through the command controller or as player commands posted through the
// game's network service; nothing here changes the simulation.
//
// Threads: main thread only.
#include "gui/GuiTypes.h"
#include "gui/MessageReceiver.h"
#include "hud/GuiIconTable.h"
#include "hud/HudPicking.h"
#include "input/CommandController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBuildMenuPanel;
class CBuildingPlacementLayer;
class CPatternPlacementLayer;
class CRangeCircles;
class CTargetOrderLayer;
class CTargetPickLayer;
class CGameEngine;
class CGameViewLayer;
class CHudInfo;
class CHandle;
class CToolbarButton;
class CToolbarPanel;
class CWidget;

class CIngameGui : public CMessageReceiver {
public:
    // Messages of the game engine and of the HUD's own widgets (block[0]).
    enum : int32_t {
        MSG_REFRESH_TOOLBAR = 8,
        // {17, on} cut scene: the toolbar hidden while on; {28, on} the status bar shown.
        MSG_CUT_SCENE_TOOLBAR = 17,
        MSG_STATUS_BAR = 28,
        // {9, 1, bits}: the game asks for the refreshes of the bits (done once per frame).
        MSG_REQUEST_UPDATE = 9,
        MSG_PAUSE = 25,
        MSG_SELECT_ONLY = 102,
        MSG_DESELECT = 103,
        MSG_MENU_OPEN = 255,
        MSG_BUILD_MENU_VISIBLE = 294,
        MSG_TO_BUILD_MENU = 297,
        MSG_NEXT_LIST_TYPE = 384,
        // From the game (through its toolbar messages): {60, 1, show} the tournament's extra
        // button, {61, 3, index, HID, show} an elite unit's slot button.
        MSG_SHOW_EXTRA_BUTTON = 60,
        MSG_SHOW_SLOT_BUTTON = 61,
    };
    // The extra button (the tournament's offer) and the four slot buttons (elite units).
    static constexpr int32_t EXTRA_BUTTON_SLOT = 100600;
    static constexpr int32_t SLOT_BUTTON_FIRST_SLOT = 100601;
    static constexpr int32_t SLOT_BUTTON_COUNT = 4;
    static constexpr int32_t EXTRA_BUTTON_MESSAGE = 9306;
    // One line of the build menu file that made a widget.
    struct BuildMenuEntry {
        enum : int32_t { BUTTON = 0, TEXT = 1 };
        int32_t kind;
        int32_t id;
        bool link;
        CWidget* widget;
    };
    static constexpr const char* BUILD_MENU_FILE = "data/gifcon/buildmenu.ini";
    // Refreshes the game asks for (RequestUpdate), run once per frame in this order.
    enum : int32_t {
        UPDATE_SELECTION_CLEARED = 0x100,
        UPDATE_ALL = 0x1,
        UPDATE_COUNTS = 0x2,
        UPDATE_SELECTION = 0x4,
        UPDATE_BUILDINGS = 0x10,
        UPDATE_VALUES = 0x8,
        UPDATE_STATUS = 0x20,
        UPDATE_ECONOMY = 0x40,
        UPDATE_BANNER = 0x80,
        UPDATE_COMMANDS = 0x200,
    };
    // Pointer ids the controller sets itself.
    enum : int32_t { POINTER_NORMAL = 7 };
    static constexpr const char* ADD_TO_GROUP_KEY = "KD_ADD_TO_GROUP";

    // With a root the game view layer goes under it (the root keeps it); without one (tests)
    // the controller keeps the layer itself.
    explicit CIngameGui(CGameEngine* engine, CWidget* root = nullptr);
    ~CIngameGui() override;

    CCommandController& GetCommandController() { return *m_CommandController; }
    CGameViewLayer* GetGameViewLayer() const { return m_GameViewLayer; }
    // 0 handled, -1 not handled.
    int OnMessage(int32_t* block) override;
    void SetHudVisible(bool visible);
    // The player's toolbar setting: off keeps the toolbar panel and the build menu hidden.
    void SetToolbarSwitch(bool on);
    // Once per frame: a selection changed by others (control groups, deaths) refreshes the
    // toolbar mode, and the refreshes the game asked for run.
    void Update();
    void RequestUpdate(int32_t bits);
    void ProcessUpdates();

    void RefreshToolbarMode();
    void OnDragSelect(const GuiRect& rect);
    void TestPic(const GuiRect& rect);
    void SelectOnly(HID hid);
    // The local player's living heroes, highest rank first (heroes.ini's order), then in the
    // order of their list.
    std::vector<HID> HeroList() const;
    void SelectSimilarAt(int32_t x, int32_t y);
    void UpdateHoverTarget(int32_t x, int32_t y);
    void IssueRightClickOrder(int32_t x, int32_t y, bool positionGiven, bool doubleClick);
    // Minimap clicks (IngameGuiMinimap.cpp): cells as 20.12 fixed-point numbers.
    void CenterOnMapCell(int32_t x, int32_t z);
    void OrderAtMapCell(int32_t x, int32_t z, bool doubleClick);
    // Status bar and minimap; null without a root.
    CHudInfo* GetHudInfo() const { return m_HudInfo.get(); }

    // Toolbar buttons and placement (IngameGuiButtons.cpp).
    void OnButtonCommand(int32_t message, bool execute, uint32_t flags);
    void OnToolbarClick(int32_t message, uint32_t flags);
    void CancelProduction(int32_t message, uint32_t flags);
    void LeavePlacementMode();
    // The site test of the building placement: tints the preview, true when it may stand.
    bool TestBuildingPlacement(int32_t x, int32_t y, int32_t guid, int32_t rotation);
    void PlaceBuilding(int32_t x, int32_t y, int32_t guid, int32_t rotation);
    int32_t GetPlacementMessage() const { return m_PlacementMsg; }

    // The castle build mode and its wall tool (IngameGuiPattern.cpp).
    void ReleasePatternButtons(int32_t keep);
    void LeavePatternMode();
    void PostPatternChoice(int32_t message);
    void PostPatternClick(int32_t x, int32_t y, int32_t tool);
    // The wall tool at a screen point: the answer of message 190 written into its block.
    void TrackPatternTool(int32_t* block);
    void OnPatternRightClick(int32_t message, int32_t x, int32_t y);
    // The local player's lot slot whose build mode runs; -1 none.
    int32_t CurrentPatternSlot() const;
    CPatternPlacementLayer* GetPatternPlacementLayer() const { return m_PatternLayer; }
    int32_t GetPendingPatternClicks() const { return m_PendingPatternClicks; }

    // The target layers (IngameGuiTargets.cpp): a TARGET button's mode and the target pick.
    void StartTargetOrder(int32_t message, bool execute, uint32_t flags);
    void EndTargetOrder();
    void OnTargetChosen(const int32_t* block);
    void EnterTargetPick(bool on);
    void LeaveTargetPick();
    void PostTargetPick();
    // The tax slider's value: a sound for up or down from the second change on, then the command.
    void SetTaxRate(int32_t value);
    // Event sounds of the HUD; the sound manager's unless a test puts its own in.
    std::function<void(const std::string&)> m_PlayEventSound;
    CTargetOrderLayer* GetTargetOrderLayer() const { return m_TargetOrderLayer; }
    CTargetPickLayer* GetTargetPickLayer() const { return m_TargetPickLayer; }
    bool GetToolbarHold() const { return m_ToolbarHold; }

    // The build menu (IngameGuiBuildMenu.cpp).
    void LoadBuildMenu(int32_t nation, const std::string& file = BUILD_MENU_FILE);
    void ReloadBuildMenu();
    // Production progress (0..0x7FFFFFFF) and count on the buttons making guid; -1 every button.
    bool SetButtonProgress(GUID guid, int32_t progress, int32_t count);
    // A building of the local player's: its item's share done and how many items it has to
    // make, on the shortcut buttons to its type.
    void SetProductionCounter(GUID type, int32_t progress, int32_t count);
    // A value and flag on the build menu's shortcut buttons of one handle (the build menu only).
    void SetShortcutProgress(HID handle, int32_t value, int32_t flag);
    void ShowExtraButton(bool show);
    // Index 0..3; with a handle and show the button stands for that handle, else it is hidden.
    void ShowSlotButton(int32_t index, HID handle, bool show);
    // The HID of slot button index; 0 outside the range.
    HID GetSlotButtonHID(int32_t index) const;
    CToolbarButton* GetExtraButton() const { return m_ExtraButton; }
    CToolbarButton* GetSlotButton(int32_t index) const
    {
        return index >= 0 && index < SLOT_BUTTON_COUNT ? m_SlotButtons[index] : nullptr;
    }
    // Trigger actions: whether the toolbar may show its minimap section.
    void AllowToolbarSection(bool on);
    // Console "buildbutton": the toolbar panel selects that build button.
    void SelectBuildButton(int32_t message);
    // The flags word of a build-menu shortcut button ("LINKGUID").
    static constexpr uint32_t SHORTCUT_FLAGS = 0x15000000u;
    void RefreshBuildMenu();
    void SetBuildMenuEnabled(bool on);
    static bool IsPreloadGuid(int32_t guid);
    const std::vector<BuildMenuEntry>& GetBuildMenuEntries() const { return m_BuildMenuEntries; }
    const std::vector<CBuildMenuPanel*>& GetBuildMenuTabs() const { return m_BuildMenuTabs; }
    const std::vector<CWidget*>& GetBuildMenuPages() const { return m_BuildMenuPages; }
    CWidget* GetBuildMenuFrame() const { return m_BuildMenuFrame; }

    CToolbarPanel* GetToolbarPanel() const { return m_Toolbar; }
    CBuildingPlacementLayer* GetBuildingPlacementLayer() const { return m_BuildingLayer; }
    CGuiIconTable& GetIconTable() { return m_IconTable; }
    int32_t GetToolbarSectionMask() const { return m_ToolbarSectionMask; }
    const TargetOrder& GetOrderTarget() const { return m_OrderTarget; }
    bool IsRightButtonHeld() const { return m_RightButtonHeld; }
    bool IsInputEnabled() const { return m_InputEnabled; }
    // The range of the first selected object around it, or around the drag point of a facing
    // (IngameGuiRangeCircles.cpp); with the view's camera, while the frame is drawn.
    void DrawRangeCircles();
    // The ground decal of the order marker, made once the level's terrain is there.
    void CreateOrderMarker();

    bool HasOrderMarker() const { return m_HasOrderMarker; }
    // x and z in map units (Fixed), y the height word of the notification.
    void GetOrderMarker(int32_t& x, int32_t& y, int32_t& z) const
    {
        x = m_OrderMarker[0];
        y = m_OrderMarker[1];
        z = m_OrderMarker[2];
    }

    // The view questions; the game's own unless a test puts others in.
    void SetPicking(std::unique_ptr<IHudPicking> picking) { m_Picking = std::move(picking); }
    // Held bindings; the input engine's unless a test puts its own in (the command controller
    // gets the same).
    void SetKeyQuery(std::function<bool(const char*)> query);
    // Whether a building may stand at a world point; the game's own test unless a test puts
    // another in.
    using SiteTest = std::function<bool(int32_t player, const Vector3& world, int32_t guid, int32_t rotation)>;
    void SetSiteTest(SiteTest test) { m_SiteTest = std::move(test); }
    // The command-all-players console switch.
    void SetCommandAll(bool on) { m_CommandAll = on; }

private:
    int32_t Player() const;
    bool KeyHeld(const char* binding) const;
    CHandle* FirstSelected() const;
    bool SelectionIsForeign() const;
    // Whether another player's selected objects take this HUD's orders.
    bool OrdersForeignUnits() const;
    void StoreGroundPoint(int32_t x, int32_t y);
    // The right button came up (or a pause cut the drag off): the drag's arrow goes.
    void EndRightDrag();
    // Fills the order target's cell from the world point under the pointer.
    bool AimAtGround(TargetOrder& order, int32_t x, int32_t y);
    void OrderWithAlternatives(int32_t x, int32_t y, int32_t orderFlags);
    void ApplyMouseTarget(const MouseTarget& target);
    void BuildToolbar();
    int OnToolbarMessage(int32_t* block);
    int32_t LocalNation() const;
    void Deselect(HID hid);
    // The cell under the pointer (the object's there, else the ground's); false off the map.
    bool PlacementCell(int32_t x, int32_t y, int32_t& cellX, int32_t& cellZ, Vector3& world);
    bool TestBuildingSite(int32_t player, const Vector3& world, int32_t guid, int32_t rotation);
    void EnterPatternMode(bool execute);
    void OnPatternToolClick(int32_t message);
    void Post(const std::vector<int32_t>& block);
    void ReleaseButton(CWidget* tree, int32_t message);

    CGameEngine* m_GameEngine;
    std::unique_ptr<CCommandController> m_CommandController;
    std::unique_ptr<CGameViewLayer> m_OwnedLayer;
    CWidget* m_Root = nullptr;
    CGameViewLayer* m_GameViewLayer = nullptr;
    std::unique_ptr<IHudPicking> m_Picking;
    std::function<bool(const char*)> m_KeyQuery;
    TargetOrder m_OrderTarget;
    bool m_RightButtonHeld = false;
    bool m_InputEnabled = true;
    bool m_CommandAll = false;
    int32_t m_ToolbarSectionMask = 0x141;
    std::vector<HID> m_LastSelection;
    bool m_HasOrderMarker = false;
    int32_t m_OrderMarker[3] = {};
    std::unique_ptr<CHudInfo> m_HudInfo;
    CGuiIconTable m_IconTable;
    CToolbarPanel* m_Toolbar = nullptr;
    CWidget* m_BuildMenuFrame = nullptr;
    std::vector<CBuildMenuPanel*> m_BuildMenuTabs;
    std::vector<CWidget*> m_BuildMenuPages;
    std::vector<BuildMenuEntry> m_BuildMenuEntries;
    std::set<int32_t> m_Preloaded;
    SiteTest m_SiteTest;
    bool m_BuildMenuEnabled = true;
    bool m_ToolbarHold = false;
    CBuildingPlacementLayer* m_BuildingLayer = nullptr;
    int32_t m_PlacementMsg = -1;
    CPatternPlacementLayer* m_PatternLayer = nullptr;
    int32_t m_PatternSlotCounter = 0;
    int32_t m_PendingPatternClicks = 0;
    CTargetOrderLayer* m_TargetOrderLayer = nullptr;
    CTargetPickLayer* m_TargetPickLayer = nullptr;
    int32_t m_LastTaxRate = -1;
    // While a hunted player's colour is pressed: the controller's next clearing block asks for
    // the head hunter's target types.
    bool m_AskingHuntTargets = false;
    uint32_t m_LastBuildMenuRefresh = 0;
    int32_t m_UpdateMask = 0;
    bool m_ProcessingUpdates = false;
    std::unique_ptr<CRangeCircles> m_RangeCircles;
    bool m_ToolbarSwitch = true;
    CToolbarButton* m_ExtraButton = nullptr;
    CToolbarButton* m_SlotButtons[SLOT_BUTTON_COUNT] = {};
};
