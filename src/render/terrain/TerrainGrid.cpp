#include <algorithm>
#include <cmath>

#include "render/terrain/Terrain.h"
#include "render/terrain/TerrainMaths.h"

CTerrain::CTerrain(bool layered, bool softwareProcessing)
    : m_IsLayered(layered), m_IsSoftwareProcessing(softwareProcessing)
{
    Mat4Identity(m_WorldMatrix);
}

CTerrain::~CTerrain()
{
    ReleaseTileTextures();
    ReleaseTexture(m_Water.m_pBaseTexture);
    ReleaseTexture(m_Water.m_pRefractionTexture);
    ReleaseTexture(m_pDetailTexture);
    ReleaseTexture(m_pSnowTexture);
    ReleaseTexture(m_pRainTexture);
}

TextureEntry* CTerrain::LoadTexture(int32_t guid)
{
    return m_pCatalog ? m_pCatalog->LoadTexture(guid) : nullptr;
}

void CTerrain::ReleaseTexture(TextureEntry*& texture)
{
    if (texture && m_pCatalog)
        m_pCatalog->ReleaseTexture(texture);
    texture = nullptr;
}

void CTerrain::ReleaseTileTextures()
{
    for (TextureEntry*& texture : m_TileTextures)
        ReleaseTexture(texture);
    m_TileTextures.clear();
    for (STerrainTile& tile : m_Tiles)
        tile.m_pTexture = nullptr;
}

void CTerrain::ResetWater()
{
    ReleaseTexture(m_Water.m_pBaseTexture);
    ReleaseTexture(m_Water.m_pRefractionTexture);
    m_Water = STerrainWater();
}

void CTerrain::ResetTransform()
{
    m_Translation = Vector3();
    m_Scale = Vector3(1.0f, 1.0f, 1.0f);
    m_Rotation = Vector3();
    m_Desc.m_BuildAreaNormal = std::max(m_Desc.m_BuildAreaNormal, m_Desc.m_PathNormal);
    CreateGrid();
}

void CTerrain::CreateGrid()
{
    // BuildChunks makes the index buffer and the chunks once a device is there; chunks of the
    // earlier grid would name tiles that are gone.
    DestroyChunks();
    ReleaseTileTextures();
    m_Quadtree = CTerrainQuadtree();

    const int dimX = m_Desc.m_DimX;
    const int dimZ = m_Desc.m_DimZ;
    m_Vertices.assign(size_t(dimX + 1) * size_t(dimZ + 1), STerrainVertex());
    for (int z = 0; z <= dimZ; ++z)
        for (int x = 0; x <= dimX; ++x)
            m_Vertices[size_t(VertexIndex(x, z))].m_Position =
                Vector3(float(x * m_Desc.m_SizeX), 0.0f, float(z * m_Desc.m_SizeZ));

    m_Tiles.assign(size_t(dimX) * size_t(dimZ), STerrainTile());
    for (int z = 0; z < dimZ; ++z)
        for (int x = 0; x < dimX; ++x)
            ComputeTileNormals(x, z);
    m_BlockedTiles.assign(m_Tiles.size(), 0);

    ComputeTileUVs();
    ComputeVertexLighting();
}

void CTerrain::ComputeTileNormals(int x, int z)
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

void CTerrain::ComputeTileUVs()
{
    const int t = m_Desc.m_TextureTiling;
    if (t <= 0)
        return;
    static const int kCornerK[TERRAIN_TILE_CORNERS] = {0, 0, 1, 1};
    static const int kCornerL[TERRAIN_TILE_CORNERS] = {0, 1, 0, 1};
    for (int z = 0; z < m_Desc.m_DimZ; ++z) {
        for (int x = 0; x < m_Desc.m_DimX; ++x) {
            STerrainTile& tile = m_Tiles[size_t(TileIndex(x, z))];
            for (int c = 0; c < TERRAIN_TILE_CORNERS; ++c) {
                tile.m_U[c] = float((x % t) + kCornerK[c]) / float(t);
                tile.m_V[c] = 1.0f - float((z % t) + kCornerL[c]) / float(t);
            }
        }
    }
}

void CTerrain::ComputeWaterAlpha()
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
            float a = std::sqrt((level - y) / float(m_Water.m_MaxDepth)) * 255.0f;
            // A depth of 0 or below in the block gives no number here: deepest water.
            if (!(a < 255.0f))
                a = 255.0f;
            alpha = std::min(std::max(int(a), minAlpha), maxAlpha);
        }
        vertex.m_WaterAlpha = alpha;
        const Vector3& p = vertex.m_Position;
        vertex.m_IsBorder = (p.x == 0.0f || p.x == edgeX || p.z == 0.0f || p.z == edgeZ) ? 1 : 0;
    }
}

