#pragma once
// A vertical list of text rows whose contents, values and selection all come from the page
// listener; with more rows than fit it gets a scroll bar. Rows are laid out with the markup
// formatter, so they may hold tags and icons.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/ControlQuery.h"
#include "gui/Widget.h"

class CFontResource;

struct MenuListBoxDesc {
    enum : uint32_t { LISTBOX_AUTOYSIZE = 0x100 };
    std::string dialogName;
    std::string controlName;
    uint32_t flags = 0;
    GuiRect extent{0, 0, 0, 0};
    int32_t curSelection = -1;
    uint32_t disabledTextColor = 0xFFA0A0A0;
    uint32_t textColor = 0xFFB0B0B0;
    uint32_t selectedTextColor = 0xFF00FF00;
    uint32_t mouseOverColor = 0xFFFFFFFF;
    uint32_t selectionBarColor = 0xFF00A000;
};

class CMenuListBox : public CWidget {
public:
    explicit CMenuListBox(const MenuListBoxDesc& desc);
    ~CMenuListBox() override;

    bool OnWheelDown(const GuiPoint& pos) override;
    bool OnWheelUp(const GuiPoint& pos) override;
    void OnAttached() override;
    bool OnLButtonDblClk(const GuiPoint& pos) override;
    bool OnLClick(const GuiPoint& pos) override;
    bool OnMouseLeave() override;
    bool OnMouseMove(const GuiPoint& pos) override { return HitRow(pos); }
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;

    void Refresh();
    bool HitRow(const GuiPoint& pos);
    int GetLineHeight() const;
    int GetVisibleRows() const;

    int GetSelection() const { return m_Desc.curSelection; }
    const MenuListBoxDesc& GetDesc() const { return m_Desc; }
    int GetFirstRow() const { return m_FirstRow; }
    int GetHoveredRow() const { return m_HoveredRow; }
    bool HasScrollBar() const { return m_HasScrollBar; }
    const WideStringArray& GetItems() const { return m_Items; }
    // The colour a row is drawn in (disabled, selected, hovered mixed with the mouse-over colour).
    uint32_t RowColour(int index) const;

private:
    bool IsHidden() const { return (m_Desc.flags & CONTROL_HIDDEN) != 0; }
    bool Pick(const GuiPoint& pos, bool confirm);

    MenuListBoxDesc m_Desc;
    WideStringArray m_Items;
    std::vector<int32_t> m_ItemValues;
    int m_HoveredRow = -1;
    CFontResource* m_Font = nullptr;
    int m_FirstRow = 0;
    uint32_t m_NextRefresh = 1;
    bool m_HasScrollBar = false;
    GuiRect m_TextArea{0, 0, 0, 0};
};
