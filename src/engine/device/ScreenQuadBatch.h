#pragma once
// Screen quads collected into runs of one texture and one render state, each run drawn as one
// triangle list: a line of text or a frame of widget pieces costs one draw call instead of one a
// quad. A run ends as soon as the texture or the state changes, so quads that overlap are drawn
// in the order they were added.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/device/RenderDevice.h"

class IGfxTexture;

class CScreenQuadBatch {
public:
    // Draws one run: the texture of stage 0 and a triangle list of six vertices a quad.
    using DrawRun = std::function<void(IGfxTexture* texture, const ScreenVertex* vertices, uint32_t count)>;

    // Draws the runs on the device (stage 0's texture, then one draw call a run).
    explicit CScreenQuadBatch(CRenderDevice& device);
    explicit CScreenQuadBatch(DrawRun draw);
    ~CScreenQuadBatch();
    CScreenQuadBatch(const CScreenQuadBatch&) = delete;
    CScreenQuadBatch& operator=(const CScreenQuadBatch&) = delete;

    // A quad as a triangle strip: top-left, bottom-left, top-right, bottom-right. The state is
    // the caller's name for the render state it draws with; another texture or state than the
    // pending run's draws that run first.
    void Add(const ScreenVertex strip[4], IGfxTexture* texture, uint64_t state = 0);
    // Draws the pending run. Anyone drawing or changing state on the device outside the batch
    // must flush it first.
    void Flush();
    uint32_t PendingQuads() const { return uint32_t(m_Vertices.size() / 6); }

private:
    DrawRun m_Draw;
    std::vector<ScreenVertex> m_Vertices;
    IGfxTexture* m_Texture = nullptr;
    uint64_t m_State = 0;
};
