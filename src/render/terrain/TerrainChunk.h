#pragma once
// The drawing side of the terrain: square chunks of CHUNK_SIZE x CHUNK_SIZE tiles, each with a
// vertex buffer, a base texture in which its tile textures are blended into one picture, and
// in layered quality one alpha map per texture group so that the full tile textures can be
// splatted over the base with soft borders.
//
// The pictures are computed on the processor once per build (ComputeChunkBaseTexels,
// ComputeChunkLayers, StitchChunkEdges work on plain texel arrays, without a device) and then
// uploaded; a frame only draws. Texels are 0xAARRGGBB, row 0 at the high-z edge.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/device/RenderDevice.h"

class CTerrain;
struct TextureEntry;

// A tile texture's top level as read back once for the chunk pictures; row 0 is the
// picture's top row.
struct STerrainPicture {
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint32_t> m_Texels;
};

// One texture of a layer: the chunk tiles (x-major numbers k) it is splatted on.
struct STerrainLayerTexture {
    int32_t m_GUID = 0;
    std::vector<int32_t> m_Tiles;
    TextureEntry* m_pTexture = nullptr;  // not owned: the terrain's tile texture list holds it
};

struct STerrainLayer {
    int32_t m_GroupID = 0;
    std::vector<STerrainLayerTexture> m_Textures;
    std::vector<uint8_t> m_Alpha;  // 0..15 per texel, AX x AY, row 0 at the high-z edge
    CGfxPtr<IGfxTexture> m_AlphaMap;
};

struct STerrainChunk {
    int32_t m_FirstX = 0;
    int32_t m_FirstZ = 0;
    // Entry k is the tile (firstX + k / CHUNK_SIZE, firstZ + k mod CHUNK_SIZE).
    std::vector<int32_t> m_TileList;
    std::vector<uint32_t> m_BaseTexels;  // kept only until the upload
    CGfxPtr<IGfxVertexBuffer> m_VertexBuffer;
    CGfxPtr<IGfxTexture> m_BaseTexture;
    std::vector<STerrainLayer> m_Layers;
};

// Vertex of the chunk buffers: position, diffuse, three coordinate sets (base texture, alpha
// maps, tile textures).
struct STerrainChunkVertex {
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1, u2, v2;
};
static_assert(sizeof(STerrainChunkVertex) == 40);
inline constexpr uint32_t FVF_TERRAIN_CHUNK = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX3;

// Texture group and picture of a texture GUID, as the chunk pictures read them.
struct STerrainTextureSource {
    std::function<int32_t(int32_t guid)> m_GroupOf;
    std::function<const STerrainPicture*(int32_t guid)> m_PictureOf;
};

// The base texture of the chunk at (firstX, firstZ): sizeX x sizeY texels blended from the
// textures of the tiles around (one tile beyond the chunk on every side).
void ComputeChunkBaseTexels(const CTerrain& terrain, int firstX, int firstZ, int sizeX, int sizeY,
                            const STerrainTextureSource& source, std::vector<uint32_t>& out);
// The layers (groups, alpha maps, texture tile lists) of the chunk; alpha maps sizeX x sizeY.
void ComputeChunkLayers(const CTerrain& terrain, int firstX, int firstZ, int sizeX, int sizeY,
                        const STerrainTextureSource& source, std::vector<STerrainLayer>& out);
// Averages the touching edge texels of neighbouring chunks (c chunks per side, x-major index
// i = cz * c + cx) so that their pictures meet without a seam.
void StitchChunkEdges(std::vector<STerrainChunk>& chunks, int chunksPerSide, int baseX, int baseY, int alphaX,
                      int alphaY);
