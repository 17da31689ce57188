/*
 * Turns terrain cells into strips of four textured vertices and draws them. The Build methods fill
 * the one shared m_Vertices and return a reference to it, so the next build overwrites the earlier
 * result. Projected decals work out texture coordinates from each vertex's place relative to the
 * rectangle, while outlines give each border cell a fixed part of the texture. SetTexture has to
 * come before drawing, because the draw methods use the device it stores.
 */
#include "render/effects/GroundDecal.h"

#include "engine/device/TextureCache.h"
#include "engine/device/TextureEntry.h"
#include "engine/object3d/3DObject.h"
#include "path/StepHelpers.h"
#include "render/terrain/Terrain.h"

#include <algorithm>
#include <cmath>

CGroundDecal::~CGroundDecal()
{
    // The texture goes back to the cache of the stored device, so that device has to outlive the
    // decal.
    if (m_Texture && m_Device)
        m_Device->GetTextureCache().ReleaseTexture(m_Texture);
}

bool CGroundDecal::SetTexture(CRenderDevice* device, const std::string& name)
{
    // The old texture must be released before m_Device changes, since it belongs to the old
    // device's cache.
    if (m_Texture && m_Device)
        m_Device->GetTextureCache().ReleaseTexture(m_Texture);
    m_Device = device;
    m_Texture = device && device->GetD3DDevice() ? device->GetTextureCache().GetTexture(name, false, 0, 0) : nullptr;
    return m_Texture != nullptr;
}

bool CGroundDecal::Draw(float x, float y, float z, float yaw, uint32_t colour, float size, bool onWater)
{
    // The size serves as both half extents, so the square is twice that long on each side.
    return DrawProjected(x, y, z, yaw, colour, size, size, onWater);
}

const std::vector<ColouredVertex>& CGroundDecal::BuildProjected(float x, float z, float yaw, uint32_t colour,
                                                                float halfWidth, float halfDepth, bool onWater)
{
    m_Vertices.clear();
    // Besides needing a grid, the method divides by both cell sizes further down. The empty list
    // tells the caller that there is nothing to draw.
    if (!m_Terrain || !m_Terrain->HasGrid() || m_Terrain->GetSizeX() <= 0 || m_Terrain->GetSizeZ() <= 0)
        return m_Vertices;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Row vectors turned about y as the matrix functions turn them.
    auto turn = [&](float dx, float dz) { return std::pair<float, float>(dx * c + dz * s, -dx * s + dz * c); };
    float ex = x - halfWidth, ez = z - halfDepth, hx = x + halfWidth, hz = z + halfDepth;
    // A square keeps its unturned corners here and is turned through its texture coordinates.
    // Other rectangles get turned corners, and a span can then be negative: half extents 10 and 20
    // at a quarter turn give the corners (-20, 10) and (20, -10), so td is -20.
    if (halfWidth != halfDepth) {
        const auto e = turn(-halfWidth, -halfDepth), h = turn(halfWidth, halfDepth);
        ex = x + e.first, ez = z + e.second, hx = x + h.first, hz = z + h.second;
    }
    const float tw = hx - ex, td = hz - ez;
    // Both spans are divisors below.
    if (tw == 0.0f || td == 0.0f)
        return m_Vertices;
    // The texture coordinates of the centre. It lies midway between the two opposite corners, so
    // both come to 0.5.
    const float cu = (x - ex) / tw, cv = 1.0f - (z - ez) / td;
    // The box around all four turned corners picks the cells. A square of half extent 12 at 45
    // degrees reaches about 17 units each way.
    float xmin = x, xmax = x, zmin = z, zmax = z;
    for (const auto& [dx, dz] : {turn(-halfWidth, -halfDepth), turn(halfWidth, -halfDepth), turn(-halfWidth, halfDepth),
                                 turn(halfWidth, halfDepth)}) {
        xmin = std::min(xmin, x + dx), xmax = std::max(xmax, x + dx);
        zmin = std::min(zmin, z + dz), zmax = std::max(zmax, z + dz);
    }
    const float sx = float(m_Terrain->GetSizeX()), sz = float(m_Terrain->GetSizeZ());
    // World units become cell indices, held inside the grid: with cells of 64 units, 100 to 200
    // covers cells 1 to 3. If the first index ends up above the last, the loops do not run.
    const int i0 = std::max(0, int(xmin / sx)), i1 = std::min(m_Terrain->GetDimX() - 1, int(xmax / sx));
    const int j0 = std::max(0, int(zmin / sz)), j1 = std::min(m_Terrain->GetDimZ() - 1, int(zmax / sz));
    const float water = m_Terrain->GetWaterLevel();
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            // The corners are listed in triangle strip order, which the draw loop relies on when
            // it takes four vertices at a time.
            static const int kCorner[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
            for (const auto& k : kCorner) {
                const STerrainVertex* v = m_Terrain->GetVertex(i + k[0], j + k[1]);
                if (!v)
                    continue;
                const float vx = v->m_Position.x, vz = v->m_Position.z;
                float vy = v->m_Position.y;
                // Corners below the water are lifted to its level, and higher ground keeps its own
                // height.
                if (onWater)
                    vy = std::max(vy, water);
                // The texture turns about the decal centre by the yaw.
                const float u = (vx - ex) / tw - cu, w = 1.0f - (vz - ez) / td - cv;
                // Whole cells are emitted, so corners outside the rectangle get coordinates beyond
                // 0 to 1. For an unturned decal of half extent 12, a vertex at +12, +12 from the
                // centre has u 0.5 and w -0.5, which become 1 and 0 once the centre is added.
                m_Vertices.push_back({vx, vy, vz, colour, 0, u * c - w * s + cu, u * s + w * c + cv});
            }
        }
    return m_Vertices;
}

