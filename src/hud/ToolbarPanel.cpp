// CToolbarPanel: construction, section mask, messages and clicks.
#include "hud/ToolbarPanel.h"

#include "game/GameEngine.h"
#include "hud/GuiIconTable.h"
#include "hud/HudPanel.h"
#include "hud/MinimapWidget.h"
#include "hud/SelectionIcons.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarInfo.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

namespace {

// A section's slot is this base plus the index of its bit: SECTION_LIST is 0x020, index 5, slot
// 100105.
constexpr int32_t kSectionSlotBase = 100100;
constexpr int32_t kCommandSlotBase = 100300;
// The 30 list entries take 100200 to 100229, below the group label slots that begin at 100240.
constexpr int32_t kListSlotBase = 100200;
constexpr int32_t kTitleSlot = 100118;
constexpr int32_t kPortraitSlot = 100119;
constexpr int32_t kGroupLabelSlots[3] = {100240, 100241, 100242};
constexpr int32_t kStatusMessages[3] = {420, 422, 423};
// Info, values and minimap (0x001 | 0x002 | 0x100). SetMode compares the whole mask with it, so
// one bit more or less does not match.
constexpr int32_t kFrontSectionMask = 0x103;
// Children drawn later lie on top: the sections in this order.
constexpr int32_t kSectionOrder[CToolbarPanel::SECTION_COUNT] = {0x040, 0x080, 0x004, 0x020, 0x008, 0x001,
                                                                 0x002, 0x100, 0x200, 0x400, 0x010};

// Turns a single section bit into its index, 0x020 into 5. A value that is not exactly one section
// bit, such as 0 or 0x003, ends the loop at SECTION_COUNT, which is no valid index into
// m_Sections.
int BitIndex(int32_t bit)
{
    int i = 0;
    while (i < CToolbarPanel::SECTION_COUNT && (1 << i) != bit)
        ++i;
    return i;
}

}  // namespace

// The icon table and the engine have to be stored before BuildSections runs, because it hands them
// to the children. The handle manager the children receive is the one the engine has at this
// moment, or null.
CToolbarPanel::CToolbarPanel(const GuiRect& rect, const CGuiIconTable* icons, CGameEngine* engine, int visible)
    : CWidget(rect, visible), m_IconTable(icons), m_GameEngine(engine)
{
    m_Name = "ToolbarPanel";
    LoadSkin("data/gifcon/toolbar.bkg");
    BuildSections();
}

CToolbarPanel::~CToolbarPanel() = default;

CHandleManager* CToolbarPanel::Handles() const
{
    return m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
}

int32_t CToolbarPanel::Player() const
{
    const CHandleManager* hm = Handles();
    return hm ? hm->GetLocalPlayer() : 0;
}

// The count is tested first because front() needs at least one selected object. Callers get null
// without a handle manager or a selection.
CHandle* CToolbarPanel::First() const
{
    CHandleManager* hm = Handles();
    if (!hm || hm->GetSelection().GetSelectionCount() == 0)
        return nullptr;
    return hm->GetSelection().GetSelected().front();
}

// Without an engine or a network the block is dropped silently; the caller gets no sign of it.
void CToolbarPanel::Post(const std::vector<int32_t>& block)
{
    if (IGameNetwork* network = m_GameEngine ? m_GameEngine->GetNetwork() : nullptr)
        network->PostCommand(block);
}

// Unknown bits and combinations of bits give null instead of an index past the array.
CWidget* CToolbarPanel::GetSection(int32_t bit) const
{
    const int i = BitIndex(bit);
    return i < SECTION_COUNT ? m_Sections[size_t(i)] : nullptr;
}

