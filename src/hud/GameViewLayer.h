#pragma once
// CGameViewLayer: the full-screen widget that stands for the 3D view. Mouse input that no HUD
// widget in front of it takes ends here and goes to the listeners (the in-game GUI) as
// notifications in screen pixels: selection frames, clicks, right clicks and pointer moves.
// It draws the rubber band while the left button is held and the order marker's one-shot
// animation (message 250) on the GUI clock: a ground decal shrinking where units were sent.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGroundDecal;
class CRenderDevice;

// Notifications of the layer (block[0]); points and rectangles in screen pixels.
enum GameViewNotifyId : int32_t {
    GAMEVIEW_DRAG = 100,
    GAMEVIEW_LEFT_UP = 101,
    GAMEVIEW_RIGHT_CLICK = 120,
    GAMEVIEW_RIGHT_DBLCLK = 121,
    GAMEVIEW_MOVE = 130,
    // The pointer went off the world onto a panel or out of the window.
    GAMEVIEW_LEAVE = 131,
    GAMEVIEW_LEFT_CLICK = 140,
    GAMEVIEW_LEFT_DBLCLK = 141,
    GAMEVIEW_RIGHT_DOWN = 142,
    GAMEVIEW_RIGHT_UP = 143,
};

class CGameViewLayer : public CWidget {
public:
    static constexpr uint32_t MARKER_MS = 300;
    static constexpr uint32_t BAND_FILL = 0x3CA0A0A0;
    static constexpr uint32_t BAND_BORDER = 0xFF000000;
    static constexpr uint32_t MARKER_COLOUR = 0xFFFFFFFF;
    // Runs a drawing in the world with the game camera's view and projection on the device.
    using WorldDraw = std::function<void(const std::function<void(CRenderDevice&)>&)>;

    explicit CGameViewLayer(int visible);
    ~CGameViewLayer() override;

    bool OnRButtonDblClk(const GuiPoint& pos) override;
    bool OnLButtonDblClk(const GuiPoint& pos) override;
    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnRButtonDown(const GuiPoint& pos) override;
    bool OnLButtonDown(const GuiPoint& pos) override;
    bool OnRButtonUp(const GuiPoint& pos) override;
    bool OnLButtonUp(const GuiPoint& pos) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnMouseLeave() override;
    // The wheel belongs to the camera.
    bool OnWheelDown(const GuiPoint&) override { return false; }
    bool OnWheelUp(const GuiPoint&) override { return false; }
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;

    // The layer owns the marker's decal from now on.
    void SetMarker(std::unique_ptr<CGroundDecal> decal);
    bool HasMarker() const { return m_Marker != nullptr; }
    void SetWorldDraw(WorldDraw draw) { m_WorldDraw = std::move(draw); }
    void ShowMarker(float x, float y, float z);
    bool IsMarkerRunning() const;
    // 33 at the start of the animation down to 1 at its end; 0 when none runs.
    float GetMarkerSize() const;
    void GetMarkerPos(float& x, float& y, float& z) const
    {
        x = m_MarkerPos[0];
        y = m_MarkerPos[1];
        z = m_MarkerPos[2];
    }
    // Rubber band in design units: start point and current point.
    const GuiRect& GetDragRect() const { return m_DragRect; }
    bool IsDragging() const { return m_Dragging; }
    // Switches the view's input; switched off, a frame being drawn ends without selecting, so
    // a release that comes after the input is back (a dialogue's close click) frames nothing.
    void SetViewInputEnabled(bool enabled);
    // Drawn into the world before anything of the layer: the range of the selection.
    void SetWorldOverlay(std::function<void()> draw) { m_WorldOverlay = std::move(draw); }

private:
    int Notify2(int32_t id, const GuiPoint& pos);
    GuiRect ScreenDragRect() const;
    void DrawMarker();

    GuiRect m_DragRect{0, 0, 0, 0};
    float m_MarkerPos[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_MarkerEnd = 0;
    bool m_Dragging = false;
    std::function<void()> m_WorldOverlay;
    std::unique_ptr<CGroundDecal> m_Marker;
    WorldDraw m_WorldDraw;
};
