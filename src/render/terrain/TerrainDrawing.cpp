// CTerrain: the tile pass, the splat pass and the border wall. Everything walks the lists of
// the quadtree's last visibility pass.
#include "engine/device/TextureEntry.h"
#include "render/terrain/Terrain.h"

namespace {

// The grey checkerboard of tiles without texture (alpha byte 0).
constexpr uint32_t kCheckerOdd = 0x00787878u;   // (120, 120, 120)
constexpr uint32_t kCheckerEven = 0x00DCDCDCu;  // (220, 220, 220)
constexpr uint32_t kBorderColour = 0xFF000000u;
// Every wall's foot lies at this height, so the walls hide the gap under the map's edge only while
// the ground there stays above -500.
constexpr float kBorderDepth = -500.0f;
constexpr uint32_t kTilePrimitives = 2;

void SetStage(IGfxDevice* d, uint32_t stage, uint32_t state, uint32_t value)
{
    d->SetTextureStageState(stage, state, value);
}

}  // namespace

// Draws the visible nodes tile by tile from m_Vertices and m_Tiles, without the chunk buffers, so
// it works before any chunk is built. The colours are m_LitColor, so this pass shows no fog
// fading; that goes through m_ShownColor.
void CTerrain::RenderTiles(CRenderDevice& device)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d)
        return;
    device.ApplyStateBlock("TerrainTiles");
    device.SetWorldTransform(m_WorldMatrix);
    const int row = m_Desc.m_DimX + 1;
    for (int32_t index : m_Quadtree.VisibleNodes()) {
        const STerrainQuadNode& node = m_Quadtree.Node(index);
        for (int x = node.m_X; x < node.m_X + node.m_Size; ++x) {
            for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z) {
                const STerrainTile& tile = m_Tiles[size_t(TileIndex(x, z))];
                const int v = VertexIndex(x, z);
                // Strip order (x, z), (x, z + 1), (x + 1, z), (x + 1, z + 1). With m_DimX = 64 a
                // row has 65 vertices, so v = 67 gives 67, 132, 68, 133. m_U and m_V are stored in
                // this same corner order by ComputeTileUVs.
                const int corners[TERRAIN_TILE_CORNERS] = {v, v + row, v + 1, v + row + 1};
                ColouredVertex strip[TERRAIN_TILE_CORNERS];
                // A catalogue entry can be there without a device texture; such a tile is drawn as
                // checkerboard too.
                const bool textured = tile.m_pTexture && tile.m_pTexture->texture;
                d->SetTexture(0, textured ? tile.m_pTexture->texture : nullptr);
                for (int c = 0; c < TERRAIN_TILE_CORNERS; ++c) {
                    const STerrainVertex& vertex = m_Vertices[size_t(corners[c])];
                    const uint32_t colour = textured ? vertex.m_LitColor : ((x + z) % 2 ? kCheckerOdd : kCheckerEven);
                    strip[c] = ColouredVertex{vertex.m_Position.x, vertex.m_Position.y, vertex.m_Position.z, colour, 0,
                                              textured ? tile.m_U[c] : 0.0f, textured ? tile.m_V[c] : 0.0f};
                }
                device.DrawTriangleStrip(strip, TERRAIN_TILE_CORNERS);
            }
        }
    }
    d->SetTexture(0, nullptr);
}

// Fills each visible tile with the one colour that colourOf returns for it. colourOf is required
// and nothing is drawn without it; label is optional. Both are called once per visited tile, in
// the middle of the pass.
void CTerrain::RenderHighlight(CRenderDevice& device, const std::function<uint32_t(int, int)>& colourOf,
                               const std::function<void(int, int, const Vector3&)>& label)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d || !colourOf)
        return;
    device.ApplyStateBlock("Highlight");
    device.SetWorldTransform(m_WorldMatrix);
    d->SetTexture(0, nullptr);
    const int row = m_Desc.m_DimX + 1;
    for (int32_t index : m_Quadtree.VisibleNodes()) {
        const STerrainQuadNode& node = m_Quadtree.Node(index);
        for (int x = node.m_X; x < node.m_X + node.m_Size; ++x) {
            for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z) {
                const int v = VertexIndex(x, z);
                const int corners[TERRAIN_TILE_CORNERS] = {v, v + row, v + 1, v + row + 1};
                const uint32_t colour = colourOf(x, z);
                ColouredVertex strip[TERRAIN_TILE_CORNERS];
                for (int c = 0; c < TERRAIN_TILE_CORNERS; ++c) {
                    const Vector3& at = m_Vertices[size_t(corners[c])].m_Position;
                    strip[c] = ColouredVertex{at.x, at.y, at.z, colour, 0, 0.0f, 0.0f};
                }
                device.DrawTriangleStrip(strip, TERRAIN_TILE_CORNERS);
                // The label's anchor is the corner (x, z + 1) in the terrain's own space, before
                // m_WorldMatrix is applied.
                if (label)
                    label(x, z, m_Vertices[size_t(v + row)].m_Position);
            }
        }
    }
}

