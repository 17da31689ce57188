#pragma once
// CIngameGui: the in-game HUD of a running game. So far only the part that owns the command
// controller and answers its notifications; it turns nothing on screen into commands yet.
// TODO(hud): the toolbars and build menus, portraits, status bar, tooltips, minimap, range
// circles, the order marker's drawing, target mode (ButtonDef and TargetOrder from clicks on
// the game view), the selection by clicks and frames, and the widget tree that notification
// 100011 is passed on to.
#include "gui/MessageReceiver.h"
#include "input/CommandController.h"

#include <cstdint>
#include <memory>

class CGameEngine;

class CIngameGui : public CMessageReceiver {
public:
    explicit CIngameGui(CGameEngine* engine);
    ~CIngameGui() override;

    CCommandController& GetCommandController() { return *m_CommandController; }
    // 100008 sets the handle manager's formation; 250 places the order marker (map units);
    // every other id: -1, the block unchanged.
    int OnMessage(int32_t* block) override;

    bool HasOrderMarker() const { return m_HasOrderMarker; }
    // x and z in map units (Fixed), y the height word of the notification.
    void GetOrderMarker(int32_t& x, int32_t& y, int32_t& z) const
    {
        x = m_OrderMarker[0];
        y = m_OrderMarker[1];
        z = m_OrderMarker[2];
    }

private:
    CGameEngine* m_GameEngine;
    std::unique_ptr<CCommandController> m_CommandController;
    bool m_HasOrderMarker = false;
    int32_t m_OrderMarker[3] = {};
};
