// CTerrain: building the chunks, their pictures and their device buffers.
#include <algorithm>
#include <map>

#include "core/Logger.h"
#include "engine/device/TextureEntry.h"
#include "engine/device/TexturePixels.h"
#include "render/terrain/Terrain.h"

namespace {

// The grain drawn over the ground in simple quality.
constexpr const char* kDetailTextureFile = "Data/Textures/Detail/Detail.bmp";

// One channel of a texel under a mask, widened to 8 bits.
uint8_t Expand(uint32_t texel, uint32_t mask)
{
    // A format without this channel reads as full intensity; the test also keeps the shift loop
    // below from running without end.
    if (!mask)
        return 0xFF;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    const uint32_t max = mask >> shift;
    // Scaling by the channel's maximum maps full to 255: mask 0x07E0 has shift 5 and maximum 63,
    // so a value of 31 becomes 31 * 255 / 63 = 125.
    return uint8_t(((texel & mask) >> shift) * 255u / max);
}

// The top level of a texture as 0xAARRGGBB texels; false for formats other than 16 and 32 bits
// or a texture that cannot be read.
bool ReadPicture(IGfxTexture* texture, STerrainPicture& out)
{
    GfxSurfaceDesc desc;
    if (!texture || GfxFailed(texture->GetLevelDesc(0, &desc)))
        return false;
    PixelFormatInfo info;
    GetPixelFormatInfo(desc.Format, info);
    // The format is checked before the lock, so no early return leaves the texture locked.
    if (info.bits != 16 && info.bits != 32)
        return false;
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return false;
    out.m_Width = int32_t(desc.Width);
    out.m_Height = int32_t(desc.Height);
    out.m_Texels.resize(size_t(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        // Rows are stepped by the pitch, which may be larger than the width times the texel size.
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (uint32_t x = 0; x < desc.Width; ++x) {
            uint32_t texel = 0;
            if (info.bits == 16)
                texel = uint32_t(row[x * 2]) | (uint32_t(row[x * 2 + 1]) << 8);
            else
                texel = uint32_t(row[x * 4]) | (uint32_t(row[x * 4 + 1]) << 8) | (uint32_t(row[x * 4 + 2]) << 16) |
                        (uint32_t(row[x * 4 + 3]) << 24);
            // Alpha is forced to opaque, as the base picture mixes colours alone.
            out.m_Texels[size_t(y) * desc.Width + x] = 0xFF000000u | (uint32_t(Expand(texel, info.masks[0])) << 16) |
                                                       (uint32_t(Expand(texel, info.masks[1])) << 8) |
                                                       Expand(texel, info.masks[2]);
        }
    }
    texture->UnlockRect(0);
    return true;
}

// Writes 0xAARRGGBB texels (alpha4: 4-bit alphas with colour 0) into level 0.
template <class TexelAt>
bool WriteTexels(IGfxTexture* texture, int width, int height, TexelAt&& texelAt)
{
    GfxSurfaceDesc desc;
    if (!texture || GfxFailed(texture->GetLevelDesc(0, &desc)))
        return false;
    PixelFormatInfo info;
    GetPixelFormatInfo(desc.Format, info);
    if (info.bits != 16 && info.bits != 32)
        return false;
    GfxLockedRect locked;
    if (GfxFailed(texture->LockRect(0, &locked, nullptr, 0)))
        return false;
    // The size comes from the caller, not from the surface, so it must match the size the texture
    // was created with.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = texelAt(x, y);
            // The texel is taken apart from its low byte up: blue, green, red, alpha.
            const uint32_t v = ConvertTexel(info, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24), true);
            if (info.bits == 16) {
                row[x * 2] = uint8_t(v);
                row[x * 2 + 1] = uint8_t(v >> 8);
            } else {
                for (int b = 0; b < 4; ++b)
                    row[x * 4 + b] = uint8_t(v >> (8 * b));
            }
        }
    }
    texture->UnlockRect(0);
    return true;
}

}  // namespace