// Meant to run once, from the constructor: the button vectors are only appended to, so a second
// run would double their entries. kSectionOrder names each of the eleven bits once, which fills
// all of m_Sections; SetMode relies on that and uses the entries without a null test.
void CToolbarPanel::BuildSections()
{
    auto slot = [this](int32_t id) { return m_IconTable ? m_IconTable->GetSlotRect(id) : GuiRect{0, 0, 10, 10}; };
    for (int32_t bit : kSectionOrder) {
        const int i = BitIndex(bit);
        std::unique_ptr<CWidget> section;
        if (bit == SECTION_VALUES) {
            section = std::make_unique<CSelectionIcons>(slot(kSectionSlotBase + i), Handles(), m_IconTable, 0);
        } else if (bit == SECTION_MINIMAP) {
            const GuiRect r = slot(kSectionSlotBase + i);
            section = std::make_unique<CMinimapWidget>(r.left, r.top, r.right, r.bottom, m_GameEngine, 0);
        } else {
            section = std::make_unique<CHudPanel>(slot(kSectionSlotBase + i), 0);
        }
        section->SetName("ToolbarSection");
        // The move hands the section to the widget tree, so from here on only the returned pointer
        // may be used. The panel's members are plain pointers into that tree and delete nothing.
        CWidget* s = AddChild(std::move(section));
        m_Sections[size_t(i)] = s;
        switch (bit) {
        case SECTION_INFO: {
            m_Title = s->Add(std::make_unique<CToolbarLabel>(slot(kTitleSlot), 1));
            m_Info = s->Add(std::make_unique<CToolbarPortrait>(slot(kPortraitSlot), m_IconTable));
            break;
        }
        case SECTION_COMMANDS:
            // The buttons are created once without a record and kept, so their index in the vector
            // stays equal to their slot offset, 0 to 17.
            for (int32_t b = 0; b < COMMAND_BUTTONS; ++b)
                m_CommandButtons.push_back(s->Add(std::make_unique<CToolbarButton>(
                    slot(kCommandSlotBase + b), m_IconTable, nullptr, 1, false, Handles())));
            break;
        case SECTION_LIST:
            for (int32_t b = 0; b < LIST_ENTRIES; ++b)
                m_ListEntries.push_back(ListEntry{s->Add(std::make_unique<CToolbarButton>(
                                                      slot(kListSlotBase + b), m_IconTable, nullptr, 1, false, Handles())),
                                                  HID_NONE});
            for (size_t l = 0; l < 3; ++l) {
                m_GroupLabels[l] = s->Add(std::make_unique<CToolbarLabel>(slot(kGroupLabelSlots[l]), 0));
                // The slot number doubles as the id in the text table. The labels start invisible.
                m_GroupLabels[l]->SetTextId(kGroupLabelSlots[l]);
            }
            break;
        case SECTION_ECONOMY: BuildEconomySection(*s); break;
        case SECTION_PATTERN: BuildPatternSection(*s); break;
        case SECTION_BANNER: BuildBannerSection(*s); break;
        case SECTION_TAX: BuildTaxSection(*s); break;
        case SECTION_STATUS:
            for (size_t b = 0; b < 3; ++b) {
                // The message number is also the slot of the button. The record lives for one pass
                // of the loop only, while a button holds its own ButtonDef by value.
                const ButtonDef def = MakeButtonDef(kStatusMessages[b], KIND_DIRECT);
                m_StatusButtons[b] = s->Add(std::make_unique<CToolbarButton>(slot(kStatusMessages[b]), m_IconTable,
                                                                             &def, 1, true, Handles()));
            }
            break;
        default: break;
        }
    }
    BuildMinimapButtons();
}

// Makes the mask the current mode: forbidden sections are removed first, then sections are hidden,
// shown and finally refilled. Refresh has to come last, since it limits itself to m_Mode and may
// use the shown type set just before it.
void CToolbarPanel::SetMode(int32_t mask)
{
    if (!m_MinimapAllowed)
        mask &= ~SECTION_MINIMAP;
    if (!m_EconomyAllowed)
        mask &= ~SECTION_ECONOMY;
    // Only changes are passed on: showing or hiding lets the tree drop the mouse capture.
    for (int i = 0; i < SECTION_COUNT; ++i)
        if (!(mask & (1 << i)) && m_Sections[size_t(i)]->IsVisible())
            m_Sections[size_t(i)]->SetVisible(0);
    m_Mode = mask;
    for (int i = 0; i < SECTION_COUNT; ++i)
        if ((mask & (1 << i)) && !m_Sections[size_t(i)]->IsVisible())
            m_Sections[size_t(i)]->SetVisible(1);
    if (mask == kFrontSectionMask) {
        // In this mode the shown type follows the first selected object, replacing a type chosen
        // earlier from the list.
        CHandle* first = First();
        m_ShownGuid = first ? first->GetDisplayGUID() : 0;
    }
    Refresh(mask);
}

