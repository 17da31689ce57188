/*
 * Shows a listener-owned list as clickable text rows and reports the picks back. Refresh pulls
 * rows, values and selection through control queries, and runs when the list is attached, before
 * each draw and whenever a CQ_LIST query arrives. Scrolling goes through the child slider: wheel
 * events are passed down to it, and a GUIMSG_SCROLL_TO message sets m_FirstRow, the offset that
 * drawing and hit testing both add to the row on screen. A click or double click ends in Pick,
 * which turns the hovered row into a value, queries the listeners and then tells the parent
 * widget.
 */
#include "gui/MenuListBox.h"

#include <algorithm>

#include "gui/FontResource.h"
#include "gui/MenuSlider.h"
#include "gui/TextManager.h"

namespace {

constexpr int LISTBOX_SCROLLBAR_WIDTH = 42;     // design units
constexpr int LISTBOX_TEXT_GAP = 50;  // pixels the rows give up beside a scroll bar

// Works byte by byte so that no carry spills into the next channel, and each half is rounded down.
// 0xFF00FF00 mixed with 0xFFFFFFFF gives 0xFF7FFF7F.
uint32_t AverageChannels(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return out;
}

}  // namespace

CMenuListBox::CMenuListBox(const MenuListBoxDesc& desc) : CWidget(desc.extent, 1), m_Desc(desc)
{
    m_InputEnabled = true;
    m_Font = TextManager().GetFont("MenuButton");
    LoadSkin("data/men\xFC/comboframe.bkg");
}

// The members outlive the destructor body, so both array pointers are still valid while the
// listeners handle this last query.
CMenuListBox::~CMenuListBox()
{
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_DESTROYED);
    q.SetPointer("array", &m_Items);
    q.SetPointer("indexarray", &m_ItemValues);
    NotifyListeners(q.GetMessageBlock());
}

int CMenuListBox::GetLineHeight() const
{
    return m_Font ? m_Font->GetTextExtentW(u"X").y : 0;
}

// Rounds down, so a partly fitting row does not count: 205 pixels at 20 per row give 10. Without a
// font the line height is 0 and no row is visible.
int CMenuListBox::GetVisibleRows() const
{
    const int h = GetLineHeight();
    return h > 0 ? GetScreenClientRect().Height() / h : 0;
}

void CMenuListBox::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags);
    const size_t before = m_Items.size();
    // Cleared before the query so that a listener which fills in no values leaves it empty; the
    // size test below then reads the selection as a plain row number. m_Items is kept, because its
    // old size is needed for comparison.
    m_ItemValues.clear();
    {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_LIST);
        q.SetPointer("array", &m_Items);
        q.SetPointer("indexarray", &m_ItemValues);
        NotifyListeners(q.GetMessageBlock());
    }
    m_TextArea = GetScreenClientRect();
    if (m_Items.size() != before) {
        const int excess = int(m_Items.size()) - GetVisibleRows();
        // Pulls the view back when the list shrinks: with 10 visible rows, going from 20 rows to
        // 12 turns a first row of 9 into 2.
        m_FirstRow = std::min(m_FirstRow, std::max(excess, 0));
        if (CWidget* bar = GetChild(0)) {
            // The second cell counts the cells after it. The range is the number of possible first
            // rows, so 12 rows with 10 visible give 3, for offsets 0 to 2.
            int32_t block[4] = {GUIMSG_SCROLL_RANGE, 2, m_FirstRow, excess + 1};
            bar->HandleMessage(block);
        }
        m_HasScrollBar = excess + 1 > 1;
    }
    // The rows stay clear of the scroll bar at every refresh, not only when the count changes.
    if (m_HasScrollBar)
        m_TextArea.right -= LISTBOX_TEXT_GAP;
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_VALUE);
    // Stays -1, meaning no selection, when no listener answers.
    int32_t value = -1;
    if (NotifyListeners(q.GetMessageBlock()) != -1)
        q.GetInt("int", value);
    if (m_ItemValues.size() == m_Items.size()) {
        // Translates the value back to its row: with values 5 and 9, an answer of 9 selects row 1.
        // A value not in the list clears the selection.
        auto it = std::find(m_ItemValues.begin(), m_ItemValues.end(), value);
        m_Desc.curSelection = it == m_ItemValues.end() ? -1 : int(it - m_ItemValues.begin());
    } else {
        m_Desc.curSelection = value;
    }
}

