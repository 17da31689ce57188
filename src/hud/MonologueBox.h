#pragma once
// The full-screen host of the dialogue: a framed label at the bottom whose text fades and which
// slides up from the bottom edge to fit the text, and the scene element (bars, portraits, info
// texts) drawn at the end of every frame. Dialogue slots 0 and 1 go to the label; every other
// block goes to the scene element. It takes no mouse input: clicks reach the game view below.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "hud/CinemascopeElement.h"

#include <cstdint>

class CGameEngine;
class CGuiIconTable;
class CHudLabel;

class CMonologueBox : public CWidget, public CCinemascopeElement {
public:
    static constexpr int32_t LABEL_SLOT = 100504;
    static constexpr int32_t SLIDE_MS = 1000;
    static constexpr int32_t TEXT_MARGIN = 70;
    static constexpr int32_t BUILD_MENU_MARGIN = 250;
    static constexpr int32_t MSG_BUILD_MENU_VISIBLE = 294;
    static constexpr const char* FRAME_SKIN = "data/men\xFC/MonologRahmen.bkg";
    static constexpr const char* FRAME_FONT = "DialogText";

    CMonologueBox(const GuiRect& rect, CGuiIconTable* icons, CGameEngine* engine);

    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    // The scene element draws nothing of itself into the widget tree's clip.
    void Render() override { CCinemascopeElement::Render(); }

    CHudLabel* GetLabel() const { return m_Label; }
    int32_t GetSlideTarget() const { return m_SlideTarget; }
    // Top of the label after `t` ms of a slide from `from` to `to` (a cosine ease of 1 s).
    static int32_t SlideTop(int32_t from, int32_t to, uint32_t t);

private:
    CHudLabel* m_Label = nullptr;
    GuiRect m_LabelSlot{0, 0, 0, 0};
    int32_t m_SlideFrom = 0;
    uint32_t m_SlideStart = 0;
    int32_t m_SlideTarget = 0;
};
