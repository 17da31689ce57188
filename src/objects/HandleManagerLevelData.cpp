// CHandleManager: the level object data of default.dat and the .lvl file, and the player
// factors derived from it at level start.
#include "objects/HandleManager.h"

#include "core/DataLines.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/LevelDataReader.h"

#include <iterator>

namespace {
// Level resource id of the terrain upgrade number.
constexpr int32_t kTerrainUpgradeResource = 40;
constexpr int32_t kFactorBase = 100;
// Difficulty 0, 1, 2 of a single-player level gives the computer players these handicaps.
constexpr int32_t kDifficultyHandicap[] = {8, 4, 0};
} // namespace

bool CHandleManager::ReadDefaultDat(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    CLevelDataReader(*this, lines, path).ReadDefaultDat();
    return true;
}

void CHandleManager::ReadDefaultDatText(const std::string& text)
{
    CDataLines lines(text);
    CLevelDataReader(*this, lines, "default.dat").ReadDefaultDat();
}

bool CHandleManager::ReadLevelPlayers(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    CLevelDataReader(*this, lines, path).ReadLevelPlayers();
    return true;
}

void CHandleManager::ReadLevelPlayersText(const std::string& text)
{
    CDataLines lines(text);
    CLevelDataReader(*this, lines, "level.lvl").ReadLevelPlayers();
}

void CHandleManager::InitPlayerFactors()
{
    InitCastlePlanners();
    m_TerrainUpgradeID = -1;
    const auto terrainUpgrade = m_LevelResources.find(kTerrainUpgradeResource);
    SetTerrainUpgradeID(terrainUpgrade == m_LevelResources.end() ? 0 : terrainUpgrade->second);
    if (!m_GameEngine)
        return;
    for (int32_t index = 0; index < HANDLE_LIST_PLAYER_COUNT; ++index) {
        CPlayer* player = m_GameEngine->GetPlayer(index);
        if (!player)
            continue;
        const int32_t difficulty = m_GameEngine->GetDifficultyLevel();
        if (m_GameEngine->m_GameType == -1 && player->GetType() != PLAYER_TYPE_HUMAN && difficulty >= 0 &&
            difficulty < static_cast<int32_t>(std::size(kDifficultyHandicap)))
            player->SetHandicap(kDifficultyHandicap[difficulty]);
        const int32_t h = player->GetHandicap();
        if (player->GetType() == PLAYER_TYPE_HUMAN) {
            SetAttackFactor(index, kFactorBase - 12 * h);
            SetHitFactor(index, kFactorBase + 15 * h);
            SetResourceFactor(index, 10 * (10 - h));
        } else {
            SetAttackFactor(index, kFactorBase - 15 * h);
            SetHitFactor(index, kFactorBase + 15 * h);
            SetResourceFactor(index, 20 * (10 - h));
        }
    }
}
