#pragma once
// CIngameGui: the in-game HUD of a running game. It owns the command controller and the game
// view layer (the 3D view in the widget tree, put under the root it is given) and listens to
// the layer: clicks and frames select the local player's objects, the pointer's shape follows
// what a right click would do there, and a right click becomes an order of the selection.
// Orders leave only through the command controller, as player commands posted through the
// game's network service; nothing here changes the simulation.
//
// TODO(hud): the toolbars and build menus, portraits, status bar, tooltips, minimap, range
// circles and target mode (ButtonDef and TargetOrder from clicks of toolbar buttons).
//
// Threads: main thread only.
#include "gui/GuiTypes.h"
#include "gui/MessageReceiver.h"
#include "hud/HudPicking.h"
#include "input/CommandController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGameEngine;
class CGameViewLayer;
class CHudInfo;
class CHandle;
class CWidget;

class CIngameGui : public CMessageReceiver {
public:
    // Messages of the game engine and of the HUD's own widgets (block[0]).
    enum : int32_t {
        MSG_REFRESH_TOOLBAR = 8,
        MSG_PAUSE = 25,
        MSG_SELECT_ONLY = 102,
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
    // Once per frame: a selection changed by others (control groups, deaths) refreshes the
    // toolbar mode.
    void Update();

    void RefreshToolbarMode();
    void OnDragSelect(const GuiRect& rect);
    void TestPic(const GuiRect& rect);
    void SelectOnly(HID hid);
    void SelectSimilarAt(int32_t x, int32_t y);
    void UpdateHoverTarget(int32_t x, int32_t y);
    void IssueRightClickOrder(int32_t x, int32_t y, bool positionGiven, bool doubleClick);
    // Minimap clicks (IngameGuiMinimap.cpp): cells as 20.12 fixed-point numbers.
    void CenterOnMapCell(int32_t x, int32_t z);
    void OrderAtMapCell(int32_t x, int32_t z, bool doubleClick);
    // Status bar and minimap; null without a root.
    CHudInfo* GetHudInfo() const { return m_HudInfo.get(); }

    int32_t GetToolbarSectionMask() const { return m_ToolbarSectionMask; }
    const TargetOrder& GetOrderTarget() const { return m_OrderTarget; }
    bool IsRightButtonHeld() const { return m_RightButtonHeld; }
    bool IsInputEnabled() const { return m_InputEnabled; }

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
    // The command-all-players console switch.
    void SetCommandAll(bool on) { m_CommandAll = on; }

private:
    int32_t Player() const;
    bool KeyHeld(const char* binding) const;
    CHandle* FirstSelected() const;
    bool SelectionIsForeign() const;
    void StoreGroundPoint(int32_t x, int32_t y);
    // Fills the order target's cell from the world point under the pointer.
    bool AimAtGround(TargetOrder& order, int32_t x, int32_t y);
    void OrderWithAlternatives(int32_t x, int32_t y, int32_t orderFlags);
    void ApplyMouseTarget(const MouseTarget& target);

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
};
