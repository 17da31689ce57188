#pragma once
// CCountDownLayer: the running game's count-down clocks over the whole screen, drawn every
// frame with the "CountDown" font from what the game engine says they show, and the paused
// text across the middle of the screen while the game is paused. Takes no input.
#include "gui/Widget.h"

#include <cstdint>

class CGameEngine;

class CCountDownLayer : public CWidget {
public:
    static constexpr const char* FONT_STYLE = "CountDown";
    // Centred clocks are laid out with these flags (font, colour, wrap, centre); the others
    // without the centring.
    static constexpr uint32_t CENTRED_FLAGS = 0x146;
    static constexpr uint32_t PLACED_FLAGS = 0x046;
    static constexpr int32_t PAUSED_TEXT = 15788;
    static constexpr uint32_t PAUSED_COLOUR = 0xC8FFFFFF;

    explicit CCountDownLayer(CGameEngine* engine);
    void DrawContent(const GuiRect& clip) override;

private:
    CGameEngine* m_GameEngine;
};
