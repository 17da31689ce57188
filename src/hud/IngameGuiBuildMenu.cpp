// CIngameGui: the build menu, its tabs and pages from the build menu file, and which of its
// buttons are shown for the local player.
#include "hud/IngameGui.h"

#include "core/DataLines.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "game/ProductionQueue.h"
#include "hud/ButtonAvailability.h"
#include "gui/TextManager.h"
#include "hud/BuildMenuPanel.h"
#include "hud/GameViewLayer.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarInfo.h"
#include "hud/ToolbarPanel.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "objects/HandleManagerCastle.h"

namespace {

// Tab t takes the icon table slot 100010 + t, so the third tab, t = 2, takes slot 100012.
constexpr int32_t kTabSlotBase = 100010;
constexpr int32_t kPageSlot = 100001;
constexpr const char* kPageSkin = "data/gifcon/Panel.bkg";
constexpr int32_t kLeft = 15;
constexpr int32_t kTop = 22;
// The step from one button to the next, used both across and down. With 56 pixel buttons it leaves
// a gap of 9.
constexpr int32_t kRow = 65;
constexpr int32_t kTextRow = 30;
constexpr int32_t kButtonSize = 56;
constexpr int32_t kBuildMenuFrameBelowPages = 60;
constexpr int32_t kAvailabilityCommand = 199;

// Reads the number behind a keyword; from is the keyword's length plus one separator, so "GUID
// 1500" with from = 5 gives 1500. A line that ends before that point gives 0.
int32_t ValueFrom(const std::string& line, size_t from)
{
    int value = 0;
    if (line.size() > from)
        ScanInt(std::string_view(line).substr(from), value);
    return value;
}

// Only a change of visibility is passed on: showing or hiding a widget lets the tree drop
// the mouse capture, which would break a click on the view that is under way.
void ShowIfChanged(CWidget* widget, bool show)
{
    if (widget && (widget->IsVisible() != 0) != show)
        widget->SetVisible(show ? 1 : 0);
}

// The whole flags word is compared, not just its top byte, so a word with low bits set does not
// count as a toggle.
bool ToggleFlags(uint32_t flags)
{
    return flags == 0x01000000u || flags == 0x0D000000u;
}

}  // namespace

// Both ends of each range belong to it, and the last range stops at 3998, so 1999 and 2999 are in
// but 3999 is not.
bool CIngameGui::IsPreloadGuid(int32_t guid)
{
    return (guid >= 1500 && guid <= 1999) || (guid >= 2500 && guid <= 2999) || (guid >= 3500 && guid <= 3998);
}

// The player's nation may have changed or the player left the game: the menu is made anew,
// on the tab that was open, and the production buttons show their queue again.
void CIngameGui::ReloadBuildMenu()
{
    // A message block is the id, the number of arguments and then the arguments; the answer comes
    // back in tab[2]. The open tab has to be asked for before LoadBuildMenu deletes the tabs.
    int32_t tab[3] = {CBuildMenuPanel::MSG_GET_SELECTED, 1, -1};
    if (!m_BuildMenuTabs.empty())
        m_BuildMenuTabs.front()->OnMessage(tab);
    const CPlayer* player = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    // Without an active player the nation is -1, which matches just the lines that stand before
    // the first NATION line taken from the file.
    LoadBuildMenu(player && player->IsPlayerActive() ? player->GetNationID() : -1);
    tab[0] = CBuildMenuPanel::MSG_SELECT_INDEX;
    if (!m_BuildMenuTabs.empty())
        m_BuildMenuTabs.front()->OnMessage(tab);
    // This comes after the old tab is selected again, because the refresh may move the selection
    // on from the first tab when the player has no plot.
    RefreshBuildMenu();
    if (CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr)
        hm->GetEconomy().ProductionQueue().RefreshButtons(m_GameEngine->GetAktPlayerIndex());
}

