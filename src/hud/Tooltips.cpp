/*
 * Shows the tooltip of a toolbar button: its text and hot key, followed by lines for costs,
 * progress or remaining upgrades, depending on the button's kind. The window stores what it was
 * asked to show, has the text element lay out the lines, and derives its own height and place from
 * the resulting size. The layout lives in the shared text manager and is rebuilt for each drawn
 * frame, so setting, formatting and drawing have to follow one another in that order. Hiding is
 * delayed and takes effect while drawing.
 */
#include "hud/Tooltips.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "gui/GuiClock.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

#include <algorithm>
#include <cstdio>

namespace {

// Kinds of tooltip by the kind byte of the button's flags.
struct TooltipKindRow {
    uint32_t kindByte;
    int32_t kind;
};
constexpr TooltipKindRow kTooltipKinds[] = {
    {0x01, 1}, {0x02, 1}, {0x03, 1}, {0x0D, 1}, {0x11, 1}, {0x04, 9}, {0x07, 9}, {0x08, 9},
    {0x05, 3}, {0x0B, 3}, {0x14, 3}, {0x06, 4}, {0x09, 2}, {0x0F, 7}, {0x16, 7}, {0x10, 8},
    {0x15, 10}, {0x1A, 5},
};
constexpr int32_t kOtherKind = 5;
constexpr int32_t kHandleKind = 3;
constexpr uint32_t kPercentValueKind = 0x1A;

constexpr int32_t kCostsText = 4;
constexpr int32_t kSecondText = 5;
constexpr int32_t kCommandText = 9;
constexpr int32_t kProgressText = 301;
constexpr int32_t kUpgradeProgressText = 302;
constexpr int32_t kUpgradesLeftText = 303;
constexpr int32_t kNoUpgradesText = 304;

// Both ends are excluded: 0 means nothing is running and 100 means finished, and neither gets a
// progress line.
bool InProgress(int32_t percent) { return percent > 0 && percent < 100; }

}  // namespace

CTooltipTextElement::CTooltipTextElement(CHudElement* parent, const GuiRect* rect, int layer, CHandleManager* hm)
    : CHudElement(parent, rect, layer), m_HandleManager(hm)
{
}

void CTooltipTextElement::SetTooltip(int32_t message, uint32_t flags, int32_t percent)
{
    // Kind 0 makes Render draw nothing. It stays 0 when the object has gone, because the method
    // returns before the kind is stored at the end.
    m_Kind = 0;
    m_Percent = percent;
    m_FormatValue = 1;
    m_TextId = message;
    const uint32_t kindByte = flags >> 24;
    // A kind byte missing from the table falls back to kind 5, which shows the button's text
    // without kind-specific lines.
    int32_t kind = kOtherKind;
    for (const TooltipKindRow& row : kTooltipKinds)
        if (row.kindByte == kindByte)
            kind = row.kind;
    if (kind == kHandleKind) {
        // A portrait or list entry: the text of the object's type, while the object lives.
        const CHandle* h = m_HandleManager ? m_HandleManager->GetHandle(HID(message), false) : nullptr;
        if (!h)
            return;
        m_TextId = int32_t(h->GetTypeGUID());
    }
    // For kind byte 0x1A the percentage is the number the text itself displays; other kinds format
    // with 1.
    if (kindByte == kPercentValueKind)
        m_FormatValue = percent;
    m_Kind = kind;
}

// Appends one formatted line to the current layout, so the order of calls is the order on screen.
// The line's own text comes from textId, while m_TextId is passed along as the GUID it refers to.
// Without an engine or player, player 0 is used.
void CTooltipTextElement::AddLine(int32_t textId, int32_t value, uint32_t extraFlags, uint32_t colour)
{
    CTextFormat format;
    format.m_Flags = TEXT_FLAGS | extraFlags;
    format.m_Guid = m_TextId;
    const CGameEngine* engine = m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
    const CPlayer* player = engine ? engine->GetAktPlayer() : nullptr;
    format.m_Player = player ? uint32_t(player->GetPlayerID()) : 0;
    format.m_Value = value;
    format.m_FontStyle = FONT_STYLE;
    format.m_Color = colour;
    TextManager().FormatTextById(textId, &m_BoxWidth, format);
    m_Lines.push_back(textId);
}

