/*
 * Implements a toolbar button that shows an icon with progress, toggle and counter overlays and
 * reports clicks and tooltip requests to its listeners. Messages change its state, progress,
 * counter and blinking; drawing reads these fields on each frame and also advances the blink
 * timer. Notifications and messages share one layout: an id, the number of values that follow,
 * then the values, the first being the button's message number. Changes that affect the tooltip go
 * through RefreshTooltip, which repeats leave and enter while the pointer is over the button.
 * IconId both chooses the picture and records the handle that DrawHealthBar uses, so it has to run
 * first.
 */
#include "hud/ToolbarButton.h"

#include "gui/FontResource.h"
#include "gui/GuiClock.h"
#include "gui/TextManager.h"
#include "hud/GuiIconTable.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/Tournament.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kAllButtons = -1;
constexpr float kProgressScale = 1.0f / 2147483648.0f;
// Progress above this counts as complete. DrawContent shows the shade and frame for values below
// 1.0, so a value that rounding left just short would otherwise keep them on screen.
constexpr float kProgressFull = 0.99f;
constexpr int32_t kPressOffset = 3;
constexpr int32_t kCounterInset = 10;
constexpr uint32_t kShortcutShadeDarker = 0x444444;
constexpr int32_t kHitPointsValue = 14;
constexpr int32_t kHealthBarSlot = 100610;
constexpr int32_t kHealthBarRows = 3;
constexpr int32_t kSlotPortraitBase = 200;
constexpr int32_t kInfoFrameIcon = 915;
// The buttons of the tournament offer show the prizes the local player may take.
constexpr int32_t kFirstPrizeButton = 9302;
constexpr int32_t kPrizeButtons = 3;
constexpr uint32_t kGreyedFlags = 0x09000000;
// Tooltips of buttons above the toolbar area name more (cost lines).
constexpr int32_t kToolbarTop = 768;
constexpr uint32_t kHealthBarBack = 0xFFFF0000;
constexpr uint32_t kHealthBarFill = 0xFF00FF00;
constexpr uint32_t kHighlightTarget[4] = {255, 136, 136, 255};  // a, r, g, b

// In a fast series of clicks, every second one can arrive as a double click. For these kinds it
// has to act as a further click, or orders would be lost; for the others it is swallowed.
bool DoubleClickCountsTwice(int32_t kind)
{
    return kind == KIND_BUILD || kind == KIND_MAKE;
}

// Each channel halfway towards a light blue.
uint32_t Highlighted(uint32_t tint)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        const uint32_t c = (tint >> shift) & 0xFF;
        // The mean of two bytes never exceeds 255, so no channel spills into its neighbour. White,
        // 0xFFFFFFFF, becomes 0xFFC3C3FF: (255 + 136) / 2 is 195, or 0xC3, for red and green.
        out |= ((c + kHighlightTarget[i]) / 2) << shift;
    }
    return out;
}

}  // namespace

// The small rectangle is a placeholder, replaced by the icon table's rectangle for the button's
// message when there is one. The client rectangle has to follow, as it starts at 0,0 and takes its
// size from the outer one. Without a handle manager such a button shows neither portraits nor a
// health bar.
CToolbarButton::CToolbarButton(const CGuiIconTable* icons, const ButtonDef* def, int visible, bool toggleable)
    : CToolbarButton(GuiRect{0, 0, 10, 10}, icons, def, visible, toggleable, nullptr)
{
    if (m_Def.buttonMsg != 0 && m_IconTable) {
        m_Rect = m_IconTable->GetGuidRect(m_Def.buttonMsg);
        m_ClientRect = GuiRect{0, 0, m_Rect.Width(), m_Rect.Height()};
    }
}

CToolbarButton::CToolbarButton(const GuiRect& rect, const CGuiIconTable* icons, const ButtonDef* def, int visible,
                               bool toggleable, CHandleManager* handles)
    : CWidget(rect, visible), m_IconTable(icons), m_HandleManager(handles), m_Toggleable(toggleable)
{
    if (def)
        m_Def = *def;
    m_Name = "ToolbarButton";
}

