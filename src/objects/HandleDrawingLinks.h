#pragma once
// What the presentation attached to the handle manager to draw and pick its objects with, and
// where the HUD last saw the mouse pointer. All empty in a game that draws nothing.
//
// Threads: game thread only.
#include <cstdint>
#include <memory>

class CRenderContext;
class IHandleDrawing;
class IVisualServices;
struct TextureEntry;

struct HandleDrawingLinks {
    CRenderContext* m_RenderContext = nullptr;
    IVisualServices* m_VisualServices = nullptr;
    std::unique_ptr<IHandleDrawing> m_Drawing;
    TextureEntry* m_HealthBarTexture = nullptr;
    bool m_PointerOverWorld = false;
    int32_t m_PointerX = 0;
    int32_t m_PointerY = 0;
};