bool CIngameGui::SetButtonProgress(GUID guid, int32_t progress, int32_t count)
{
    // A building's button names the upgraded type the player builds now.
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    // RefreshBuildMenu stores the same upgraded type in each button's definition, so the block has
    // to name that type as well. A guid of -1 goes through unchanged.
    const GUID shown = hm && guid != -1 ? hm->Guids().GetUpgradedBuildingGuid(hm->GetLocalPlayer(), guid) : guid;
    int32_t block[] = {BUTTON_SET_PROGRESS, 3, int32_t(shown), progress, count};
    // The toolbar is asked only when the build menu did not take the message; the result tells
    // whether either of them did.
    if (m_BuildMenuFrame && m_BuildMenuFrame->HandleMessage(block))
        return true;
    return m_Toolbar && m_Toolbar->HandleMessage(block);
}

// Unlike SetButtonProgress this sends the type as given, to both widget trees whatever the first
// one answers. The fourth argument carries the flags that LoadBuildMenu gives to its link buttons.
void CIngameGui::SetProductionCounter(GUID type, int32_t progress, int32_t count)
{
    int32_t block[] = {BUTTON_SET_PROGRESS, 4, int32_t(type), progress, count, int32_t(SHORTCUT_FLAGS)};
    for (CWidget* widgets : {static_cast<CWidget*>(m_BuildMenuFrame), static_cast<CWidget*>(m_Toolbar)})
        if (widgets)
            widgets->HandleMessage(block);
}

// Sends the same block as SetProductionCounter, but with a handle in the place of the type and to
// the build menu alone.
void CIngameGui::SetShortcutProgress(HID handle, int32_t value, int32_t flag)
{
    int32_t block[] = {BUTTON_SET_PROGRESS, 4, int32_t(handle), value, flag, int32_t(SHORTCUT_FLAGS)};
    if (m_BuildMenuFrame)
        m_BuildMenuFrame->HandleMessage(block);
}