// A button destroyed under the pointer gets no leave event any more, so it closes its tooltip
// itself.
CToolbarButton::~CToolbarButton()
{
    if (m_Hovered && !IsEmpty()) {
        int32_t leave[] = {TOOLBAR_TOOLTIP_OFF, 1, m_Def.buttonMsg};
        NotifyListeners(leave);
    }
}

// A new definition also makes the button active, whatever its state was before; clearing it with
// null leaves the state alone. Progress, counter and toggle are not touched.
void CToolbarButton::SetDef(const ButtonDef* def)
{
    m_Def = def ? *def : ButtonDef{};
    if (def)
        SetEnabled(true);
    RefreshTooltip();
}

void CToolbarButton::SetEnabled(bool enabled)
{
    m_State = enabled ? STATE_ACTIVE : STATE_UNAVAILABLE;
    RefreshTooltip();
}

// Always ends switched off with the first skin, even when the value does not change.
void CToolbarButton::SetToggleable(bool toggleable)
{
    m_Toggleable = toggleable;
    m_Toggled = false;
    SelectSkin(0);
}

void CToolbarButton::SetToggled(bool on)
{
    if (!m_Toggleable) {
        SelectSkin(0);
        return;
    }
    m_Toggled = on;
    SelectSkin(on ? 1 : 0);
    RefreshTooltip();
}

void CToolbarButton::SetHighlight(int32_t value)
{
    m_Highlight = value;
    RefreshTooltip();
}

// The leave and enter pair makes the listeners drop the old tooltip and build one from the current
// state and flags. Without the pointer over the button there is no tooltip to renew.
void CToolbarButton::RefreshTooltip()
{
    if (!m_Hovered)
        return;
    OnMouseLeave();
    OnMouseEnter();
}

// A click stops the blinking even when the button is unavailable, and is always consumed. A toggle
// button flips its own flag first and sends the id for the new position in place of the plain
// click.
bool CToolbarButton::OnLClick(const GuiPoint&)
{
    m_BlinkTime = 0;
    if (m_State != STATE_ACTIVE || IsEmpty())
        return true;
    int32_t block[] = {TOOLBAR_CLICK, 2, m_Def.buttonMsg, int32_t(m_Def.flags)};
    if (m_Toggleable) {
        // The controller answers with message 50, which switches the skin.
        m_Toggled = !m_Toggled;
        block[0] = m_Toggled ? TOOLBAR_TOGGLE_ON : TOOLBAR_TOGGLE_OFF;
    }
    NotifyListeners(block);
    return true;
}

bool CToolbarButton::OnRClick(const GuiPoint&)
{
    m_BlinkTime = 0;
    if (m_State != STATE_ACTIVE || IsEmpty() || m_Toggleable)
        return true;
    int32_t block[] = {0, 2, m_Def.buttonMsg, int32_t(m_Def.flags)};
    // Either of the two bits in 0x05000000 is enough for a right click, while the cancel needs the
    // flags to be exactly 0x02000000 and something counted. Flags 0x03000000 thus send a right
    // click, and 0x02000000 with counter 0 sends nothing, since the id stays 0.
    if (m_Def.flags & 0x05000000u)
        block[0] = TOOLBAR_RIGHT_CLICK;
    else if (m_Def.flags == 0x02000000u && m_Counter >= 1)
        block[0] = TOOLBAR_CANCEL;
    if (block[0] != 0)
        NotifyListeners(block);
    return true;
}

bool CToolbarButton::OnLButtonDblClk(const GuiPoint& pos)
{
    if (DoubleClickCountsTwice(ButtonKind(m_Def.flags)))
        OnLClick(pos);
    return !m_Disabled;
}

bool CToolbarButton::OnRButtonDblClk(const GuiPoint& pos)
{
    if (DoubleClickCountsTwice(ButtonKind(m_Def.flags)))
        OnRClick(pos);
    return !m_Disabled;
}

