// CTerrainGround: the grid, its tiles' normals and blocking, and the world matrix.
#include "world/TerrainGround.h"

#include <algorithm>
#include <cmath>

#include "world/TerrainMaths.h"

// Lays out a flat grid from the sizes in m_Desc, then derives normals, water alpha and blocking
// from the vertex positions. ResetTransform runs CreateGrid, which fills the three vectors and
// calls ComputeTileNormals for each tile. After a change of heights ComputeTileNormals must run
// again, and MarkSteepTiles after it, because steepness and flatness are judged from the stored
// normals. Until the first CreateGrid the vectors are empty and the tile and vertex lookups find
// nothing.
CTerrainGround::CTerrainGround(bool layered) : m_IsLayered(layered)
{
    Mat4Identity(m_WorldMatrix);
}

CTerrainGround::~CTerrainGround() = default;

void CTerrainGround::ResetWater()
{
    OnWaterReleased();
    m_Water = STerrainWater();
}

void CTerrainGround::ResetTransform()
{
    m_Translation = Vector3();
    m_Scale = Vector3(1.0f, 1.0f, 1.0f);
    m_Rotation = Vector3();
    // Raises the building limit to at least the path limit: 3000 against a path normal of 3686
    // becomes 3686, while 4000 stays.
    m_Desc.m_BuildAreaNormal = std::max(m_Desc.m_BuildAreaNormal, m_Desc.m_PathNormal);
    CreateGrid();
}

void CTerrainGround::CreateGrid()
{
    const int dimX = m_Desc.m_DimX;
    const int dimZ = m_Desc.m_DimZ;
    // assign also drops earlier heights, so a height map has to be read after this call.
    m_Vertices.assign(size_t(dimX + 1) * size_t(dimZ + 1), STerrainVertex());
    for (int z = 0; z <= dimZ; ++z)
        for (int x = 0; x <= dimX; ++x)
            m_Vertices[size_t(VertexIndex(x, z))].m_Position =
                Vector3(float(x * m_Desc.m_SizeX), 0.0f, float(z * m_Desc.m_SizeZ));

    m_Tiles.assign(size_t(dimX) * size_t(dimZ), STerrainTile());
    for (int z = 0; z < dimZ; ++z)
        for (int x = 0; x < dimX; ++x)
            ComputeTileNormals(x, z);
    // The flags share their index with m_Tiles, and earlier blocking is lifted. The hook comes
    // last and finds all three vectors in their new size.
    m_BlockedTiles.assign(m_Tiles.size(), 0);
    OnGridCreated();
}

// Splits the tile along the diagonal from p1 to pR. The operand order makes the normals point
// down: a flat 2 x 2 tile has the first edges (-2, 0, 0) and (0, 0, -2), whose product is (0, -4,
// 0). MarkSteepTiles and AreTilesFlat rely on that direction.
void CTerrainGround::ComputeTileNormals(int x, int z)
{
    STerrainTile* tile = GetTile(x, z);
    if (!tile)
        return;
    const int row = m_Desc.m_DimX + 1;
    const int v = VertexIndex(x, z);
    const Vector3& p0 = m_Vertices[size_t(v)].m_Position;
    const Vector3& p1 = m_Vertices[size_t(v + 1)].m_Position;
    const Vector3& pR = m_Vertices[size_t(v + row)].m_Position;
    const Vector3& pR1 = m_Vertices[size_t(v + row + 1)].m_Position;
    Vector3 a, b, n;
    Vec3Cross(n, Vec3Subtract(a, p0, p1), Vec3Subtract(b, p0, pR));
    tile->m_Normal1 = TerrainUnitOrZero(n);
    Vec3Cross(n, Vec3Subtract(a, pR, p1), Vec3Subtract(b, pR, pR1));
    tile->m_Normal2 = TerrainUnitOrZero(n);
}

void CTerrainGround::ComputeWaterAlpha()
{
    const float level = m_Water.m_Level;
    const int minAlpha = std::clamp(m_Water.m_MinAlpha, 0, 255);
    const int maxAlpha = std::clamp(m_Water.m_MaxAlpha, 0, 255);
    const float edgeX = float(m_Desc.m_DimX * m_Desc.m_SizeX);
    const float edgeZ = float(m_Desc.m_DimZ * m_Desc.m_SizeZ);
    for (STerrainVertex& vertex : m_Vertices) {
        const float y = vertex.m_Position.y;
        int alpha = minAlpha;
        if (y < level) {
            // At level 10, height 7.5 and maximum depth 10 this is sqrt(0.25) * 255 = 127.5, which
            // becomes 127 below.
            float a = std::sqrt((level - y) / float(m_Water.m_MaxDepth)) * 255.0f;
            // A depth of 0 or below in the block gives no number here: deepest water.
            if (!(a < 255.0f))
                a = 255.0f;
            alpha = std::min(std::max(int(a), minAlpha), maxAlpha);
        }
        vertex.m_WaterAlpha = alpha;
        const Vector3& p = vertex.m_Position;
        // The exact comparison works for positions as CreateGrid sets them, since they come from
        // the same integer products.
        vertex.m_IsBorder = (p.x == 0.0f || p.x == edgeX || p.z == 0.0f || p.z == edgeZ) ? 1 : 0;
    }
}

