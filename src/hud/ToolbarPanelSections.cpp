// CToolbarPanel: the pattern, banner, tax and minimap sections. The pattern section holds the
// castle tool's buttons, the banner section the formation buttons of toolbar 900, the tax
// section the tax slider of a tax building, and four buttons beside the minimap stay on the
// panel whatever the mask.
#include "game/GameEngine.h"
#include "gui/ControlQuery.h"
#include "gui/MenuSlider.h"
#include "hud/ButtonAvailability.h"
#include "hud/GuiIconTable.h"
#include "hud/PatternButtons.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarPanel.h"
#include "hud/ToolbarSections.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/Banners.h"
#include "objects/HandleManagerCastle.h"

#include <algorithm>
#include <memory>

namespace {

// The pattern tool's MAKE buttons; those marked toggle are on/off buttons.
struct PatternButton {
    int32_t message;
    bool toggle;
};
constexpr PatternButton kPatternButtons[] = {{6801, false}, {330, true},   {331, false}, {332, false},
                                             {6670, true},  {6690, true},  {6700, true}, {6610, true},
                                             {6802, true},  {6803, true},  {6804, true}};
// The order matters: entry i here belongs to m_PatternButtons[i + 1], because index 0 there is the
// next-plot button.
constexpr int32_t kPatternKindButtons[3] = {6802, 6803, 6804};
constexpr GUID kPatternBaseGuid = 9180;
// The kind sits in the top byte of the flags, so these are 0x02000000 and 0x09000000. The tooltip
// reads the same byte: 0x02 adds the costs line, 0x09 the line of text 5.
constexpr uint32_t kKindMakeWord = uint32_t(0x02) << 24;
constexpr uint32_t kKindUnavailableWord = uint32_t(0x09) << 24;

constexpr GUID kBannerToolbar = 900;
constexpr int32_t kBannerSlotBase = 100400;
constexpr int32_t kBannerLockButton = 901;
constexpr int32_t kBannerLeaderButton = 902;
constexpr int32_t kBannerDefaultFormation = 903;
constexpr int32_t kBannerFormations[3] = {903, 904, 905};

constexpr int32_t kTaxSliderSlot = 100150;
constexpr const char* kTaxSliderSkin = "data/Men\xFC/Steuerschraube.bkg";
constexpr int32_t kTaxSliderStart = 50;
constexpr int32_t kTaxSliderPositions = 100;
constexpr int32_t kTaxTooltip = 350;

constexpr int32_t kMinimapSlotBase = 100111;
constexpr int32_t kMinimapMessages[4] = {573, 571, 570, 576};
constexpr int32_t kMinimapModeMessage = 573;

// The tree may be a whole section or a single button; the message number in the block names the
// button that is meant.
void SendState(CWidget& tree, int32_t message, int32_t state)
{
    int32_t block[] = {BUTTON_SET_STATE, 2, message, state};
    tree.HandleMessage(block);
}

// The same three GUIDs stand in kTaxBuildings in ToolbarSections.cpp, which decides whether the
// slider is shown. A change to one table needs the same change in the other.
constexpr GUID kTaxBuildingGuids[] = {1740, 2740, 3740};

}  // namespace

int32_t TaxValueOf(const CHandleManager& hm, int32_t player)
{
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT)
        return 0;
    // The slots are searched in order and the first tax building settles the result, even when it
    // gives no answer; later ones are not asked.
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(player); ++slot) {
        CHandle* h = hm.Registry().InSlot(player, slot);
        if (!h || std::find(std::begin(kTaxBuildingGuids), std::end(kTaxBuildingGuids), h->GetTypeGUID()) ==
                      std::end(kTaxBuildingGuids))
            continue;
        // A building without the trading behaviour answers nothing (-1): no tax.
        const int32_t level = h->SendMessage(CMessageBlock(PMSG_TRADING_GET_TAXLEVEL, {}));
        return level < 0 ? 0 : level;
    }
    return 0;
}