// Also called from DrawContent and RefreshTooltip, so it must stay harmless when repeated.
bool CToolbarButton::OnMouseEnter()
{
    if (IsEmpty() || m_State == STATE_HIDDEN)
        return true;
    const GuiRect client = GetAbsoluteClientRect();
    const int32_t kind = ButtonKind(m_Def.flags);
    if (kind == KIND_SHORTCUT && m_Counter > 0) {
        int32_t block[] = {TOOLBAR_TOOLTIP, 5, m_Def.buttonMsg, int32_t(0x15000000), int32_t(m_Progress * 100.0f),
                           client.left, client.bottom};
        NotifyListeners(block);
        return true;
    }
    // The block always has room for five values; the count tells the receiver how many of them
    // apply. Two are the message and flags, the third adds the percentage and five add the
    // position. At progress 0.5 the count is 3 and the percentage 50; a kind with cost lines above
    // the toolbar then raises the count to 5.
    int32_t count = 2;
    int32_t percentage = 100;
    if (m_Progress > 0.0f && m_Progress < 1.0f) {
        count = 3;
        percentage = int32_t(m_Progress * 100.0f);
    }
    const bool costLines = kind == KIND_BUILD || kind == KIND_MAKE || kind == KIND_CANCEL || kind == KIND_ONLYONCE ||
                           kind == KIND_MAKEONLY_ONCE || kind == KIND_SHORTCUT;
    if (costLines && client.bottom < kToolbarTop)
        count = 5;
    const int32_t flags = m_State == STATE_UNAVAILABLE ? int32_t(kGreyedFlags) : int32_t(m_Def.flags);
    int32_t block[] = {TOOLBAR_TOOLTIP, count, m_Def.buttonMsg, flags, percentage, client.left, client.bottom};
    NotifyListeners(block);
    return true;
}

bool CToolbarButton::OnMouseLeave()
{
    if (IsEmpty())
        return true;
    int32_t block[] = {TOOLBAR_TOOLTIP_OFF, 1, m_Def.buttonMsg};
    NotifyListeners(block);
    return true;
}

// Checks the count before reading the values, as a short block may end there. A message for this
// button alone returns true once handled; one for all buttons returns false even when applied, so
// that it can travel on to the others.
bool CToolbarButton::OnMessage(int32_t* block)
{
    if (!block || IsEmpty() || block[1] < 1)
        return false;
    const int32_t id = block[0];
    const int32_t count = block[1];
    const bool all = block[2] == kAllButtons;
    if (!all && block[2] != m_Def.buttonMsg)
        return false;
    switch (id) {
    case BUTTON_SET_TOGGLED:
        if (count < 2)
            return false;
        if (m_Toggleable)
            SetToggled(block[3] != 0);
        break;
    case BUTTON_GET_TOGGLED:
        if (count < 2)
            return false;
        block[3] = IsToggled() ? 1 : 0;
        break;
    case BUTTON_SET_PROGRESS: {
        if (count < 3)
            return false;
        // Three values are enough. A longer block carries flags as its fourth value, and these
        // have to equal the button's own, which separates buttons that share a message number but
        // differ in flags.
        if (count != 3 && (count < 4 || uint32_t(block[5]) != m_Def.flags))
            return false;
        // The sender's full scale is 2 to the power of 31, so 1073741824 gives 0.5.
        const float p = float(block[3]) * kProgressScale;
        m_Progress = p > kProgressFull ? 1.0f : p;
        m_Counter = block[4];
        break;
    }
    case BUTTON_SET_STATE:
        if (count < 2)
            return false;
        m_State = block[3];
        RefreshTooltip();
        break;
    case BUTTON_BLINK:
        if (all || count < 2)
            return false;
        m_BlinkTime = block[3];
        // Starts the clock now, so that the first frame subtracts only the time since this message
        // and not the time since some earlier draw.
        m_BlinkTick = GuiTickCount();
        return true;
    case BUTTON_PRESS:
        if (all)
            return false;
        if (m_InputEnabled)
            OnLClick(GuiPoint{0, 0});
        // Counts as handled even when input is disabled and no click took place.
        return true;
    default: return false;
    }
    return !all;
}

