#pragma once
// One generation from the set-up's choices to the level files: the terrain sized for the map
// size, the driver run on the script, the results written as a level. The game start, the
// headless tool and the tests all go through it, so that they make the same map.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/ProjectCatalog.h"
#include "world/randommap/RandomMap.h"
#include "world/randommap/RandomMapLevelFiles.h"
#include "world/randommap/RandomMapTerrain.h"

inline constexpr const char* RANDOM_MAP_SCRIPT = "data/randommapscripts/map.rnd";
inline constexpr int32_t RANDOM_MAP_CELL_SIZE = 128;

struct RandomMapRequest {
    std::string script = RANDOM_MAP_SCRIPT;
    int32_t size = 1;  // 0, 1, 2: 64, 128, 256 cells a side; a larger number is the cells themselves
    int32_t players = 2;
    int32_t seed = 0;
    std::string defines;
    bool placeObjects = true;
};

// Cells a side for the set-up's map size.
int32_t RandomMapCells(int32_t size);

struct RandomMapResult {
    bool ok = false;
    std::unique_ptr<CRandomMapTerrain> terrain;
    std::unique_ptr<CProjectCatalog> catalog;
    std::unique_ptr<CRandomMap> map;  // after terrain and catalogue: it goes first
    std::vector<RandomMapLevelFile> files;
    uint64_t hash = 0;
};

// False in ok (logged) when the script is missing or refused, or the size beyond the limits.
RandomMapResult GenerateRandomMapLevel(const RandomMapRequest& request, IModelService* models,
                                       IRandomMapProgress* progress = nullptr);
