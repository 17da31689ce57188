/*
 * Keeps one integer position from 0 to resolution - 1 and converts between it and the thumb's
 * place on the track. Drags and arrow presses end in SetValue, which clamps and then reports by
 * one of three routes; the wheel changes the value itself and reports only when there is no
 * control name. Messages from outside set the value without a report, so a parent that answers a
 * scroll does not start a loop. Value and resolution are asked for again on attaching and while
 * drawing, at the pace RefreshDue allows.
 */
#include "gui/MenuSlider.h"

#include <algorithm>

#include "gui/ControlQuery.h"
#include "gui/FontResource.h"
#include "gui/TextManager.h"

CMenuSlider::CMenuSlider(const MenuSliderDesc& desc) : CWidget(desc.extent, 1), m_Desc(desc)
{
    if (m_Desc.flags & MenuSliderDesc::MENUSLIDER_TEXT)
        m_Font = TextManager().GetFont("MenuButton");
}

// The lower bound is applied last, so an empty range still gives 0: with resolution 0 the inner
// minimum is at most -1.
int CMenuSlider::Clamp(int v) const
{
    return std::max(0, std::min(v, m_Desc.resolution - 1));
}

void CMenuSlider::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags);
    {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_VALUE);
        NotifyListeners(q.GetMessageBlock());
        q.GetInt("int", m_Desc.value);
    }
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_RESOLUTION);
    NotifyListeners(q.GetMessageBlock());
    q.GetInt("resolution", m_Desc.resolution);
}

void CMenuSlider::OnAttached()
{
    Refresh();
    // This needs the resolution Refresh has just fetched: a scroll bar with one position or none
    // has nowhere to go and is hidden.
    if (m_Desc.flags & MenuSliderDesc::MENUSLIDER_SCROLLBAR)
        SetVisible(m_Desc.resolution > 1);
    if (!m_Desc.skinFile.empty())
        LoadSkin(m_Desc.skinFile);
    else
        LoadSkin(Vertical() ? "data/men\xFC/slider_vert.bkg" : "data/men\xFC/slider_horz.bkg");
}

void CMenuSlider::Report()
{
    if (m_Desc.directReporting) {
        int32_t block[3] = {GUIMSG_SLIDER_DIRECT, 1, m_Desc.value};
        NotifyListeners(block);
    } else if (!m_Desc.controlName.empty()) {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_VALUE_CHANGED);
        q.SetInt("int", m_Desc.value);
        NotifyListeners(q.GetMessageBlock());
    } else {
        ReportScroll();
    }
}

void CMenuSlider::ReportScroll()
{
    int32_t block[3] = {GUIMSG_SCROLL_TO, 1, m_Desc.value};
    if (m_Parent)
        m_Parent->HandleMessage(block);
}

void CMenuSlider::SetValue(int value)
{
    m_Desc.value = Clamp(value);
    Report();
}

bool CMenuSlider::OnMessage(int32_t* block)
{
    // block[1] is the number of values that follow, so it is checked before they are read. The
    // resolution is stored before the value because Clamp depends on it.
    if (block[0] == GUIMSG_SCROLL_RANGE && block[1] >= 2) {
        m_Desc.resolution = std::max(block[3], 0);
        m_Desc.value = Clamp(block[2]);
        if (m_Desc.flags & MenuSliderDesc::MENUSLIDER_SCROLLBAR)
            SetVisible(m_Desc.resolution > 1);
        return true;
    }
    if (block[0] == GUIMSG_SLIDER_SET && block[1] >= 1) {
        m_Desc.value = Clamp(block[2]);
        return true;
    }
    return false;
}

bool CMenuSlider::OnWheelUp(const GuiPoint&)
{
    m_Desc.value = std::max(m_Desc.value - 1, 0);
    if (m_Desc.controlName.empty())
        ReportScroll();
    return true;
}

bool CMenuSlider::OnWheelDown(const GuiPoint&)
{
    m_Desc.value = std::max(std::min(m_Desc.value + 1, m_Desc.resolution - 1), 0);
    if (m_Desc.controlName.empty())
        ReportScroll();
    return true;
}

bool CMenuSlider::OnMouseEnter()
{
    if (m_Desc.tooltipTextId) {
        int32_t block[5] = {GUIMSG_TOOLTIP_SHOW, 3, m_Desc.tooltipTextId, 0x1A000000, m_Desc.value};
        NotifyListeners(block);
    }
    return true;
}

bool CMenuSlider::OnMouseLeave()
{
    if (m_Desc.tooltipTextId) {
        int32_t block[3] = {GUIMSG_TOOLTIP_HIDE, 1, m_Desc.tooltipTextId};
        NotifyListeners(block);
    }
    return true;
}

bool CMenuSlider::OnLButtonDown(const GuiPoint& pos)
{
    if (StepArrow(pos))
        return true;
    // Set before the call, since OnMouseMove ignores moves outside a drag; this way the press
    // itself already moves the thumb.
    m_Dragging = 1;
    return OnMouseMove(pos);
}

bool CMenuSlider::OnLButtonUp(const GuiPoint&)
{
    m_Dragging = 0;
    return true;
}

bool CMenuSlider::OnLButtonDblClk(const GuiPoint& pos)
{
    return OnLButtonUp(pos);
}

