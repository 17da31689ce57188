#pragma once
// The tooltip of a HUD button: the button's text from the text table with its hot key, and by
// the button's kind the costs, a progress percentage or the number of upgrades left. The
// window lays its text out anew every frame (costs and progress change while it shows), in the
// text manager's one default layout, so it lays out and draws within the same frame. A hidden
// tooltip stays 150 ms, so moving from one button to the next never lets it flicker.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "hud/HudElement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CHandleManager;

class CTooltipTextElement : public CHudElement {
public:
    static constexpr const char* FONT_STYLE = "ToolTip";
    static constexpr uint32_t TEXT_FLAGS = 0x257;
    static constexpr uint32_t ENHANCED_COLOUR = 0xFFFFFF96;
    static constexpr int32_t ENHANCED_OFFSET = 200000;

    CTooltipTextElement(CHudElement* parent, const GuiRect* rect, int layer, CHandleManager* hm);

    // Kind, text and value from the button's flags (kind byte in bits 24..31).
    void SetTooltip(int32_t message, uint32_t flags, int32_t percent);
    // Lays the text out in the default layout; its size in pixels.
    GuiPoint FormatTooltip(uint32_t colour);
    void Render() override;

    void SetBox(int32_t width, int32_t height)
    {
        m_BoxWidth = width;
        m_BoxHeight = height;
    }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetTextId() const { return m_TextId; }
    int32_t GetFormatValue() const { return m_FormatValue; }
    // The text ids of the lines of the last layout, in order (tests and the log).
    const std::vector<int32_t>& GetLines() const { return m_Lines; }

    bool m_EnhancedTooltips = false;
    // Upgrades of a type the local player can buy now; none until one is set.
    std::function<int32_t(int32_t guid, int32_t player)> m_CountUpgrades;

private:
    void AddLine(int32_t textId, int32_t value, uint32_t extraFlags, uint32_t colour);
    void AddProgressLine(int32_t textId, uint32_t colour);

    int32_t m_Kind = 0;
    CHandleManager* m_HandleManager;
    int32_t m_TextId = 0;
    int32_t m_FormatValue = 1;
    int32_t m_Percent = 0;
    int32_t m_BoxWidth = 300;
    int32_t m_BoxHeight = 400;
    std::vector<int32_t> m_Lines;
};

class CTooltipWindow : public CWidget {
public:
    static constexpr const char* SKIN_FILE = "data/gifcon/tooltip.bkg";
    static constexpr uint32_t HIDE_DELAY_MS = 150;
    // The standard place: right of the screen, ending at this height (design units).
    static constexpr GuiRect STANDARD_RECT{1022, 0, GUI_DESIGN_WIDTH, 768};
    static constexpr int32_t BOX_DESIGN_WIDTH = 258;
    static constexpr int32_t BOX_DESIGN_HEIGHT = 300;

    CTooltipWindow(int left, int top, int right, int bottom, CHandleManager* hm, int visible);

    // x and y: top-left in design units, kept on the screen; -1 for the standard place.
    void ShowTooltip(int32_t message, uint32_t flags, int32_t percent, int32_t x, int32_t y);
    // -1 hides any tooltip.
    void HideTooltip(int32_t message);
    void DrawContent(const GuiRect& clip) override;

    CTooltipTextElement& GetTextElement() { return *m_TextElement; }
    int32_t GetCurrentId() const { return m_CurrentId; }
    bool IsActive() const { return m_Active; }

private:
    void Place();

    std::unique_ptr<CTooltipTextElement> m_TextElement;
    int32_t m_CurrentId = -1;
    uint32_t m_ButtonFlags = 0;
    uint32_t m_HideTime = 0;
    bool m_Active = false;
    int32_t m_Percent = 0;
    int32_t m_X = -1;
    int32_t m_Y = -1;
};