bool CGroundDecal::DrawProjected(float x, float y, float z, float yaw, uint32_t colour, float halfWidth, float halfDepth,
                                 bool onWater)
{
    (void)y;
    CRenderDevice* device = m_Device;
    const auto& v = BuildProjected(x, z, yaw, colour, halfWidth, halfDepth, onWater);
    // Having nothing to draw still counts as success. The height y plays no part, because the
    // vertices take theirs from the terrain.
    if (!device || v.empty())
        return true;
    Matrix4 identity;
    // The vertices are already in world units, so a transform left by an earlier draw would shift
    // them.
    device->SetWorldTransform(Mat4Identity(identity));
    // A null texture is set on purpose, so that the previous draw's texture does not show on this
    // decal.
    if (IGfxDevice* d = device->GetD3DDevice())
        d->SetTexture(0, m_Texture ? m_Texture->texture : nullptr);
    // The bound is on i + 4, so a strip never reads past the end of the list.
    for (size_t i = 0; i + 4 <= v.size(); i += 4)
        device->DrawTriangleStrip(&v[i], 4);
    return true;
}

bool CGroundDecal::DrawFlat(float x, float y, float z, float yaw, float size, uint32_t colour)
{
    if (!m_Device)
        return true;
    Matrix4 rotation, translation, world;
    Mat4RotationY(rotation, yaw);
    Mat4Translation(translation, x, y, z);
    // The square is built around the origin, so it is turned first and then moved to its place.
    // Here y does count, as no terrain gives the height.
    m_Device->SetWorldTransform(Mat4Multiply(world, translation, rotation));
    if (IGfxDevice* d = m_Device->GetD3DDevice())
        d->SetTexture(0, m_Texture ? m_Texture->texture : nullptr);
    const ColouredVertex v[4] = {{-size, 0, -size, colour, 0, 0, 0},
                                 {-size, 0, size, colour, 0, 0, 1},
                                 {size, 0, -size, colour, 0, 1, 0},
                                 {size, 0, size, colour, 0, 1, 1}};
    m_Device->DrawTriangleStrip(v, 4);
    return true;
}

namespace {
// The texture's border layout: outer halves hold the corners, the centre half the edges.
std::pair<float, float> BorderRange(int k, int first, int last)
{
    // A border only one cell across shows the whole texture in that direction.
    if (first == last)
        return {0.0f, 1.0f};
    if (k == first)
        return {0.0f, 0.5f};
    if (k == last)
        return {0.5f, 1.0f};
    // Cells between the ends all repeat the middle half. For cells 2 to 5, cell 2 takes 0 to 0.5,
    // cells 3 and 4 take 0.25 to 0.75, and cell 5 takes 0.5 to 1.
    return {0.25f, 0.75f};
}
} // namespace

