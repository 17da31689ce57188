#pragma once
// Small terrains, files and stand-ins for the game's services, shared by the terrain tests.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/terrain/Terrain.h"

namespace terraintest {

// A flat terrain of dim x dim tiles of size world units each, chunks of dim tiles.
inline CTerrain& MakeFlat(CTerrain& terrain, int dim, int size, int tiling = 1)
{
    terrain.SetDimensions(dim, dim, size, size, dim, tiling);
    return terrain;
}

// Sets a vertex height and refreshes every tile normal, as the random-map generator does.
inline void SetHeights(CTerrain& terrain, const std::map<std::pair<int, int>, float>& heights)
{
    for (const auto& [xz, y] : heights)
        terrain.GetVertex(xz.first, xz.second)->m_Position.y = y;
    for (int z = 0; z < terrain.GetDimZ(); ++z)
        for (int x = 0; x < terrain.GetDimX(); ++x)
            terrain.ComputeTileNormals(x, z);
}

inline void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

inline void PutFloat(std::string& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

struct HeightRecord {
    float x, y, z;
    int32_t kept0 = 0, kept1 = 0, colorGuid = -1;
};

// A height-map file for a grid of dim x dim tiles of size units with height(x, z).
template <class HeightFn>
std::string HeightMapFile(int dim, int size, HeightFn height)
{
    std::string out;
    for (int z = 0; z <= dim; ++z) {
        for (int x = 0; x <= dim; ++x) {
            PutFloat(out, float(x * size));
            PutFloat(out, height(x, z));
            PutFloat(out, float(z * size));
            for (int n = 0; n < 3; ++n)
                PutFloat(out, n == 1 ? 1.0f : 0.0f);
            PutU32(out, uint32_t(x));
            PutU32(out, uint32_t(z));
            PutU32(out, uint32_t(-1));
        }
    }
    return out;
}

inline std::string TileMapFile(const std::vector<int32_t>& guids)
{
    std::string out;
    for (int32_t g : guids)
        PutU32(out, uint32_t(g));
    return out;
}

inline bool ReadHeights(CTerrain& terrain, const std::string& file)
{
    return terrain.ReadHeightMapData(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

inline bool ReadTiles(CTerrain& terrain, const std::string& file)
{
    return terrain.ReadTileMapData(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// Lines of a "[TERRAIN]" block, fed one by one.
inline bool ReadBlock(CTerrain& terrain, const std::string& text)
{
    size_t pos = 0;
    return terrain.ReadDescriptionLines([&](std::string& line) {
        if (pos >= text.size())
            return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    });
}

// A catalogue with colour and texture entries; texture entries are fake addresses
// counted out and back.
class FakeCatalog : public ITerrainCatalog {
public:
    std::map<int32_t, uint32_t> colours;
    std::map<int32_t, TextureEntry*> textures;
    std::map<TextureEntry*, int> references;

    bool GetColorDiffuse(int32_t guid, uint32_t& colour) const override
    {
        auto it = colours.find(guid);
        if (it == colours.end())
            return false;
        colour = it->second;
        return true;
    }
    TextureEntry* LoadTexture(int32_t guid) override
    {
        auto it = textures.find(guid);
        if (it == textures.end())
            return nullptr;
        ++references[it->second];
        return it->second;
    }
    void ReleaseTexture(TextureEntry* texture) override { --references[texture]; }

    // A distinct non-null address per GUID; never dereferenced.
    void AddTexture(int32_t guid) { textures[guid] = reinterpret_cast<TextureEntry*>(uintptr_t(0x1000 + guid * 16)); }
};

// A fog map over dim x dim cells.
class FakeFog : public ITerrainFog {
public:
    explicit FakeFog(int dim) : m_Dim(dim), m_Cells(size_t(dim * dim)) {}
    int32_t showMode = 0;

    int32_t GetFogShowMode() const override { return showMode; }
    bool GetFogCell(int x, int z, STerrainFogCell& cell) const override
    {
        if (x < 0 || z < 0 || x >= m_Dim || z >= m_Dim)
            return false;
        cell = m_Cells[size_t(x + z * m_Dim)];
        return true;
    }
    void SetFogCell(int x, int z, const STerrainFogCell& cell) override { m_Cells[size_t(x + z * m_Dim)] = cell; }
    STerrainFogCell& Cell(int x, int z) { return m_Cells[size_t(x + z * m_Dim)]; }

private:
    int m_Dim;
    std::vector<STerrainFogCell> m_Cells;
};

// Everything in view.
class WholeView : public ITerrainFrustum {
public:
    int SphereInFrustum(float, float, float, float) const override { return FRUSTUM_INSIDE; }
    int BoxInFrustum(const Vector3*) const override { return FRUSTUM_INSIDE; }
};

// Only world x below a limit is in view.
class ViewBelowX : public ITerrainFrustum {
public:
    explicit ViewBelowX(float limit) : m_Limit(limit) {}
    int SphereInFrustum(float x, float, float, float r) const override
    {
        if (x + r <= m_Limit)
            return FRUSTUM_INSIDE;
        return x - r >= m_Limit ? FRUSTUM_OUTSIDE : FRUSTUM_INTERSECTING;
    }
    int BoxInFrustum(const Vector3* corners) const override
    {
        int below = 0;
        for (int i = 0; i < 8; ++i)
            below += corners[i].x < m_Limit ? 1 : 0;
        return below == 8 ? FRUSTUM_INSIDE : below == 0 ? FRUSTUM_OUTSIDE : FRUSTUM_INTERSECTING;
    }

private:
    float m_Limit;
};

}  // namespace terraintest
