/*
 * Loads a texture on first use, works out the texture coordinates of its cells and draws single
 * cells as quads through GuiDrawQuad. Init only records the arguments unless immediate loading is
 * on; the drawing methods and GetAlpha call Load themselves, which returns quickly once the
 * texture is there or has failed on the current device. Load also fills the cell table and spans
 * that the drawing methods rely on, so it has to succeed before they use them.
 */
#include "gui/IconSet.h"

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "gui/GuiDraw.h"

namespace {
bool g_LoadIconsImmediately = false;
}  // namespace

CIconSet::~CIconSet() = default;

void CIconSet::SetLoadImmediately(bool on)
{
    g_LoadIconsImmediately = on;
}

bool CIconSet::GetLoadImmediately()
{
    return g_LoadIconsImmediately;
}

bool CIconSet::Init(const std::string& file, int cellWidth, int cellHeight, bool format32)
{
    m_File = file;
    m_CellWidth = cellWidth;
    m_CellHeight = cellHeight;
    m_Format32 = format32;
    m_LoadFailed = false;
    // Load divides the texture size by both values, so they must be positive.
    if (cellWidth <= 0 || cellHeight <= 0) {
        Logger().Warning("Iconset %s: ung\xFCltige Zellgr\xF6\xDF" "e %d x %d\n", file.c_str(), cellWidth, cellHeight);
        return false;
    }
    if (g_LoadIconsImmediately)
        return Load();
    return true;
}

bool CIconSet::Load()
{
    CRenderDevice* device = GuiDevice();
    if (!device)
        return false;
    if (m_Texture && m_Device == device)
        return true;
    // A missing or broken picture is asked for once per device, not at every frame that
    // draws an icon of it (each try logs).
    if (m_Device == device && m_LoadFailed)
        return false;
    // A texture of another device (tests build several) is not ours to draw with.
    m_Texture = nullptr;
    m_Device = device;
    // Failure is assumed up front, so each early return below leaves it recorded; only a texture
    // with a usable size clears it.
    m_LoadFailed = true;
    CTextureCache& cache = device->GetTextureCache();
    m_Texture = m_Format32 ? cache.GetTextureWithFormat(m_File, D3DFMT_A8R8G8B8, false, 1, 0)
                           : cache.GetTexture(m_File, false, 1, 0);
    if (!m_Texture || !m_Texture->texture) {
        m_Texture = nullptr;
        return false;
    }
    uint32_t tw = 0, th = 0;
    if (!device->GetTextureSize(0, m_Texture->texture, tw, th) || tw == 0 || th == 0) {
        m_Texture = nullptr;
        return false;
    }
    m_LoadFailed = false;
    // Whole cells only: a texture 100 texels wide with 32-texel cells has 3 columns, and the last
    // 4 texels belong to no cell.
    const int columns = int(tw) / m_CellWidth;
    const int rows = int(th) / m_CellHeight;
    m_CellCount = columns * rows;
    m_CellOrigins.assign(size_t(m_CellCount) * 2, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Row by row: with 4 columns, row 1 and column 1 give cell 5.
            const size_t n = size_t(r * columns + c);
            m_CellOrigins[n * 2] = float(c * m_CellWidth) / float(tw);
            m_CellOrigins[n * 2 + 1] = float(r * m_CellHeight) / float(th);
        }
    // One texel less than the cell: 32 texels in a 256-texel texture span 31/256. The drawing
    // methods take a further half texel off each side.
    m_SpanU = float(m_CellWidth - 1) / float(tw);
    m_SpanV = float(m_CellHeight - 1) / float(th);
    m_HalfTexelU = m_HalfTexelV = 0.5f / float(tw);
    return true;
}

void CIconSet::GetCellOrigin(int cell, float& u, float& v) const
{
    // Does not load by itself; before the first successful Load the count is 0, so every cell is
    // invalid here.
    if (cell < 0 || cell >= m_CellCount) {
        u = v = 0.0f;
        return;
    }
    u = m_CellOrigins[size_t(cell) * 2];
    v = m_CellOrigins[size_t(cell) * 2 + 1];
}

