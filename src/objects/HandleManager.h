#pragma once
// CHandleManager: the registry of the running level's game objects. It creates them, finds
// them by HID, walks their lists, kills them, ticks them and saves them; everything else is
// done by its parts (objects/HandleManager*.h and the classes named below), which callers
// reach directly.
//
// Objects are never deleted directly: KillHandle queues them and ProcessKillList deletes them
// once every object of the tick has run; a change of owner is queued the same way and gives
// the object a new HID. Every list is walked in list order 0..10, then slot order.
// TODO: placing castle patterns (tile reader, wall and tower behaviours) is not built yet.
//
// Threads: game thread only.
#include "objects/ConfigValueStore.h"
#include "objects/CreateHandleRequest.h"
#include "objects/DropDownStore.h"
#include "objects/FireSettings.h"
#include "objects/PlayerFactors.h"
#include "objects/FogOfWar.h"
#include "objects/HID.h"
#include "objects/HandleConsoleSwitches.h"
#include "objects/HandlePlayerRecords.h"
#include "objects/HandleManagerAreas.h"
#include "objects/HandleManagerCommands.h"
#include "objects/HandleManagerCosts.h"
#include "objects/HandleManagerFogDisplay.h"
#include "objects/HandleManagerFogQueries.h"
#include "objects/HandleManagerGuids.h"
#include "objects/HandleManagerRecording.h"
#include "objects/HandleManagerServices.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleManagerTick.h"
#include "objects/HandleManagerVisuals.h"
#include "objects/HandleRegistry.h"
#include "objects/MessageBlock.h"
#include "objects/HandleTypeCatalog.h"
#include "objects/TickServices.h"
#include "objects/GuidGroups.h"
#include "objects/Selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCombatRules;
class CBanners;
class CCommandRecorder;
class CPlayerUpgrades;
class CTournament;
class CHandleManagerEconomy;
class CHandleManagerFrame;
class CHandleManagerWorld;
class CHandleManagerCastle;
class CHandleManagerPathSearches;
class CTextArchive;
class CWorldParticleList;
class CAttackSearchQueue;
class CGameEngine;
class CHandle;
class CCollisionPairs;
class CGroupManager;
class CSectorGrid;
class ITerrainHeights;
struct MatchRule;
class CTargetDefinitions;

class CHandleManager {
public:
    explicit CHandleManager(CGameEngine* engine);
    ~CHandleManager();
    CHandleManager(const CHandleManager&) = delete;
    CHandleManager& operator=(const CHandleManager&) = delete;

    CGameEngine* GetGameEngine() const { return m_GameEngine; }
    // Slots, HIDs and the lists that order the objects.
    CHandleRegistry& Registry() { return m_Registry; }
    const CHandleRegistry& Registry() const { return m_Registry; }

    // ---- level set-up (HandleManager.cpp) ----
    // Each list 1..49999, else the level is refused with a log line; false too when the
    // property file is missing. Reads the economy and object rules of the property file's folder.
    bool InitLevel(const int32_t (&capacities)[HANDLE_LIST_COUNT], int32_t xSize, int32_t zSize, int32_t tileX,
                   int32_t tileY, int32_t tileZ, const std::string& propertyIni = "data/gifcon/property.ini");
    // Sector grid, path planner, height map (flat ground without a terrain), building and fog grids.
    bool InitWorldGrids(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain);
    // Level start: terrain upgrade and each player's factors from its handicap.
    void InitPlayerFactors();
    // The level start's steps; false at the first list size outside 1..49999.
    bool AllocateHandleLists(const int32_t (&capacities)[HANDLE_LIST_COUNT]);
    void FreeHandleLists();
    bool AreListsAllocated() const { return m_ListsAllocated; }
    int32_t GetTileSize(int32_t axis) const { return axis >= 0 && axis < 3 ? m_TileSize[axis] : 1; }
    int32_t GetLevelXSize() const { return m_LevelXSize; }
    int32_t GetLevelZSize() const { return m_LevelZSize; }
    // The map's extent in world units.
    float GetWorldSizeX() const { return static_cast<float>(static_cast<int64_t>(m_LevelXSize) * m_TileSize[0]); }
    float GetWorldSizeZ() const { return static_cast<float>(static_cast<int64_t>(m_LevelZSize) * m_TileSize[2]); }
    // The game engine sets it whenever its local player changes.
    int32_t GetLocalPlayer() const { return m_LocalPlayer; }
    void SetLocalPlayer(int32_t list) { m_LocalPlayer = list; }

