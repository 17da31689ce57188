// The random-map game of the set-up: its choices become the level description, from which the
// game start (and a savegame's or record's) makes the map.
#include "app/MainControl.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "app/Settings.h"
#include "core/Logger.h"
#include "game/RandomMapStart.h"
#include "gui/TextManager.h"

namespace {
// The players list's first row is two players.
constexpr int32_t kFewestPlayers = 2;
constexpr int32_t kPlayerRows = 3;
constexpr const char* kRandomMapLoadingFallback = "data/gifcon/default.ldg";

// The driver's loading screen is the program's.
class CProgramRandomMapProgress final : public IRandomMapProgress {
public:
    CProgramRandomMapProgress(std::function<void(const std::string&)> open, std::function<void(int32_t)> show)
        : m_Open(std::move(open)), m_Show(std::move(show))
    {
    }
    void OpenLoadingScreen(const std::string& description) override { m_Open(description); }
    void ShowLoadProgress(int32_t percent) override { m_Show(percent); }

private:
    std::function<void(const std::string&)> m_Open;
    std::function<void(int32_t)> m_Show;
};
} // namespace

void CMainControl::SetupRandomMapLevel()
{
    m_ChosenLevelFile.clear();
    m_CurLevel = LevelInfo{};
    m_CurLevel.LevelType = LEVELTYPE_RANDOM;
    // The seed text is the level's name: a savegame or record of the game makes the same map
    // from it. None gives a new number, so that every game is a new map.
    std::u16string seed = g_pSettings ? std::u16string(g_pSettings->RandomMapSeed.data()) : std::u16string();
    if (seed.empty()) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        for (char c : std::to_string(now & 0x7FFF))
            seed += static_cast<char16_t>(c);
    }
    for (size_t i = 0; i < seed.size() && i + 1 < size_t(LEVELINFO_NAME_LENGTH); ++i)
        m_CurLevel.LevelName[i] = seed[i];
    // The page's first size is the medium one (the size texts start with the small map).
    m_CurLevel.MapSize = (g_pSettings ? g_pSettings->RandomMapSize : 0) + 1;
    m_CurLevel.SpielerCount =
        kFewestPlayers + (g_pSettings ? std::clamp(g_pSettings->RandomPlayers, 0, kPlayerRows - 1) : 0);
    m_CurLevel.RandomTerrain = g_pSettings ? g_pSettings->RandomTerrain : 0;
    m_CurLevel.RandomLandscape = g_pSettings ? g_pSettings->RandomLandscape : 0;
    m_CurLevel.RandomDaytime = g_pSettings ? g_pSettings->RandomDaytime : 0;
    // One free slot a player, the local player in the first.
    m_LobbyRecords.clear();
    for (int32_t i = 0; i < m_CurLevel.SpielerCount; ++i) {
        LobbyPlayerRecord slot;
        slot.netcomId = i - 1;
        slot.name = u"EMPTY";
        slot.kind = LOBBY_FREE;
        slot.team = i;
        slot.colour = i;
        m_LobbyRecords.push_back(slot);
    }
    LobbyPlayerRecord& host = m_LobbyRecords.front();
    host.kind = LOBBY_HUMAN;
    host.name = g_pSettings ? std::u16string(g_pSettings->NetName.data()) : u"";
    host.handicap = g_pSettings ? g_pSettings->Handicap : 0;
}

bool CMainControl::StartRandomMap(bool restoring)
{
    if (m_RandomMapTypes.MapOptions().empty() && !m_RandomMapTypes.Load())
        Logger().Warning("Zufallskarte: data/gifcon/randommaptypes.ini fehlt\n");
    const RandomMapRequest request = RandomMapRequestOf(m_CurLevel, m_RandomMapTypes);
    CProgramRandomMapProgress progress(
        [this](const std::string& screen) {
            if (!LoadLoadingScreen(screen))
                LoadLoadingScreen(kRandomMapLoadingFallback);
            ShowLoadProgress(0);
        },
        [this](int32_t percent) { ShowLoadProgress(percent); });
    return ::StartRandomMap(*m_GameEngine, request, restoring, m_curLevelfile, &progress);
}
