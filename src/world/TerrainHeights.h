#pragma once
// ITerrainHeights: what the height map reads of the level's terrain. The terrain implements it;
// tests hand in generated grounds. Heights are world units (floats from the level files).
//
// ITerrainGround: all that the running game asks of the ground besides (object ticks, walking
// steps and their effects, the cell refresh, the game's queries). The simulation reaches the
// ground only through it, never through the renderer's terrain class, which implements it.
#include <cstdint>

#include "core/Fixed.h"
#include "core/Point2D.h"
#include "engine/maths/Matrix4.h"

class ITerrainHeights {
public:
    virtual ~ITerrainHeights() = default;
    // Vertices per side: one more than the cells.
    virtual int32_t GetVertexCountX() const = 0;
    virtual int32_t GetVertexCountZ() const = 0;
    virtual float GetVertexHeight(int32_t x, int32_t z) const = 0;
    virtual float GetWaterHeight() const = 0;
};

// The ground of one map cell as the cell refresh reads it.
struct STerrainCellGround {
    float m_VertexHeight = 0.0f;  // of the vertex at the cell's (x, z) corner
    // y of the unit normals of the cell's two triangles, which point downwards.
    float m_NormalY1 = -1.0f;
    float m_NormalY2 = -1.0f;
    int32_t m_TextureGUID = -1;
};

class ITerrainGround : public ITerrainHeights {
public:
    // Ground height at (x, z) in world units; y only chooses where the vertical line starts.
    // The water height where no ground is found.
    virtual float GetGroundHeight(float x, float y, float z) const = 0;
    // GetGroundHeight(x, y, z) >= GetWaterHeight(), which a ground may answer sooner.
    virtual bool IsGroundAtOrAboveWater(float x, float y, float z) const
    {
        return GetGroundHeight(x, y, z) >= GetWaterHeight();
    }
    // Height in Fixed cells at a position in Fixed cells: the same bits on every machine.
    virtual Fixed GetGroundHeightFixed(const CPoint2D& position) const = 0;
    // False outside the map.
    virtual bool GetCellGround(int32_t x, int32_t z, STerrainCellGround& out) const = 0;
    // The level's steepest walkable and buildable slopes, as the up component of a normal.
    virtual Fixed GetPathNormal() const = 0;
    virtual Fixed GetBuildAreaNormal() const = 0;
    // How an object drawn at a world position leans with the ground: display only, read in
    // the frame update and never by the simulation's state.
    virtual void GetGroundTilt(float x, float y, float z, float& angleX, float& angleZ) const = 0;
    virtual void AlignToGround(float x, float y, float z, float yaw, Matrix4& out) const = 0;
};
