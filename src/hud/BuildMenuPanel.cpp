/*
 * Routes clicks, index calls and message blocks of a tab group into SelectTab, which closes the
 * other pages, sets the key group mask and records the open tab. A click goes to m_Leader
 * directly, while the index methods first follow the leader links to the root, so they work from a
 * tab that only joined the group. State that counts for the group is read from the root's m_Tabs
 * and m_SelectedTab. Blocks are int arrays holding the id, the number of parameters and then the
 * parameters.
 */
#include "hud/BuildMenuPanel.h"

#include "input/KeyMap.h"

#include <algorithm>

namespace {
constexpr int32_t kTooltipShow = 200;
constexpr int32_t kTooltipHide = 210;
constexpr int32_t kMaxTabIndex = 4;
}  // namespace

CBuildMenuPanel::CBuildMenuPanel(const GuiRect& rect, const std::string& skins, int32_t tooltipId, int visible)
    : CWidget(rect, visible), m_Leader(this), m_TooltipId(tooltipId)
{
    m_Name = "BuildMenuPanel";
    // The leader is its own first entry, so index 0 means this tab and m_Tabs is never empty.
    m_Tabs.push_back(this);
    size_t pos = 0;
    while (pos < skins.size()) {
        const size_t start = skins.find_first_not_of(" \t", pos);
        if (start == std::string::npos)
            break;
        // find_first_of gives npos for the last name, and min turns that into the end of the
        // string, which also ends the loop.
        const size_t end = std::min(skins.find_first_of(" \t", start), skins.size());
        LoadSkin(skins.substr(start, end - start));
        pos = end;
    }
}

CBuildMenuPanel* CBuildMenuPanel::RootLeader() const
{
    const CBuildMenuPanel* tab = this;
    // A group is flat (the leader leads itself), but a chain must not loop.
    for (size_t guard = 0; tab->m_Leader != tab && guard < 64; ++guard)
        tab = tab->m_Leader;
    return const_cast<CBuildMenuPanel*>(tab);
}

void CBuildMenuPanel::AddTab(CBuildMenuPanel* tab, bool add)
{
    if (!tab)
        return;
    // Joining takes one of two directions: with add, this tab takes the other into its list and
    // hands over its current key map; without it, this tab only points to its leader and enters no
    // list.
    if (add) {
        m_Tabs.push_back(tab);
        tab->m_Leader = this;
        tab->m_KeyMap = m_KeyMap;
    } else {
        m_Leader = tab;
    }
}

void CBuildMenuPanel::SetGroupMask(uint32_t mask)
{
    if (m_KeyMap)
        m_KeyMap->SetGroupMask(mask);
}

void CBuildMenuPanel::NotifyMenu(int32_t open)
{
    int32_t block[] = {NOTIFY_MENU, 1, open};
    NotifyListeners(block);
}

void CBuildMenuPanel::SelectTab(CBuildMenuPanel* tab)
{
    int32_t index = -1;
    for (size_t i = 0; i < m_Tabs.size(); ++i) {
        if (m_Tabs[i] == tab)
            index = int32_t(i);
        else
            m_Tabs[i]->ShowPage(false);
    }
    // Selecting the open tab again closes it. A null tab while nothing is open also lands here,
    // hence the check before ShowPage.
    if (tab == m_SelectedTab) {
        NotifyMenu(0);
        if (tab)
            tab->ShowPage(false);
        SetGroupMask(0);
        m_SelectedTab = nullptr;
        return;
    }
    if (!tab) {
        SetGroupMask(0);
        m_SelectedTab = nullptr;
        return;
    }
    if (index >= 0)
        SetGroupMask(KEY_GROUP_FIRST << index);
    tab->ShowPage(true);
    if (tab->m_Page && tab->m_Page->GetParent())
        tab->m_Page->GetParent()->SetVisible(1);
    NotifyMenu(1);
    m_SelectedTab = tab;
}