const std::vector<ColouredVertex>& CGroundDecal::BuildFootprint(float x, float y, float z, float yaw, uint32_t colour)
{
    m_Vertices.clear();
    if (!m_Terrain || !m_Terrain->HasGrid() || m_Terrain->GetSizeX() <= 0 || m_Terrain->GetSizeZ() <= 0)
        return m_Vertices;
    const int32_t sx = m_Terrain->GetSizeX(), sz = m_Terrain->GetSizeZ();
    Matrix4 rotation, translation, world;
    Mat4RotationY(rotation, yaw);
    Mat4Translation(translation, x, y, z);
    Mat4Multiply(world, translation, rotation);
    float xmin = x, xmax = x, zmin = z, zmax = z;
    int32_t rect[4];
    if (GetHelperGridRect(m_Object, "blocking01", world, rect, sx, sz)) {
        // The rectangle is in cells and grows by one on each side, so the outline runs around the
        // blocked cells. With 16 unit cells, columns 4 to 5 give 48 to 96, which BuildOutline
        // turns into columns 3 to 6.
        xmin = float((rect[0] - 1) * sx), zmin = float((rect[1] - 1) * sz);
        xmax = float((rect[2] + 1) * sx), zmax = float((rect[3] + 1) * sz);
    } else if (m_Object) {
        const Vector3 centre = m_Object->GetBoundingCenter(false), half = m_Object->GetBoundingHalfExtents(false);
        const float c = std::cos(yaw), s = std::sin(yaw);
        // The first corner replaces the starting x and z. Otherwise the object's own position
        // would stretch the box whenever the bounding box lies to one side of it.
        bool first = true;
        for (const float dx : {-half.x, half.x})
            for (const float dz : {-half.z, half.z}) {
                // The box centre is added before the turn, so an off-centre box swings around the
                // object's origin.
                const float lx = centre.x + dx, lz = centre.z + dz;
                // Row vectors turned about y as the matrix functions turn them.
                const float wx = x + lx * c - lz * s, wz = z + lx * s + lz * c;
                xmin = first ? wx : std::min(xmin, wx), xmax = first ? wx : std::max(xmax, wx);
                zmin = first ? wz : std::min(zmin, wz), zmax = first ? wz : std::max(zmax, wz);
                first = false;
            }
    } else {
        // With neither a helper rectangle nor an object there is no area to outline.
        return m_Vertices;
    }
    return BuildOutline(xmin, zmin, xmax, zmax, colour);
}

const std::vector<ColouredVertex>& CGroundDecal::BuildOutline(float xmin, float zmin, float xmax, float zmax,
                                                              uint32_t colour)
{
    m_Vertices.clear();
    if (!m_Terrain || !m_Terrain->HasGrid() || m_Terrain->GetSizeX() <= 0 || m_Terrain->GetSizeZ() <= 0)
        return m_Vertices;
    const int32_t sx = m_Terrain->GetSizeX(), sz = m_Terrain->GetSizeZ();
    // The indices are not clamped to the grid, because they also decide which cells are border.
    // Clamping would draw an edge along the rim of the map; cells outside are skipped in the loop
    // instead.
    const int i0 = int(xmin / float(sx)), i1 = int(xmax / float(sx));
    const int j0 = int(zmin / float(sz)), j1 = int(zmax / float(sz));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            if (i < 0 || j < 0 || i >= m_Terrain->GetDimX() || j >= m_Terrain->GetDimZ())
                continue;
            // Only the outline: inner cells stay bare.
            if (i != i0 && i != i1 && j != j0 && j != j1)
                continue;
            const auto [us, ue] = BorderRange(i, i0, i1);
            const auto [vs, ve] = BorderRange(j, j0, j1);
            // Vertices and texture coordinates share one order, so entry k of both arrays means
            // the same corner.
            const STerrainVertex* v[4] = {m_Terrain->GetVertex(i, j), m_Terrain->GetVertex(i, j + 1),
                                          m_Terrain->GetVertex(i + 1, j), m_Terrain->GetVertex(i + 1, j + 1)};
            // The cell is left out as a whole, which keeps the list in groups of four.
            if (!v[0] || !v[1] || !v[2] || !v[3])
                continue;
            const float uv[4][2] = {{us, vs}, {us, ve}, {ue, vs}, {ue, ve}};
            for (int k = 0; k < 4; ++k)
                m_Vertices.push_back({v[k]->m_Position.x, v[k]->m_Position.y, v[k]->m_Position.z, colour, 0, uv[k][0],
                                      uv[k][1]});
        }
    return m_Vertices;
}

void CGroundDecal::DrawFootprint(float x, float y, float z, float yaw, uint32_t colour)
{
    CRenderDevice* device = m_Device;
    const auto& v = BuildFootprint(x, y, z, yaw, colour);
    if (!device || v.empty())
        return;
    Matrix4 identity;
    // BuildFootprint has already applied position and yaw, so no further transform may act on the
    // vertices.
    device->SetWorldTransform(Mat4Identity(identity));
    if (IGfxDevice* d = device->GetD3DDevice())
        d->SetTexture(0, m_Texture ? m_Texture->texture : nullptr);
    for (size_t i = 0; i + 4 <= v.size(); i += 4)
        device->DrawTriangleStrip(&v[i], 4);
}
