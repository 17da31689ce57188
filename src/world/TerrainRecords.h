#pragma once
// The records of the terrain grid and the values of a level's "[TERRAIN]" block.
// Plain data: CTerrainGround owns the arrays, the random-map generator writes into them
// directly. The display fields (lit colours, water alpha, texture coordinates, the tile's
// texture and visibility) are the drawn terrain's (CTerrain) and never read by the simulation.
#include <cstddef>
#include <cstdint>

#include "core/Fixed.h"
#include "engine/maths/Vector3.h"

struct TextureEntry;

// Limits of what a level may ask for. The chunk index buffer holds 16-bit indices over
// (CHUNK_SIZE + 1)^2 vertices, hence 255; the map side keeps the grid, the quadtree and
// the Fixed cell coordinates of the simulation within reach.
inline constexpr int TERRAIN_MAX_DIM = 1024;
inline constexpr int TERRAIN_MAX_TILE_SIZE = 4096;
inline constexpr int TERRAIN_MAX_CHUNK_SIZE = 255;
inline constexpr int TERRAIN_MAX_TEXTURE_SIZE = 2048;
inline constexpr int TERRAIN_MAX_TILING = TERRAIN_MAX_DIM;

// Base textures of the simple quality, whatever the level asks for.
inline constexpr int TERRAIN_SIMPLE_BASE_TEXTURE_SIZE = 32;

// A colour GUID or texture GUID that names nothing.
inline constexpr int32_t TERRAIN_NO_GUID = -1;
// Lit and shown colours before the first lighting.
inline constexpr uint32_t TERRAIN_UNLIT_COLOR = 0xFFFFFFFFu;

struct STerrainVertex {
    Vector3 m_Position;                // y is the height
    Vector3 m_Normal{0.0f, 1.0f, 0.0f};
    int32_t m_Kept[2] = {0, 0};        // carried along from the height-map file, unused here
    int32_t m_ColorGUID = TERRAIN_NO_GUID;
    uint32_t m_LitColor = TERRAIN_UNLIT_COLOR;    // red in bits 16-23
    uint32_t m_ShownColor = TERRAIN_UNLIT_COLOR;  // lit colour darkened by the fog of war
    int32_t m_WaterAlpha = 0;          // 0..255
    uint8_t m_IsBorder = 0;            // on the outer edge of the map
};

// Tile corners in the order of the texture coordinates: (x, z), (x, z + 1), (x + 1, z), (x + 1, z + 1).
inline constexpr int TERRAIN_TILE_CORNERS = 4;
// Indices of one tile in the chunks' shared index buffer (two triangles).
inline constexpr int TERRAIN_TILE_INDICES = 6;

struct STerrainTile {
    uint8_t m_IsVisible = 0;           // written by the quadtree's visibility pass
    TextureEntry* m_pTexture = nullptr;  // not owned: the terrain's texture list holds it
    int32_t m_TextureGUID = TERRAIN_NO_GUID;
    // Unit normals of the two triangles, pointing downwards; (0, -1, 0) on flat ground.
    Vector3 m_Normal1{0.0f, -1.0f, 0.0f};
    Vector3 m_Normal2{0.0f, -1.0f, 0.0f};
    float m_U[TERRAIN_TILE_CORNERS] = {};
    float m_V[TERRAIN_TILE_CORNERS] = {};
};

// The falling snow flake or rain streak of a tile.
struct STerrainWeatherParticle {
    uint8_t m_Active = 0;
    float m_Top = 0.0f;      // height at which it starts again
    float m_Floor = 0.0f;    // ground at the tile centre
    float m_Height = 0.0f;
    float m_Speed = 0.0f;    // height units per ms of game time
    float m_X = 0.0f;
    float m_Z = 0.0f;
    float m_Swing = 0.0f;    // sideways amplitude of snow
    float m_Phase = 0.0f;
};

// Saved by the world as "m_Terrain.Light" with the members "Pos", "Color", "Intensity".
struct STerrainLight {
    Vector3 Pos{0.0f, 1.0f, 0.0f};     // normalised when lighting: the direction towards the light
    uint32_t Color = 0x00FFFFFFu;      // red in bits 0-7, green 8-15, blue 16-23
    int32_t Intensity = 100;
};

struct STerrainWater {
    float m_Level = 0.0f;
    int32_t m_UseTexture = 0;
    uint32_t m_BaseTextureGUID = 0;
    uint32_t m_RefractionTextureGUID = 0;
    int32_t m_TextureTiling = 1;
    int32_t m_MaxDepth = 1;
    int32_t m_MinAlpha = 0;
    int32_t m_MaxAlpha = 255;
    float m_WavePhase = 0.0f;
    Vector2 m_Offset1{0.0f, 3.14159265f};
    Vector2 m_Offset2{1.57079633f, 3.14159265f};
};

// The values of the "[TERRAIN]" block that size and shape the grid.
struct STerrainDescription {
    int32_t m_DimX = 0;                // tiles along x
    int32_t m_DimZ = 0;
    int32_t m_SizeX = 0;               // world units per tile
    int32_t m_SizeZ = 0;
    Fixed m_PathNormal = 3686;         // 0.9
    Fixed m_BuildAreaNormal = 0;
    int32_t m_ChunkSize = 0;           // tiles per chunk side
    // Texels of a chunk's base texture and layer alpha maps; a random map, which has no
    // block, keeps these.
    int32_t m_BaseTextureXSize = TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    int32_t m_BaseTextureYSize = TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    int32_t m_AlphaTextureXSize = TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    int32_t m_AlphaTextureYSize = TERRAIN_SIMPLE_BASE_TEXTURE_SIZE;
    int32_t m_TextureTiling = 0;       // tiles per repeat of a tile texture
};

// Everything a "[TERRAIN]" block sets, taken over by the terrain only when all of it is sound.
struct STerrainBlock {
    STerrainDescription m_Desc;
    STerrainLight m_Light;
    STerrainWater m_Water;
};
