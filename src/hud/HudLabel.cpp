/*
 * Draws a label's text or portrait, and on top of that runs a timed change between two texts from
 * the text table. SetFadingText starts the change and measures the text, and DrawContent draws
 * both stages and counts m_FadeTime down from 1000 to 0. The time therefore advances only when the
 * label is drawn.
 */
#include "hud/HudLabel.h"

#include "gui/FontResource.h"
#include "gui/GuiClock.h"
#include "gui/TextManager.h"
#include "hud/GuiIconTable.h"

#include <algorithm>

namespace {
constexpr uint32_t kShadow = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// White without its alpha byte; the fade alpha is put into the top eight bits.
constexpr uint32_t kColourBits = 0x00FFFFFFu;

GuiRect Intersect(const GuiRect& a, const GuiRect& b)
{
    // Rectangles that do not overlap give a result with left beyond right or top beyond bottom; it
    // is not normalised.
    return GuiRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}
}  // namespace

CHudLabel::CHudLabel(const GuiRect& rect, const std::string& text, int visible)
    : CWidget(rect, visible), m_Text(text), m_LastTick(GuiTickCount())
{
    m_Font = TextManager().GetFont(DEFAULT_FONT);
}

CHudLabel::CHudLabel(const GuiRect& rect, const std::string& text, const std::string& skin, const std::string& fontStyle)
    : CWidget(rect, 1), m_Text(text), m_LastTick(GuiTickCount())
{
    m_Font = TextManager().GetFont(fontStyle);
    if (!skin.empty())
        LoadSkin(skin);
}

// m_Font stays null here, which is what sends DrawContent to the portrait branch.
CHudLabel::CHudLabel(const GuiRect& rect, CGuiIconTable* icons, int32_t iconId)
    : CWidget(rect, 1), m_IconId(iconId), m_IconTable(icons), m_LastTick(GuiTickCount())
{
}

uint32_t CHudLabel::OldTextAlpha(int32_t fadeTime)
{
    // Full at 1000 ms left, 250 * 255 / 500 = 127 at 750, and 0 from 500 down.
    return uint32_t(std::clamp(fadeTime - HALF_FADE_MS, 0, HALF_FADE_MS) * 255 / HALF_FADE_MS);
}

uint32_t CHudLabel::NewTextAlpha(int32_t fadeTime)
{
    // The mirror image for the second half: 0 down to 500 ms left, 127 at 250 and 255 at 0, where
    // it stays once the change is over.
    return uint32_t(std::clamp(HALF_FADE_MS - fadeTime, 0, HALF_FADE_MS) * 255 / HALF_FADE_MS);
}

void CHudLabel::SetFadingText(int32_t textId)
{
    // No new text but time left means a fade-out is running. The clock is not restarted, so the
    // new text appears in what remains of it.
    if (m_FadeText == 0 && m_FadeTime > 0) {
        // The running fade-out carries the new text in.
        m_FadeText = textId;
        return;
    }
    m_OldFadeText = m_FadeText;
    m_FadeText = textId;
    m_FadeTime = FADE_MS;
    m_TextHeight = 0;
    // Measures without drawing, so that GetTextHeight is right before the next frame.
    LayoutFadingTexts(false);
}

void CHudLabel::LayoutFadingTexts(bool draw)
{
    const GuiRect screen = GetScreenClientRect();
    const int width = screen.right - screen.left;
    CTextFormat format;
    format.m_Flags = CTextFormat::TF_FONT | CTextFormat::TF_COLOR | CTextFormat::TF_WRAP;
    format.m_FontStyle = FADE_FONT;
    CTextManager& texts = TextManager();
    bool laidOut = false;
    if (m_OldFadeText != 0) {
        format.m_Color = (OldTextAlpha(m_FadeTime) << 24) | kColourBits;
        // The text manager holds one layout at a time, so each text is laid out and drawn before
        // the next replaces it.
        texts.ClearLayout();
        texts.FormatTextById(m_OldFadeText, &width, format);
        laidOut = true;
        if (m_FadeTime > HALF_FADE_MS) {
            if (draw)
                texts.DrawLayout(GuiPoint{screen.left, screen.top}, false);
        } else {
            // Past the halfway point the old text is invisible and is forgotten, which spares
            // later passes its layout.
            m_OldFadeText = 0;
        }
    }
    if (m_FadeText != 0) {
        format.m_Color = (NewTextAlpha(m_FadeTime) << 24) | kColourBits;
        texts.ClearLayout();
        texts.FormatTextById(m_FadeText, &width, format);
        laidOut = true;
        if (draw && m_FadeTime <= HALF_FADE_MS)
            texts.DrawLayout(GuiPoint{screen.left, screen.top}, false);
    }
    // The layout left over is the new text's if there is one, so its height counts even while the
    // old text is still showing. Pixels are converted to design units.
    if (laidOut)
        m_TextHeight = ScreenToDesignPoint(0, texts.GetLayoutSize().y).y;
}

void CHudLabel::DrawContent(const GuiRect& clip)
{
    m_TextHeight = 0;
    if (m_FadeText != 0 || m_OldFadeText != 0)
        LayoutFadingTexts(true);
    const GuiRect screen = GetScreenClientRect();
    if (m_Font) {
        // Wide text takes precedence over m_Text. In both cases the shadow is drawn first, one
        // pixel right and down, so that the white text covers it.
        if (m_WideText) {
            m_Font->DrawTextW(screen.left + 1, screen.top + 1, m_WideText, kShadow);
            m_Font->DrawTextW(screen.left, screen.top, m_WideText, kWhite);
        } else if (!m_Text.empty()) {
            const GuiRect area = Intersect(screen, clip);
            m_Font->DrawTextInRect(GuiRect{area.left + 1, area.top + 1, area.right + 1, area.bottom + 1},
                                   m_Text.c_str(), kShadow);
            m_Font->DrawTextInRect(area, m_Text.c_str(), kWhite);
        }
    } else if (m_IconId != 0 && m_IconTable) {
        m_IconTable->DrawIcon(
            CGuiIconTable::DrawRecord{m_IconId, screen, clip, CGuiIconTable::MODE_PORTRAIT, kWhite, 1.0f});
    }
    const uint32_t now = GuiTickCount();
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter. The
    // countdown comes after drawing and stops at 0.
    const int32_t elapsed = int32_t(now - m_LastTick);
    m_LastTick = now;
    m_FadeTime = std::max(0, m_FadeTime - elapsed);
}
