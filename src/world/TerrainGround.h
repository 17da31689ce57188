#pragma once
// CTerrainGround: the ground of a level as the simulation reads it, a grid of
// (DIM_X + 1) x (DIM_Z + 1) height vertices cut into DIM_X x DIM_Z square tiles, each with one
// ground texture GUID. The level's "[TERRAIN]" block, height-map and tile-map files (or the
// random-map generator) fill it. Level data may come from a download, so the readers refuse a
// bad block or file with one log line and leave the ground as it was.
//
// The renderer's terrain (render/terrain/Terrain.h) is this ground with its drawing: it adds
// textures, lighting, chunks and water through the protected hooks below. A game without a
// window holds the bare ground and reads the same heights.
//
// Units: world units in floats, x and z on the ground, y up; tile (x, z) spans
// [x * SIZE_X, (x + 1) * SIZE_X) and likewise in z. The simulation asks in Fixed cells
// (one cell = one tile) through GetHeightFixed, whose bits are the same on every machine.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Fixed.h"
#include "core/Point2D.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "world/TerrainHeights.h"
#include "world/TerrainRecords.h"

class CEngineFile;

// Size of one record of the height-map file.
inline constexpr size_t TERRAIN_HEIGHT_RECORD_SIZE = 36;
// Size of one record of the tile-map file.
inline constexpr size_t TERRAIN_TILE_RECORD_SIZE = 4;

class CTerrainGround : public ITerrainGround {
public:
    // layered: the settings' "TerrainQuality" is below 2; the block's texture sizes are
    // checked for the layered ground then. Fixed for the ground's life.
    explicit CTerrainGround(bool layered);
    ~CTerrainGround() override;
    CTerrainGround(const CTerrainGround&) = delete;
    CTerrainGround& operator=(const CTerrainGround&) = delete;

    // --- Level data (TerrainGroundDescription.cpp, TerrainGroundFiles.cpp) ---------------
    // The block after the "[TERRAIN]" line, up to the line "}". On success the flat grid
    // is built; a refused block leaves the ground unchanged.
    bool ReadDescription(CEngineFile& stream);
    // The same over any source of lines (false from nextLine: the data has ended).
    bool ReadDescriptionLines(const std::function<bool(std::string&)>& nextLine);
    // The level's ".hlm" and ".tlm" files, read from the stream's position. They need the
    // grid of the block; a short file or a non-finite position refuses the whole file.
    bool ReadHeightMap(CEngineFile& stream);
    bool ReadTileMap(CEngineFile& stream);
    bool ReadHeightMapData(const uint8_t* data, size_t size);
    bool ReadTileMapData(const uint8_t* data, size_t size);

    // The random-map generator's grid instead of a level block; false for sizes a level
    // would be refused for.
    bool SetDimensions(int dimX, int dimZ, int sizeX, int sizeZ, int chunkSize, int tiling);

    // --- Grid and editing (TerrainGround.cpp) -------------------------------------------
    void ResetTransform();
    void CreateGrid();
    void ComputeTileNormals(int x, int z);
    // Water alpha and map border of every vertex (display values of the drawn terrain).
    void ComputeWaterAlpha();
    void MarkSteepTiles();
    void BlockTiles(int x0, int z0, int x1, int z1);
    void UnblockTiles(int x0, int z0, int x1, int z1);
    bool AreTilesFree(int x0, int z0, int x1, int z1) const;
    bool AreTilesFlat(int x0, int z0, int x1, int z1) const;
    bool IsTileBlocked(int x, int z) const;
    // None outside the map.
    STerrainTile* GetTile(int x, int z);
    const STerrainTile* GetTile(int x, int z) const;
    // None outside the grid (x in 0..DIM_X, z in 0..DIM_Z).
    STerrainVertex* GetVertex(int x, int z);
    const STerrainVertex* GetVertex(int x, int z) const;
    // Rebuilds the world matrix from the transform.
    void UpdateWorldMatrix();

    // --- Queries (TerrainGroundQueries.cpp) ---------------------------------------------
    // Ground height at (x, z) in world units, floored to a multiple of 0.001; y only
    // chooses where the vertical line starts. WATER_LEVEL where no ground is found.
    float GetHeight(float x, float y, float z) const;
    // Height in Fixed cells at a position in Fixed cells, split along the other diagonal
    // than GetHeight. The same bits on every machine.
    Fixed GetHeightFixed(const CPoint2D& position) const;
    // Clamps the vertex into the grid; the height's float bits go to bits.
    bool GetVertexHeight(int x, int z, int32_t& bits) const;
    // Tiles inside the map only.
    float GetCellMinHeight(int x, int z) const;
    float GetCellMaxHeight(int x, int z) const;
    // Strictly inside on x and z; y is ignored.
    bool IsInside(float x, float y, float z) const;
    // Sum of the two triangle normals of the tile under (x, z), pointing down; zero outside.
    Vector3 GetTileNormalAt(const Vector3& position) const;
    // Unit normal interpolated between tile centres, pointing down.
    Vector3 GetSmoothNormal(const Vector3& position) const;
    Vector3 GetSlopeAngles(float x, float y, float z, float& angleX, float& angleZ) const;
    void AlignToTerrain(float x, float y, float z, float yaw, Matrix4& out) const;

