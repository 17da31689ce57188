#pragma once
// A horizontal or vertical track with a thumb on one of `resolution` positions: a value slider
// of the menu pages, or (without a control name) the scroll bar of a list box or label, which
// reports to its parent instead of the listener. The skin's DEFINEs give the track thickness
// ("XSIZE") and the thumb's cell ("THUMBCONTAINERINDEX", "THUMBICONINDEX").
#include <cstdint>
#include <string>

#include "gui/Widget.h"

class CFontResource;

struct MenuSliderDesc {
    enum : uint32_t {
        MENUSLIDER_TEXT = 0x2,
        MENUSLIDER_SCALE = 0x4,
        MENUSLIDER_VERTICAL = 0x8,
        MENUSLIDER_CENTERTEXT = 0x10,
        MENUSLIDER_SCROLLBAR = 0x20,
    };
    std::string dialogName;
    std::string controlName;
    std::string skinFile;
    uint32_t flags = 0;
    GuiRect extent{0, 0, 0, 0};
    int32_t value = 0;
    int32_t resolution = 10;
    uint32_t textColor = 0xFFFFFFFF;
    uint32_t disabledTextColor = 0xFFB0B0B0;
    uint32_t thumbColor = 0xFFFFFFFF;
    uint32_t scaleColor = 0x80808080;
    bool directReporting = false;
    const char16_t* text = nullptr;
    int32_t tooltipTextId = 0;
};

class CMenuSlider : public CWidget {
public:
    explicit CMenuSlider(const MenuSliderDesc& desc);

    bool OnWheelDown(const GuiPoint& pos) override;
    bool OnWheelUp(const GuiPoint& pos) override;
    void OnAttached() override;
    bool OnLButtonDblClk(const GuiPoint& pos) override;
    bool OnLButtonDown(const GuiPoint& pos) override;
    bool OnLButtonUp(const GuiPoint& pos) override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;

    void Refresh();
    void SetValue(int value);
    bool StepArrow(const GuiPoint& pos);
    // The thumb square of position i, absolute design units.
    GuiRect ThumbRect(int i) const;

    int GetValue() const { return m_Desc.value; }
    int GetResolution() const { return m_Desc.resolution; }
    bool IsDragging() const { return m_Dragging != 0; }
    const MenuSliderDesc& GetDesc() const { return m_Desc; }

private:
    bool IsHidden() const { return (m_Desc.flags & 0x10000000u) != 0; }
    bool Vertical() const { return (m_Desc.flags & MenuSliderDesc::MENUSLIDER_VERTICAL) != 0; }
    void Report();
    void ReportScroll();
    int Clamp(int v) const;

    CFontResource* m_Font = nullptr;
    int m_Dragging = 0;
    MenuSliderDesc m_Desc;
    uint32_t m_NextRefresh = 1;
};
