#pragma once
// CBuildMenuPanel: one tab of the build menu. The first tab leads the group and keeps the list
// of all tabs and which one is open; at most one page is open at a time, and opening a page
// also switches the key bindings to that tab's group so that the page's hot keys work. A tab
// draws only its skin: skin 0 closed, skin 1 open.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <cstdint>
#include <string>
#include <vector>

class CKeyMap;

class CBuildMenuPanel : public CWidget {
public:
    // Blocks the tabs answer and notify (block[0]).
    enum : int32_t {
        MSG_PRESS = 55,
        NOTIFY_MENU = 255,
        MSG_GET_SELECTED = 295,
        MSG_SELECT_INDEX = 296,
        MSG_SET_VISIBLE = 297,
        MSG_HOT_KEY = 298,
        MSG_PRESS_OPEN = 299,
        TOOLTIP_BASE = 180,
    };
    static constexpr uint32_t KEY_GROUP_FIRST = 0x80;

    // The skin list names one .bkg file per skin, separated by blanks or tabs.
    CBuildMenuPanel(const GuiRect& rect, const std::string& skins, int32_t tooltipId, int visible);

    bool OnLClick(const GuiPoint& pos) override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnMessage(int32_t* block) override;
    void SetVisible(int visible) override;

    void AddTab(CBuildMenuPanel* tab, bool add);
    void SetPage(CWidget* page) { m_Page = page; }
    CWidget* GetPage() const { return m_Page; }
    void SelectTab(CBuildMenuPanel* tab);
    void ShowPage(bool open);
    int32_t GetSelectedIndex() const;
    void SelectTabByIndex(int32_t index);
    // The key map whose group mask follows the open tab; null leaves the bindings alone.
    void SetKeyMap(CKeyMap* keys) { m_KeyMap = keys; }
    CBuildMenuPanel* GetSelectedTab() const { return RootLeader()->m_SelectedTab; }
    size_t GetTabCount() const { return m_Tabs.size(); }

private:
    CBuildMenuPanel* RootLeader() const;
    void SetGroupMask(uint32_t mask);
    void NotifyMenu(int32_t open);

    std::vector<CBuildMenuPanel*> m_Tabs;
    CBuildMenuPanel* m_Leader;
    CWidget* m_Page = nullptr;
    CBuildMenuPanel* m_SelectedTab = nullptr;
    int32_t m_TooltipId;
    CKeyMap* m_KeyMap = nullptr;
};
