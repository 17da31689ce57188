#pragma once
// The plain panel of the in-game HUD: it draws its skin and holds HUD sections; the minimap and
// the value display build on it.
#include "gui/Widget.h"

class CHudPanel : public CWidget {
public:
    explicit CHudPanel(const GuiRect& rect, int visible = 1) : CWidget(rect, visible) {}
    void DrawContent(const GuiRect& clip) override { (void)clip; }
};
