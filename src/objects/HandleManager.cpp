/*
 * Builds the manager together with its parts, prepares it for a level and answers a few small
 * questions about objects and players. The constructor creates the parts and hangs their periodic
 * work into m_Tick as functions that receive the manager; DoGameTick then only passes the elapsed
 * time on. InitLevel runs once per level on the finished manager: it drops the old objects, stores
 * the new sizes, allocates the lists and reads the rule files from the property file's folder. The
 * type catalogue is read last, and its result decides what InitLevel returns.
 */
#include "objects/HandleManager.h"

#include "core/Logger.h"
#include "core/WorldCellSizes.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Banners.h"
#include "objects/CombatRules.h"
#include "objects/CommandRecorder.h"
#include "objects/FogOfWar.h"
#include "objects/PlayerUpgrades.h"
#include "objects/Tournament.h"
#include "objects/DamageTables.h"
#include "objects/Handle.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleManagerPathSearch.h"
#include "objects/HandleManagerWorld.h"
#include "objects/TargetDefinitions.h"
#include "objects/VisualProxy.h"
#include "objects/MessageBlock.h"
#include "path/BStar2.h"
#include "path/CollisionPairs.h"
#include "path/GroupManager.h"
#include "path/PathPlanner.h"
#include "world/WorldParticleList.h"
#include "behaviours/combat/AttackSearchQueue.h"
#include "behaviours/combat/CombatParticleMakers.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandleList.h"
#include "world/FogMap.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"
#include "world/TerrainHeights.h"

#include <algorithm>

namespace {
constexpr int32_t kFactorNeutral = 100;
// The colour table's grey.
constexpr int32_t kNoPlayerColourIndex = 8;
// Everything the level set-up reads beside the type catalogue: the match-rule and target files,
// guidgroups.ini, heroes.ini and the combat tables of the folder. False when one is missing.
bool ReadObjectRules(CHandleManager& hm, const std::string& folder)
{
    // An empty folder must not leave a lone slash, which would make the name an absolute path:
    // "data/gifcon" gives "data/gifcon/guidgroups.ini", an empty folder plain "guidgroups.ini".
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    bool ok = hm.GetTargets().ReadRuleFiles(folder);
    CGuidGroups& groups = hm.GetGuidGroups();
    groups.ClearGroupDefinitions();
    // The read stands left of the && so that it runs even when ok is already false; one missing
    // file does not keep the later ones from being read.
    ok = groups.ReadGuidGroups(prefix + "guidgroups.ini") && ok;
    ok = groups.ReadHeroes(prefix + "heroes.ini") && ok;
    return hm.Combat().ReadCombatTables(folder) && ok;
}
} // namespace

// The parts in the initialiser list receive a manager whose m_World, m_Targets, m_Frame and
// m_LevelData are still null, so their constructors must not reach for those. Members are built in
// the order the class declares them, whatever the order here.
CHandleManager::CHandleManager(CGameEngine* engine)
    : m_GameEngine(engine), m_SectorGrid(std::make_unique<CSectorGrid>()),
      m_Tournament(std::make_unique<CTournament>(*this)), m_Selection(this),
      m_Combat(std::make_unique<CCombatRules>(*this)),
      m_Recorder(std::make_unique<CCommandRecorder>()), m_Banners(std::make_unique<CBanners>(*this)),
      m_Upgrades(std::make_unique<CPlayerUpgrades>(*this)), m_Fog(std::make_unique<CFogOfWar>(*this)),
      m_PathSearches(std::make_unique<CHandleManagerPathSearches>(*this)),
      m_Castle(std::make_unique<CHandleManagerCastle>(*this))
{
    m_LevelData = std::make_unique<CHandleManagerLevelData>(*this);
    // The rule files and combat tables are read by InitLevel from the level's data folder, so
    // that a headless manager outside the data folder logs no missing files.
    m_Frame = std::make_unique<CHandleManagerFrame>(*this);
    m_World = std::make_unique<CHandleManagerWorld>(*this);
    m_Players.ResetFightModes(0);
    m_Targets = std::make_unique<CTargetDefinitions>();
    // The functions capture nothing and get the manager as an argument. They are set once here and
    // stay in place from level to level.
    m_Tick.SetTickService(TICKSERVICE_TEMP_VIEWS, [](CHandleManager& hm, int32_t ms) { hm.GetFog().UpdateTempViews(ms); });
    m_Tick.SetTickService(TICKSERVICE_FOG, [](CHandleManager& hm, int32_t) { hm.GetFog().UpdateFog(); });
    m_WorldParticleList = std::make_unique<CWorldParticleList>();
    EnterCombatParticleMakers();
    m_SearchNewTargetQueue = std::make_unique<CAttackSearchQueue>();
    // The three queue services have separate slots because each belongs at another point of the
    // tick; the slot decides when one runs, not the order of these calls.
    m_Tick.SetTickService(TICKSERVICE_COMBAT_NOTE_QUEUES, [](CHandleManager& hm, int32_t) { hm.GetSearchQueue().Snapshot(); });
    m_Tick.SetTickService(TICKSERVICE_COMBAT_QUEUE_BUDGET, [](CHandleManager& hm, int32_t) { hm.GetSearchQueue().ResetBudget(); });
    m_Tick.SetTickService(TICKSERVICE_COMBAT_QUEUE_CHECK, [](CHandleManager& hm, int32_t) { hm.GetSearchQueue().Clean(); });
    m_FireSettings.ResetFireSettings();
    // Comes after the reset, which would otherwise wipe out what the file has set.
    Fire().ReadFireIni();
    // The grid is lent as a raw pointer. m_SectorGrid is declared before m_CollisionPairs, so it
    // is destroyed after it.
    m_CollisionPairs = std::make_unique<CCollisionPairs>(m_SectorGrid.get(), this);
    m_GroupManager = std::make_unique<CGroupManager>();
    // The switch is tested at every run, so turning it on or off works without setting the service
    // again.
    m_Tick.SetTickService(TICKSERVICE_COLLISION_PAIRS, [](CHandleManager& hm, int32_t) { if (hm.GetConsoleSwitches().m_IsCollisionManager) hm.GetCollisionPairs()->Update(); });
    m_Tick.SetTickService(TICKSERVICE_PATH_RESET, [](CHandleManager& hm, int32_t) { hm.PathSearches().NewTick(); });
}