void CTerrain::DestroyChunks()
{
    // Clearing the chunks also lets go of the buffers and textures they hold. The detail texture
    // stays, so a rebuild need not load it again.
    m_Chunks.clear();
    m_IndexBuffer.reset();
}

// The order matters: all pictures are computed, then stitched, then uploaded, because stitching
// needs both neighbours complete and the upload drops the processor copies.
void CTerrain::BuildChunks(CRenderDevice* device)
{
    DestroyChunks();
    const int cs = m_Desc.m_ChunkSize;
    if (!HasGrid() || cs <= 0) {
        // The quadtree is rebuilt on this exit too, so it does not go on describing an earlier
        // grid.
        BuildQuadtree();
        return;
    }
    // Software vertex processing has no processed buffer on our devices: chunks draw from their
    // own buffers in both settings.
    const int perSide = m_Desc.m_DimX / cs;
    const int baseX = m_IsLayered ? m_Desc.m_BaseTextureXSize : TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    const int baseY = m_IsLayered ? m_Desc.m_BaseTextureYSize : TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    const int alphaX = m_Desc.m_AlphaTextureXSize, alphaY = m_Desc.m_AlphaTextureYSize;

    // Each tile texture is read back once for the whole build and dropped afterwards.
    std::map<int32_t, STerrainPicture> pictures;
    for (const STerrainTile& tile : m_Tiles)
        if (tile.m_pTexture && !pictures.count(tile.m_TextureGUID)) {
            STerrainPicture picture;
            // A texture that cannot be read gets no entry; the lookup below then returns null and
            // the blend passes over it.
            if (ReadPicture(tile.m_pTexture->texture, picture))
                pictures.emplace(tile.m_TextureGUID, std::move(picture));
        }
    STerrainTextureSource source;
    // The lambda refers to the local map, so source must not outlive this call. Map entries do not
    // move, which keeps the returned pointers valid.
    source.m_PictureOf = [&pictures](int32_t guid) -> const STerrainPicture* {
        const auto it = pictures.find(guid);
        return it == pictures.end() ? nullptr : &it->second;
    };
    // Without a catalogue every texture falls in group 0, which gives one opaque layer with no
    // soft borders.
    source.m_GroupOf = [this](int32_t guid) { return m_pCatalog ? m_pCatalog->GetTextureGroup(guid) : 0; };
    std::map<int32_t, TextureEntry*> textures;
    for (const STerrainTile& tile : m_Tiles)
        if (tile.m_pTexture)
            textures[tile.m_TextureGUID] = tile.m_pTexture;

    m_Chunks.resize(size_t(perSide) * size_t(perSide));
    for (int i = 0; i < perSide * perSide; ++i) {
        STerrainChunk& chunk = m_Chunks[size_t(i)];
        // Chunks are numbered along x first, the order StitchChunkEdges expects. With cs = 16 and
        // DIM_X = 64, chunk 5 gives 80 % 64 = 16 and 16 * (80 / 64) = 16, so it starts at (16,
        // 16). This relies on DIM_X being a multiple of cs.
        chunk.m_FirstX = (i * cs) % m_Desc.m_DimX;
        chunk.m_FirstZ = cs * ((i * cs) / m_Desc.m_DimX);
        chunk.m_TileList.resize(size_t(cs) * size_t(cs));
        for (int k = 0; k < cs * cs; ++k)
            chunk.m_TileList[size_t(k)] = TileIndex(chunk.m_FirstX + k / cs, chunk.m_FirstZ + k % cs);
        ComputeChunkBaseTexels(*this, chunk.m_FirstX, chunk.m_FirstZ, baseX, baseY, source, chunk.m_BaseTexels);
        if (m_IsLayered) {
            ComputeChunkLayers(*this, chunk.m_FirstX, chunk.m_FirstZ, alphaX, alphaY, source, chunk.m_Layers);
            for (STerrainLayer& layer : chunk.m_Layers)
                for (STerrainLayerTexture& t : layer.m_Textures)
                    t.m_pTexture = textures.count(t.m_GUID) ? textures[t.m_GUID] : nullptr;
        }
    }
    StitchChunkEdges(m_Chunks, perSide, baseX, baseY, alphaX, alphaY);

    // Loaded on the first simple-quality build and kept for later ones, so rebuilding takes no
    // second reference.
    if (!m_IsLayered && !m_pDetailTexture && m_pCatalog)
        m_pDetailTexture = m_pCatalog->LoadTextureFile(kDetailTextureFile);
    if (device && device->GetD3DDevice()) {
        IGfxIndexBuffer* indices = nullptr;
        // All chunks share this one buffer, since the indices are chunk-local. They are 16 bits
        // wide, two bytes each, so (cs + 1) * (cs + 1) vertices must not exceed 65536, which
        // allows cs up to 255.
        const uint32_t count = uint32_t(cs * cs * TERRAIN_TILE_INDICES);
        if (GfxSucceeded(device->CreateIndexBuffer(indices, count * 2, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED,
                                                   D3DFMT_INDEX16))) {
            m_IndexBuffer.reset(indices);
            uint8_t* data = nullptr;
            if (GfxSucceeded(indices->Lock(0, count * 2, &data, 0))) {
                // Tile k as two triangles of the strip (x, z), (x, z + 1), (x + 1, z),
                // (x + 1, z + 1), chunk-local, same winding: a list lets neighbouring tiles of
                // one texture go in a single draw.
                const int n = cs + 1;
                auto* out = reinterpret_cast<uint16_t*>(data);
                for (int k = 0; k < cs * cs; ++k) {
                    // With cs = 16 and n = 17, tile 18 is xo = 1, zo = 2, and its corners are a =
                    // 19, b = 20, c = 36 and e = 37.
                    const int xo = k / cs, zo = k % cs;
                    const uint16_t a = uint16_t(xo * n + zo), b = uint16_t(xo * n + zo + 1);
                    const uint16_t c = uint16_t((xo + 1) * n + zo), e = uint16_t((xo + 1) * n + zo + 1);
                    *out++ = a, *out++ = b, *out++ = c;
                    *out++ = c, *out++ = b, *out++ = e;
                }
                indices->Unlock();
            }
        }
        for (STerrainChunk& chunk : m_Chunks)
            UploadChunk(*device, chunk);
    }
    BuildQuadtree();
}

