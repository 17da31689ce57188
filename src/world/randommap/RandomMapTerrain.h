#pragma once
// CRandomMapTerrain: the terrain a random map is generated on, as the generator needs it: W x H
// cells of tileX x tileZ world units, a texture field per cell, (W + 1) x (H + 1) vertex
// heights, a blocking byte per cell (slope and placed objects), the water record, the terrain
// light and the path normal. Cells are (x, y) = (column, row), y along the world z axis, at
// index y x W + x; vertex (i, j) at j x VW + i. The level writer turns it into level files.
#include <cstdint>
#include <vector>

#include "core/Fixed.h"
#include "world/randommap/RandomMapRecords.h"

inline constexpr int32_t RANDOM_MAP_NO_TEXTURE = -1;

class CRandomMapTerrain {
public:
    // Blank: every cell untextured, every height 0, nothing blocked.
    void Reset(int32_t width, int32_t height, int32_t tileX, int32_t tileZ);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int32_t VertexWidth() const { return m_Width + 1; }
    int32_t VertexHeight() const { return m_Height + 1; }
    int32_t TileX() const { return m_TileX; }
    int32_t TileZ() const { return m_TileZ; }
    bool IsCell(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }

    int32_t& Texture(int32_t x, int32_t y) { return m_Textures[Index(x, y)]; }
    int32_t Texture(int32_t x, int32_t y) const { return m_Textures[Index(x, y)]; }
    std::vector<int32_t>& Textures() { return m_Textures; }
    const std::vector<int32_t>& Textures() const { return m_Textures; }

    // Coordinates are clamped into the vertex grid.
    float VertexHeightAt(int32_t i, int32_t j) const;
    void SetVertexHeight(int32_t i, int32_t j, float h);
    const std::vector<float>& Heights() const { return m_Heights; }

    uint8_t& Blocking(int32_t x, int32_t y) { return m_Blocking[Index(x, y)]; }
    uint8_t Blocking(int32_t x, int32_t y) const { return m_Blocking[Index(x, y)]; }

    // Both triangles of the cell face straight up: its four corners are at one height.
    bool IsCellLevel(int32_t x, int32_t y) const;
    // Slope blocking: a cell is blocked (1) where a triangle's normal has a y below the path
    // normal; placed objects add their footprints later. Clears object footprints.
    void RecomputeSlopeBlocking();
    // Inside the map's ground, in world units.
    bool IsInside(float x, float z) const;
    float GroundHeight(float x, float z) const;

    RandomMapWater& Water() { return m_Water; }
    const RandomMapWater& Water() const { return m_Water; }
    RandomMapLight& Light() { return m_Light; }
    const RandomMapLight& Light() const { return m_Light; }
    Fixed PathNormal() const { return m_PathNormal; }
    void SetPathNormal(Fixed normal) { m_PathNormal = normal; }

private:
    RandomMapWater m_Water;
    RandomMapLight m_Light;
    Fixed m_PathNormal = 0;
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x); }
    float TriangleNormalY(float h0, float h1, float h2, bool upper) const;

    int32_t m_Width = 0, m_Height = 0;
    int32_t m_TileX = 128, m_TileZ = 128;
    std::vector<int32_t> m_Textures;
    std::vector<float> m_Heights;
    std::vector<uint8_t> m_Blocking;
};