    // --- The ground as the simulation reads it (TerrainGroundQueries.cpp) ----------------
    int32_t GetVertexCountX() const override { return m_Desc.m_DimX + 1; }
    int32_t GetVertexCountZ() const override { return m_Desc.m_DimZ + 1; }
    // 0 outside the grid.
    float GetVertexHeight(int32_t x, int32_t z) const override;
    float GetWaterHeight() const override { return m_Water.m_Level; }
    float GetGroundHeight(float x, float y, float z) const override { return GetHeight(x, y, z); }
    bool IsGroundAtOrAboveWater(float x, float y, float z) const override;
    Fixed GetGroundHeightFixed(const CPoint2D& position) const override { return GetHeightFixed(position); }
    bool GetCellGround(int32_t x, int32_t z, STerrainCellGround& out) const override;
    Fixed GetPathNormal() const override { return m_Desc.m_PathNormal; }
    Fixed GetBuildAreaNormal() const override { return m_Desc.m_BuildAreaNormal; }
    void GetGroundTilt(float x, float y, float z, float& angleX, float& angleZ) const override
    {
        (void)GetSlopeAngles(x, y, z, angleX, angleZ);
    }
    void AlignToGround(float x, float y, float z, float yaw, Matrix4& out) const override
    {
        AlignToTerrain(x, y, z, yaw, out);
    }

    // --- State --------------------------------------------------------------------------
    bool IsLayered() const { return m_IsLayered; }
    bool HasGrid() const { return !m_Vertices.empty(); }
    const STerrainDescription& GetDescription() const { return m_Desc; }
    int GetDimX() const { return m_Desc.m_DimX; }
    int GetDimZ() const { return m_Desc.m_DimZ; }
    int GetSizeX() const { return m_Desc.m_SizeX; }
    int GetSizeZ() const { return m_Desc.m_SizeZ; }
    int GetChunkSize() const { return m_Desc.m_ChunkSize; }
    int GetChunkCount() const;
    STerrainLight& GetLight() { return m_Light; }
    const STerrainLight& GetLight() const { return m_Light; }
    const STerrainWater& GetWater() const { return m_Water; }
    STerrainWater& Water() { return m_Water; }
    float GetWaterLevel() const { return m_Water.m_Level; }
    const Matrix4& GetWorldMatrix() const { return m_WorldMatrix; }
    std::vector<STerrainVertex>& Vertices() { return m_Vertices; }
    const std::vector<STerrainVertex>& Vertices() const { return m_Vertices; }
    std::vector<STerrainTile>& Tiles() { return m_Tiles; }
    const std::vector<STerrainTile>& Tiles() const { return m_Tiles; }

protected:
    // The transform the world matrix is built from.
    Vector3 m_Translation;
    Vector3 m_Scale{1.0f, 1.0f, 1.0f};
    Vector3 m_Rotation;  // radians about x, y, z

protected:
    // What the drawn terrain adds: the grid was made anew (earlier chunks and textures name
    // tiles that are gone); the water of a new block wants its textures, the old water gives
    // them back; the tile map named the tiles' textures.
    virtual void OnGridCreated() {}
    virtual void OnWaterReleased() {}
    virtual void OnWaterRead() {}
    virtual void OnTileTexturesRead() {}

    bool IsTileInMap(int x, int z) const;
    int VertexIndex(int x, int z) const { return x + z * (m_Desc.m_DimX + 1); }
    int TileIndex(int x, int z) const { return x + z * m_Desc.m_DimX; }

    const bool m_IsLayered;
    STerrainDescription m_Desc;
    STerrainLight m_Light;
    STerrainWater m_Water;
    std::vector<STerrainVertex> m_Vertices;
    std::vector<STerrainTile> m_Tiles;
    std::vector<uint8_t> m_BlockedTiles;  // 1 = blocked for object placement
    Matrix4 m_WorldMatrix;

private:
    bool CheckBlock(const STerrainBlock& block) const;
    void ResetWater();
    void SetTilesBlocked(int x0, int z0, int x1, int z1, uint8_t blocked);
    Fixed VertexHeightFixed(int index) const;
};