// Creates the buttons of the pattern tool and remembers the four that FillPatternSection changes
// later. The section owns them; m_PatternButtons holds plain pointers that are valid as long as
// the section keeps its buttons.
void CToolbarPanel::BuildPatternSection(CWidget& section)
{
    for (const PatternButton& b : kPatternButtons) {
        const ButtonDef def = MakeButtonDef(b.message, KIND_MAKE);
        CToolbarButton* button = section.Add(std::make_unique<CToolbarButton>(m_IconTable, &def, 1, b.toggle));
        // Index 0 is compared with the next-plot message, indexes 1 to 3 with 6802, 6803 and 6804.
        // Other buttons match nothing and are not remembered.
        for (size_t i = 0; i < m_PatternButtons.size(); ++i)
            if (b.message == (i == 0 ? kNextPlotButton : kPatternKindButtons[i - 1]))
                m_PatternButtons[i] = button;
    }
}

// Adds a button for each record of toolbar 900. Without that toolbar the section stays empty, and
// FillBannerSection returns early for the same reason.
void CToolbarPanel::BuildBannerSection(CWidget& section)
{
    const CHandleManager* hm = Handles();
    const std::vector<ButtonDef>* toolbar = hm ? hm->GetEconomy().Toolbar().GetToolbar(kBannerToolbar) : nullptr;
    if (!toolbar)
        return;
    // Slots are handed out by the record's place in the toolbar, not by its message: the third
    // record gets slot 100402.
    int32_t slotId = kBannerSlotBase;
    for (const ButtonDef& record : *toolbar) {
        const GuiRect rect = m_IconTable ? m_IconTable->GetSlotRect(slotId) : GuiRect{0, 0, 10, 10};
        section.Add(std::make_unique<CToolbarButton>(rect, m_IconTable, &record, 1, false, nullptr));
        ++slotId;
    }
}

void CToolbarPanel::BuildTaxSection(CWidget& section)
{
    MenuSliderDesc desc;
    desc.skinFile = kTaxSliderSkin;
    desc.extent = m_IconTable ? m_IconTable->GetSlotRect(kTaxSliderSlot) : GuiRect{0, 0, 10, 10};
    // The start value lasts until FillTaxSection sends the player's real tax level.
    desc.value = kTaxSliderStart;
    desc.resolution = kTaxSliderPositions;
    desc.directReporting = true;
    desc.tooltipTextId = kTaxTooltip;
    m_TaxSlider = section.Add(std::make_unique<CMenuSlider>(desc));
}

void CToolbarPanel::BuildMinimapButtons()
{
    for (size_t i = 0; i < std::size(kMinimapMessages); ++i) {
        const ButtonDef def = MakeButtonDef(kMinimapMessages[i], KIND_DIRECT);
        const GuiRect rect = m_IconTable ? m_IconTable->GetSlotRect(kMinimapSlotBase + int32_t(i)) : GuiRect{0, 0, 10, 10};
        // The order of insertion is relied on: SetOverlayMode changes the first button, the one
        // created with message 573 in slot 100111.
        m_MinimapButtons.push_back(Add(std::make_unique<CToolbarButton>(rect, m_IconTable, &def, 1, false, Handles())));
    }
}

void CToolbarPanel::SetOverlayMode(int32_t mode)
{
    if (m_MinimapButtons.empty())
        return;
    // The mode is an offset to the first message: mode 0 gives 573, mode 1 gives 574. It is not
    // range-checked here.
    const ButtonDef def = MakeButtonDef(kMinimapModeMessage + mode, KIND_DIRECT);
    m_MinimapButtons.front()->SetDef(&def);
}

