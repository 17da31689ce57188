/*
 * Keeps five items spread over five places and moves their labels to match. m_Position maps an
 * item to its place: a drag swaps two entries, SetPriorities rewrites them from job kinds, and
 * GetOrder inverts the map for the message. The labels follow only through PlaceItems, which has
 * to run after each change to the map.
 */
#include "hud/PriorityPanel.h"

#include "hud/GuiIconTable.h"
#include "hud/HudLabel.h"

#include <algorithm>
#include <string>

namespace {
constexpr const char* kItemFont = "BuildToolBar";

std::string ItemSkin(int32_t item)
{
    return "data/gifcon/Prio" + std::to_string(item) + ".bkg";
}
}  // namespace

CPriorityPanel::CPriorityPanel(const GuiRect& rect, const CGuiIconTable* icons) : CWidget(rect, 1)
{
    for (int32_t k = 0; k < ITEMS; ++k) {
        // Without an icon table the items get rectangles 10 units wide side by side, so they can
        // still be told apart by position.
        m_SlotRects[size_t(k)] = icons ? icons->GetSlotRect(FIRST_ITEM_SLOT + k) : GuiRect{k * 10, 0, k * 10 + 10, 10};
        auto item = std::make_unique<CHudLabel>(m_SlotRects[size_t(k)], std::string(), ItemSkin(k), kItemFont);
        // The panel takes the pointer over its items.
        item->SetDisabled(true);
        m_Items[size_t(k)] = Add(std::move(item));
        m_Position[size_t(k)] = k;
    }
}

bool CPriorityPanel::ItemContains(int32_t item, const GuiPoint& pos) const
{
    const GuiRect r = m_Items[size_t(item)]->GetAbsoluteClientRect();
    // Right and bottom edges are excluded, so a point on the edge shared by two neighbours hits
    // just one.
    return pos.x >= r.left && pos.x < r.right && pos.y >= r.top && pos.y < r.bottom;
}

void CPriorityPanel::PlaceItems()
{
    for (int32_t k = 0; k < ITEMS; ++k)
        m_Items[size_t(k)]->SetRect(m_SlotRects[size_t(m_Position[size_t(k)])]);
}

void CPriorityPanel::SetPriorities(const int32_t* kinds)
{
    if (m_Dragged >= 0)
        return;
    for (int32_t i = 0; i < ITEMS; ++i) {
        // Looks up the item that stands for the kind: if kinds[0] is 7, item 2 goes to place 0.
        const auto at = std::find(JOB_KINDS.begin(), JOB_KINDS.end(), kinds[i]);
        const int32_t item = at == JOB_KINDS.end() ? ITEMS - 1 : int32_t(at - JOB_KINDS.begin());
        m_Position[size_t(item)] = i;
    }
    PlaceItems();
}

std::array<int32_t, CPriorityPanel::ITEMS> CPriorityPanel::GetOrder() const
{
    std::array<int32_t, ITEMS> order{};
    // The inverse of SetPriorities: with item 2 at place 0, order[0] becomes 7.
    for (int32_t k = 0; k < ITEMS; ++k)
        order[size_t(m_Position[size_t(k)])] = JOB_KINDS[size_t(k)];
    return order;
}

bool CPriorityPanel::OnLButtonDown(const GuiPoint& pos)
{
    for (int32_t k = 0; k < ITEMS; ++k)
        if (ItemContains(k, pos))
            m_Dragged = k;
    return true;
}

bool CPriorityPanel::OnLButtonUp(const GuiPoint&)
{
    // Ends the drag before notifying, so a listener that answers with SetPriorities is not
    // ignored.
    m_Dragged = -1;
    const std::array<int32_t, ITEMS> order = GetOrder();
    int32_t block[] = {MSG_PRIORITIES, ITEMS, order[0], order[1], order[2], order[3], order[4]};
    NotifyListeners(block);
    return true;
}

bool CPriorityPanel::OnMouseLeave()
{
    // The panel does not record which tooltip is showing, so it turns off all of them.
    for (int32_t k = 0; k < ITEMS; ++k) {
        int32_t block[] = {MSG_TOOLTIP_OFF, 1, FIRST_TOOLTIP_TEXT + k};
        NotifyListeners(block);
    }
    return true;
}

bool CPriorityPanel::OnMouseMove(const GuiPoint& pos)
{
    bool over = false;
    for (int32_t k = 0; k < ITEMS; ++k) {
        if (!ItemContains(k, pos))
            continue;
        over = true;
        int32_t block[] = {MSG_TOOLTIP, 2, FIRST_TOOLTIP_TEXT + k, 0};
        NotifyListeners(block);
    }
    if (!over)
        OnMouseLeave();
    // After a swap the dragged item lies under the pointer, and this return keeps the next move
    // from swapping the two back.
    if (m_Dragged < 0 || ItemContains(m_Dragged, pos))
        return true;
    for (int32_t i = 0; i < ITEMS; ++i) {
        if (i == m_Dragged || !ItemContains(i, pos))
            continue;
        std::swap(m_Position[size_t(i)], m_Position[size_t(m_Dragged)]);
        PlaceItems();
    }
    return true;
}