    // ---- objects: creation, look-up, enumeration (HandleManager.cpp, HandleManagerLists.cpp) ----
    // Null when the request is refused (logged where the reason is not plain).
    CHandle* CreateHandle(CreateHandleRequest& request, const std::string& name);
    CHandle* GetHandle(HID hid, bool skipDying) const
    {
        CHandle* handle = m_Registry.Find(hid);
        return handle && skipDying ? LivingOrNull(handle) : handle;
    }
    // handle, or null when it died.
    static CHandle* LivingOrNull(CHandle* handle);
    HID GetFirstHIDOfList(int32_t list) const;

    // ---- removal, kill and move lists, running lists (HandleManagerRemoval.cpp) ----
    void KillHandle(HID hid);
    void ProcessKillList();
    void DeleteHandle(HID hid);
    // Level teardown without notification; every list that points at objects is emptied too.
    void DeleteAllHandles();
    void DeleteAllHandlesNow();
    // Queued; carried out by ProcessMoveList after the kill list.
    void ChangeHandleList(HID hid, int32_t list);
    bool ProcessMoveList();
    // False when the object does not exist, is in that list already, or the target list is full
    // (then it stays where it was).
    bool MoveHandleToList(HID hid, int32_t list, HID& newHid);
    void MoveAllHandlesToList(int32_t from, int32_t to);
    void StopHandleList(int32_t list);
    void StartHandleList(int32_t list);
    void AddTempRunningHandle(HID hid, bool keepOnMap);
    void RemoveTempRunningHandle(HID hid);
    void UpdateEliteUnitUsed(HID hid, bool used);

    // ---- game tick (HandleManagerTick.h) ----
    // One game step; the two game-tick lists are ticked alternately, so each object every second
    // step. elapsed 0 runs only the bookkeeping: no object, no service.
    void DoGameTick(int32_t elapsed);
    // Services run inside the tick at their fixed places (objects/TickServices.h).
    using ETickService = ::ETickService;
    using enum ::ETickService;
    CHandleManagerTick& Tick() { return m_Tick; }
    const CHandleManagerTick& Tick() const { return m_Tick; }

    // ---- savegame and checksums (HandleManagerSavegame*.cpp) ----
    // The manager's members and every object under "m_Handles" (one element per object named
    // by its HID in "%08X"). A load expects the level's lists set up and empty; entries whose
    // name is not a HID of a free slot, and counts that disagree with the objects, fail the load.
    bool Serialize(CTextArchive& archive);
    // The short dump of a failed consistency check: build text, tick phase, every object's sync.
    bool SerializeHandleSet(CTextArchive& archive, const std::string& buildCounter);
    // 0 for a HID that names no object.
    int32_t GetHandleChecksum(HID hid) const;
    // Sum (wrapping) of the checksums of the list's objects in slot order; 0 outside 0..10.
    int32_t GetListChecksum(int32_t list) const;
    // The sum, with wrap-around, of the checksums of every handle list: a command record's
    // checksum marker.
    int32_t GetGameChecksum() const;

    // Rank limits of experience: every object, and heroes.
    static constexpr int32_t MAX_NORMAL_LEVEL = CHandleManagerLevelData::MAX_NORMAL_LEVEL;
    static constexpr int32_t MAX_HERO_LEVEL = CHandleManagerLevelData::MAX_HERO_LEVEL;
    bool IsDebugMessages() const { return m_DebugMessages; }
    void SetDebugMessages(bool on) { m_DebugMessages = on; }

