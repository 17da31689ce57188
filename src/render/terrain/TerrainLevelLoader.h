#pragma once
// The terrain part of loading a level, in the order the world's loader runs it: the
// "[TERRAIN]" block, the map set-up of the path planner and the handle manager, the
// height map and the tile map beside the level file, the lighting, the quadtree, and the
// world's refresh of every map cell.
#include <string>

class CEngineFile;
class CTerrain;

// What the running game does between the terrain's steps; the world implements it.
class ITerrainLevelHost {
public:
    virtual ~ITerrainLevelHost() = default;
    // The path planner and the handle manager take the map size in tiles and the cell
    // sizes in world units (x, height, z); the height unit is the tile's x size.
    virtual void SetUpMap(int dimX, int dimZ, int cellSizeX, int cellSizeY, int cellSizeZ) = 0;
    // Every map cell refreshed from the finished terrain (slopes against PATH_NORMAL and
    // BUILD_AREA_NORMAL block walking and building).
    virtual void RefreshMapCells(const CTerrain& terrain) = 0;
};

// The level path with its extension replaced ("maps/ring.lvl" -> "maps/ring.hlm").
std::string TerrainSidePath(const std::string& levelPath, const char* extension);

// block: the level file positioned after its "[TERRAIN]" line. A missing height map or tile
// map leaves the flat grid or untextured tiles; a refused block or file refuses the level
// (false, logged). host may be null (tests, tools).
bool LoadLevelTerrain(CTerrain& terrain, CEngineFile& block, const std::string& levelPath, ITerrainLevelHost* host);