void CIconSet::DrawIcon(const GuiPoint& pos, int cell, uint32_t colour, float scale, float fraction)
{
    if (!Load() || cell < 0 || cell >= m_CellCount)
        return;
    float u, v;
    GetCellOrigin(cell, u, v);
    const float h = float(m_CellHeight) * scale;
    GuiQuad q;
    q.left = float(pos.x);
    q.right = float(pos.x) + float(m_CellWidth) * scale;
    // The fraction keeps the lower part. With a height of 40 at y 100, a fraction of 0.25 puts the
    // top at 130 and the bottom at 140, and v0 moves down by the same three quarters of the span.
    q.top = float(pos.y) + (1.0f - fraction) * h;
    q.bottom = float(pos.y) + h;
    q.u0 = u + m_HalfTexelU;
    q.u1 = u + m_SpanU - m_HalfTexelU;
    q.v0 = v + (1.0f - fraction) * m_SpanV + m_HalfTexelV;
    q.v1 = v + m_SpanV - m_HalfTexelV;
    if (scale == 1.0f) {
        GuiApplyStateBlock("3dicons-point");
    } else {
        GuiApplyStateBlock("3dicons-cubic");
        if (scale < 1.0f)
            GuiSetLinearFilter();
    }
    GuiDrawQuad(q, colour, m_Texture->texture);
}

void CIconSet::DrawIconPart(const GuiRect& destIn, const GuiRect* clip, int cell, uint32_t colour, float fraction)
{
    if (!Load() || cell < 0 || cell >= m_CellCount)
        return;
    GuiRect d = destIn;
    const int h = d.bottom - d.top;
    if (h <= 0 || d.right <= d.left)
        return;
    float u, v;
    GetCellOrigin(cell, u, v);
    float vTop = v, vBottom = v + m_SpanV;
    if (fraction >= 0.0f) {
        // The cut falls on a whole pixel, and f is taken back from the result so that picture and
        // rectangle are cut alike. For height 10 and fraction 0.33, 6.7 becomes 6, 4 rows remain
        // and f is 0.4.
        d.top += int((1.0f - fraction) * float(h));
        const float f = float(d.bottom - d.top) / float(h);
        vTop = v + (1.0f - f) * m_SpanV;
        fraction = f;
    } else {
        // A negative fraction cuts from below: -0.25 at height 40 raises the bottom by 30 and
        // keeps the top 10 rows.
        d.bottom -= int((1.0f + fraction) * float(h));
        const float f = float(d.bottom - d.top) / float(h);
        vBottom = v + f * m_SpanV;
        fraction = f;
    }
    GuiRect vis = clip ? d.Intersect(*clip) : d;
    if (vis.IsEmpty())
        return;
    float uLeft = u, uRight = u + m_SpanU;
    const float dw = float(d.right - d.left), dh = float(d.bottom - d.top);
    // Clipping trims the texture coordinates in proportion, so the icon is cut rather than
    // squeezed: losing 10 of 40 pixels on the left moves uLeft by a quarter of the span.
    if (!(vis == d) && dw > 0 && dh > 0) {
        const float su = uRight - uLeft, sv = vBottom - vTop;
        uLeft += float(vis.left - d.left) / dw * su;
        uRight -= float(d.right - vis.right) / dw * su;
        const float nt = vTop + float(vis.top - d.top) / dh * sv;
        const float nb = vBottom - float(d.bottom - vis.bottom) / dh * sv;
        vTop = nt;
        vBottom = nb;
    }
    // Compared after the fraction cut but before clipping, so an icon that is merely clipped keeps
    // point sampling.
    const bool exact = (d.right - d.left) == m_CellWidth && (d.bottom - d.top) == m_CellHeight;
    GuiApplyStateBlock(exact ? "3dicons-point" : "3dicons-cubic");
    if (fraction < 1.0f)
        GuiSetLinearFilter();
    GuiQuad q{float(vis.left), float(vis.top), float(vis.right), float(vis.bottom),
              uLeft + m_HalfTexelU, vTop + m_HalfTexelV, uRight - m_HalfTexelU, vBottom - m_HalfTexelV};
    GuiDrawQuad(q, colour, m_Texture->texture);
}

void CIconSet::DrawBillboard(const GuiRect* rect, uint32_t colour)
{
    if (!rect || !Load())
        return;
    GuiApplyStateBlock("billboard");
    // Uses the whole texture, edge to edge: neither the cells nor the half-texel inset play a
    // part.
    GuiQuad q{float(rect->left), float(rect->top), float(rect->right), float(rect->bottom), 0.0f, 0.0f, 1.0f, 1.0f};
    GuiDrawQuad(q, colour, m_Texture->texture);
}

int CIconSet::GetAlpha(int x, int y)
{
    if (!Load())
        return 0;
    uint32_t value = 0;
    int bits = 0;
    if (!m_Device->GetTexel(m_Texture->texture, x, y, 0, value, bits))
        return 0;
    // Alpha sits in the top bits: the 16-bit texel 0xA123 gives 10, the 32-bit 0x80FFFFFF gives
    // 128. Other depths give 0, as does a failed load or lookup, so 0 need not mean a transparent
    // texel.
    if (bits == 16)
        return int((value >> 12) & 0xF);
    if (bits == 32)
        return int((value >> 24) & 0xFF);
    return 0;
}