// Draws the visible chunks from their vertex buffers and the one index buffer they share. Without
// that index buffer nothing is drawn, so BuildChunks has to run first.
void CTerrain::RenderSplat(CRenderDevice& device)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d || !m_IndexBuffer)
        return;
    device.ApplyStateBlock("TerrainSplat");
    device.SetWorldTransform(m_WorldMatrix);
    for (int32_t index : m_Quadtree.VisibleChunkNodes()) {
        const int32_t chunk = m_Quadtree.Node(index).m_ChunkIndex;
        // A node can carry an index that names no chunk, a negative one for instance; it is
        // skipped.
        if (chunk >= 0 && size_t(chunk) < m_Chunks.size())
            RenderChunkSplat(device, m_Chunks[size_t(chunk)]);
    }
    // The chunks leave stage 0 on coordinate set 2 or 0 and their buffers bound. Each stage goes
    // back to its own set, and the device lets go of the textures and buffers, so that later draws
    // don't pick them up.
    SetStage(d, 0, D3DTSS_TEXCOORDINDEX, 0);
    SetStage(d, 1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
}

void CTerrain::RenderChunkSplat(CRenderDevice& device, STerrainChunk& chunk)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!chunk.m_VertexBuffer)
        return;
    const int cs = m_Desc.m_ChunkSize, n = cs + 1;
    // The range is in vertices and includes both ends: with a chunk size of 16 and m_FirstX = 32
    // it runs from 32 to 48, the 17 of n. Neighbouring chunks both update their shared edge, but
    // the first update moves the cell's time on, so the second finds no whole step left and the
    // fade doesn't run double.
    UpdateFogColours(m_pFog, m_WorldTime, chunk.m_FirstX, chunk.m_FirstZ, chunk.m_FirstX + cs, chunk.m_FirstZ + cs);
    // Has to follow the fog update, or the buffer would show the colours of the frame before.
    WriteChunkVertices(chunk, true);
    d->SetStreamSource(0, chunk.m_VertexBuffer, sizeof(STerrainChunkVertex));
    d->SetIndices(m_IndexBuffer, 0);
    d->SetVertexShader(FVF_TERRAIN_CHUNK);
    // Visible tiles that follow each other in the list and in the buffer go in one draw.
    auto drawTiles = [&](const std::vector<int32_t>& ks) {
        // ks holds tile positions within the chunk, and m_TileList turns them into indices of
        // m_Tiles. With ks = {3, 4, 5, 9}, all visible, the draws are 3 to 5 and then 9; with tile
        // 4 hidden they are 3, 5 and 9. An unsorted list still draws correctly, just in more
        // calls.
        size_t i = 0;
        while (i < ks.size()) {
            if (!m_Tiles[size_t(chunk.m_TileList[size_t(ks[i])])].m_IsVisible) {
                ++i;
                continue;
            }
            const int32_t first = ks[i];
            int32_t count = 1;
            while (i + size_t(count) < ks.size() && ks[i + size_t(count)] == first + count &&
                   m_Tiles[size_t(chunk.m_TileList[size_t(first + count)])].m_IsVisible)
                ++count;
            // The index buffer holds the tiles in the order of their positions, so a run starts at
            // first * TERRAIN_TILE_INDICES. The vertex range is the whole chunk, n * n, whichever
            // tiles are drawn.
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(n * n), uint32_t(first * TERRAIN_TILE_INDICES),
                                    uint32_t(count) * kTilePrimitives);
            i += size_t(count);
        }
    };
    static thread_local std::vector<int32_t> allTiles;
    // The list is kept between calls and shared by all terrains on the thread, so it is refilled
    // when a chunk size differs from the last one.
    if (allTiles.size() != size_t(cs * cs)) {
        allTiles.resize(size_t(cs * cs));
        for (int k = 0; k < cs * cs; ++k)
            allTiles[size_t(k)] = k;
    }

    // Base layer.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    SetStage(d, 0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    SetStage(d, 0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
    SetStage(d, 0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTexture(0, chunk.m_BaseTexture);
    d->SetTexture(1, nullptr);
    drawTiles(allTiles);

    if (!m_IsLayered) {
        IGfxTexture* detail = m_pDetailTexture ? m_pDetailTexture->texture : nullptr;
        if (!detail)
            return;
        // result = detail x (1 - detail) + ground x detail: the grain brightens and darkens.
        d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        // Per channel, detail 0.5 over ground 0.2 gives 0.25 + 0.10 = 0.35, brighter; over ground
        // 0.8 it gives 0.25 + 0.40 = 0.65, darker. Ground equal to the detail stays as it is.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVSRCCOLOR);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        SetStage(d, 0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        SetStage(d, 0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        SetStage(d, 0, D3DTSS_TEXCOORDINDEX, 2);
        d->SetTexture(0, detail);
        drawTiles(allTiles);
        d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        return;
    }
    if (chunk.m_Layers.empty())
        return;
    // Each layer is blended over what is already there, so the order of m_Layers decides which one
    // ends on top. Stage 0 takes the ground texture with set 2, stage 1 the layer's alpha map with
    // set 1.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetStage(d, 0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetStage(d, 0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    SetStage(d, 0, D3DTSS_TEXCOORDINDEX, 2);
    SetStage(d, 1, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    SetStage(d, 1, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
    SetStage(d, 1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    for (const STerrainLayer& layer : chunk.m_Layers) {
        for (const STerrainLayerTexture& texture : layer.m_Textures) {
            if (!texture.m_pTexture || !texture.m_pTexture->texture)
                continue;
            d->SetTexture(0, texture.m_pTexture->texture);
            d->SetTexture(1, layer.m_AlphaMap);
            // Only the tiles that use this texture are drawn; the alpha map is the same for all
            // textures of the layer.
            drawTiles(texture.m_Tiles);
        }
    }
    // The next chunk's base layer needs depth writes again. The early returns above leave before
    // they are turned off.
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d->SetTexture(1, nullptr);
}

void CTerrain::RenderBorder(CRenderDevice& device)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d)
        return;
    device.ApplyStateBlock("TerrainTiles");
    device.SetWorldTransform(m_WorldMatrix);
    d->SetRenderState(D3DRS_FOGENABLE, 0);
    d->SetTexture(0, nullptr);
    const int dimX = m_Desc.m_DimX, dimZ = m_Desc.m_DimZ;
    // One wall segment between two neighbouring edge vertices, from the ground down to
    // kBorderDepth. Where the water stands higher than the ground the wall starts at the water
    // level: ground 12 and water 30 give a top of 30.
    auto wall = [&](int ax, int az, int bx, int bz) {
        const Vector3& a = m_Vertices[size_t(VertexIndex(ax, az))].m_Position;
        const Vector3& b = m_Vertices[size_t(VertexIndex(bx, bz))].m_Position;
        const float level = m_Water.m_Level;
        const ColouredVertex strip[4] = {{a.x, std::max(a.y, level), a.z, kBorderColour, 0, 0, 0},
                                         {b.x, std::max(b.y, level), b.z, kBorderColour, 0, 0, 0},
                                         {a.x, kBorderDepth, a.z, kBorderColour, 0, 0, 0},
                                         {b.x, kBorderDepth, b.z, kBorderColour, 0, 0, 0}};
        device.DrawTriangleStrip(strip, 4);
    };
    for (int32_t index : m_Quadtree.VisibleNodes()) {
        const STerrainQuadNode& node = m_Quadtree.Node(index);
        for (int x = node.m_X; x < node.m_X + node.m_Size; ++x) {
            for (int z = node.m_Z; z < node.m_Z + node.m_Size; ++z) {
                // The four calls run the same way round the map: along z = 0 with rising x, x =
                // dimX with rising z, z = dimZ with falling x, x = 0 with falling z. That gives
                // all walls the same winding seen from outside; swapping the ends of one would
                // turn it round for culling. A corner tile gets two walls.
                if (x == 0)
                    wall(0, z + 1, 0, z);
                if (x == dimX - 1)
                    wall(dimX, z, dimX, z + 1);
                if (z == 0)
                    wall(x, 0, x + 1, 0);
                if (z == dimZ - 1)
                    wall(x + 1, dimZ, x, dimZ);
            }
        }
    }
}
