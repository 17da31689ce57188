// CTerrain: its textures from the catalogue, the texture coordinates, the grid copy and the
// quadtree.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/maths/GeometricTests.h"
#include "render/terrain/Terrain.h"
#include "world/TerrainMaths.h"

namespace {

// The starting hit of the segment query: no ground point lies this far out.
const Vector3 kNoHit(800000.0f, 800000.0f, 800000.0f);

}  // namespace

CTerrain::CTerrain(bool layered, bool softwareProcessing)
    : CTerrainGround(layered), m_IsSoftwareProcessing(softwareProcessing)
{
}

// The textures go back through m_pCatalog, so the catalogue has to outlive the terrain.
CTerrain::~CTerrain()
{
    ReleaseTileTextures();
    ReleaseTexture(m_pWaterBaseTexture);
    ReleaseTexture(m_pWaterRefractionTexture);
    ReleaseTexture(m_pDetailTexture);
    ReleaseTexture(m_pSnowTexture);
    ReleaseTexture(m_pRainTexture);
}

// Gives null without a catalogue. Any other result is a reference that has to go back through
// ReleaseTexture.
TextureEntry* CTerrain::LoadTexture(int32_t guid)
{
    return m_pCatalog ? m_pCatalog->LoadTexture(guid) : nullptr;
}

// Clears the caller's pointer as well, so releasing twice does no harm.
void CTerrain::ReleaseTexture(TextureEntry*& texture)
{
    if (texture && m_pCatalog)
        m_pCatalog->ReleaseTexture(texture);
    texture = nullptr;
}

// m_TileTextures holds the references and the tiles only borrow the pointers. Both are cleared
// together, or RenderTiles would follow entries already given back.
void CTerrain::ReleaseTileTextures()
{
    for (TextureEntry*& texture : m_TileTextures)
        ReleaseTexture(texture);
    m_TileTextures.clear();
    for (STerrainTile& tile : m_Tiles)
        tile.m_pTexture = nullptr;
}

// Spreads one texture over t x t tiles. With t = 4, tile (6, 1) gets U 0.5 to 0.75, and V 0.75 at
// its z edge and 0.5 at z + 1, as V falls while z rises. The last tile of a repeat ends at U = 1,
// not 0. With t of 0 or less the coordinates stay untouched.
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

// Of the description only the dimensions and tile sizes are copied; the tiling and chunk size stay
// the other terrain's own.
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
    // The copied tiles carry this terrain's texture pointers without references, so they hold only
    // until this terrain releases its tile textures.
    other.m_Tiles = m_Tiles;
    // Blocked flags survive when the tile count is unchanged; otherwise they all start at 0.
    if (other.m_BlockedTiles.size() != other.m_Tiles.size())
        other.m_BlockedTiles.assign(other.m_Tiles.size(), 0);
    // The copy needs its own BuildQuadtree before it can be culled or picked.
    other.m_Quadtree = CTerrainQuadtree();
}

// Starts from an empty tree, so without a grid it stays empty and IntersectSegment finds nothing.
void CTerrain::BuildQuadtree()
{
    m_Quadtree = CTerrainQuadtree();
    if (HasGrid())
        m_Quadtree.Build(*this, 0, 0, m_Desc.m_DimX, 1);
}

// Has to run before the draw passes and before picking, as both walk the node lists it leaves.
void CTerrain::UpdateVisibility(const ITerrainFrustum& frustum)
{
    m_Quadtree.UpdateVisibility(*this, frustum);
}

void CTerrain::OnGridCreated()
{
    // BuildChunks makes the index buffer and the chunks once a device is there; chunks of the
    // earlier grid would name tiles that are gone.
    DestroyChunks();
    ReleaseTileTextures();
    m_Quadtree = CTerrainQuadtree();
    ComputeTileUVs();
    // Lights the grid as created; LoadLevelTerrain runs this again once the heights are read.
    ComputeVertexLighting();
}

void CTerrain::OnWaterReleased()
{
    ReleaseTexture(m_pWaterBaseTexture);
    ReleaseTexture(m_pWaterRefractionTexture);
}

