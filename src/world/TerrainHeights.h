#pragma once
// ITerrainHeights: what the height map reads of the level's terrain. The terrain implements it;
// tests hand in generated grounds. Heights are world units (floats from the level files).
#include <cstdint>

class ITerrainHeights {
public:
    virtual ~ITerrainHeights() = default;
    // Vertices per side: one more than the cells.
    virtual int32_t GetVertexCountX() const = 0;
    virtual int32_t GetVertexCountZ() const = 0;
    virtual float GetVertexHeight(int32_t x, int32_t z) const = 0;
    virtual float GetWaterHeight() const = 0;
};