// Rebuilds tabs, pages and entries in one pass over the file. x and y are the place of the next
// widget on the newest page; NEWTAB resets them and the other keywords move them on. The widgets
// belong to the frame and the toolbar, and the member lists keep plain pointers to them.
void CIngameGui::LoadBuildMenu(int32_t nation, const std::string& file)
{
    if (!m_BuildMenuFrame || !m_Toolbar)
        return;
    // The entries point at widgets inside the pages, so they go before the pages are deleted. The
    // tabs are children of the toolbar, not of the frame, and have to be deleted one by one.
    m_BuildMenuEntries.clear();
    m_BuildMenuFrame->DeleteChildren();
    for (CBuildMenuPanel* tab : m_BuildMenuTabs)
        m_Toolbar->DeleteChild(tab);
    m_BuildMenuTabs.clear();
    m_BuildMenuPages.clear();
    std::string text;
    // The old menu is already gone here, so a file that can't be read leaves the menu empty.
    if (!CDataLines::ReadTextFile(file, text))
        return;
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    CDataLines lines(text);
    std::string line;
    int32_t x = kLeft, y = kTop;
    int32_t lineNation = -1;
    const GuiRect pageRect = m_IconTable.GetSlotRect(kPageSlot);
    // Pages fill the frame from its own origin; the frame's slot has the page's size.
    const GuiRect pageLocal{0, 0, pageRect.Width(), pageRect.Height()};
    while (lines.Next(line)) {
        if (StartsWithText(line, "NEWTAB")) {
            // Tabs and pages grow together, so the number of pages so far is the new tab's index.
            const int32_t t = int32_t(m_BuildMenuPages.size());
            // The rest of the line is the tab's skins: its look closed and open.
            const std::string skins = line.size() > 7 ? line.substr(7) : std::string();
            auto tab = std::make_unique<CBuildMenuPanel>(m_IconTable.GetSlotRect(kTabSlotBase + t), skins,
                                                         CBuildMenuPanel::TOOLTIP_BASE + t, 1);
            tab->SetKeyMap(m_CommandController->m_KeyMap);
            CBuildMenuPanel* added = m_Toolbar->Add(std::move(tab));
            m_BuildMenuTabs.push_back(added);
            // Later tabs are joined to the first one, which is why the selection messages
            // elsewhere in this file go to the front tab alone.
            if (t > 0)
                m_BuildMenuTabs.front()->AddTab(added, true);
            // Only the first page starts out visible.
            CWidget* page = m_BuildMenuFrame->Add(std::make_unique<CWidget>(pageLocal, t == 0 ? 1 : 0));
            page->SetName("BuildMenuPage");
            page->LoadSkin(kPageSkin);
            m_BuildMenuPages.push_back(page);
            added->SetPage(page);
            x = kLeft;
            y = kTop;
            continue;
        }
        // Lines before the first NEWTAB have no page to go to and are dropped, a NATION line among
        // them.
        if (m_BuildMenuPages.empty())
            continue;
        if (StartsWithText(line, "NATION")) {
            // The nation stays in force until the next NATION line, even across a NEWTAB.
            lineNation = ValueFrom(line, 7);
            continue;
        }
        if (lineNation != nation)
            continue;
        CWidget* page = m_BuildMenuPages.back();
        const int32_t width = m_BuildMenuPages.front()->GetRect().Width();
        if (StartsWithText(line, "TXT")) {
            const int32_t id = ValueFrom(line, 4);
            // A row that has been begun is closed first. With one button at y = 22, the label
            // lands at 87 and the next buttons at 117.
            if (x != kLeft)
                y += kRow;
            x = kLeft;
            auto label = std::make_unique<CToolbarLabel>(GuiRect{kLeft, y, width - kLeft, y + kTextRow}, 1);
            label->SetTextId(id);
            m_BuildMenuEntries.push_back({BuildMenuEntry::TEXT, id, false, page->Add(std::move(label))});
            y += kTextRow;
        } else if (StartsWithText(line, "NEXTLINE")) {
            // After a button this moves down a full button row of 65; on an empty row it only
            // leaves a gap of 30.
            y += x != kLeft ? kRow : kTextRow;
            x = kLeft;
        } else {
            const bool link = StartsWithText(line, "LINKGUID");
            if (!link && !StartsWithText(line, "GUID"))
                continue;
            const int32_t guid = ValueFrom(line, link ? 9 : 5);
            // Wraps when the next cell would cross the client area. At a width of 300 the buttons
            // stand at 15, 80, 145 and 210; the fifth would need 275 + 65 = 340 and starts a new
            // row.
            if (x + kRow > m_BuildMenuFrame->GetClientArea().Width()) {
                x = kLeft;
                y += kRow;
            }
            ButtonDef def;
            // A type without a button definition leaves its cell empty, so the buttons after it
            // keep their places.
            if (!hm || !hm->GetEconomy().Toolbar().GetToolbarButton(guid, def)) {
                x += kRow;
                continue;
            }
            const GuiRect r{x, y, x + kButtonSize, y + kButtonSize};
            std::unique_ptr<CToolbarButton> button;
            if (link) {
                def.flags = SHORTCUT_FLAGS;
                button = std::make_unique<CToolbarButton>(r, &m_IconTable, &def, 0, false, hm);
                // The callback keeps the plain engine pointer, so the engine has to live as long
                // as the button can call it.
                if (CGameEngine* engine = m_GameEngine)
                    button->SetUpgradeCounter(
                        [engine](int32_t type) { return engine->CountAvailableUpgrades(GUID(type), -1); });
            } else {
                button = std::make_unique<CToolbarButton>(r, &m_IconTable, &def, 0, ToggleFlags(def.flags), nullptr);
            }
            m_BuildMenuEntries.push_back({BuildMenuEntry::BUTTON, guid, link, page->Add(std::move(button))});
            x += kRow;
        }
    }
    // Without a single tab there is no page to measure, and the frame keeps its old size.
    if (m_BuildMenuPages.empty())
        return;
    // The frame takes the first page's size and a strip below it.
    const GuiRect frame = m_BuildMenuFrame->GetRect();
    const GuiRect first = m_BuildMenuPages.front()->GetRect();
    const int32_t width = first.Width(), height = first.Height() + kBuildMenuFrameBelowPages;
    m_BuildMenuFrame->SetRect({frame.left, frame.top, frame.left + width, frame.top + height});
    m_BuildMenuFrame->SetClientArea({0, 0, width, height});
}

