#pragma once
// The ground of a level: a grid of (DIM_X + 1) x (DIM_Z + 1) height vertices cut into
// DIM_X x DIM_Z square tiles, each with one ground texture, lit per vertex.
//
// Built without a device: the level's "[TERRAIN]" block, height-map and tile-map files (or
// the random-map generator) fill it, and every query below works headless. Level data may
// come from a download, so the readers refuse a bad block or file with one log line and
// leave the terrain as it was.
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
#include "render/terrain/TerrainChunk.h"
#include "render/terrain/TerrainQuadtree.h"
#include "render/terrain/TerrainRecords.h"
#include "render/terrain/TerrainServices.h"
#include "world/TerrainHeights.h"

class CEngineFile;
class CRenderDevice;

// Size of one record of the height-map file.
inline constexpr size_t TERRAIN_HEIGHT_RECORD_SIZE = 36;
// Size of one record of the tile-map file.
inline constexpr size_t TERRAIN_TILE_RECORD_SIZE = 4;

class CTerrain : public ITerrainGround {
public:
    // layered: the settings' "TerrainQuality" is below 2. softwareProcessing: the legacy
    // setting "TERRAIN_SOFTWAREPROCESSING" is 1. Both are fixed for the terrain's life.
    explicit CTerrain(bool layered, bool softwareProcessing = false);
    virtual ~CTerrain();
    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    void SetCatalog(ITerrainCatalog* catalog) { m_pCatalog = catalog; }

    // --- Level data (TerrainDescription.cpp, TerrainFiles.cpp) ---------------------------
    // The block after the "[TERRAIN]" line, up to the line "}". On success the flat grid
    // is built; a refused block leaves the terrain unchanged.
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

    // --- Grid and editing (TerrainGrid.cpp) ---------------------------------------------
    void ResetTransform();
    void CreateGrid();
    void ComputeTileNormals(int x, int z);
    void ComputeTileUVs();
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
    virtual void CopyGridTo(CTerrain& other) const;
    // Rebuilds the world matrix from the transform.
    void UpdateWorldMatrix();
    void SetFrameTime(int milliseconds) { m_FrameTime = milliseconds; }

    // --- Queries (TerrainQueries.cpp) ---------------------------------------------------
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
    // Nearest ground point on the line from start through end, among the tiles of the last
    // visibility pass; points behind start count.
    bool IntersectSegment(const Vector3& start, const Vector3& end, Vector3& hit) const;
    // Sum of the two triangle normals of the tile under (x, z), pointing down; zero outside.
    Vector3 GetTileNormalAt(const Vector3& position) const;
    // Unit normal interpolated between tile centres, pointing down.
    Vector3 GetSmoothNormal(const Vector3& position) const;
    Vector3 GetSlopeAngles(float x, float y, float z, float& angleX, float& angleZ) const;
    void AlignToTerrain(float x, float y, float z, float yaw, Matrix4& out) const;

    // --- The ground as the simulation reads it (TerrainQueries.cpp) -----------------------
    int32_t GetVertexCountX() const override { return m_Desc.m_DimX + 1; }
    int32_t GetVertexCountZ() const override { return m_Desc.m_DimZ + 1; }
    // 0 outside the grid.
    float GetVertexHeight(int32_t x, int32_t z) const override;
    float GetWaterHeight() const override { return m_Water.m_Level; }
    float GetGroundHeight(float x, float y, float z) const override { return GetHeight(x, y, z); }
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

    // --- Lighting and fog (TerrainLighting.cpp) -----------------------------------------
    void ComputeVertexNormal(int x, int z);
    void ComputeVertexLighting();
    // Brightness 0..1 of the vertex (x, z) under the fog of war at world time now (ms),
    // advancing the fog cell's fade.
    float FadeFogBrightness(ITerrainFog* fog, int x, int z, uint32_t now) const;
    // Shown colours of the vertices x0..x1, z0..z1 (inclusive, clipped to the grid), x-major.
    void UpdateFogColours(ITerrainFog* fog, uint32_t now, int x0, int z0, int x1, int z1);

    // --- Quadtree ----------------------------------------------------------------------
    // Over (0, 0) with side DIM_X; BuildChunks builds it too.
    void BuildQuadtree();
    void UpdateVisibility(const ITerrainFrustum& frustum);
    const CTerrainQuadtree& GetQuadtree() const { return m_Quadtree; }

