// The random-map start of the set-up: the chosen options and seed make a map, written as the
// level the skirmish then starts like any stored one.
#include "app/MainControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>

#include "app/DispatcherGameEngine.h"
#include "app/Settings.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "gui/TextManager.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "world/randommap/RandomMapLevel.h"

namespace {
// Beside the savegames, named by the map's hash: a savegame of a random map finds its own map
// again however many were played since.
constexpr const char* kRandomMapFolder = "savegame";
constexpr const char* kRandomMapBase = "savegame/zufallskarte_";
// The players list's first row is two players.
constexpr int32_t kFewestPlayers = 2;

// The seed the set-up names; none (or no number) takes one from the clock, so that every game
// is a new map.
int32_t SeedOf(const char16_t* text)
{
    int64_t seed = 0;
    bool digits = false;
    for (const char16_t* c = text; c && *c; ++c) {
        if (*c < u'0' || *c > u'9')
            return static_cast<int32_t>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFF);
        seed = (seed * 10 + (*c - u'0')) & 0x7FFFFFFF;
        digits = true;
    }
    return digits ? static_cast<int32_t>(seed)
                  : static_cast<int32_t>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFF);
}
} // namespace

bool CMainControl::IsRandomMapLevel(const std::string& path)
{
    return path.compare(0, std::strlen(kRandomMapBase), kRandomMapBase) == 0;
}

bool CMainControl::PrepareRandomMap()
{
    if (m_RandomMapTypes.MapOptions().empty() && !m_RandomMapTypes.Load())
        Logger().Warning("Zufallskarte: data/gifcon/randommaptypes.ini fehlt\n");
    RandomMapRequest request;
    request.size = g_pSettings ? g_pSettings->RandomMapSize : 0;
    request.players = kFewestPlayers + (g_pSettings ? std::clamp(g_pSettings->RandomPlayers, 0, 2) : 0);
    request.seed = SeedOf(g_pSettings ? g_pSettings->RandomMapSeed.data() : nullptr);
    request.defines = m_RandomMapTypes.Defines(g_pSettings ? g_pSettings->RandomTerrain : 0,
                                               g_pSettings ? g_pSettings->RandomLandscape : 0,
                                               g_pSettings ? g_pSettings->RandomDaytime : 0);
    Logger().Info("Zufallskarte: Gr\xf6\xdf" "e %d, %d Spieler, Startwert %d, Optionen %s\n", request.size,
                  request.players, request.seed, request.defines.c_str());
    // Footprints come from models read without a device, as the headless tool reads them: every
    // machine, and the tool, place the same objects.
    CModelManager models;
    CModelManagerService service(&models);
    const RandomMapResult map = GenerateRandomMapLevel(request, &service);
    if (!map.ok)
        return false;
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(map.hash));
    const std::string base = kRandomMapBase + std::string(hash);
    const std::string level = base + ".lvl";
    if (!MakeSavegameFolder(kRandomMapFolder) || !WriteRandomMapLevelFiles(map.files, FsPathFromGame(base).string())) {
        Logger().Error("Zufallskarte: %s kann nicht geschrieben werden\n", level.c_str());
        return false;
    }
    Logger().Info("Zufallskarte erzeugt: %s, %zu Objekte, Pr\xfc" "fsumme %016llx\n", level.c_str(),
                  map.map->Objects().size(), static_cast<unsigned long long>(map.hash));
    m_ChosenLevelFile = level;
    m_CurLevel = LevelInfo{};
    FillLevelInfos(m_ChosenLevelFile, m_CurLevel, false);
    const char16_t* name = u"Zufallskarte";
    for (size_t i = 0; name[i] && i + 1 < size_t(LEVELINFO_NAME_LENGTH); ++i)
        m_CurLevel.LevelName[i] = name[i];
    return true;
}

namespace {
CRandomMapTypes::TextLookup GameTexts()
{
    return [](int32_t id) {
        const char16_t* text = TextManager().GetText(id);
        return text ? std::u16string(text) : std::u16string();
    };
}
} // namespace

void CMainControl::FillRandomTerrainNames(std::vector<std::u16string>& names) const
{
    m_RandomMapTypes.GetMapTexts(names, GameTexts());
}

void CMainControl::FillRandomLandscapeNames(std::vector<std::u16string>& names) const
{
    m_RandomMapTypes.GetLTexts(names, GameTexts());
}

void CMainControl::FillRandomDaytimeNames(std::vector<std::u16string>& names) const
{
    m_RandomMapTypes.GetDTexts(names, GameTexts());
}