CHandleManager::~CHandleManager()
{
    // Objects go first: their behaviours may still look others up while they are destroyed.
    FreeHandleLists();
}

bool CHandleManager::InitLevel(const int32_t (&capacities)[HANDLE_LIST_COUNT], int32_t xSize, int32_t zSize,
                               int32_t tileX, int32_t tileY, int32_t tileZ, const std::string& propertyIni)
{
    // Old objects go before the registry is reset, as their behaviours may still look others up.
    // From here on a failed call cannot return to the previous level.
    FreeHandleLists();
    Registry().Reset();
    m_LevelXSize = xSize;
    m_LevelZSize = zSize;
    m_TileSize[0] = tileX;
    m_TileSize[1] = tileY;
    m_TileSize[2] = tileZ;
    SetWorldCellSizes(tileX, tileY, tileZ);
    if (!AllocateHandleLists(capacities))
        return false;
    m_ListsAllocated = true;
    m_SearchNewTargetQueue->Clear();
    // Single-player levels fight in mode 1, every other game type in mode 2.
    const bool singlePlayer = !m_GameEngine || m_GameEngine->GetGameType() < 0;
    m_Players.ResetFightModes(singlePlayer ? 1 : 2);
    // The catalogue stays empty until the Read at the end, so the rule readers in between cannot
    // rely on this level's types.
    m_HandleTypes.Clear();
    GetEconomy().InstallEconomyServices();
    if (!propertyIni.empty()) {
        // Only forward slashes count: "data/gifcon/property.ini" gives the folder "data/gifcon", a
        // bare "property.ini" an empty one.
        const size_t slash = propertyIni.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : propertyIni.substr(0, slash);
        GetEconomy().ReadEconomyRules(folder);
        ReadObjectRules(*this, folder);
    }
    // Without the file the level runs without dummy effects.
    Fire().ReadEffectList();
    return GetTypeCatalog().Read(propertyIni);
}

// The handle must not be null; GetHandle tests that before it calls. The body is here because the
// header knows CHandle only by a forward declaration.
CHandle* CHandleManager::LivingOrNull(CHandle* handle) { return handle->HasStatus(STATUS_DIED) ? nullptr : handle; }

// No engine, a list outside the player lists and a player slot without a player all end in the
// grey index.
int32_t CHandleManagerServices::GetPlayerColor(int32_t list) const
{
    // Lists without a player draw in grey.
    const CPlayer* player =
        m_Manager.GetGameEngine() && list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? m_Manager.GetGameEngine()->GetPlayer(list) : nullptr;
    return player ? player->GetColor() : kNoPlayerColourIndex;
}

// In a cinema scene a factor of 150 or 40 becomes 100, while 0 stays 0; outside one the player's
// factor is returned unchanged.
int32_t CHandleManagerServices::GetHitFactor(int32_t list) const
{
    const int32_t factor = m_Manager.PlayerFactors().GetHitFactor(list);
    if (list < 0 || list > HANDLE_LIST_PLAYER_COUNT)
        return factor;
    // Cinema scenes fight at full strength, except where the factor switched damage off.
    if (m_Manager.GetGameEngine() && m_Manager.GetGameEngine()->IsCinemaScope())
        return factor != 0 ? kFactorNeutral : 0;
    return factor;
}

void CHandleManager::DoGameTick(int32_t elapsed)
{
    m_Tick.DoGameTick(elapsed);
}
