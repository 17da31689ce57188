// CToolbarPanel: buttons the command controller offers in the command section for a while.
#include "hud/ToolbarButton.h"
#include "hud/ToolbarPanel.h"
#include "objects/Handle.h"

void CToolbarPanel::BeginOffer()
{
    const CHandle* first = First();
    m_Offering = first != nullptr;
    m_OfferedFor = first ? first->GetHID() : HID_NONE;
    m_Offered.clear();
    Refresh(SECTION_COMMANDS);
}

void CToolbarPanel::OfferButton(int32_t slot, uint32_t flags, int32_t message)
{
    if (!m_Offering || slot < 0 || slot >= COMMAND_BUTTONS || message == 0)
        return;
    ButtonDef def;
    def.buttonId = slot;
    def.buttonMsg = message;
    def.flags = flags;
    // A later offer for the same slot replaces the earlier one.
    std::erase_if(m_Offered, [slot](const ButtonDef& d) { return d.buttonId == slot; });
    m_Offered.push_back(def);
    Refresh(SECTION_COMMANDS);
}

void CToolbarPanel::EndOffer()
{
    if (!m_Offering)
        return;
    m_Offering = false;
    m_OfferedFor = HID_NONE;
    m_Offered.clear();
    Refresh(SECTION_COMMANDS);
}

// The offered buttons, when they are still meant for the selection; false when none are shown.
bool CToolbarPanel::FillOfferedButtons()
{
    if (!m_Offering)
        return false;
    const CHandle* first = First();
    if (!first || first->GetHID() != m_OfferedFor) {
        m_Offering = false;
        m_OfferedFor = HID_NONE;
        m_Offered.clear();
        return false;
    }
    for (const ButtonDef& def : m_Offered) {
        m_CommandButtons[size_t(def.buttonId)]->SetToggleable(false);
        ShowCommand(def.buttonId, def, CToolbarButton::STATE_ACTIVE);
    }
    return true;
}