void CToolbarPanel::FillPatternSection()
{
    CHandleManager* hm = Handles();
    CWidget* section = GetSection(SECTION_PATTERN);
    if (!hm || !section)
        return;
    const int32_t player = Player();
    // The next-plot button only while the player has a second building plot.
    if (m_PatternButtons[0])
        m_PatternButtons[0]->SetVisible(hm->Castle().FindNthPlayerSlot(player, 1) != -1 ? 1 : 0);
    // Without an engine the base GUID 9180 is used as it is, with no translation for the player's
    // nation.
    const GUID h = m_GameEngine ? m_GameEngine->GetNationGuid(player, kPatternBaseGuid) : kPatternBaseGuid;
    const bool has = hm->GetGuidGroups().GetGuidCount(player, h) > 0;
    // Starts at 1 because the next-plot button at 0 has its own rule above.
    for (size_t i = 1; i < m_PatternButtons.size(); ++i) {
        CToolbarButton* button = m_PatternButtons[i];
        if (!button)
            continue;
        // The kind passed here is a placeholder; the next line overwrites the flags, depending on
        // whether the player owns the required object. The definition must be set before the state
        // is sent, as the message names the button by it.
        ButtonDef def = MakeButtonDef(kPatternKindButtons[i - 1], 0);
        def.flags = has ? kKindMakeWord : kKindUnavailableWord;
        def.required[0] = h;
        button->SetDef(&def);
        // A locked button is hidden and gets no state; an unlocked one without the required object
        // stays visible but greyed.
        const bool locked = IsButtonLocked(*hm, player, kPatternKindButtons[i - 1]);
        button->SetVisible(locked ? 0 : 1);
        if (!locked)
            SendState(*button, kPatternKindButtons[i - 1], has ? CToolbarButton::STATE_ACTIVE : CToolbarButton::STATE_UNAVAILABLE);
    }
}

void CToolbarPanel::FillBannerSection()
{
    CHandleManager* hm = Handles();
    CWidget* section = GetSection(SECTION_BANNER);
    if (!hm || !section)
        return;
    const int32_t player = Player();
    bool leader = false;
    int32_t formation = kBannerDefaultFormation;
    // With several leaders selected, the last one in the selection decides which formation counts
    // as current.
    for (CHandle* h : hm->GetSelection().GetSelected())
        if (hm->GetBanners().IsBannerLeader(h->GetHID())) {
            leader = true;
            formation = h->GetBannerFormation();
        }
    const std::vector<ButtonDef>* toolbar = hm->GetEconomy().Toolbar().GetToolbar(kBannerToolbar);
    if (!toolbar)
        return;
    // The lock of button 901 governs the whole section: when it is set, the buttons of this
    // toolbar are hidden.
    const bool locked = IsButtonLocked(*hm, player, kBannerLockButton);
    for (const ButtonDef& record : *toolbar) {
        const int32_t m = record.buttonMsg;
        // Hidden is the starting point, so a record with a message not handled below does not
        // show. For a leader in formation 904, button 904 is greyed as the current one while 903
        // and 905 can be clicked. Without a leader the three are hidden and 902 is greyed.
        int32_t state = CToolbarButton::STATE_HIDDEN;
        if (!locked) {
            if (m == kBannerLockButton)
                state = CToolbarButton::STATE_ACTIVE;
            else if (m == kBannerLeaderButton)
                state = leader ? CToolbarButton::STATE_ACTIVE : CToolbarButton::STATE_UNAVAILABLE;
            else if (std::find(std::begin(kBannerFormations), std::end(kBannerFormations), m) != std::end(kBannerFormations))
                state = !leader ? CToolbarButton::STATE_HIDDEN : (m == formation ? CToolbarButton::STATE_UNAVAILABLE : CToolbarButton::STATE_ACTIVE);
        }
        SendState(*section, m, state);
    }
}

void CToolbarPanel::FillTaxSection()
{
    CHandleManager* hm = Handles();
    if (!hm || !m_TaxSlider)
        return;
    // A player without a tax building gets 0, so the slider does not keep an earlier value.
    int32_t set[] = {GUIMSG_SLIDER_SET, 1, TaxValueOf(*hm, Player())};
    m_TaxSlider->OnMessage(set);
}
