/*
 * Keeps the ground of a random map as flat row-major arrays and answers height, slope and bounds
 * questions about it. Reset sizes the arrays and must come before any height is read or written.
 * Height edits leave the blocking bytes as they were, so RecomputeSlopeBlocking has to run after
 * them, and before object footprints are added, since it overwrites every cell.
 */
#include "world/randommap/RandomMapTerrain.h"

#include <algorithm>
#include <cmath>

void CRandomMapTerrain::Reset(int32_t width, int32_t height, int32_t tileX, int32_t tileZ)
{
    m_Width = std::max(width, 1);
    m_Height = std::max(height, 1);
    m_TileX = std::max(tileX, 1);
    m_TileZ = std::max(tileZ, 1);
    // Sized from the clamped members, so even a 0 x 0 request yields one cell and four vertices.
    // Water, light and path normal keep their values.
    m_Textures.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), RANDOM_MAP_NO_TEXTURE);
    m_Heights.assign(static_cast<size_t>(VertexWidth()) * static_cast<size_t>(VertexHeight()), 0.0f);
    m_Blocking.assign(m_Textures.size(), 0);
}

float CRandomMapTerrain::VertexHeightAt(int32_t i, int32_t j) const
{
    i = std::clamp(i, 0, VertexWidth() - 1);
    j = std::clamp(j, 0, VertexHeight() - 1);
    return m_Heights[static_cast<size_t>(j) * static_cast<size_t>(VertexWidth()) + static_cast<size_t>(i)];
}

void CRandomMapTerrain::SetVertexHeight(int32_t i, int32_t j, float h)
{
    // Writes off the grid are dropped, whereas reads clamp to the nearest edge vertex.
    if (i < 0 || j < 0 || i >= VertexWidth() || j >= VertexHeight())
        return;
    m_Heights[static_cast<size_t>(j) * static_cast<size_t>(VertexWidth()) + static_cast<size_t>(i)] = h;
}

bool CRandomMapTerrain::IsCellLevel(int32_t x, int32_t y) const
{
    const float h = VertexHeightAt(x, y);
    return VertexHeightAt(x + 1, y) == h && VertexHeightAt(x, y + 1) == h && VertexHeightAt(x + 1, y + 1) == h;
}

float CRandomMapTerrain::TriangleNormalY(float h0, float h1, float h2, bool upper) const
{
    // Triangle (0,0)-(1,0)-(0,1) or (1,1)-(0,1)-(1,0) of a cell: the normal of its plane.
    const float tx = static_cast<float>(m_TileX), tz = static_cast<float>(m_TileZ);
    // Either way the difference runs toward increasing x or z; h0 is the right-angle corner, which
    // lies at the far end in the second triangle.
    const float dx = upper ? h1 - h0 : h0 - h1;  // rise along x
    const float dz = upper ? h2 - h0 : h0 - h2;  // rise along z
    const float nx = -dx * tz, ny = tx * tz, nz = -dz * tx;
    // 1 is flat, and steeper ground tends to 0: with 128-unit tiles, a rise of 128 along x alone
    // gives about 0.707.
    return ny / std::sqrt(nx * nx + ny * ny + nz * nz);
}

void CRandomMapTerrain::RecomputeSlopeBlocking()
{
    const float limit = FixedToFloat(m_PathNormal);
    for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x) {
            const float a = VertexHeightAt(x, y), b = VertexHeightAt(x + 1, y);
            const float c = VertexHeightAt(x, y + 1), d = VertexHeightAt(x + 1, y + 1);
            const float lower = TriangleNormalY(a, b, c, true);
            const float upper = TriangleNormalY(d, c, b, false);
            // One steep triangle blocks the whole cell; a normal exactly at the limit stays open.
            Blocking(x, y) = (lower < limit || upper < limit) ? 1 : 0;
        }
}

bool CRandomMapTerrain::IsInside(float x, float z) const
{
    return x >= 0.0f && z >= 0.0f && x < static_cast<float>(m_Width) * static_cast<float>(m_TileX) &&
           z < static_cast<float>(m_Height) * static_cast<float>(m_TileZ);
}

float CRandomMapTerrain::GroundHeight(float x, float z) const
{
    const int32_t i = static_cast<int32_t>(x / static_cast<float>(m_TileX));
    const int32_t j = static_cast<int32_t>(z / static_cast<float>(m_TileZ));
    const float fx = x / static_cast<float>(m_TileX) - static_cast<float>(i);
    const float fz = z / static_cast<float>(m_TileZ) - static_cast<float>(j);
    const float a = VertexHeightAt(i, j), b = VertexHeightAt(i + 1, j);
    const float c = VertexHeightAt(i, j + 1), d = VertexHeightAt(i + 1, j + 1);
    // Blends all four corners bilinearly, so inside a non-planar cell the result can differ from
    // the two triangles used for slope.
    const float near = a + (b - a) * fx, far = c + (d - c) * fx;
    return near + (far - near) * fz;
}