// Each resource is created independently, so a failed one leaves its holder as it was and the rest
// still go up. It must run after the stitching, as the base texels are freed at the end.
void CTerrain::UploadChunk(CRenderDevice& device, STerrainChunk& chunk)
{
    // One vertex more than tiles per side: neighbouring chunks each hold their own copy of the
    // shared border vertices.
    const int n = m_Desc.m_ChunkSize + 1;
    IGfxVertexBuffer* buffer = nullptr;
    if (GfxSucceeded(device.CreateVertexBuffer(buffer, FVF_TERRAIN_CHUNK, uint32_t(n * n) * sizeof(STerrainChunkVertex),
                                               0, D3DPOOL_MANAGED))) {
        chunk.m_VertexBuffer.reset(buffer);
        WriteChunkVertices(chunk, false);
    }
    const int baseX = m_IsLayered ? m_Desc.m_BaseTextureXSize : TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    const int baseY = m_IsLayered ? m_Desc.m_BaseTextureYSize : TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    IGfxTexture* base = nullptr;
    if (GfxSucceeded(device.CreateTexture(base, uint32_t(baseX), uint32_t(baseY), 1, device.m_DefaultTextureFormat))) {
        chunk.m_BaseTexture.reset(base);
        WriteTexels(base, baseX, baseY,
                    [&](int x, int y) { return chunk.m_BaseTexels[size_t(y) * size_t(baseX) + size_t(x)]; });
    }
    const int alphaX = m_Desc.m_AlphaTextureXSize, alphaY = m_Desc.m_AlphaTextureYSize;
    for (STerrainLayer& layer : chunk.m_Layers) {
        IGfxTexture* alpha = nullptr;
        // A layer whose map cannot be created keeps its processor alphas, because the release
        // below is skipped.
        if (GfxFailed(device.CreateTexture(alpha, uint32_t(alphaX), uint32_t(alphaY), 1, D3DFMT_A4R4G4B4)))
            continue;
        layer.m_AlphaMap.reset(alpha);
        WriteTexels(alpha, alphaX, alphaY, [&](int x, int y) {
            const uint32_t a = layer.m_Alpha[size_t(y) * size_t(alphaX) + size_t(x)];
            // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 0x88
            // and 15 becomes 0xFF, so full alpha stays full.
            return (a * 17u) << 24;
        });
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<uint8_t>().swap(layer.m_Alpha);
    }
    // On the device now: the processor copy goes.
    std::vector<uint32_t>().swap(chunk.m_BaseTexels);
}