    // ---- the parts: each header says what its part holds and does ----
    CHandleTypeCatalog& GetTypeCatalog() { return m_HandleTypes; }
    const CHandleTypeCatalog& GetTypeCatalog() const { return m_HandleTypes; }
    CDropDownStore& DropDowns() { return m_DropDowns; }
    const CDropDownStore& DropDowns() const { return m_DropDowns; }
    CConfigValueStore& GetConfigStore() { return m_ConfigValues; }
    const CConfigValueStore& GetConfigStore() const { return m_ConfigValues; }
    CHandleManagerCommands& Commands() { return m_Commands; }
    CGuidGroups& GetGuidGroups() { return m_GuidGroups; }
    const CGuidGroups& GetGuidGroups() const { return m_GuidGroups; }
    CHandleManagerGuids& Guids() { return m_Guids; }
    const CHandleManagerGuids& Guids() const { return m_Guids; }
    CPlayerFactors& PlayerFactors() { return m_PlayerFactors; }
    const CPlayerFactors& PlayerFactors() const { return m_PlayerFactors; }
    CSelection& GetSelection() { return m_Selection; }
    const CSelection& GetSelection() const { return m_Selection; }
    CSectorGrid* GetSectorGrid() const { return m_SectorGrid.get(); }
    CCollisionPairs* GetCollisionPairs() const { return m_CollisionPairs.get(); }
    // The game's unit groups (one owner per game: ids and groups are saved state).
    CGroupManager& GetGroupManager() const { return *m_GroupManager; }
    CBanners& GetBanners() { return *m_Banners; }
    const CBanners& GetBanners() const { return *m_Banners; }
    // Trigger flags, attacked positions, button locks, elite and head-hunter slots, fight modes.
    CHandlePlayerRecords& Players() { return m_Players; }
    const CHandlePlayerRecords& Players() const { return m_Players; }
    // Combat tables, read by InitLevel.
    CCombatRules& Combat() { return *m_Combat; }
    const CCombatRules& Combat() const { return *m_Combat; }
    CHandleConsoleSwitches& GetConsoleSwitches() { return m_ConsoleSwitches; }
    const CHandleConsoleSwitches& GetConsoleSwitches() const { return m_ConsoleSwitches; }
    // Map grids, the remembered objects and their snapshot pass, named areas.
    CHandleManagerWorld& World() { return *m_World; }
    const CHandleManagerWorld& World() const { return *m_World; }
    CHandleManagerFogQueries& FogQueries() { return m_FogQueries; }
    const CHandleManagerFogQueries& FogQueries() const { return m_FogQueries; }
    CHandleManagerAreas& Areas() { return m_Areas; }
    const CHandleManagerAreas& Areas() const { return m_Areas; }
    CHandleManagerEconomy& GetEconomy();
    const CHandleManagerEconomy& GetEconomy() const;
    CHandleManagerCosts& Costs() { return m_Costs; }
    const CHandleManagerCosts& Costs() const { return m_Costs; }
    CPlayerUpgrades& GetUpgrades() { return *m_Upgrades; }
    const CPlayerUpgrades& GetUpgrades() const { return *m_Upgrades; }
    CHandleManagerVisuals& Visuals() { return m_Visuals; }
    const CHandleManagerVisuals& Visuals() const { return m_Visuals; }
    CHandleManagerFogDisplay& FogDisplay() { return m_FogDisplay; }
    CFogOfWar& GetFog() { return *m_Fog; }
    const CFogOfWar& GetFog() const { return *m_Fog; }
    CTargetDefinitions& GetTargets() { return *m_Targets; }
    const CTargetDefinitions& GetTargets() const { return *m_Targets; }
    // The music box gets the sum of the local player's attacked objects' maximum hit points.
    CWorldParticleList* GetWorldParticleList() const { return m_WorldParticleList.get(); }
    // The attack behaviours' queue of units waiting for a target search.
    CAttackSearchQueue& GetSearchQueue() { return *m_SearchNewTargetQueue; }
    // The frame update and the lists it sorts the objects in view into.
    CHandleManagerFrame& Frame() { return *m_Frame; }
    const CHandleManagerFrame& Frame() const { return *m_Frame; }
    CHandleManagerServices& Services() { return m_Services; }
    const CHandleManagerServices& Services() const { return m_Services; }
    CFireSettings& Fire() { return m_FireSettings; }
    const CFireSettings& Fire() const { return m_FireSettings; }
    // Level object data: default.dat and the .lvl player sections.
    CHandleManagerLevelData& LevelData() { return *m_LevelData; }
    const CHandleManagerLevelData& LevelData() const { return *m_LevelData; }
    CCommandRecorder& GetRecorder() { return *m_Recorder; }
    const CCommandRecorder& GetRecorder() const { return *m_Recorder; }
    CHandleManagerRecording& Recording() { return m_Recording; }
    // One local path search per player list 0..7; every other list shares the ninth.
    CHandleManagerPathSearches& PathSearches() { return *m_PathSearches; }
    const CHandleManagerPathSearches& PathSearches() const { return *m_PathSearches; }
    CHandleManagerCastle& Castle() { return *m_Castle; }
    const CHandleManagerCastle& Castle() const { return *m_Castle; }
    CTournament& GetTournament() { return *m_Tournament; }
    const CTournament& GetTournament() const { return *m_Tournament; }

private:
    // Drops every pointer and HID the manager keeps of an object outside its slot.
    void ForgetHandle(CHandle* handle);

