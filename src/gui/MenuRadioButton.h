#pragma once
// The on/off box of the menu pages: an icon for the checked or unchecked state and an optional
// caption. The listener answers its value; a click toggles it and reports the new value.
#include <cstdint>
#include <string>

#include "gui/ControlQuery.h"
#include "gui/Widget.h"

class CFontResource;
class CIconSet;

struct MenuRadioButtonDesc {
    enum : uint32_t { RADIOBUTTON_TEXT = 0x1, RADIOBUTTON_CHECKED = 0x4 };
    std::string dialogName;
    std::string controlName;
    uint32_t flags = 0;
    GuiRect extent{0, 0, 0, 0};
    int32_t iconOffset = 0;
    const char16_t* text = nullptr;
    uint32_t textColor = 0xFFFFFFFF;
    uint32_t disabledTextColor = 0xFFB0B0B0;
};

class CMenuRadioButton : public CWidget {
public:
    explicit CMenuRadioButton(const MenuRadioButtonDesc& desc);
    ~CMenuRadioButton() override;

    void OnAttached() override { Refresh(); }
    bool OnLClick(const GuiPoint& pos) override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;
    void Refresh();

    bool IsChecked() const { return (m_Desc.flags & MenuRadioButtonDesc::RADIOBUTTON_CHECKED) != 0; }
    int CurrentIcon() const { return m_Desc.iconOffset + (IsChecked() ? 1 : 0); }

private:
    bool IsHidden() const { return (m_Desc.flags & CONTROL_HIDDEN) != 0; }

    CFontResource* m_Font = nullptr;
    CIconSet* m_Icons = nullptr;
    MenuRadioButtonDesc m_Desc;
    uint32_t m_NextRefresh = 1;
};
