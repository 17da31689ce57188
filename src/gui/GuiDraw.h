#pragma once
// The one way the GUI puts pixels on the screen: a quad of four pre-transformed vertices
// (top-left, bottom-left, top-right, bottom-right) drawn as a triangle strip through the
// program's render device. Without a device nothing is drawn.
#include <cstdint>
#include <functional>
#include <string>

#include "gui/GuiTypes.h"

class CRenderDevice;
class IGfxTexture;

struct GuiQuad {
    float left, top, right, bottom;  // screen pixels
    float u0, v0, u1, v1;            // texture coordinates of the top-left and bottom-right
};

// The device the GUI draws with (the program's device unless a test sets another).
CRenderDevice* GuiDevice();
// Applies a state block of the device; false without a device.
bool GuiApplyStateBlock(const char* name);
// Sets the texture of stage 0 (null for none) and draws the quad in the colour.
void GuiDrawQuad(const GuiQuad& quad, uint32_t colour, IGfxTexture* texture);
// While a run is open, GuiDrawQuad collects its quads into runs of one texture and state block,
// each drawn as one call when the texture or the state changes and when the outermost run
// closes. Whoever opens a run draws nothing on the device other than through GuiDrawQuad,
// GuiApplyStateBlock and GuiSetLinearFilter until it closes.
class CGuiQuadRun {
public:
    CGuiQuadRun();
    ~CGuiQuadRun();
    CGuiQuadRun(const CGuiQuadRun&) = delete;
    CGuiQuadRun& operator=(const CGuiQuadRun&) = delete;
};
// Draws the quads an open run holds.
void GuiFlushQuads();

// Sets minification and magnification filters of stage 0 to linear.
void GuiSetLinearFilter();

// Tests watch the quads the GUI draws (with the state block applied last); an empty function
// stops watching.
void SetGuiQuadObserver(std::function<void(const GuiQuad&, uint32_t colour, const std::string& stateBlock)> observer);