// With coloursOnly the positions and coordinates already in the buffer stay, so a new buffer must
// first be filled with coloursOnly false, as UploadChunk does. The lock uses no discard flag for
// the same reason.
void CTerrain::WriteChunkVertices(STerrainChunk& chunk, bool coloursOnly)
{
    if (!chunk.m_VertexBuffer)
        return;
    const int cs = m_Desc.m_ChunkSize, n = cs + 1;
    uint8_t* data = nullptr;
    // A buffer that cannot be locked keeps its previous vertices.
    if (GfxFailed(chunk.m_VertexBuffer->Lock(0, uint32_t(n * n) * sizeof(STerrainChunkVertex), &data, 0)))
        return;
    auto* out = reinterpret_cast<STerrainChunkVertex*>(data);
    const float bx = float(m_IsLayered ? m_Desc.m_BaseTextureXSize : TERRAIN_SIMPLE_BASE_TEXTURE_SIZE);
    const float by = float(m_IsLayered ? m_Desc.m_BaseTextureYSize : TERRAIN_SIMPLE_BASE_TEXTURE_SIZE);
    const float ax = float(m_Desc.m_AlphaTextureXSize), ay = float(m_Desc.m_AlphaTextureYSize);
    // The lower bound of 1 prevents a division by zero below.
    const float t = float(std::max(1, m_Desc.m_TextureTiling));
    for (int xo = 0; xo <= cs; ++xo) {
        for (int zo = 0; zo <= cs; ++zo) {
            const STerrainVertex& v = m_Vertices[size_t(VertexIndex(chunk.m_FirstX + xo, chunk.m_FirstZ + zo))];
            // The layout xo * n + zo must agree with the index buffer built in BuildChunks.
            STerrainChunkVertex& o = out[xo * n + zo];
            o.diffuse = v.m_ShownColor;
            if (coloursOnly)
                continue;
            o.x = v.m_Position.x;
            o.y = v.m_Position.y;
            o.z = v.m_Position.z;
            // The chunk's corners fall on the centres of the corner texels.
            o.u0 = 1.0f / (2.0f * bx) + float(xo) * (1.0f - 1.0f / bx) / float(cs);
            // v is flipped because row 0 is the high-z edge. With by = 64 and cs = 16, zo = 0
            // gives 127/128, the centre of the last row, and zo = 16 gives 1/128, the centre of
            // row 0. Neighbouring chunks thus sample exactly the edge texels that were averaged.
            o.v0 = 1.0f - (1.0f / (2.0f * by) + float(zo) * (1.0f - 1.0f / by) / float(cs));
            o.u1 = 1.0f / (2.0f * ax) + float(xo) * (1.0f - 1.0f / ax) / float(cs);
            o.v1 = 1.0f - (1.0f / (2.0f * ay) + float(zo) * (1.0f - 1.0f / ay) / float(cs));
            // One repeat of a tile texture spans t tiles, counted from the chunk's corner: with t
            // = 4, xo = 6 gives 1.5. The pattern runs on across chunks when cs is a multiple of t.
            o.u2 = float(xo) / t;
            o.v2 = 1.0f - float(zo) / t;
        }
    }
    chunk.m_VertexBuffer->Unlock();
}
