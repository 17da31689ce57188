#pragma once
// The push button of the menu pages and, with flag 0x10, the closed state of a combo box that
// opens its list in a popup below it. It keeps no state of its own: text, enabled state and
// the combo's rows come from the listener at each refresh, and a click is reported as
// request 8 once the listener says the menu is not busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/MenuListBox.h"
#include "gui/Widget.h"

class CIconSet;
class CMenuPopup;

struct MenuButtonDesc {
    enum : uint32_t {
        MENUBUTTON_TEXT = 0x1,
        MENUBUTTON_BORDER = 0x2,
        MENUBUTTON_SELECTABLE = 0x4,
        MENUBUTTON_SELECTED = 0x8,
        MENUBUTTON_COMBOBOX = 0x10,
        MENUBUTTON_CHECKESCAPE = 0x10000,
        MENUBUTTON_CHECKENTER = 0x20000,
    };
    std::string dialogName;
    std::string controlName;
    uint32_t flags = 0;
    const char16_t* text = nullptr;
    GuiRect extent{0, 0, 0, 0};
    int32_t borderSpace[4] = {0, 0, 0, 0};
    MenuListBoxDesc list;
    uint32_t textColor = 0xFFFFFFFF;
    uint32_t disabledTextColor = 0xFFB0B0B0;
    // The parser gives these no default; white keeps an unset state readable.
    uint32_t mouseOverTextColor = 0xFFFFFFFF;
    uint32_t pressedTextColor = 0xFFFFFFFF;
};

class CMenuButton : public CWidget {
public:
    enum SkinIndex { SKIN_NORMAL, SKIN_MOUSEOVER, SKIN_PRESSED, SKIN_DISABLED, SKIN_BORDER };

    explicit CMenuButton(const MenuButtonDesc& desc);
    ~CMenuButton() override;

    void OnAttached() override { Refresh(); }
    bool OnLClick(const GuiPoint& pos) override;
    bool OnLButtonDown(const GuiPoint& pos) override;
    bool OnLButtonUp(const GuiPoint& pos) override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;

    void SelectStateSkin();
    void Refresh();
    bool OnEscape();
    bool OnReturn();
    // The text shown now: the selected row of a combo box, else the description's text.
    const char16_t* CurrentText() const;
    uint32_t CurrentTextColour() const;

    bool IsPopupOpen() const { return m_PopupOpen != 0; }
    CMenuPopup* GetPopup() const { return m_Popup; }
    const MenuButtonDesc& GetDesc() const { return m_Desc; }
    int GetSelectedRow() const { return m_Desc.list.curSelection; }

private:
    bool IsHidden() const { return (m_Desc.flags & CONTROL_HIDDEN) != 0; }
    bool IsCombo() const { return (m_Desc.flags & MenuButtonDesc::MENUBUTTON_COMBOBOX) != 0; }
    bool MenuBusy();
    void Activate();
    void ClosePopup();
    bool StateEvent();

    CMenuPopup* m_Popup = nullptr; // a child of our parent while open
    MenuButtonDesc m_Desc;
    int m_PopupOpen = 0;
    std::unique_ptr<WideStringArray> m_Items;
    std::unique_ptr<std::vector<int32_t>> m_ItemValues;
    uint32_t m_NextRefresh = 1;
    CIconSet* m_ArrowIcons = nullptr;
};
