/*
 * Relays to the owner: a click becomes a close message, other messages pass unchanged, and without
 * an owner clicks are still swallowed.
 */
#include "gui/PopupLayer.h"

#include "gui/ControlQuery.h"

CPopupLayer::CPopupLayer(CWidget* owner) : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1), m_Owner(owner)
{
}

bool CPopupLayer::OnLClick(const GuiPoint&)
{
    int32_t close[2] = {GUIMSG_CLOSE_POPUP, 0};
    if (m_Owner)
        m_Owner->HandleMessage(close);
    return true;
}

bool CPopupLayer::OnMessage(int32_t* block)
{
    return m_Owner ? m_Owner->HandleMessage(block) : false;
}
