#pragma once
// CMinimapWidget: the HUD widget that shows the minimap (the toolbar panel's minimap section)
// and turns clicks on it into map cells for its listeners (the in-game GUI): a left click or a
// left drag centres the camera there (MINIMAP_CENTER), a right click or right double click
// orders the selection there (MINIMAP_ORDER, MINIMAP_ORDER_DIRECT). Cells travel as 20.12
// fixed-point numbers. The widget makes the level's minimap once the running game has a
// terrain, and draws nothing before.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "hud/HudPanel.h"

#include <cstdint>
#include <memory>

class CGameEngine;
class CMinimap;

enum MinimapNotifyId : int32_t {
    MINIMAP_ORDER = 122,
    MINIMAP_ORDER_DIRECT = 123,
    MINIMAP_CENTER = 145,
};

class CMinimapWidget : public CHudPanel {
public:
    // The map fits a square of this many design units before it is turned.
    static constexpr int MAP_DESIGN_SIZE = 128;

    CMinimapWidget(int left, int top, int right, int bottom, CGameEngine* engine, int visible = 1);
    ~CMinimapWidget() override;

    bool OnRButtonDblClk(const GuiPoint& pos) override;
    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    void DrawContent(const GuiRect& clip) override;
    // Once per frame: makes the minimap when the level has one, and refreshes its fog rows.
    void Update() override;

    CMinimap* GetMinimap() const { return m_Minimap.get(); }
    // Places the map as DrawContent would, without drawing (tests, clicks before a frame).
    void LayOut();
    // The camera's heading in radians: 0 looking along +z, turning the map with the view.
    float CameraHeading() const;

private:
    bool MapCellAt(const GuiPoint& pos, int32_t& x, int32_t& z) const;
    bool NotifyCentre(const GuiPoint& pos);
    bool NotifyOrder(int32_t id, const GuiPoint& pos);

    CGameEngine* m_GameEngine;
    std::unique_ptr<CMinimap> m_Minimap;
    uint32_t m_LastDrawMs = 0;
};