void CMenuListBox::OnAttached()
{
    Refresh();
    if (m_Desc.flags & MenuListBoxDesc::LISTBOX_AUTOYSIZE) {
        const int h = m_Font ? m_Font->GetTextExtentW(u"Dy'").y : 0;
        GuiRect s = GetScreenClientRect();
        // Height of all rows in screen pixels plus 4 spare, so five rows of 20 need 104. The skin
        // insets are added later, in design units, to keep that room inside the frame.
        s.bottom = s.top + int(m_Items.size()) * h + 4;
        GuiRect r = ScreenToDesignRect(s);
        if (m_HasSkin) {
            r.left -= m_Skin.clientInsets[0];
            r.top -= m_Skin.clientInsets[1];
            r.right += m_Skin.clientInsets[2];
            r.bottom += m_Skin.clientInsets[3];
            r.bottom = std::min(r.bottom, GUI_DESIGN_HEIGHT);
        }
        m_Rect = r;
        SetClientArea(GuiRect{0, 0, r.Width(), r.Height()});
        // Refresh worked out the scroll state against the old extent, so it is reset once the box
        // has its new size.
        m_FirstRow = 0;
        m_HasScrollBar = false;
        m_TextArea = GetScreenClientRect();
        return;
    }
    const int visible = GetVisibleRows();
    MenuSliderDesc bar;
    bar.flags = MenuSliderDesc::MENUSLIDER_VERTICAL | MenuSliderDesc::MENUSLIDER_SCROLLBAR;
    bar.resolution = int(m_Items.size()) - visible + 1;
    bar.extent = GuiRect{m_ClientRect.Width() - LISTBOX_SCROLLBAR_WIDTH, 0, m_ClientRect.Width(), m_ClientRect.Height()};
    // Added even when all rows fit, so that a later refresh can give it a larger range. Refresh
    // looks for the bar as child 0, so it has to be the first child.
    CMenuSlider* slider = Add(std::make_unique<CMenuSlider>(bar));
    if (bar.resolution > 1) {
        if (m_Desc.curSelection >= visible) {
            // Scrolls just far enough to make the selection the last visible row: row 11 with 10
            // visible rows gives a first row of 2.
            m_FirstRow = std::max(m_Desc.curSelection - visible + 1, 0);
            int32_t block[4] = {GUIMSG_SCROLL_RANGE, 2, m_FirstRow, bar.resolution};
            slider->HandleMessage(block);
        }
        m_HasScrollBar = true;
        m_TextArea = GetScreenClientRect();
        m_TextArea.right -= LISTBOX_TEXT_GAP;
    }
}

// The list does not scroll itself here; the first visible child that accepts the event ends the
// search.
bool CMenuListBox::OnWheelUp(const GuiPoint& pos)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->IsVisible() == 1 && GetChild(i)->OnWheelUp(pos))
            return true;
    return false;
}

bool CMenuListBox::OnWheelDown(const GuiPoint& pos)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->IsVisible() == 1 && GetChild(i)->OnWheelDown(pos))
            return true;
    return false;
}

bool CMenuListBox::OnMouseLeave()
{
    m_HoveredRow = -1;
    return true;
}

// Converts the design position to screen pixels, the unit of the client rectangle. With the top at
// 100, rows of 20 and a first row of 3, a point at y 145 falls in screen row 2 and hovers item 5.
// The strip below the last full row and places past the last item leave -1.
bool CMenuListBox::HitRow(const GuiPoint& pos)
{
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    const GuiRect client = GetScreenClientRect();
    const int h = GetLineHeight();
    m_HoveredRow = -1;
    if (h > 0 && client.Contains(p.x, p.y) && p.y >= 0) {
        const int row = (p.y - client.top) / h;
        if (row >= 0 && row < GetVisibleRows() && m_FirstRow + row < int(m_Items.size()))
            m_HoveredRow = m_FirstRow + row;
    }
    return true;
}

