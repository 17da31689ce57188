#pragma once
// CPriorityPanel: the player's work priority as five framed items in a row, one per worker job
// kind, the leftmost first. The player drags an item onto another to swap their places; the
// order goes to the listeners on every release over the panel ({272, 5, kinds...}), and an
// order set from outside is ignored during a drag, so the game never moves an item under the
// player's pointer.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <array>
#include <cstdint>

class CGuiIconTable;
class CHudLabel;

class CPriorityPanel : public CWidget {
public:
    static constexpr int32_t ITEMS = 5;
    static constexpr int32_t PANEL_SLOT = 312;
    static constexpr int32_t FIRST_ITEM_SLOT = 315;
    static constexpr int32_t FIRST_TOOLTIP_TEXT = 320;
    // The job kind each item stands for.
    static constexpr std::array<int32_t, ITEMS> JOB_KINDS{5, 6, 7, 8, 4};
    enum : int32_t {
        MSG_TOOLTIP = 200,
        MSG_TOOLTIP_OFF = 210,
        MSG_PRIORITIES = 272,
    };

    CPriorityPanel(const GuiRect& rect, const CGuiIconTable* icons);

    bool OnLButtonDown(const GuiPoint& pos) override;
    bool OnLButtonUp(const GuiPoint& pos) override;
    bool OnMouseEnter() override { return true; }
    bool OnMouseLeave() override;
    bool OnMouseMove(const GuiPoint& pos) override;
    void DrawContent(const GuiRect&) override {}

    // Five job kinds, the first the most urgent; a kind of no item counts as the last item's.
    void SetPriorities(const int32_t* kinds);
    // The job kinds from the first place to the last.
    std::array<int32_t, ITEMS> GetOrder() const;
    int32_t GetPosition(int32_t item) const { return m_Position[size_t(item)]; }
    int32_t GetDragged() const { return m_Dragged; }
    CHudLabel* GetItem(int32_t item) const { return m_Items[size_t(item)]; }

private:
    void PlaceItems();
    // Items under an absolute point, in item order.
    bool ItemContains(int32_t item, const GuiPoint& pos) const;

    std::array<CHudLabel*, ITEMS> m_Items{};
    std::array<GuiRect, ITEMS> m_SlotRects{};
    std::array<int32_t, ITEMS> m_Position{};
    int32_t m_Dragged = -1;
};
