#include "hud/MonologueBox.h"

#include "gui/GuiClock.h"
#include "hud/GuiIconTable.h"
#include "hud/HudLabel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {
constexpr int32_t kDialogSlots = 2;
}  // namespace

CMonologueBox::CMonologueBox(const GuiRect& rect, CGuiIconTable* icons, CGameEngine* engine)
    : CWidget(rect, 1), CCinemascopeElement(nullptr, &rect, 0)
{
    (void)engine;
    // The box covers the screen: the game view below must keep its clicks.
    SetDisabled(true);
    SetMouseEnabled(false);
    if (icons)
        m_LabelSlot = icons->GetSlotRect(LABEL_SLOT);
    // The empty frame waits below the screen: sliding down from its slot, it would cross the
    // toolbar at the start of every level.
    m_SlideTarget = GUI_DESIGN_HEIGHT;
    const GuiRect below{m_LabelSlot.left, GUI_DESIGN_HEIGHT, m_LabelSlot.right, GUI_DESIGN_HEIGHT + m_LabelSlot.Height()};
    m_Label = Add(std::make_unique<CHudLabel>(below, std::string(), FRAME_SKIN, FRAME_FONT));
}

bool CMonologueBox::OnMessage(int32_t* block)
{
    if (!block)
        return false;
    if (block[0] == MSG_SHOW_TEXT && block[1] < kDialogSlots) {
        m_Label->SetFadingText(block[2]);
        return true;
    }
    if (block[0] == MSG_HIDE_TEXT && block[1] < kDialogSlots) {
        m_Label->SetFadingText(0);
        return true;
    }
    return PreHandleMessage(block);
}

int32_t CMonologueBox::SlideTop(int32_t from, int32_t to, uint32_t t)
{
    // The ease's last millisecond truncates one unit short of the target; the slide ends there.
    if (t >= SLIDE_MS - 1)
        return to;
    const double ease = (std::cos(std::numbers::pi * (1.0 + double(t) / SLIDE_MS)) + 1.0) / 2.0;
    return from + int32_t(std::trunc(double(to - from) * ease));
}

void CMonologueBox::DrawContent(const GuiRect& clip)
{
    (void)clip;
    int32_t query[2] = {MSG_BUILD_MENU_VISIBLE, 0};
    m_InfoTextMargin = NotifyListeners(query) != 0 ? DesignToScreenPoint(BUILD_MENU_MARGIN, 0).x : 0;
    const int32_t h = m_Label->GetTextHeight();
    const int32_t target = h > 0 ? GUI_DESIGN_HEIGHT - (h + TEXT_MARGIN) : GUI_DESIGN_HEIGHT;
    const uint32_t now = GuiTickCount();
    if (target != m_SlideTarget) {
        m_SlideFrom = m_Label->GetRect().top;
        m_SlideStart = now;
        m_SlideTarget = target;
    }
    const int32_t top = SlideTop(m_SlideFrom, target, now - m_SlideStart);
    // Below the slot's bottom the frame keeps its height: an empty rectangle would leave the
    // label no width to lay its next text out in.
    const GuiRect rect{m_LabelSlot.left, top, m_LabelSlot.right,
                       std::max(m_LabelSlot.bottom, top + m_LabelSlot.Height())};
    m_Label->SetRect(rect);
    CCinemascopeElement::Render();
}