void CTerrainGround::MarkSteepTiles()
{
    const Vector3 down(0.0f, -1.0f, 0.0f);
    for (size_t i = 0; i < m_Tiles.size() && i < m_BlockedTiles.size(); ++i) {
        const STerrainTile& tile = m_Tiles[i];
        Vector3 mean((tile.m_Normal1.x + tile.m_Normal2.x) / 2.0f, (tile.m_Normal1.y + tile.m_Normal2.y) / 2.0f,
                     (tile.m_Normal1.z + tile.m_Normal2.z) / 2.0f);
        // The mean is not brought back to unit length, so a fold between the two triangles counts
        // as steepness too. Both halves tilted by 20 degrees give about 0.94 and stay free; 30
        // degrees give about 0.87 and block. Flags set by BlockTiles are overwritten.
        m_BlockedTiles[i] = Vec3Dot(mean, down) > 0.9f ? 0 : 1;
    }
}

bool CTerrainGround::IsTileInMap(int x, int z) const
{
    return x >= 0 && z >= 0 && x < m_Desc.m_DimX && z < m_Desc.m_DimZ && !m_Tiles.empty();
}

void CTerrainGround::SetTilesBlocked(int x0, int z0, int x1, int z1, uint8_t blocked)
{
    // Only the part of the rectangle inside the map; the loops never leave it.
    const int fromX = std::max(x0, 0), toX = std::min(x1, m_Desc.m_DimX - 1);
    const int fromZ = std::max(z0, 0), toZ = std::min(z1, m_Desc.m_DimZ - 1);
    if (m_BlockedTiles.empty())
        return;
    for (int z = fromZ; z <= toZ; ++z)
        for (int x = fromX; x <= toX; ++x)
            m_BlockedTiles[size_t(TileIndex(x, z))] = blocked;
}

void CTerrainGround::BlockTiles(int x0, int z0, int x1, int z1)
{
    SetTilesBlocked(x0, z0, x1, z1, 1);
}

void CTerrainGround::UnblockTiles(int x0, int z0, int x1, int z1)
{
    SetTilesBlocked(x0, z0, x1, z1, 0);
}

bool CTerrainGround::IsTileBlocked(int x, int z) const
{
    return IsTileInMap(x, z) && m_BlockedTiles[size_t(TileIndex(x, z))] != 0;
}

// Both corners belong to the rectangle. Tiles outside the map do not count, so a rectangle wholly
// outside is free.
bool CTerrainGround::AreTilesFree(int x0, int z0, int x1, int z1) const
{
    const int fromX = std::max(x0, 0), toX = std::min(x1, m_Desc.m_DimX - 1);
    const int fromZ = std::max(z0, 0), toZ = std::min(z1, m_Desc.m_DimZ - 1);
    for (int z = fromZ; z <= toZ; ++z)
        for (int x = fromX; x <= toX; ++x)
            if (IsTileBlocked(x, z))
                return false;
    return true;
}

bool CTerrainGround::AreTilesFlat(int x0, int z0, int x1, int z1) const
{
    const Vector3 down(0.0f, -1.0f, 0.0f);
    const int fromX = std::max(x0, 0), toX = std::min(x1, m_Desc.m_DimX - 1);
    const int fromZ = std::max(z0, 0), toZ = std::min(z1, m_Desc.m_DimZ - 1);
    for (int z = fromZ; z <= toZ; ++z) {
        for (int x = fromX; x <= toX; ++x) {
            const STerrainTile* tile = GetTile(x, z);
            if (tile && (tile->m_Normal1 != down || tile->m_Normal2 != down))
                return false;
        }
    }
    return true;
}

STerrainTile* CTerrainGround::GetTile(int x, int z)
{
    return IsTileInMap(x, z) ? &m_Tiles[size_t(TileIndex(x, z))] : nullptr;
}

const STerrainTile* CTerrainGround::GetTile(int x, int z) const
{
    return IsTileInMap(x, z) ? &m_Tiles[size_t(TileIndex(x, z))] : nullptr;
}

STerrainVertex* CTerrainGround::GetVertex(int x, int z)
{
    if (x < 0 || z < 0 || x > m_Desc.m_DimX || z > m_Desc.m_DimZ || m_Vertices.empty())
        return nullptr;
    return &m_Vertices[size_t(VertexIndex(x, z))];
}

const STerrainVertex* CTerrainGround::GetVertex(int x, int z) const
{
    if (x < 0 || z < 0 || x > m_Desc.m_DimX || z > m_Desc.m_DimZ || m_Vertices.empty())
        return nullptr;
    return &m_Vertices[size_t(VertexIndex(x, z))];
}

void CTerrainGround::UpdateWorldMatrix()
{
    Matrix4 step, result;
    // result and m_WorldMatrix take turns as target so that no product is written over its own
    // operand; a further factor must keep the turns and end in m_WorldMatrix.
    Mat4TranslationVec(m_WorldMatrix, m_Translation);
    Mat4Multiply(result, m_WorldMatrix, Mat4ScalingVec(step, m_Scale));
    Mat4Multiply(m_WorldMatrix, result, Mat4RotationX(step, m_Rotation.x));
    Mat4Multiply(result, m_WorldMatrix, Mat4RotationY(step, m_Rotation.y));
    Mat4Multiply(m_WorldMatrix, result, Mat4RotationZ(step, m_Rotation.z));
}

int CTerrainGround::GetChunkCount() const
{
    if (m_Desc.m_ChunkSize <= 0)
        return 0;
    // One side is enough because CheckBlock admits square maps only. The division drops a
    // remainder: 70 tiles in chunks of 16 give 4 per side.
    const int perSide = m_Desc.m_DimX / m_Desc.m_ChunkSize;
    return perSide * perSide;
}

