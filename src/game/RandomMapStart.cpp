#include "game/RandomMapStart.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/FsName.h"
#include "core/Logger.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "game/GameEngine.h"
#include "game/LevelInfo.h"
#include "world/RandomMapTypes.h"

namespace {
constexpr const char* kRandomMapFolder = "savegame";
}

int32_t RandomMapSeedOfText(const char16_t* text, size_t length)
{
    // Unsigned: a long text wraps instead of overflowing.
    uint32_t seed = 0;
    for (size_t i = 0; text && i < length && text[i]; ++i)
        seed += static_cast<uint32_t>(text[i]) * static_cast<uint32_t>(i + 1);
    return static_cast<int32_t>(seed);
}

RandomMapRequest RandomMapRequestOf(const LevelInfo& level, const CRandomMapTypes& types)
{
    RandomMapRequest request;
    request.script = RANDOM_MAP_SCRIPT;
    Logger().Info("Script f\xfcr RandomMap: %s\n", request.script.c_str());
    request.defines = types.Defines(level.RandomTerrain, level.RandomLandscape, level.RandomDaytime);
    Logger().Info("Defines f\xfcr RandomMapScripts: %s\n", request.defines.c_str());
    request.seed = RandomMapSeedOfText(level.LevelName, LEVELINFO_NAME_LENGTH);
    Logger().Info("Seed f\xfcr RandomMap: %d\n", request.seed);
    request.size = level.MapSize;
    request.players = level.SpielerCount;
    return request;
}

bool StartRandomMap(CGameEngine& game, const RandomMapRequest& asked, bool restoring, std::string& levelFile,
                    IRandomMapProgress* progress)
{
    // Objects are placed for a savegame too: the ground is then made by the very same draws,
    // and the level is read without its objects.
    RandomMapRequest request = asked;
    request.placeObjects = true;
    Logger().Info("Zufallskarte: Gr\xf6\xdf" "e %d, %d Spieler, Startwert %d, Optionen %s\n", request.size,
                  request.players, request.seed, request.defines.c_str());
    // Footprints come from models read without a device, as the headless tool reads them: every
    // machine, and the tool, place the same objects.
    CModelManager models;
    CModelManagerService service(&models);
    const RandomMapResult map = GenerateRandomMapLevel(request, &service, restoring ? nullptr : progress);
    if (!map.ok)
        return false;
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(map.hash));
    const std::string base = RANDOM_MAP_LEVEL_BASE + std::string(hash);
    levelFile = base + ".lvl";
    std::error_code error;
    std::filesystem::create_directories(FsPathFromGame(kRandomMapFolder), error);
    if (error || !WriteRandomMapLevelFiles(map.files, FsPathFromGame(base).string())) {
        Logger().Error("Zufallskarte: %s kann nicht geschrieben werden\n", levelFile.c_str());
        return false;
    }
    Logger().Info("Zufallskarte erzeugt: %s, %zu Objekte, Pr\xfc" "fsumme %016llx\n", levelFile.c_str(),
                  map.map->Objects().size(), static_cast<unsigned long long>(map.hash));
    if (restoring)
        return game.LoadLevel(levelFile);
    return game.StartLoadingLevel(levelFile, false);
}