// Takes over the caller's references. The old ones are released first, so an entry that is already
// set must come with a new reference.
void CTerrain::SetWaterTextures(TextureEntry* base, TextureEntry* refraction)
{
    OnWaterReleased();
    m_pWaterBaseTexture = base;
    m_pWaterRefractionTexture = refraction;
}

// Overwrites both pointers without a release, so earlier water textures have to go through
// OnWaterReleased first.
void CTerrain::OnWaterRead()
{
    m_pWaterBaseTexture = LoadTexture(int32_t(m_Water.m_BaseTextureGUID));
    m_pWaterRefractionTexture = LoadTexture(int32_t(m_Water.m_RefractionTextureGUID));
}

void CTerrain::OnTileTexturesRead()
{
    ReleaseTileTextures();
    // One reference per distinct texture, however many tiles show it.
    std::map<int32_t, TextureEntry*> loaded;
    for (STerrainTile& tile : m_Tiles) {
        auto found = loaded.find(tile.m_TextureGUID);
        if (found == loaded.end()) {
            // A failed load is remembered as null, so its GUID is tried once however many tiles
            // name it. Those tiles are drawn as checkerboard.
            found = loaded.emplace(tile.m_TextureGUID, LoadTexture(tile.m_TextureGUID)).first;
            if (found->second)
                m_TileTextures.push_back(found->second);
        }
        tile.m_pTexture = found->second;
    }
}

// Finds the ground point nearest to start, but only among the nodes of the last visibility pass.
// When it returns false, hit is the far point kNoHit and not a usable position.
bool CTerrain::IntersectSegment(const Vector3& start, const Vector3& end, Vector3& hit) const
{
    hit = kNoHit;
    if (m_Quadtree.IsEmpty() || m_Vertices.empty())
        return false;
    Vector3 direction, diff;
    direction = TerrainUnitOrZero(Vec3Subtract(diff, end, start));
    // From a start at the origin this is about 1,385,641, so any nearer ground point replaces it.
    float bestDistance = Vec3Length(Vec3Subtract(diff, hit, start));
    const int r = m_Desc.m_DimX + 1;

    auto testTile = [&](int x, int z) {
        const int v = VertexIndex(x, z);
        const Vector3& p00 = m_Vertices[size_t(v)].m_Position;
        const Vector3& p10 = m_Vertices[size_t(v + 1)].m_Position;
        const Vector3& p01 = m_Vertices[size_t(v + r)].m_Position;
        const Vector3& p11 = m_Vertices[size_t(v + r + 1)].m_Position;
        // Both triangles share the diagonal p01 to p10, as in the strips of RenderTiles, so
        // picking meets the same surface that is drawn.
        const Vector3* triangles[2][3] = {{&p01, &p00, &p10}, {&p01, &p10, &p11}};
        for (const auto& tri : triangles) {
            float t = 0.0f, u = 0.0f, w = 0.0f;
            if (!IntersectRayTriangle(start, direction, *tri[0], *tri[1], *tri[2], t, u, w))
                continue;
            const Vector3 point(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z);
            const float distance = Vec3Length(Vec3Subtract(diff, point, start));
            if (distance < bestDistance) {
                bestDistance = distance;
                hit = point;
            }
        }
    };

    // Depth first from each visible node; a node the line misses is skipped whole.
    std::vector<int32_t> pending;
    for (int32_t index : m_Quadtree.VisibleNodes()) {
        pending.push_back(index);
        while (!pending.empty()) {
            const STerrainQuadNode& node = m_Quadtree.Node(pending.back());
            pending.pop_back();
            float distance = 0.0f;
            // The sphere test comes before the corners are worked out, so most of the box work is
            // spent only on nodes that pass it.
            if (!IntersectRaySphere(start, end, node.m_Center, node.m_Radius, distance))
                continue;
            Vector3 corners[8];
            node.GetCorners(corners);
            if (!IntersectRayBox(start, end, corners, distance))
                continue;
            if (node.m_IsLeaf) {
                for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z)
                    for (int x = node.m_X; x < node.m_X + node.m_Size; ++x)
                        testTile(x, z);
                continue;
            }
            // Reversed, so the children come off the stack in their own order.
            for (int child = 3; child >= 0; --child)
                pending.push_back(node.m_FirstChild + child);
        }
    }
    return hit != kNoHit;
}
