/*
 * Turns one request into a finished level held in memory. The requested size is resolved to cells
 * and checked, then a terrain and a catalogue are created and the map driver fills them from the
 * script. The outcome is serialised and hashed only if the driver succeeds, and ok is set last.
 * The result owns the terrain and the catalogue, since the map is handed plain pointers to both.
 */
#include "world/randommap/RandomMapLevel.h"

#include "core/Logger.h"

int32_t RandomMapCells(int32_t size)
{
    switch (size) {
    case 0: return 64;
    case 1: return 128;
    case 2: return 256;
    default: return size;
    }
}

RandomMapResult GenerateRandomMapLevel(const RandomMapRequest& request, IModelService* models,
                                       IRandomMapProgress* progress)
{
    RandomMapResult result;
    const int32_t cells = RandomMapCells(request.size);
    // The codes 0 to 2 are cell counts by now: size 1 is tested as 128, while size 3 is tested as
    // 3 cells.
    if (cells < RandomMapLimits::kMinMapSize || cells > RandomMapLimits::kMaxMapSize ||
        request.players < 1 || request.players > RandomMapLimits::kMaxPlayers) {
        Logger().Error("Zufallskarte: Gr\xf6\xdf" "e %d oder %d Spieler au\xdf" "erhalb der Grenzen, abgewiesen\n",
                       cells, request.players);
        return result;
    }
    result.terrain = std::make_unique<CRandomMapTerrain>();
    result.terrain->Reset(cells, cells, RANDOM_MAP_CELL_SIZE, RANDOM_MAP_CELL_SIZE);
    result.terrain->SetPathNormal(FloatToFixed(0.9f));
    result.catalog = std::make_unique<CProjectCatalog>();
    result.map = std::make_unique<CRandomMap>(result.terrain.get(), result.catalog.get(), models, progress);
    // After a failed run the result still holds terrain, catalogue and map, but no files and a
    // hash of 0.
    if (!result.map->Run(request.script, request.players, request.seed, request.defines, request.placeObjects)) {
        Logger().Error("error generate random map\n");
        return result;
    }
    // This text opens the .lvl and .wld bytes, so script name, seed and options enter the hash as
    // well.
    const std::string description = "Zufallskarte " + request.script + " Gr\xf6\xdf" "e " + std::to_string(cells) +
                                    " Spieler " + std::to_string(request.players) + " Startwert " +
                                    std::to_string(request.seed) + " Optionen " + request.defines;
    result.files = BuildRandomMapLevelFiles(*result.map, request.players, description);
    result.hash = HashRandomMapLevelFiles(result.files);
    result.ok = true;
    return result;
}
