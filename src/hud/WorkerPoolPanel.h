#pragma once
// CWorkerPoolPanel: the triangle in which the player drags a marker to divide the worker pool's
// resource workers among three jobs. Each corner stands for one share; the marker's place gives
// three whole shares adding up to 100, snapped near a corner, an edge's middle and the centre.
// The shares go to the listeners only when the button is released ({260, 3, first, second,
// third}), and shares set from outside are ignored during a drag, so the game never moves the
// marker under the player's pointer.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <array>
#include <cstdint>

class CGuiIconTable;

class CWorkerPoolPanel : public CWidget {
public:
    static constexpr int32_t PANEL_SLOT = 306;
    static constexpr int32_t MARKER_ICON = 306;
    static constexpr int32_t MARKER_SIZE = 18;
    static constexpr int32_t TOOLTIP_TEXT = 325;
    enum : int32_t {
        MSG_SHARES = 260,
        MSG_SET_SHARES = 270,
        MSG_GET_SHARES = 271,
        MSG_TOOLTIP = 200,
        MSG_TOOLTIP_OFF = 210,
    };
    static constexpr const char* SKIN_FILE = "data/gifcon/workerpool.bkg";

    explicit CWorkerPoolPanel(const CGuiIconTable* icons);

    bool OnLButtonDown(const GuiPoint& pos) override;
    bool OnLButtonUp(const GuiPoint& pos) override;
    bool OnMouseLeave() override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;

    void SetValues(int32_t first, int32_t second, int32_t third);
    // p relative to the client origin; nothing happens outside the triangle.
    void UpdateFromPoint(const GuiPoint& p);
    bool IsInside(const GuiPoint& p) const;
    const std::array<int32_t, 3>& GetShares() const { return m_Shares; }
    // Top-left of the marker in absolute design units.
    GuiPoint GetMarker() const { return m_Marker; }
    bool IsDragging() const { return m_Dragging; }

private:
    void PlaceMarker();
    GuiPoint Local(const GuiPoint& pos) const;

    GuiPoint m_Marker{0, 0};
    GuiPoint m_CornerTop{64, 20};
    GuiPoint m_CornerLeft{13, 110};
    GuiPoint m_CornerRight{115, 110};
    const CGuiIconTable* m_IconTable;
    std::array<int32_t, 3> m_Shares{0, 0, 0};
    bool m_Dragging = false;
};
