#include "render/terrain/TerrainLevelLoader.h"

#include "core/EngineFile.h"
#include "render/terrain/Terrain.h"

namespace {

// The side files are read when they exist: a missing one is no fault.
bool ReadSideFile(const std::string& path, const std::function<bool(CEngineFile&)>& read)
{
    CEngineFile file;
    if (!file.Open(path))
        return true;
    return read(file);
}

}  // namespace

std::string TerrainSidePath(const std::string& levelPath, const char* extension)
{
    const size_t slash = levelPath.find_last_of("/\\");
    const size_t dot = levelPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? levelPath.substr(0, dot) : levelPath) + extension;
}

bool LoadLevelTerrain(CTerrain& terrain, CEngineFile& block, const std::string& levelPath, ITerrainLevelHost* host)
{
    if (!terrain.ReadDescription(block))
        return false;
    if (host)
        host->SetUpMap(terrain.GetDimX(), terrain.GetDimZ(), terrain.GetSizeX(), terrain.GetSizeX(),
                       terrain.GetSizeZ());
    if (!ReadSideFile(TerrainSidePath(levelPath, ".hlm"), [&](CEngineFile& f) { return terrain.ReadHeightMap(f); }))
        return false;
    if (!ReadSideFile(TerrainSidePath(levelPath, ".tlm"), [&](CEngineFile& f) { return terrain.ReadTileMap(f); }))
        return false;
    terrain.ComputeVertexLighting();
    // The chunks need the device: the caller builds them (BuildChunks, which also makes the
    // quadtree). Until then picking and culling walk this one.
    terrain.BuildQuadtree();
    if (host)
        host->RefreshMapCells(terrain);
    return true;
}