void CTooltipTextElement::AddProgressLine(int32_t textId, uint32_t colour)
{
    if (InProgress(m_Percent))
        AddLine(textId, m_Percent, CTextFormat::TF_PERCENT, colour);
}

// Builds the complete layout and returns its size in screen units. SetBox and SetTooltip must have
// run before, since the wrap width, text and kind come from them.
GuiPoint CTooltipTextElement::FormatTooltip(uint32_t colour)
{
    // The text manager's layout is shared, so lines left from an earlier text would otherwise be
    // measured and drawn as well.
    TextManager().ClearLayout();
    m_Lines.clear();
    CTextFormat format;
    format.m_Flags = TEXT_FLAGS;
    format.m_Guid = m_TextId;
    const CGameEngine* engine = m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
    const CPlayer* player = engine ? engine->GetAktPlayer() : nullptr;
    const int32_t playerId = player ? player->GetPlayerID() : 0;
    format.m_Player = uint32_t(playerId);
    format.m_Value = m_FormatValue;
    format.m_FontStyle = FONT_STYLE;
    format.m_Color = colour;
    // The button's text and its hot key.
    std::u16string first = TextManager().GetText(m_TextId);
    char key[32];
    // The longest number has 11 characters, which makes 21 with the surrounding text and the
    // terminator, so the 32 bytes are enough.
    std::snprintf(key, sizeof key, " [KEYID %d]", m_TextId);
    first += ToWideString(key);
    TextManager().FormatText(first.c_str(), &m_BoxWidth, format);
    m_Lines.push_back(m_TextId);
    switch (m_Kind) {
    case 1:
    case 8:
    case 9:
        AddLine(kCostsText, m_FormatValue, 0, colour);
        AddProgressLine(kProgressText, colour);
        break;
    case 2: AddLine(kSecondText, m_FormatValue, 0, colour); break;
    case 4: AddProgressLine(kProgressText, colour); break;
    case 10: {
        // Without a counting callback the number is 0, and the tooltip shows the text for no
        // upgrades.
        const int32_t n = m_CountUpgrades ? m_CountUpgrades(m_TextId, playerId) : 0;
        if (n <= 0) {
            AddLine(kNoUpgradesText, m_FormatValue, 0, colour);
        } else {
            AddLine(kUpgradesLeftText, n, 0, colour);
            AddProgressLine(kUpgradeProgressText, colour);
        }
        break;
    }
    case 7: AddLine(kCommandText, m_FormatValue, 0, colour); break;
    default: break;
    }
    const char16_t* more = nullptr;
    // The extra text is optional for each button. The lookup just tests whether it exists; AddLine
    // then fetches it by number.
    if (m_EnhancedTooltips && TextManager().FindText(m_TextId + ENHANCED_OFFSET, &more))
        AddLine(m_TextId + ENHANCED_OFFSET, m_FormatValue, 0, ENHANCED_COLOUR);
    return TextManager().GetLayoutSize();
}

void CTooltipTextElement::Render()
{
    if (m_Kind != 0)
        TextManager().DrawLayout(GuiPoint{m_Rect.left, m_Rect.top}, false);
    // Nothing is drawn unless the window prepared the tooltip in this same frame.
    m_Kind = 0;
}

CTooltipWindow::CTooltipWindow(int left, int top, int right, int bottom, CHandleManager* hm, int visible)
    : CWidget(GuiRect{left, top, right, bottom}, visible)
{
    const GuiRect rect{left, top, right, bottom};
    m_TextElement = std::make_unique<CTooltipTextElement>(nullptr, &rect, 0, hm);
    LoadSkin(SKIN_FILE);
    // Mouse events pass through to the buttons below.
    SetDisabled(true);
    SetMouseEnabled(false);
}

