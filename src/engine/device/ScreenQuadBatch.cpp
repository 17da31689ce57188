/*
 * Gathers quads as triangle-list vertices for as long as texture and state stay the same, and
 * hands each finished run to the stored draw function, either the device's or one the caller
 * supplied.
 */
#include "engine/device/ScreenQuadBatch.h"

#include <utility>

// The device is captured by reference and must outlive the batch, because the destructor still
// flushes through it.
CScreenQuadBatch::CScreenQuadBatch(CRenderDevice& device)
    : m_Draw([&device](IGfxTexture* texture, const ScreenVertex* vertices, uint32_t count) {
          IGfxDevice* d = device.GetD3DDevice();
          if (!d)
              return;
          d->SetTexture(0, texture);
          d->SetVertexShader(FVF_SCREEN);
          d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count / 3, vertices, sizeof(ScreenVertex));
      })
{
}

CScreenQuadBatch::CScreenQuadBatch(DrawRun draw) : m_Draw(std::move(draw)) {}

CScreenQuadBatch::~CScreenQuadBatch()
{
    Flush();
}

void CScreenQuadBatch::Add(const ScreenVertex strip[4], IGfxTexture* texture, uint64_t state)
{
    // An empty batch just takes over the new texture and state without drawing.
    if (!m_Vertices.empty() && (texture != m_Texture || state != m_State))
        Flush();
    m_Texture = texture;
    m_State = state;
    // The strip's second triangle turned the way a strip turns it, so culling sees both alike.
    for (int corner : {0, 1, 2, 2, 1, 3})
        m_Vertices.push_back(strip[corner]);
}

void CScreenQuadBatch::Flush()
{
    if (m_Vertices.empty())
        return;
    if (m_Draw)
        m_Draw(m_Texture, m_Vertices.data(), uint32_t(m_Vertices.size()));
    m_Vertices.clear();
}