void CTerrain::MarkSteepTiles()
{
    const Vector3 down(0.0f, -1.0f, 0.0f);
    for (size_t i = 0; i < m_Tiles.size() && i < m_BlockedTiles.size(); ++i) {
        const STerrainTile& tile = m_Tiles[i];
        Vector3 mean((tile.m_Normal1.x + tile.m_Normal2.x) / 2.0f, (tile.m_Normal1.y + tile.m_Normal2.y) / 2.0f,
                     (tile.m_Normal1.z + tile.m_Normal2.z) / 2.0f);
        m_BlockedTiles[i] = Vec3Dot(mean, down) > 0.9f ? 0 : 1;
    }
}

bool CTerrain::IsTileInMap(int x, int z) const
{
    return x >= 0 && z >= 0 && x < m_Desc.m_DimX && z < m_Desc.m_DimZ && !m_Tiles.empty();
}

void CTerrain::SetTilesBlocked(int x0, int z0, int x1, int z1, uint8_t blocked)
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

void CTerrain::BlockTiles(int x0, int z0, int x1, int z1)
{
    SetTilesBlocked(x0, z0, x1, z1, 1);
}

void CTerrain::UnblockTiles(int x0, int z0, int x1, int z1)
{
    SetTilesBlocked(x0, z0, x1, z1, 0);
}

bool CTerrain::IsTileBlocked(int x, int z) const
{
    return IsTileInMap(x, z) && m_BlockedTiles[size_t(TileIndex(x, z))] != 0;
}

bool CTerrain::AreTilesFree(int x0, int z0, int x1, int z1) const
{
    const int fromX = std::max(x0, 0), toX = std::min(x1, m_Desc.m_DimX - 1);
    const int fromZ = std::max(z0, 0), toZ = std::min(z1, m_Desc.m_DimZ - 1);
    for (int z = fromZ; z <= toZ; ++z)
        for (int x = fromX; x <= toX; ++x)
            if (IsTileBlocked(x, z))
                return false;
    return true;
}

bool CTerrain::AreTilesFlat(int x0, int z0, int x1, int z1) const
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

STerrainTile* CTerrain::GetTile(int x, int z)
{
    return IsTileInMap(x, z) ? &m_Tiles[size_t(TileIndex(x, z))] : nullptr;
}

const STerrainTile* CTerrain::GetTile(int x, int z) const
{
    return IsTileInMap(x, z) ? &m_Tiles[size_t(TileIndex(x, z))] : nullptr;
}

STerrainVertex* CTerrain::GetVertex(int x, int z)
{
    if (x < 0 || z < 0 || x > m_Desc.m_DimX || z > m_Desc.m_DimZ || m_Vertices.empty())
        return nullptr;
    return &m_Vertices[size_t(VertexIndex(x, z))];
}

const STerrainVertex* CTerrain::GetVertex(int x, int z) const
{
    if (x < 0 || z < 0 || x > m_Desc.m_DimX || z > m_Desc.m_DimZ || m_Vertices.empty())
        return nullptr;
    return &m_Vertices[size_t(VertexIndex(x, z))];
}

void CTerrain::CopyGridTo(CTerrain& other) const
{
    other.m_Desc.m_DimX = m_Desc.m_DimX;
    other.m_Desc.m_DimZ = m_Desc.m_DimZ;
    other.m_Desc.m_SizeX = m_Desc.m_SizeX;
    other.m_Desc.m_SizeZ = m_Desc.m_SizeZ;
    // The other terrain's arrays always take this grid's size, also when it had a grid of
    // another size before. Textures stay referenced by this terrain alone.
    other.ReleaseTileTextures();
    other.m_Vertices = m_Vertices;
    other.m_Tiles = m_Tiles;
    if (other.m_BlockedTiles.size() != other.m_Tiles.size())
        other.m_BlockedTiles.assign(other.m_Tiles.size(), 0);
    other.m_Quadtree = CTerrainQuadtree();
}

void CTerrain::UpdateWorldMatrix()
{
    Matrix4 step, result;
    Mat4TranslationVec(m_WorldMatrix, m_Translation);
    Mat4Multiply(result, m_WorldMatrix, Mat4ScalingVec(step, m_Scale));
    Mat4Multiply(m_WorldMatrix, result, Mat4RotationX(step, m_Rotation.x));
    Mat4Multiply(result, m_WorldMatrix, Mat4RotationY(step, m_Rotation.y));
    Mat4Multiply(m_WorldMatrix, result, Mat4RotationZ(step, m_Rotation.z));
}

int CTerrain::GetChunkCount() const
{
    if (m_Desc.m_ChunkSize <= 0)
        return 0;
    const int perSide = m_Desc.m_DimX / m_Desc.m_ChunkSize;
    return perSide * perSide;
}

void CTerrain::BuildQuadtree()
{
    m_Quadtree = CTerrainQuadtree();
    if (HasGrid())
        m_Quadtree.Build(*this, 0, 0, m_Desc.m_DimX, 1);
}

void CTerrain::UpdateVisibility(const ITerrainFrustum& frustum)
{
    m_Quadtree.UpdateVisibility(*this, frustum);
}