void CBuildMenuPanel::ShowPage(bool open)
{
    if (!m_Page)
        return;
    m_Page->SetVisible(open ? 1 : 0);
    if (open) {
        m_Page->BringToFront();
        BringToFront(m_Page);
        SelectSkin(1);
    } else {
        SelectSkin(0);
    }
}

int32_t CBuildMenuPanel::GetSelectedIndex() const
{
    const CBuildMenuPanel* root = RootLeader();
    for (size_t i = 0; i < root->m_Tabs.size(); ++i)
        if (root->m_Tabs[i] == root->m_SelectedTab && root->m_SelectedTab)
            return int32_t(i);
    return -1;
}

void CBuildMenuPanel::SelectTabByIndex(int32_t index)
{
    CBuildMenuPanel* root = RootLeader();
    root->NotifyMenu(0);
    if (index >= 0 && index < int32_t(root->m_Tabs.size())) {
        CBuildMenuPanel* tab = root->m_Tabs[size_t(index)];
        if (tab->IsVisible()) {
            root->SelectTab(tab);
        } else {
            // A hidden tab never opens; the open one stays open.
            CBuildMenuPanel* open = root->m_SelectedTab;
            // SelectTab would take the open tab for a second click and close it; clearing the
            // selection first makes it open that tab again and restore its key group.
            root->m_SelectedTab = nullptr;
            root->SelectTab(open);
        }
        return;
    }
    root->SelectTab(nullptr);
}

bool CBuildMenuPanel::OnLClick(const GuiPoint&)
{
    m_Leader->SelectTab(this);
    return true;
}

bool CBuildMenuPanel::OnMouseEnter()
{
    if (m_TooltipId != 0) {
        int32_t block[] = {kTooltipShow, 2, m_TooltipId, 0};
        NotifyListeners(block);
    }
    return true;
}

bool CBuildMenuPanel::OnMouseLeave()
{
    int32_t block[] = {kTooltipHide, 1, m_TooltipId};
    NotifyListeners(block);
    return true;
}

void CBuildMenuPanel::SetVisible(int visible)
{
    const int32_t index = GetSelectedIndex();
    if (index < 0 || index > kMaxTabIndex)
        NotifyMenu(0);
    CWidget::SetVisible(visible);
}

bool CBuildMenuPanel::OnMessage(int32_t* block)
{
    if (!block || block[1] < 0)
        return false;
    const int32_t p1 = block[1] >= 1 ? block[2] : 0;
    // Every tab passes a press to its own page, so this comes before the leader check; the group
    // messages below are answered by a leader only.
    if (block[0] == MSG_PRESS)
        return m_Page ? m_Page->HandleMessage(block) : false;
    if (m_Leader != this)
        return false;
    switch (block[0]) {
    case MSG_GET_SELECTED:
        if (block[1] >= 1)
            block[2] = GetSelectedIndex();
        return true;
    case MSG_SELECT_INDEX: SelectTabByIndex(p1); return true;
    case MSG_SET_VISIBLE: SetVisible(p1 != 0 ? 1 : 0); return true;
    case MSG_HOT_KEY: {
        // The parameter counts from TOOLTIP_BASE: 182 gives tab 2 and the mask 0x80 << 2 = 0x200.
        // Values outside the group are clamped to the first or last tab.
        const int32_t i = std::clamp(p1 - TOOLTIP_BASE, 0, int32_t(m_Tabs.size()) - 1);
        if (GetSelectedIndex() == i) {
            SetGroupMask(0);
            SelectTabByIndex(-1);
        } else {
            SetGroupMask(KEY_GROUP_FIRST << i);
            SelectTabByIndex(i);
        }
        return true;
    }
    case MSG_PRESS_OPEN:
        if (m_SelectedTab) {
            int32_t press[] = {MSG_PRESS, 1, p1};
            m_SelectedTab->OnMessage(press);
        }
        return true;
    default: return false;
    }
}
