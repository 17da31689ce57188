#pragma once
// The HUD's text and picture label: one line of text with a one-pixel black shadow, or a
// portrait, and optionally a change between two laid-out texts of the text table (the old one
// fades out during the first half second, the new one fades in during the second). The
// toolbar uses it for titles and numbers, the priority panel for its items and the monologue
// box for its dialogue text.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <cstdint>
#include <string>

class CFontResource;
class CGuiIconTable;

class CHudLabel : public CWidget {
public:
    static constexpr int32_t FADE_MS = 1000;
    static constexpr int32_t HALF_FADE_MS = 500;
    static constexpr const char* DEFAULT_FONT = "BuildToolBar";
    static constexpr const char* FADE_FONT = "DialogText";

    // A text label in the toolbar's font.
    CHudLabel(const GuiRect& rect, const std::string& text, int visible);
    // A visible text label in a font style, framed by a skin when one is named.
    CHudLabel(const GuiRect& rect, const std::string& text, const std::string& skin, const std::string& fontStyle);
    // A portrait of the icon table's PORTRAIT pictures.
    CHudLabel(const GuiRect& rect, CGuiIconTable* icons, int32_t iconId);

    void SetText(const std::string& text) { m_Text = text; }
    void SetWideText(const char16_t* text) { m_WideText = text; }
    void SetIconId(int32_t id) { m_IconId = id; }
    // A new rectangle (parent's client units) whose client area is all of it but the skin's insets.
    void SetRect(const GuiRect& rect)
    {
        SetRectRaw(rect);
        SetClientArea(GuiRect{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    }
    // 0 fades the text out. A new id during a running fade-out joins it; otherwise the change
    // starts over, the text that was fading in becoming the one that fades out.
    void SetFadingText(int32_t textId);
    // Height of the last laid-out fading text, design units (0 without one).
    int32_t GetTextHeight() const { return m_TextHeight; }

    void DrawContent(const GuiRect& clip) override;

    int32_t GetFadeText() const { return m_FadeText; }
    int32_t GetOldFadeText() const { return m_OldFadeText; }
    int32_t GetFadeTime() const { return m_FadeTime; }
    const std::string& GetText() const { return m_Text; }
    CFontResource* GetFont() const { return m_Font; }
    // Alpha (0..255) the old and the new text are drawn with at a remaining fade time.
    static uint32_t OldTextAlpha(int32_t fadeTime);
    static uint32_t NewTextAlpha(int32_t fadeTime);

private:
    // Lays the fading texts out (and draws them in draw mode); sets m_TextHeight.
    void LayoutFadingTexts(bool draw);

    std::string m_Text;
    const char16_t* m_WideText = nullptr;
    CFontResource* m_Font = nullptr;
    int32_t m_IconId = 0;
    CGuiIconTable* m_IconTable = nullptr;
    int32_t m_FadeText = 0;
    int32_t m_OldFadeText = 0;
    int32_t m_TextHeight = 0;
    int32_t m_FadeTime = 0;
    uint32_t m_LastTick = 0;
};
