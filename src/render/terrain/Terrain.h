#pragma once
// CTerrain: the level's ground as it is drawn. The ground itself (grid, heights, tile texture
// GUIDs, the level readers and every height query) is CTerrainGround in world/; this adds the
// ground textures, the lighting per vertex, the fog colours, the chunks and their quadtree, the
// water animation and the weather.
//
// Built without a device: every query works headless, the chunks keep their pictures on the
// processor until a device is given.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "render/terrain/TerrainChunk.h"
#include "render/terrain/TerrainQuadtree.h"
#include "render/terrain/TerrainServices.h"
#include "world/TerrainGround.h"

struct ColouredVertex;

class CRenderDevice;

class CTerrain : public CTerrainGround {
public:
    // layered: the settings' "TerrainQuality" is below 2. softwareProcessing: the legacy
    // setting "TERRAIN_SOFTWAREPROCESSING" is 1. Both are fixed for the terrain's life.
    explicit CTerrain(bool layered, bool softwareProcessing = false);
    ~CTerrain() override;
    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    void SetCatalog(ITerrainCatalog* catalog) { m_pCatalog = catalog; }

    // --- Grid (TerrainGrid.cpp) ---------------------------------------------------------
    void ComputeTileUVs();
    virtual void CopyGridTo(CTerrain& other) const;
    void SetFrameTime(int milliseconds) { m_FrameTime = milliseconds; }
    // Nearest ground point on the line from start through end, among the tiles of the last
    // visibility pass; points behind start count.
    bool IntersectSegment(const Vector3& start, const Vector3& end, Vector3& hit) const;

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
    // The developer overlay: each visible tile in colourOf(x, z) (ARGB); label, when given, gets
    // the world position of each visible tile's corner (x, z + 1).
    void RenderHighlight(CRenderDevice& device, const std::function<uint32_t(int, int)>& colourOf,
                         const std::function<void(int, int, const Vector3&)>& label);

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
    // The water's textures (references the terrain gives back), for a ground built without a
    // level block.
    void SetWaterTextures(TextureEntry* base, TextureEntry* refraction);

    // --- State --------------------------------------------------------------------------
    bool IsSoftwareProcessing() const { return m_IsSoftwareProcessing; }
    int GetFrameTime() const { return m_FrameTime; }

protected:
    void OnGridCreated() override;
    void OnWaterReleased() override;
    void OnWaterRead() override;
    void OnTileTexturesRead() override;

private:
    TextureEntry* LoadTexture(int32_t guid);
    void ReleaseTexture(TextureEntry*& texture);
    void ReleaseTileTextures();

    const bool m_IsSoftwareProcessing;
    ITerrainCatalog* m_pCatalog = nullptr;

    std::vector<TextureEntry*> m_TileTextures;  // one catalogue reference each
    // The water's textures from the catalogue (not owned by the water record).
    TextureEntry* m_pWaterBaseTexture = nullptr;
    TextureEntry* m_pWaterRefractionTexture = nullptr;
    CTerrainQuadtree m_Quadtree;

    int m_FrameTime = 0;

    // Drawing side.
    void RenderChunkSplat(CRenderDevice& device, STerrainChunk& chunk);
    void UploadChunk(CRenderDevice& device, STerrainChunk& chunk);
    void WriteChunkVertices(STerrainChunk& chunk, bool coloursOnly);
    void LoadWeatherTextures();
    // The wet tiles of a node as triangles, two a tile in the order a strip of its corners gives.
    void AppendWaterQuads(const STerrainQuadNode& node, std::vector<ColouredVertex>& triangles) const;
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
