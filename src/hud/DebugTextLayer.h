#pragma once
// CDebugTextLayer: the developer texts the console switches on, over the whole screen — the
// level scripts' switches, action timers and variables, the named areas' names where they
// lie on the map, and the objects' own debug texts (attack state, the AI's selection flags)
// that the world's passes left in the render context. Takes no input; draws nothing while
// every display is off.
#include "gui/Widget.h"

#include <cstdint>

class CGameEngine;

class CDebugTextLayer : public CWidget {
public:
    static constexpr const char* SCRIPT_FONT = "ConsoleFont";
    static constexpr const char* AREA_FONT = "HandleInfos";
    static constexpr uint32_t WHITE = 0xFFFFFFFF;
    // The objects' texts are a little see-through, so the object under them stays visible.
    static constexpr uint32_t OBJECT_TEXT_COLOUR = 0xC8FFFFFF;

    explicit CDebugTextLayer(CGameEngine* engine);
    void DrawContent(const GuiRect& clip) override;

private:
    void DrawScriptState(int32_t width);
    void DrawAreaNames(int32_t width, int32_t height);
    void DrawObjectTexts(int32_t width, int32_t height);

    CGameEngine* m_GameEngine;
};