// Walks the entries in file order, sets each button's state and hides headings that have no
// visible button below them. A heading is shown at first and remembered in pending; a visible
// button clears pending, while the next heading, a page change or the end of the list hides it.
void CIngameGui::RefreshBuildMenu()
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm || !m_GameEngine)
        return;
    const int32_t player = Player();
    CWidget* pending = nullptr;
    CWidget* lastPage = nullptr;
    bool newPage = false;
    for (const BuildMenuEntry& e : m_BuildMenuEntries) {
        CWidget* page = e.widget->GetParent();
        if (page != lastPage) {
            if (pending)
                ShowIfChanged(pending, false);
            pending = nullptr;
            newPage = true;
            lastPage = page;
        }
        if (e.kind == BuildMenuEntry::TEXT) {
            if (pending && pending->GetParent() == page)
                ShowIfChanged(pending, false);
            ShowIfChanged(e.widget, true);
            // The first heading of a page is never made pending, so it stays even when all the
            // buttons below it are hidden.
            if (newPage) {
                newPage = false;
                pending = nullptr;
            } else {
                pending = e.widget;
            }
            continue;
        }
        auto* button = static_cast<CToolbarButton*>(e.widget);
        int32_t a = BUTTON_NOT_AVAILABLE;
        ButtonDef def;
        // A link is checked with its own definition and the shortcut flags; if the definition is
        // not found, it stays unavailable and hidden.
        if (e.link) {
            if (hm->GetEconomy().Toolbar().GetToolbarButton(e.id, def)) {
                def.flags = SHORTCUT_FLAGS;
                a = CheckButtonAvailability(*m_GameEngine, kAvailabilityCommand, e.id, player, &def);
            }
        } else {
            a = CheckButtonAvailability(*m_GameEngine, kAvailabilityCommand, e.id, player, nullptr);
        }
        // Each type is sent once; the set is not cleared when the menu is rebuilt. The network is
        // tested before the insert, so a type is not marked as sent while there is nothing to send
        // it through.
        if (a == BUTTON_AVAILABLE && IsPreloadGuid(e.id) && !m_Preloaded.count(e.id) &&
            m_GameEngine->GetNetwork()) {
            Post({PCMD_PRELOAD_MODEL, 1, e.id});
            m_Preloaded.insert(e.id);
        }
        // The entry keeps the number from the file, so every refresh maps from the base type and
        // not from the result of the last refresh.
        const GUID d = hm->Guids().GetUpgradedBuildingGuid(player, e.id);
        ButtonDef shown = *button->GetDef();
        shown.buttonMsg = d;
        // The definition is changed before the state is sent, because the state block names the
        // button by its new type.
        button->SetDef(&shown);
        ShowIfChanged(button, a != BUTTON_NOT_AVAILABLE);
        int32_t state[] = {BUTTON_SET_STATE, 2, d, a};
        button->OnMessage(state);
        if (a != BUTTON_NOT_AVAILABLE)
            pending = nullptr;
    }
    if (pending)
        ShowIfChanged(pending, false);
    if (m_BuildMenuTabs.empty())
        return;
    // The first tab builds on the player's own plot: without one it goes, and an open menu
    // moves on to the next tab.
    const bool hasPlot = hm->Castle().FindNthPlayerSlot(player, 0) != -1;
    // Each tab has its own lock number, 180 + t: the first tab asks for 180, the third for 182.
    for (size_t t = 0; t < m_BuildMenuTabs.size(); ++t)
        ShowIfChanged(m_BuildMenuTabs[t], m_BuildMenuEnabled && (t > 0 || hasPlot) &&
                                              !IsButtonLocked(*hm, player, GUID(180 + int32_t(t))));
    if (!hasPlot && m_BuildMenuEnabled) {
        int32_t tab[3] = {CBuildMenuPanel::MSG_GET_SELECTED, 1, 0};
        m_BuildMenuTabs.front()->OnMessage(tab);
        if (tab[2] == 0) {
            tab[0] = CBuildMenuPanel::MSG_SELECT_INDEX;
            tab[2] = 1;
            m_BuildMenuTabs.front()->OnMessage(tab);
        }
    }
}

// Switching on shows all tabs first, then RefreshBuildMenu hides those that are locked or lack a
// plot. That refresh reads m_BuildMenuEnabled, so the flag has to be set before it.
void CIngameGui::SetBuildMenuEnabled(bool on)
{
    m_BuildMenuEnabled = on;
    for (CBuildMenuPanel* tab : m_BuildMenuTabs)
        tab->SetVisible(on ? 1 : 0);
    if (m_Toolbar)
        m_Toolbar->SetEconomyAllowed(on);
    if (on)
        RefreshBuildMenu();
}