uint32_t CToolbarButton::IconTint() const
{
    if (!m_InputEnabled || m_State == STATE_IN_PROGRESS || m_State == STATE_UNAVAILABLE)
        return TINT_GREYED;
    return m_Hovered ? TINT_HOVER : TINT_NORMAL;
}

// Returns 0 for "no shade", which DrawContent tests. A shortcut whose upgrade count is not 0 gets
// none; without a counting function, an active shortcut is shaded.
uint32_t CToolbarButton::ShortcutShadeTint(uint32_t tint)
{
    if (ButtonKind(m_Def.flags) != KIND_SHORTCUT || m_State != STATE_ACTIVE)
        return 0;
    if (m_CountUpgrades && m_CountUpgrades(IconId()) != 0)
        return 0;
    // Every colour channel 0x44 darker; the tints never go below 0x77.
    return tint - kShortcutShadeDarker;
}

// For a slot button the message number is an object handle: the picture is the object's type plus
// 200, so type 37 gives icon 237. If the object is gone, the message number itself serves as the
// icon. The handle is stored for the health bar on the way, which is why this method cannot be
// const.
int32_t CToolbarButton::IconId()
{
    const int32_t kind = ButtonKind(m_Def.flags);
    if (kind == KIND_SLOT) {
        m_HealthHandle = m_Def.buttonMsg;
        const CHandle* h = m_HandleManager ? m_HandleManager->GetHandle(HID(m_Def.buttonMsg), false) : nullptr;
        return h ? int32_t(h->GetTypeGUID()) + kSlotPortraitBase : m_Def.buttonMsg;
    }
    if (kind == KIND_INFO_FRAME)
        return kInfoFrameIcon;
    // Button 9303 is prize 1. When the tournament offers no unit for that place, the button keeps
    // its own icon.
    const int32_t prize = m_Def.buttonMsg - kFirstPrizeButton;
    if (prize >= 0 && prize < kPrizeButtons && m_HandleManager) {
        GUID guid = 0;
        int32_t price = 0;
        if (m_HandleManager->GetTournament().GetEliteUnit(prize, m_HandleManager->GetLocalPlayer(), guid, price))
            return int32_t(guid);
    }
    return m_Def.buttonMsg;
}

void CToolbarButton::DrawOverlay(int32_t icon, const GuiRect& rect, const GuiRect& clip, uint32_t colour,
                                 float fraction) const
{
    if (m_IconTable)
        m_IconTable->DrawIcon({icon, rect, clip, CGuiIconTable::MODE_ICON, colour, fraction});
}

