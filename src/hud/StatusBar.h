#pragma once
// The status bar: the local player's resources as icon and number pairs, living space as
// "used/available" (red while more is used than available) and the player's name, at the
// places "data/gifcon/statusbar.ini" gives in 1280 x 1024 design units, over its own skin.
// The values are fetched from the player every frame, so the bar needs no update messages.
// A counter under the pointer is named by a tooltip, since the icons alone do not tell.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "hud/HudElement.h"

#include <cstdint>
#include <string>
#include <vector>

class CFontResource;
class CGameEngine;
class CIconSet;
class CPlayer;

// One "RESOURCE" or "PLAYERNAME" line: kind 0..6 a resource (5 drawn as living space), -1 the
// name; icon -1 for none.
struct StatusEntry {
    int32_t kind;
    int32_t icon;
    int32_t iconX, iconY;
    int32_t textX, textY;
    bool operator==(const StatusEntry&) const = default;
};

// One text the bar shows this frame, at its design point.
struct StatusText {
    int32_t x, y;
    std::u16string text;
    uint32_t colour;
    bool operator==(const StatusText&) const = default;
};

class CStatusBarElement : public CHudElement {
public:
    static constexpr const char* CONFIG_FILE = "data/gifcon/statusbar.ini";
    static constexpr const char* FONT_STYLE = "StatusFont";
    static constexpr uint32_t OVERCROWDED_COLOUR = 0xFFFF0000;
    static constexpr int32_t NAME_KIND = -1;
    static constexpr int32_t USED_SPACE = 5;
    static constexpr int32_t AVAILABLE_SPACE = 6;
    static constexpr int32_t FIRST_NAME_TEXT = 15983;
    static constexpr int32_t LIVING_SPACE_TEXT = 15988;
    static constexpr int32_t LAST_ENTRY_WIDTH = 120;

    CStatusBarElement(CHudElement* parent, const GuiRect* rect, int layer, CGameEngine* engine);
    ~CStatusBarElement() override;

    // false when the file cannot be opened; the element then stays empty (skin only).
    bool LoadConfig(const std::string& path = CONFIG_FILE);
    // What the bar shows for the player, in entry order (icons are not texts).
    std::vector<StatusText> ComposeTexts(const CPlayer& player) const;
    // The text-table id that names a resource entry's kind, -1 for the name and unknown kinds.
    static int32_t ResourceNameText(int32_t kind);
    // The resource entry under a design point of the bar's row: an entry reaches from its icon
    // (or its text) to the next entry on its right, the last one a fixed width; -1 for none.
    int32_t EntryAt(int32_t x, int32_t y) const;

    const std::vector<StatusEntry>& GetEntries() const { return m_Entries; }
    uint32_t GetFontColor() const { return m_FontColor; }
    int32_t GetIconWidth() const { return m_IconWidth; }
    int32_t GetIconHeight() const { return m_IconHeight; }
    const CIconSet* GetIcons() const { return m_Icons; }

protected:
    void ReleaseIcons();

    uint32_t m_FontColor = 0xFFFFFFFF;
    CGameEngine* m_GameEngine;
    CIconSet* m_Icons = nullptr;
    CFontResource* m_Font = nullptr;
    std::vector<StatusEntry> m_Entries;
    // An icon sheet named before any size line is cut into the sheets' usual cells.
    int32_t m_IconWidth = 16;
    int32_t m_IconHeight = 16;
};

class CStatusBarWidget : public CWidget, public CStatusBarElement {
public:
    static constexpr const char* SKIN_FILE = "data/gifcon/statusbar.bkg";

    // Rectangle in design units.
    // The listeners hear TOOLTIP_SHOW {name text, flags, 0, x, y} while the pointer rests on a
    // counter and TOOLTIP_HIDE {name text} when it leaves it.
    enum : int32_t { TOOLTIP_SHOW = 200, TOOLTIP_HIDE = 210 };
    // A plain tooltip: the text alone.
    static constexpr uint32_t TOOLTIP_FLAGS = 0x06u << 24;
    // The tooltip's top edge, below the bar, in design units.
    static constexpr int32_t TOOLTIP_TOP = 32;

    // Rectangle in design units.
    CStatusBarWidget(int left, int top, int right, int bottom, CGameEngine* engine);
    void DrawContent(const GuiRect& clip) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnMouseLeave() override;

private:
    void HideTooltip();

    int32_t m_TooltipText = -1;
};
