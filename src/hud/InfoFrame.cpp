/*
 * Measures, places and draws a framed text from its own copy of an InfoFrameDesc. OnAttached lays
 * the text out once to learn its size, adds portrait, skin insets and close button, and writes the
 * final rectangle; DrawContent lays the same text out again for painting. Both go through the text
 * manager's shared layout, so each clears it first, and both take their format from Format().
 */
#include "hud/InfoFrame.h"

#include "gui/TextManager.h"
#include "hud/ToolbarButton.h"

#include <algorithm>
#include <memory>

namespace {
constexpr uint32_t kWrapFlag = CTextFormat::TF_WRAP;
constexpr int32_t kPortraitWidth = 0;   // index into the description's portrait size
constexpr int32_t kPortraitHeight = 1;
}  // namespace

CInfoFrame::CInfoFrame(const InfoFrameDesc& desc, CGuiIconTable* icons, CMessageReceiver* listener)
    : CWidget(GuiRect{desc.Extent.left, desc.Extent.top, desc.Extent.right, desc.Extent.bottom}, 1), m_Desc(desc),
      m_IconTable(icons), m_Listener(listener)
{
    if (m_Desc.Flags & SKIN)
        LoadSkin(m_Desc.Background);
}

// Reads TextFlags at the time of the call, so OnAttached must settle the wrap bit before it asks
// for the format.
CTextFormat CInfoFrame::Format() const
{
    CTextFormat format;
    format.m_Flags = uint32_t(m_Desc.TextFlags);
    format.m_Guid = m_Desc.TextGuid;
    format.m_Player = uint32_t(m_Desc.unsavedText[0]);
    format.m_Value = m_Desc.unsavedText[1];
    format.m_FontStyle = m_Desc.TextFont;
    format.m_Color = m_Desc.TextColor;
    return format;
}

void CInfoFrame::OnAttached()
{
    const GuiRect client = GetClientArea();
    int32_t w = client.Width();
    int32_t h = client.Height();
    int32_t x = m_Desc.Extent.left;
    int32_t y = m_Desc.Extent.top;
    const int32_t portraitWidth = m_Desc.unsavedFrame[kPortraitWidth];
    const int32_t portraitHeight = m_Desc.unsavedFrame[kPortraitHeight];
    // The wrap bit follows FIXED_WIDTH, whatever the description brought. It is stored in m_Desc
    // so that drawing breaks the lines as measuring did.
    if (m_Desc.Flags & FIXED_WIDTH) {
        m_Desc.TextFlags |= int32_t(kWrapFlag);
        w = m_Rect.Width();
    } else {
        m_Desc.TextFlags &= ~int32_t(kWrapFlag);
    }
    if (HasPortrait())
        w -= portraitWidth;
    CTextManager& texts = TextManager();
    texts.ClearLayout();
    // The frame is measured in design units but the text is laid out in screen pixels, hence the
    // conversion here and back again below.
    const GuiPoint screenSize = DesignToScreenPoint(w, h);
    texts.FormatTextById(m_Desc.TextGuid, &screenSize.x, Format());
    const GuiPoint laidOut = ScreenToDesignPoint(texts.GetLayoutSize().x, texts.GetLayoutSize().y);
    int32_t width = (m_Desc.Flags & FIXED_WIDTH) ? w : laidOut.x;
    int32_t height = (m_Desc.Flags & FIXED_HEIGHT) ? h : laidOut.y;
    // Gives back the width taken from the text above: a fixed width of 300 with a portrait of 80
    // leaves 220 for the text and comes out at 300 again. The height grows to the portrait's if
    // the text is shorter.
    if (HasPortrait()) {
        width += portraitWidth;
        height = std::max(height, portraitHeight);
    }
    // Null without a skin, which turns addInsets into a no-op.
    const int32_t* insets = m_HasSkin ? m_Skin.clientInsets : nullptr;
    auto addInsets = [&] {
        if (insets) {
            width += insets[0] + insets[2];
            height += insets[1] + insets[3];
        }
    };
    // With insets of 10 on all sides a width of 300 becomes 320 here and 340 after the second
    // call.
    addInsets();
    // Later tests overrule earlier ones: LEFT_EDGE beats RIGHT_EDGE, and the ORIGIN flags beat
    // both and clear y too. CENTRED comes last because it needs the final width.
    if (m_Desc.Flags & RIGHT_EDGE)
        x = GUI_DESIGN_WIDTH - width;
    if (m_Desc.Flags & LEFT_EDGE)
        x = 0;
    if (m_Desc.Flags & (ORIGIN_A | ORIGIN_B))
        x = y = 0;
    // The null test keeps a repeated attach from adding a second button.
    if ((m_Desc.Flags & CLOSE_BUTTON) && !m_CloseButton) {
        ButtonDef def = MakeButtonDef(CLOSE_MESSAGE, 0);
        def.flags = uint32_t(m_Desc.TextGuid) | CLOSE_KIND;
        // Centred under the text: at a width of 300 the button spans 120 to 180.
        const GuiRect rect{width / 2 - CLOSE_HALF_WIDTH, height, width / 2 + CLOSE_HALF_WIDTH, height + CLOSE_HEIGHT};
        m_CloseButton = Add(std::make_unique<CToolbarButton>(rect, m_IconTable, &def, 1, false, nullptr));
        if (m_Listener)
            m_CloseButton->AddListener(m_Listener);
        // Blinks until it is clicked.
        int32_t blink[] = {BUTTON_BLINK, 2, CLOSE_MESSAGE, -1};
        m_CloseButton->OnMessage(blink);
        height += CLOSE_HEIGHT;
    }
    // The insets count twice, as the frame has always measured itself.
    addInsets();
    if (m_Desc.Flags & CENTRED)
        x = (GUI_DESIGN_WIDTH - width) / 2;
    m_Rect = GuiRect{x, y, x + width, y + height};
    SetClientArea(GuiRect{0, 0, width, height});
}

void CInfoFrame::DrawContent(const GuiRect& clip)
{
    (void)clip;
    const GuiRect c = GetScreenClientRect();
    const GuiRect a = GetScreenRect();
    const int dx = (a.Width() - c.Width()) / 2;
    const int dy = (a.Height() - c.Height()) / 2;
    GuiPoint origin{c.left + dx, c.top + dy};
    GuiRect area{origin.x, origin.y, c.right, c.bottom};
    if (HasPortrait()) {
        // The portrait's width is in design units, while drawing works in screen pixels.
        const int portrait = DesignToScreenPoint(m_Desc.unsavedFrame[kPortraitWidth], 0).x;
        origin.x += portrait;
        area.left += portrait;
    }
    if (m_Desc.Flags & CLOSE_BUTTON)
        area.bottom -= DesignToScreenPoint(0, CLOSE_HEIGHT).y;
    CTextManager& texts = TextManager();
    texts.ClearLayout();
    // Taken after the portrait's room has gone from the area, so the lines break in the space that
    // is left.
    const int width = area.Width();
    texts.FormatTextById(m_Desc.TextGuid, &width, Format());
    texts.DrawLayout(origin, false);
}
