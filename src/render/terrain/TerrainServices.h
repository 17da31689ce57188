#pragma once
// What the terrain needs of the running game, as small interfaces the world fills in.
// The terrain builds and answers its queries with none of them set: without a catalogue
// every ground colour is white and no tile has a texture; without a fog source every vertex
// is shown lit.
#include <cstdint>
#include <string>

#include "engine/maths/Vector3.h"

struct TextureEntry;

// The level's project catalogue and the texture cache behind it.
class ITerrainCatalog {
public:
    virtual ~ITerrainCatalog() = default;
    // "COLOR_DIFFUSE" of the "[COLOR]" entry with that "COLOR_GUID" (red in bits 0-7);
    // false when there is no such entry.
    virtual bool GetColorDiffuse(int32_t guid, uint32_t& colour) const = 0;
    // The texture of the catalogue's texture entry of that GUID, loaded with the settings'
    // mip levels and terrain quality; one reference handed to the terrain, which gives it
    // back through ReleaseTexture. None when the entry is missing or the file does not load.
    virtual TextureEntry* LoadTexture(int32_t guid) = 0;
    virtual void ReleaseTexture(TextureEntry* texture) = 0;
    // A texture by file name through the same cache (detail and weather textures); given
    // back through ReleaseTexture. None when it does not load.
    virtual TextureEntry* LoadTextureFile(const std::string& name)
    {
        (void)name;
        return nullptr;
    }
    // "TEX_GROUP_ID" of the texture entry; 0 (no group) when there is none.
    virtual int32_t GetTextureGroup(int32_t guid) const
    {
        (void)guid;
        return 0;
    }
};

// One cell of the handle manager's fog-of-war map.
struct STerrainFogCell {
    uint16_t m_Current = 0;  // brightness 0..255 now
    uint16_t m_Target = 0;   // brightness the visibility update asks for
    uint32_t m_Time = 0;     // world clock (ms) of the last fade step
};

// The handle manager's fog-of-war map as the terrain fades it.
class ITerrainFog {
public:
    virtual ~ITerrainFog() = default;
    // Non-zero: everything is shown in full.
    virtual int32_t GetFogShowMode() const = 0;
    // False for a cell outside the map.
    virtual bool GetFogCell(int x, int z, STerrainFogCell& cell) const = 0;
    virtual void SetFogCell(int x, int z, const STerrainFogCell& cell) = 0;
};

// The view frustum as the quadtree's visibility pass asks it; the render device answers
// in the game. Each answer: 0 outside, 1 intersecting, 2 inside.
class ITerrainFrustum {
public:
    virtual ~ITerrainFrustum() = default;
    virtual int SphereInFrustum(float x, float y, float z, float radius) const = 0;
    // Corner i takes the maximum x for bit 0, y for bit 1, z for bit 2.
    virtual int BoxInFrustum(const Vector3 corners[8]) const = 0;
};

// Visibility classes of the frustum tests.
inline constexpr int FRUSTUM_OUTSIDE = 0;
inline constexpr int FRUSTUM_INTERSECTING = 1;
inline constexpr int FRUSTUM_INSIDE = 2;