void CToolbarPanel::SetMinimapAllowed(bool allowed)
{
    m_MinimapAllowed = allowed;
    // The bit is set in either case and SetMode removes it again when it is forbidden. From mode
    // 0x040, allowing gives 0x140 and shows the minimap, while forbidding goes back to 0x040.
    SetMode(m_Mode | SECTION_MINIMAP);
}

void CToolbarPanel::SetEconomyAllowed(bool allowed)
{
    m_EconomyAllowed = allowed;
    // Works like the minimap switch: allowing adds the economy to the current mode even if it was
    // not part of it, so 0x100 becomes 0x140.
    SetMode(m_Mode | SECTION_ECONOMY);
}

// Refills the sections that are both asked for and part of the current mode; a mask of 0x024 in
// mode 0x004 fills the commands only. It does not change which sections are visible.
void CToolbarPanel::Refresh(int32_t mask)
{
    if (!First())
        m_ShownGuid = 0;
    // A list no longer shown cannot decide the shown type: the command buttons would show the
    // type an earlier selection's list had chosen.
    if (!(m_Mode & SECTION_LIST))
        m_ListActive = false;
    const int32_t shown = mask & m_Mode;
    if (shown & SECTION_PATTERN)
        FillPatternSection();
    // The list goes before the commands and the info section because it can decide the shown type
    // that both of them present.
    if (shown & SECTION_LIST)
        FillSelectionList();
    if (shown & SECTION_COMMANDS)
        FillCommandSection();
    if (shown & SECTION_BANNER)
        FillBannerSection();
    if (shown & SECTION_ECONOMY)
        FillEconomySection();
    if (shown & SECTION_INFO)
        FillInfoSection();
    if (shown & SECTION_STATUS)
        FillStatusSection();
    if (shown & SECTION_TAX)
        FillTaxSection();
}

bool CToolbarPanel::OnMessage(int32_t* block)
{
    if (!block)
        return false;
    // block[1] is the number of parameters, so block[2] may be read only when it is at least 1. A
    // shorter block falls through and is reported as not handled.
    if (block[0] == MSG_SET_MODE && block[1] >= 1) {
        SetMode(block[2]);
        return true;
    }
    if (block[0] == MSG_OVERLAY_MODE && block[1] >= 1) {
        SetOverlayMode(block[2]);
        return true;
    }
    if (block[0] == MSG_PORTRAIT_NUMBER && block[1] >= 1) {
        // The label is a child of the portrait and dies with DeleteChildren, so the pointer is
        // cleared first. Deleting before adding also keeps repeated switching on from stacking
        // labels.
        m_OverlayLabel = nullptr;
        if (m_Title && m_Info) {
            m_Info->DeleteChildren();
            if (block[2] != 0)
                m_OverlayLabel = m_Info->Add(std::make_unique<CToolbarLabel>(m_Info->GetClientArea(), 1));
        }
        return true;
    }
    return false;
}

// Takes the path of a real click on the first command button that accepts input and carries the
// message. If there is none, the banner section gets the message as a BUTTON_PRESS block, which
// its buttons can answer.
void CToolbarPanel::ClickButtonByMsg(int32_t message)
{
    for (CToolbarButton* b : m_CommandButtons)
        if (b->IsInputEnabled() && b->GetDef()->buttonMsg == message) {
            b->OnLClick(GuiPoint{0, 0});
            return;
        }
    int32_t press[] = {BUTTON_PRESS, 1, message};
    if (CWidget* banner = GetSection(SECTION_BANNER))
        banner->HandleMessage(press);
}

// Unlike ClickButtonByMsg, this does not ask whether the button accepts input, and it has no
// fallback when nothing matches.
void CToolbarPanel::ClickStatusButton(int32_t message)
{
    for (CToolbarButton* b : m_StatusButtons)
        if (b && b->GetDef()->buttonMsg == message)
            b->OnLClick(GuiPoint{0, 0});
}

// Resets the state only; the widgets keep their contents until the next Refresh.
void CToolbarPanel::ClearListState()
{
    m_ListActive = false;
    m_ShownGuid = 0;
}
