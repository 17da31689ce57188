/*
 * Lays out and draws the pause text and the clocks anew in each frame from the engine's current
 * answers, so the layer keeps no text or time of its own. All positions are screen pixels, not
 * design units.
 */
#include "hud/CountDownLayer.h"

#include "game/GameEngine.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"

#include <algorithm>
#include <string>

CCountDownLayer::CCountDownLayer(CGameEngine* engine)
    : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1), m_GameEngine(engine)
{
    SetDisabled(true);
    SetMouseEnabled(false);
}

void CCountDownLayer::DrawContent(const GuiRect&)
{
    if (!m_GameEngine)
        return;
    const int32_t width = GetScreenWidth(), height = GetScreenHeight();
    if (m_GameEngine->IsSpeechPaused()) {
        CTextFormat format;
        format.m_Flags = CENTRED_FLAGS;
        format.m_FontStyle = FONT_STYLE;
        format.m_Color = PAUSED_COLOUR;
        // The layout box is at least one pixel wide, even if the screen reports a width of 0.
        const int32_t boxWidth = std::max(width, 1);
        CTextLayout layout;
        TextManager().FormatTextById(PAUSED_TEXT, &boxWidth, format, &layout);
        TextManager().DrawLayout(GuiPoint{0, height / 2}, false, &layout);
    }
    for (const CGameEngine::CountDownClock& clock : m_GameEngine->GetCountDownClocks(width, height)) {
        CTextFormat format;
        format.m_Flags = clock.centred ? CENTRED_FLAGS : PLACED_FLAGS;
        format.m_FontStyle = FONT_STYLE;
        format.m_Color = clock.colour;
        // A centred clock gets the whole screen width as its box and ignores its x; a placed one
        // gets what is left, so x = 300 on a 1024 wide screen leaves 724.
        const int32_t left = clock.centred ? 0 : clock.x;
        const int32_t boxWidth = std::max(width - left, 1);
        const std::u16string text(clock.text.begin(), clock.text.end());
        CTextLayout layout;
        TextManager().FormatText(text.c_str(), &boxWidth, format, &layout);
        TextManager().DrawLayout(GuiPoint{left, clock.y}, false, &layout);
    }
}
