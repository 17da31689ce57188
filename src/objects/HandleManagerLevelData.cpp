// The level object data of default.dat and the .lvl file, the ground's upgrades, and the player
// factors derived from it at level start.
#include "objects/HandleManagerLevelData.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/HandleManager.h"

#include "core/DataLines.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/LevelDataReader.h"
#include "objects/HandleManagerCastle.h"
#include "objects/PlayerUpgrades.h"

#include <iterator>

namespace {
// Level resource id of the terrain upgrade number.
constexpr int32_t kTerrainUpgradeResource = 40;
// The ground's upgrades: these bases plus the level's terrain id.
constexpr GUID kTerrainUpgradeBases[] = {19500, 19510, 19520};
// Highest id whose upgrades are taken off again when the ground changes; the lowest is 0.
constexpr int32_t kTerrainUpgradeIdLast = 3;
// Attack and hit factor of a player with handicap 0.
constexpr int32_t kFactorBase = 100;
// Difficulty 0, 1, 2 of a single-player level gives the computer players these handicaps.
constexpr int32_t kDifficultyHandicap[] = {8, 4, 0};
} // namespace

bool CHandleManagerLevelData::ReadDefaultDat(const std::string& path)
{
    // Starts as empty text; FromFile fills it before the reader sees it.
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    CLevelDataReader(m_Manager, lines, path).ReadDefaultDat();
    return true;
}

void CHandleManagerLevelData::ReadDefaultDatText(const std::string& text)
{
    CDataLines lines(text);
    // Text from memory takes the same reader as a file; the fixed name stands in for the path.
    CLevelDataReader(m_Manager, lines, "default.dat").ReadDefaultDat();
}

bool CHandleManagerLevelData::ReadLevelPlayers(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    CLevelDataReader(m_Manager, lines, path).ReadLevelPlayers();
    return true;
}

void CHandleManagerLevelData::ReadLevelPlayersText(const std::string& text)
{
    CDataLines lines(text);
    CLevelDataReader(m_Manager, lines, "level.lvl").ReadLevelPlayers();
}

// Swaps the ground's three upgrades on the lists from 0 up to and including the neutral one. Going
// from id 1 to 2 removes 19501, 19511 and 19521 from each and then applies 19502, 19512 and 19522.
void CHandleManagerLevelData::SetTerrainUpgradeID(int32_t id)
{
    // Without this test a repeated call would remove and apply the same upgrades again.
    if (id == m_TerrainUpgradeID)
        return;
    const int32_t old = m_TerrainUpgradeID;
    // The id is -1 while no ground has been applied, and then there is nothing to remove.
    if (old >= 0 && old <= kTerrainUpgradeIdLast)
        for (int32_t list = 0; list <= HANDLE_LIST_NEUTRAL; ++list)
            for (GUID base : kTerrainUpgradeBases)
                m_Manager.GetUpgrades().RemoveUpgrade(list, base + old);
    for (int32_t list = 0; list <= HANDLE_LIST_NEUTRAL; ++list)
        for (GUID base : kTerrainUpgradeBases)
            m_Manager.GetUpgrades().ApplyUpgrade(list, base + id, false);
    m_TerrainUpgradeID = id;
}

void CHandleManagerLevelData::ApplyLevelTerrainUpgrade()
{
    // Forgetting the old id gets past the equal-id test in SetTerrainUpgradeID and skips its
    // removal loop. A level with the same ground as the last one therefore still has its upgrades
    // applied.
    m_TerrainUpgradeID = -1;
    const auto terrainUpgrade = m_Resources.find(kTerrainUpgradeResource);
    SetTerrainUpgradeID(terrainUpgrade == m_Resources.end() ? 0 : terrainUpgrade->second);
}

void CHandleManagerLevelData::Serialize(CTextArchive& a)
{
    // Only the number is read or written here; no upgrade is applied or removed along with it.
    a.MemberInt("m_TerrainUpgradeID", m_TerrainUpgradeID, 0);
    m_ScriptSettings.Serialize(a);
}

// Sets up the level's planners, ground and script settings first, which need no game engine, and
// then derives each player's factors from the handicap. Without an engine there are no players to
// ask, so the factors stay as they are.
void CHandleManager::InitPlayerFactors()
{
    Castle().InitPlanners();
    m_LevelData->ApplyLevelTerrainUpgrade();
    m_LevelData->ScriptSettings().Reset();
    if (!m_GameEngine)
        return;
    for (int32_t index = 0; index < HANDLE_LIST_PLAYER_COUNT; ++index) {
        CPlayer* player = m_GameEngine->GetPlayer(index);
        if (!player)
            continue;
        const int32_t difficulty = m_GameEngine->GetDifficultyLevel();
        // Only computer players in game type -1 get the handicap of the difficulty; the others
        // keep their own. The range test guards the table access.
        if (m_GameEngine->GetGameType() == -1 && player->GetType() != PLAYER_TYPE_HUMAN && difficulty >= 0 &&
            difficulty < static_cast<int32_t>(std::size(kDifficultyHandicap)))
            player->SetHandicap(kDifficultyHandicap[difficulty]);
        // Read after the difficulty may have set it, so the factors below follow the new value.
        // With handicap 4 a human gets attack 52, hit 160 and resources 60, a computer player
        // attack 40, hit 160 and resources 120.
        const int32_t h = player->GetHandicap();
        if (player->GetType() == PLAYER_TYPE_HUMAN) {
            PlayerFactors().SetAttackFactor(index, kFactorBase - 12 * h);
            PlayerFactors().SetHitFactor(index, kFactorBase + 15 * h);
            PlayerFactors().SetResourceFactor(index, 10 * (10 - h));
        } else {
            PlayerFactors().SetAttackFactor(index, kFactorBase - 15 * h);
            PlayerFactors().SetHitFactor(index, kFactorBase + 15 * h);
            PlayerFactors().SetResourceFactor(index, 20 * (10 - h));
        }
    }
}

void CHandleManagerLevelData::SerializeLevelCaps(CTextArchive& a)
{
    a.MemberInt("m_MaxHeroLevel", m_MaxHeroLevel, 0);
    a.MemberInt("m_MaxNormalLevel", m_MaxNormalLevel, 0);
    // Tested on loading only. One negative limit is enough to put both back to their defaults,
    // after the warning has shown the values read, so usable limits remain even though the load is
    // marked as failed.
    if (a.IsLoading() && (m_MaxHeroLevel < 0 || m_MaxNormalLevel < 0)) {
        Logger().Warning("CHandleManager: Stufengrenzen %d/%d negativ.\n", m_MaxHeroLevel, m_MaxNormalLevel);
        a.SetLoadFailed();
        m_MaxHeroLevel = MAX_HERO_LEVEL;
        m_MaxNormalLevel = MAX_NORMAL_LEVEL;
    }
}