    CGameEngine* m_GameEngine;
    CHandleRegistry m_Registry;
    int32_t m_LevelXSize = 0;
    int32_t m_LevelZSize = 0;
    int32_t m_TileSize[3] = {1, 1, 1};
    bool m_ListsAllocated = false;
    bool m_DebugMessages = false;
    CHandleConsoleSwitches m_ConsoleSwitches;
    CPlayerFactors m_PlayerFactors;
    CHandleTypeCatalog m_HandleTypes;
    CConfigValueStore m_ConfigValues;
    CDropDownStore m_DropDowns;
    std::unique_ptr<CSectorGrid> m_SectorGrid;
    std::unique_ptr<CHandleManagerWorld> m_World;
    int32_t m_LocalPlayer = 0;
    CHandlePlayerRecords m_Players;
    std::unique_ptr<CTournament> m_Tournament;
    int32_t m_TranslationDepth = 0;
    CGuidGroups m_GuidGroups;
    CSelection m_Selection;
    std::unique_ptr<CCombatRules> m_Combat;
    // Made on first use.
    mutable std::unique_ptr<CHandleManagerEconomy> m_Economy;
    std::unique_ptr<CTargetDefinitions> m_Targets;
    CHandleManagerTick m_Tick{*this};
    CHandleManagerCosts m_Costs{*this};
    CHandleManagerFogQueries m_FogQueries{*this};
    CHandleManagerFogDisplay m_FogDisplay{*this};
    CHandleManagerAreas m_Areas{*this};
    CHandleManagerGuids m_Guids{*this};
    CHandleManagerServices m_Services{*this};
    CHandleManagerRecording m_Recording{*this};
    CHandleManagerCommands m_Commands{*this};
    std::unique_ptr<CWorldParticleList> m_WorldParticleList;
    std::unique_ptr<CAttackSearchQueue> m_SearchNewTargetQueue;
    std::unique_ptr<CHandleManagerFrame> m_Frame;
    CFireSettings m_FireSettings;
    CHandleManagerVisuals m_Visuals{*this};
    std::unique_ptr<CHandleManagerLevelData> m_LevelData;
    bool LoadHandles(CTextArchive& archive);
    // Savegame members of HandleManagerSavegameMembers.cpp, each at its place in Serialize.
    void SerializeLineTool(CTextArchive& archive, bool handleSet);
    std::unique_ptr<CCommandRecorder> m_Recorder;
    // Created with the manager, run once per game tick.
    std::unique_ptr<CCollisionPairs> m_CollisionPairs;
    std::unique_ptr<CGroupManager> m_GroupManager;
    std::unique_ptr<CBanners> m_Banners;
    std::unique_ptr<CPlayerUpgrades> m_Upgrades;
    std::unique_ptr<CFogOfWar> m_Fog;
    std::unique_ptr<CHandleManagerPathSearches> m_PathSearches;
    std::unique_ptr<CHandleManagerCastle> m_Castle;
};

// So that the game engine saves the manager as its member "m_HandleManager".
bool SerializeRecord(CTextArchive& archive, CHandleManager& manager, int flags);