bool CMenuSlider::OnMouseMove(const GuiPoint& pos)
{
    if (!m_Dragging)
        return true;
    const GuiRect a = GetAbsoluteRect();
    const int d = GetDefine("XSIZE");
    int v = 0;
    if (Vertical()) {
        const int span = a.bottom - 2 * d - a.top;
        v = span != 0 ? int((int64_t)(pos.y - d / 2 - a.top) * (m_Desc.resolution - 1) / span) : 0;
    } else {
        // The travel leaves out one thickness at each end, and subtracting d puts the thumb's
        // centre under the pointer. With left 0, right 232, d 16 and resolution 11 the span is
        // 200, and x 116 gives 100 * 10 / 200 = 5.
        const int span = a.right - 2 * d - a.left;
        v = span != 0 ? int((int64_t)(pos.x - a.left - d) * (m_Desc.resolution - 1) / span) : 0;
    }
    SetValue(v);
    Report();
    return true;
}

// The arrow zones are the two ends of the widget, each half as long as the widget is thick. A hit
// offers the step to the listeners first and applies what they leave in block[2]; a press
// elsewhere returns false so that the caller can start a drag.
bool CMenuSlider::StepArrow(const GuiPoint& pos)
{
    const GuiRect a = GetAbsoluteRect();
    GuiRect first, second;
    if (Vertical()) {
        const int e = (a.right - a.left) / 2;
        first = GuiRect{a.left, a.top, a.right, a.top + e};
        second = GuiRect{a.left, a.bottom - e, a.right, a.bottom};
    } else {
        const int e = (a.bottom - a.top) / 2;
        first = GuiRect{a.left, a.top, a.left + e, a.bottom};
        second = GuiRect{a.right - e, a.top, a.right, a.bottom};
    }
    int step = 0;
    if (first.Contains(pos.x, pos.y))
        step = -1;
    else if (second.Contains(pos.x, pos.y))
        step = 1;
    else
        return false;
    // A listener may change the step in the block (one worker's share).
    int32_t block[3] = {GUIMSG_SLIDER_STEP, 1, step};
    NotifyListeners(block);
    SetValue(m_Desc.value + block[2]);
    return true;
}

// Half a thickness stays free at both ends. For a length of 232, d 16 and 11 positions the step is
// 20, so position 5 covers 108 to 124 and position 10 covers 208 to 224.
GuiRect CMenuSlider::ThumbRect(int i) const
{
    const GuiRect a = GetAbsoluteRect();
    const int d = GetDefine("XSIZE");
    const int u = Vertical() ? a.bottom - 2 * d - a.top : a.right - 2 * d - a.left;
    const float t = m_Desc.resolution > 1 ? float(u) / float(m_Desc.resolution - 1) : 0.0f;
    const int off = int(float(i) * t);
    if (Vertical()) {
        const int y = a.top + d / 2 + off;
        return GuiRect{a.right - d, y, a.right, y + d};
    }
    const int x = a.left + d / 2 + off;
    return GuiRect{x, a.bottom - d, x + d, a.bottom};
}

void CMenuSlider::DrawBackground(const GuiRect& clip)
{
    if (IsHidden())
        return;
    // The rectangle is narrowed to a strip along the right or bottom edge for the skin only, so it
    // must be put back afterwards.
    const GuiRect saved = m_Rect;
    const int d = GetDefine("XSIZE");
    if (Vertical())
        m_Rect.left = m_Rect.right - d;
    else
        m_Rect.top = m_Rect.bottom - d;
    DrawSkin(clip);
    m_Rect = saved;
}

void CMenuSlider::DrawContent(const GuiRect& clip)
{
    Refresh();
    if (IsHidden() || m_Desc.resolution < 2)
        return;
    const int d = GetDefine("XSIZE");
    const int texture = GetDefine("THUMBCONTAINERINDEX");
    const int cell = GetDefine("THUMBICONINDEX");
    const GuiRect a = GetAbsoluteRect();
    const int u = Vertical() ? a.bottom - 2 * d - a.top : a.right - 2 * d - a.left;
    const float t = float(u) / float(m_Desc.resolution - 1);
    // Marks are left out when they would crowd: with d 16 a step of 20 exceeds 8 and is drawn, a
    // step of 5 is not. The thumb comes afterwards and lies over them.
    if ((m_Desc.flags & MenuSliderDesc::MENUSLIDER_SCALE) && float(d / 2) < t)
        for (int i = 0; i < m_Desc.resolution; ++i)
            DrawSkinIcon(DesignToScreenRect(ThumbRect(i)), clip, texture, cell, m_Desc.scaleColor);
    DrawSkinIcon(DesignToScreenRect(ThumbRect(m_Desc.value)), clip, texture, cell, m_Desc.thumbColor);
    if ((m_Desc.flags & MenuSliderDesc::MENUSLIDER_TEXT) && m_Font && m_Desc.text) {
        const bool centre = (m_Desc.flags & MenuSliderDesc::MENUSLIDER_CENTERTEXT) != 0;
        GuiPoint start = DesignToScreenPoint(centre ? a.left : a.left + d / 2, a.top);
        const GuiPoint size = m_Font->GetTextExtentW(m_Desc.text);
        int x = start.x;
        if (centre) {
            const GuiRect s = GetScreenRect();
            x = s.left + (s.Width() - size.x) / 2;
        }
        m_Font->DrawTextW(x, start.y - size.y, m_Desc.text, m_InputEnabled ? m_Desc.textColor : m_Desc.disabledTextColor);
    }
}