    // --- Chunks (TerrainChunks.cpp) ----------------------------------------------------
    // Once heights, tile textures and lighting are in place: the chunks with their pictures
    // computed on the processor, uploaded once when a device is given (without one the
    // pictures stay on the processor), and a new quadtree.
    void BuildChunks(CRenderDevice* device);
    void DestroyChunks();
    const std::vector<STerrainChunk>& GetChunks() const { return m_Chunks; }
    void SetFog(ITerrainFog* fog) { m_pFog = fog; }
    // World clock (ms) of the frame, for the fog fading of the vertex colours.
    void SetWorldTime(uint32_t now) { m_WorldTime = now; }

    // --- Drawing passes (TerrainDrawing.cpp) --------------------------------------------
    void RenderTiles(CRenderDevice& device);
    void RenderSplat(CRenderDevice& device);
    void RenderBorder(CRenderDevice& device);

    // --- Water and weather (TerrainWater.cpp) -------------------------------------------
    // Once for every full 25 ms of real frame time.
    void StepWaterAnimation();
    void RenderWater(CRenderDevice& device);
    // 0 snow, 1 rain; other kinds place no particles and draw nothing.
    void SetWeather(int32_t kind);
    void InitWeatherParticles(float density, float top, float minSpeed, float maxSpeed, float swing);
    int32_t GetWeather() const { return m_WeatherKind; }
    int CountWeatherParticles() const;
    // The particle of a tile inside the map (an inactive one elsewhere).
    const STerrainWeatherParticle& GetWeatherParticle(int x, int z) const;
    // The camera's view matrix orients the flakes and streaks.
    void RenderWeather(CRenderDevice& device, const Matrix4& view);
    STerrainWater& Water() { return m_Water; }

    // --- State --------------------------------------------------------------------------
    bool IsLayered() const { return m_IsLayered; }
    bool IsSoftwareProcessing() const { return m_IsSoftwareProcessing; }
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
    float GetWaterLevel() const { return m_Water.m_Level; }
    const Matrix4& GetWorldMatrix() const { return m_WorldMatrix; }
    int GetFrameTime() const { return m_FrameTime; }
    std::vector<STerrainVertex>& Vertices() { return m_Vertices; }
    const std::vector<STerrainVertex>& Vertices() const { return m_Vertices; }
    std::vector<STerrainTile>& Tiles() { return m_Tiles; }
    const std::vector<STerrainTile>& Tiles() const { return m_Tiles; }

    // The transform the world matrix is built from.
    Vector3 m_Translation;
    Vector3 m_Scale{1.0f, 1.0f, 1.0f};
    Vector3 m_Rotation;  // radians about x, y, z

private:
    bool CheckBlock(const STerrainBlock& block) const;

    void ResetWater();
    bool IsTileInMap(int x, int z) const;
    int VertexIndex(int x, int z) const { return x + z * (m_Desc.m_DimX + 1); }
    int TileIndex(int x, int z) const { return x + z * m_Desc.m_DimX; }
    void SetTilesBlocked(int x0, int z0, int x1, int z1, uint8_t blocked);
    TextureEntry* LoadTexture(int32_t guid);
    void ReleaseTexture(TextureEntry*& texture);
    void ReleaseTileTextures();
    Fixed VertexHeightFixed(int index) const;

    const bool m_IsLayered;
    const bool m_IsSoftwareProcessing;
    ITerrainCatalog* m_pCatalog = nullptr;

    STerrainDescription m_Desc;
    STerrainLight m_Light;
    STerrainWater m_Water;

    std::vector<STerrainVertex> m_Vertices;
    std::vector<STerrainTile> m_Tiles;
    std::vector<uint8_t> m_BlockedTiles;  // 1 = blocked for object placement
    std::vector<TextureEntry*> m_TileTextures;  // one catalogue reference each
    CTerrainQuadtree m_Quadtree;

    Matrix4 m_WorldMatrix;
    int m_FrameTime = 0;

    // Drawing side.
    void RenderChunkSplat(CRenderDevice& device, STerrainChunk& chunk);
    void UploadChunk(CRenderDevice& device, STerrainChunk& chunk);
    void WriteChunkVertices(STerrainChunk& chunk, bool coloursOnly);
    void LoadWeatherTextures();
    void DrawWaterQuads(CRenderDevice& device, const STerrainQuadNode& node, bool twoPasses);
    std::vector<STerrainChunk> m_Chunks;
    CGfxPtr<IGfxIndexBuffer> m_IndexBuffer;
    ITerrainFog* m_pFog = nullptr;
    uint32_t m_WorldTime = 0;
    int32_t m_WeatherKind = -1;
    // References from the catalogue's texture cache, given back by the destructor.
    TextureEntry* m_pSnowTexture = nullptr;
    TextureEntry* m_pRainTexture = nullptr;
    TextureEntry* m_pDetailTexture = nullptr;  // simple quality only
    std::vector<STerrainWeatherParticle> m_Weather;  // one per tile
};