// Remembers the request and shows the window at once. The message is kept so that HideTooltip can
// tell whether it is still the one on display, and x or y of -1 asks for the standard place.
void CTooltipWindow::ShowTooltip(int32_t message, uint32_t flags, int32_t percent, int32_t x, int32_t y)
{
    m_CurrentId = message;
    m_ButtonFlags = flags;
    m_Percent = percent;
    m_X = x;
    m_Y = y;
    Place();
    SetVisible(1);
    m_Active = true;
}

void CTooltipWindow::Place()
{
    const int32_t* insets = m_Skin.clientInsets;
    // Text wraps in screen pixels while the window is measured in design units, so the width is
    // converted after the left and right insets are taken off. The box must be set before
    // formatting, which wraps to it.
    const GuiPoint box = DesignToScreenPoint(BOX_DESIGN_WIDTH - insets[0] - insets[2], BOX_DESIGN_HEIGHT);
    m_TextElement->SetBox(box.x, box.y);
    m_TextElement->SetTooltip(m_CurrentId, m_ButtonFlags, m_Percent);
    const GuiPoint size = m_TextElement->FormatTooltip(0xFFFFFFFF);
    const GuiRect design = ScreenToDesignRect(GuiRect{0, 0, size.x, size.y});
    const int32_t h = design.Height() + (HasSkin() ? insets[1] + insets[3] : 0);
    // The lower edge stays fixed at the standard rectangle, so a longer text makes the window grow
    // upwards.
    GuiRect r{STANDARD_RECT.left, STANDARD_RECT.bottom - h, STANDARD_RECT.right, STANDARD_RECT.bottom};
    if (m_X != -1 && m_Y != -1) {
        // At the button, but never past the screen's edges: a button near the right or bottom
        // edge gets its tooltip moved back onto the screen.
        const int32_t left = std::clamp(m_X, 0, std::max(GUI_DESIGN_WIDTH - r.Width(), 0));
        // The inner maximum keeps the upper limit from going below 0, which clamp does not allow;
        // a tooltip taller than the screen then starts at 0. If the design height were 600 and the
        // tooltip 80 high, a y of 560 would become 520.
        const int32_t top = std::clamp(m_Y, 0, std::max(GUI_DESIGN_HEIGHT - r.Height(), 0));
        r = r.Offset(left - r.left, top - r.top);
    }
    m_Rect = r;
    SetClientArea(GuiRect{0, 0, r.Width(), r.Height()});
}

void CTooltipWindow::HideTooltip(int32_t message)
{
    // A late request from a button the pointer has already left does not close the tooltip of the
    // next one. The value -1 closes whichever is shown.
    if (message != m_CurrentId && message != -1)
        return;
    m_Active = false;
    // The window stays visible for now; DrawContent hides it once this time has passed, unless
    // ShowTooltip makes it active again first.
    m_HideTime = GuiTickCount() + HIDE_DELAY_MS;
}

void CTooltipWindow::DrawContent(const GuiRect& clip)
{
    // The difference is compared as a signed number so that the test survives a wrap of the tick
    // counter: a time of 0xFFFFFFF0 against a hide time of 0x10 gives -32, which is not yet due.
    if (!m_Active && int32_t(GuiTickCount() - m_HideTime) > 0) {
        SetVisible(0);
        return;
    }
    const GuiRect client = GetScreenClientRect().Intersect(clip);
    // Repeated for each frame because Render resets the kind to 0. It also lets the tooltip follow
    // changes, such as the listed object disappearing.
    Place();
    const GuiRect inner = GetScreenClientRect();
    m_TextElement->SetRect(client.IsEmpty() ? inner : client);
    m_TextElement->CHudElement::Render(0);
}
