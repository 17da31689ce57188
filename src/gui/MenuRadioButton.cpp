/*
 * Draws a radio button and keeps its checked state in step with the listeners. Drawing calls
 * Refresh, which, when due, updates timeout and status and then asks for the value. A click
 * changes the state first and reports it afterwards. The dialog and control names in the
 * description identify the button in each query.
 */
#include "gui/MenuRadioButton.h"

#include "gui/2DResourceCache.h"
#include "gui/FontResource.h"
#include "gui/IconSet.h"
#include "gui/TextManager.h"

CMenuRadioButton::CMenuRadioButton(const MenuRadioButtonDesc& desc) : CWidget(desc.extent, 1), m_Desc(desc)
{
    m_Icons = C2DResourceCache::GetIconSet("data/men\xFC/buttons_51x51_02.tga", 51, 51, false);
    if (m_Desc.flags & MenuRadioButtonDesc::RADIOBUTTON_TEXT)
        m_Font = TextManager().GetFont("MenuButton");
}

CMenuRadioButton::~CMenuRadioButton()
{
    // Gives back the icon set fetched from the cache in the constructor.
    C2DResourceCache::Release(m_Icons);
}

void CMenuRadioButton::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags);
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_VALUE);
    NotifyListeners(q.GetMessageBlock());
    int32_t value = 0;
    // Without an answer the button keeps its present state. Any value other than 0 counts as
    // checked.
    if (q.GetInt("int", value)) {
        if (value != 0)
            m_Desc.flags |= MenuRadioButtonDesc::RADIOBUTTON_CHECKED;
        else
            m_Desc.flags &= ~uint32_t(MenuRadioButtonDesc::RADIOBUTTON_CHECKED);
    }
}

bool CMenuRadioButton::OnLClick(const GuiPoint&)
{
    // Flipped before the query is built, so listeners receive the new state. If they keep another
    // value, a later Refresh brings that one back.
    m_Desc.flags ^= MenuRadioButtonDesc::RADIOBUTTON_CHECKED;
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_VALUE_CHANGED);
    q.SetInt("int", IsChecked() ? 1 : 0);
    NotifyListeners(q.GetMessageBlock());
    return true;
}

bool CMenuRadioButton::OnMessage(int32_t* block)
{
    CControlQuery* q = CControlQuery::FromMessage(block);
    if (!q || q->GetRequest() != CQ_STATUS)
        return false;
    // Set ahead of the call because Refresh returns early when no refresh is due.
    m_NextRefresh = 1;
    Refresh();
    return true;
}

void CMenuRadioButton::DrawBackground(const GuiRect& clip)
{
    if (!IsHidden())
        DrawSkin(clip);
}

void CMenuRadioButton::DrawContent(const GuiRect&)
{
    // Comes before the hidden check, so a button that has just been shown or hidden is drawn by
    // its new status.
    Refresh();
    if (IsHidden())
        return;
    const GuiRect s = GetScreenRect();
    // The icon is a square as high as the button. At a height of 40 the text starts 45 from the
    // left edge, and text 16 high begins 12 below the top.
    const int side = s.bottom - s.top;
    if (m_Icons)
        m_Icons->DrawIconPart(GuiRect{s.left, s.top, s.left + side, s.bottom}, &s, CurrentIcon(),
                              m_InputEnabled ? 0xFFFFFFFF : 0xFF808080, 1.0f);
    if ((m_Desc.flags & MenuRadioButtonDesc::RADIOBUTTON_TEXT) && m_Font && m_Desc.text) {
        const int h = m_Font->GetTextExtentW(m_Desc.text).y;
        m_Font->DrawTextW(s.left + side + 5, s.top + side / 2 - h / 2, m_Desc.text, m_Desc.textColor);
    }
}