void CToolbarButton::DrawContent(const GuiRect& clip)
{
    if (IsEmpty() || m_State == STATE_HIDDEN)
        return;
    uint32_t tint = IconTint();
    if (tint == TINT_HOVER)
        OnMouseEnter();  // the tooltip request repeats while hovered
    // Saved before blinking may change the tint, so the progress drawing does not flash.
    const uint32_t progressTint = tint;
    const uint32_t now = GuiTickCount();
    if (m_BlinkTime != 0)
        m_BlinkTime -= int32_t(now - m_BlinkTick);
    m_BlinkTick = now;
    // Splits the time into phases and lights the odd ones: with one and a half phases left the
    // division gives 1, so the button shows the hover tint.
    if (m_BlinkTime != 0 && (std::abs(m_BlinkTime) / BLINK_PHASE_MS) % 2 == 1)
        tint = TINT_HOVER;
    GuiRect rect = GetAbsoluteRect();
    const bool pressed = m_InputEnabled && m_State == STATE_ACTIVE &&
                         ((m_LButtonPressed && m_Hovered) || (m_RButtonPressed && m_Hovered && m_Counter > 0));
    // Both branches take the same height off, so the picture moves without being stretched: a
    // button from 100 to 140 is drawn at 100 to 137, and pressed at 103 to 140.
    if (pressed)
        rect.top += kPressOffset;
    else
        rect.bottom -= kPressOffset;
    const GuiRect screen = DesignToScreenRect(rect);
    const int32_t kind = ButtonKind(m_Def.flags);
    // With skins the look comes from the selected skin, so the icon and its overlays are left out.
    if (GetSkinCount() == 0) {
        const int32_t icon = IconId();
        if (m_Progress < 1.0f) {
            DrawOverlay(icon, screen, clip, progressTint, 1.0f);
            // The shade covers the part still to be done: progress 0.25 draws it with fraction
            // 0.75. It has to come after the icon and before the frame to lie between them.
            DrawOverlay(ICON_PROGRESS_SHADE, screen, clip, progressTint, 1.0f - m_Progress);
            DrawOverlay(ICON_PROGRESS_FRAME, screen, clip, progressTint, 1.0f);
        } else {
            DrawOverlay(icon, screen, clip, (m_Highlight & 1) ? Highlighted(tint) : tint, 1.0f);
        }
        if (IsToggled())
            DrawOverlay(ICON_TOGGLED, screen, clip, tint, m_Progress);
        if (m_State == STATE_IN_PROGRESS)
            DrawOverlay(ICON_IN_PROGRESS, screen, clip, tint, m_Progress);
        if (const uint32_t shade = ShortcutShadeTint(tint))
            DrawOverlay(ICON_IN_PROGRESS, screen, clip, shade, m_Progress);
        if (m_Counter != 0 && kind != KIND_UPGRADE && kind != KIND_ONLYONCE && kind != KIND_MAKEONLY_ONCE)
            if (CFontResource* font = TextManager().GetFont("BuildToolBar")) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", m_Counter);
                // The inset is in design units and the text size in screen units, so the corner is
                // converted first and the size subtracted afterwards. This keeps the number
                // right-aligned however many digits it has.
                const GuiPoint corner = DesignToScreenPoint(rect.right - kCounterInset, rect.bottom - kCounterInset);
                const GuiPoint size = font->GetTextExtent(text);
                font->DrawText(corner.x - size.x, corner.y - size.y, text, 0xFFFFFFFF);
            }
    }
    DrawHealthBar(kind);
}

// Draws nothing until IconId has stored a handle, or when the object no longer exists.
void CToolbarButton::DrawHealthBar(int32_t kind)
{
    if (m_HealthHandle == 0 || !m_HandleManager)
        return;
    const CHandle* h = m_HandleManager->GetHandle(HID(m_HealthHandle), false);
    if (!h)
        return;
    // The fraction counts thousandths of a percent: 75000 gives 75, and a bar 40 wide is then
    // filled for 30. Whole-number division rounds down.
    const int32_t percentage = h->GetValues().GetFraction(kHitPointsValue) / 1000;
    GuiRect bar;
    if (kind == KIND_SLOT && m_IconTable) {
        const GuiRect slot = m_IconTable->GetSlotRect(kHealthBarSlot);
        const GuiRect client = GetAbsoluteClientRect();
        const int32_t down = (m_LButtonPressed || m_RButtonPressed) ? kPressOffset : 0;
        // The slot rectangle is relative to the button, so it is moved to the client corner, and
        // down with the picture while a mouse button is held.
        bar = DesignToScreenRect(slot.Offset(client.left, client.top + down));
    } else {
        bar = GetScreenClientRect();
        bar.bottom = bar.top + kHealthBarRows;
    }
    // The background goes first over the full width; the fill then covers its left part and leaves
    // the lost share visible.
    DrawFilledRect(bar.left, bar.top, bar.right, bar.bottom, kHealthBarBack);
    DrawFilledRect(bar.left, bar.top, bar.left + bar.Width() * percentage / 100, bar.bottom, kHealthBarFill);
}
