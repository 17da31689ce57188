#pragma once
// CDebugTextLayer: the developer texts the console switches on, over the whole screen — the
// level scripts' switches, action timers and variables, and the named areas' names where
// they lie on the map. Takes no input; draws nothing while both displays are off.
#include "gui/Widget.h"

#include <cstdint>

class CGameEngine;

class CDebugTextLayer : public CWidget {
public:
    static constexpr const char* SCRIPT_FONT = "ConsoleFont";
    static constexpr const char* AREA_FONT = "HandleInfos";
    static constexpr uint32_t WHITE = 0xFFFFFFFF;

    explicit CDebugTextLayer(CGameEngine* engine);
    void DrawContent(const GuiRect& clip) override;

private:
    void DrawScriptState(int32_t width);
    void DrawAreaNames(int32_t width, int32_t height);

    CGameEngine* m_GameEngine;
};