bool CMenuListBox::OnMessage(int32_t* block)
{
    if (CControlQuery* q = CControlQuery::FromMessage(block)) {
        if (q->GetRequest() != CQ_LIST)
            return false;
        // Back to the starting value, so that the refresh is due now and does not wait for its
        // timeout.
        m_NextRefresh = 1;
        Refresh();
        return true;
    }
    if (block[0] == GUIMSG_SCROLL_TO && block[1] >= 1) {
        // Only the lower end is limited here; drawing and hit testing check the row against the
        // item count themselves.
        m_FirstRow = std::max(block[2], 0);
        return true;
    }
    return false;
}

bool CMenuListBox::Pick(const GuiPoint& pos, bool confirm)
{
    // Brings m_HoveredRow up to date for this position. Outside the rows it becomes -1, and the
    // current selection is kept and reported again.
    OnMouseMove(pos);
    if (m_HoveredRow >= 0 && m_HoveredRow < int(m_Items.size()))
        m_Desc.curSelection = m_HoveredRow;
    // Copied before the listeners run, since their reaction may refresh the list and change the
    // selection.
    const int selection = m_Desc.curSelection;
    int value = selection;
    if (m_ItemValues.size() == m_Items.size()) {
        if (selection < 0 || selection >= int(m_ItemValues.size()))
            return true;
        value = m_ItemValues[size_t(selection)];
    }
    // Negative values are not reported, neither to the listeners nor to the parent.
    if (value < 0)
        return true;
    {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_SELECTION_CHANGED);
        q.SetInt("int", value);
        NotifyListeners(q.GetMessageBlock());
    }
    if (confirm) {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_SELECTION_CONFIRMED);
        NotifyListeners(q.GetMessageBlock());
    }
    // The parent gets the row number, while the listeners got the mapped value.
    int32_t picked[3] = {GUIMSG_ROW_PICKED, 1, selection};
    if (m_Parent)
        m_Parent->HandleMessage(picked);
    return true;
}

bool CMenuListBox::OnLClick(const GuiPoint& pos)
{
    return Pick(pos, false);
}

bool CMenuListBox::OnLButtonDblClk(const GuiPoint& pos)
{
    return Pick(pos, true);
}

void CMenuListBox::DrawBackground(const GuiRect& clip)
{
    if (!IsHidden())
        DrawSkin(clip);
}

// Disabled input overrides both selection and hover; otherwise hover is blended over the colour
// chosen by selection.
uint32_t CMenuListBox::RowColour(int index) const
{
    if (!m_InputEnabled)
        return m_Desc.disabledTextColor;
    uint32_t colour = index == m_Desc.curSelection ? m_Desc.selectedTextColor : m_Desc.textColor;
    if (index == m_HoveredRow)
        colour = AverageChannels(colour, m_Desc.mouseOverColor);
    return colour;
}

void CMenuListBox::DrawContent(const GuiRect&)
{
    Refresh();
    if (IsHidden())
        return;
    const GuiRect client = GetScreenClientRect();
    int x = client.left, y = client.top;
    const int lineHeight = GetLineHeight();
    const int barWidth = m_HasScrollBar ? DesignToScreenPoint(LISTBOX_SCROLLBAR_WIDTH, 0).x : 0;
    const int rows = GetVisibleRows();
    CTextFormat format;
    format.m_Flags = 0x2C6;
    format.m_FontStyle = "MenuButton";
    const int width = m_TextArea.Width();
    for (int i = 0; i < rows; ++i) {
        const int index = m_FirstRow + i;
        if (index >= int(m_Items.size()))
            break;
        format.m_Color = RowColour(index);
        // A bar colour of 0 turns the bar off. It is drawn before the text so that the row stays
        // readable on top of it, and it stops short of the scroll bar.
        if (m_Desc.selectionBarColor != 0 && index == m_Desc.curSelection)
            DrawFilledRect(x, y, x + client.Width() - barWidth, y + lineHeight, m_Desc.selectionBarColor);
        TextManager().ClearLayout();
        TextManager().FormatText(m_Items[size_t(index)], &width, format);
        TextManager().DrawLayout(GuiPoint{x, y}, true);
        y += TextManager().GetLayoutSize().y;
    }
}
