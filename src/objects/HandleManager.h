#pragma once
// CHandleManager: owns every game object of the running level, finds them by HID and keeps
// the level's object types, configuration values and dropdown lists. The facade of its owned
// parts: each section names the part that holds the state and does the work.
//
// Objects are never deleted directly: KillHandle queues them and ProcessKillList deletes them
// once every object of the tick has run; a change of owner is queued the same way and gives
// the object a new HID. Every list is walked in list order 0..10, then slot order.
// TODO: placing castle patterns (tile reader, wall and tower behaviours) is not built yet.
//
// Threads: game thread only.
#include "core/Point2D.h"
#include "core/Point3D.h"
#include "objects/CommandRecordHeader.h"
#include "objects/ConfigValueStore.h"
#include "objects/CreateHandleRequest.h"
#include "objects/DropDownStore.h"
#include "objects/FireSettings.h"
#include "objects/PlayerFactors.h"
#include "objects/FogOfWar.h"
#include "objects/HID.h"
#include "objects/HandleConsoleSwitches.h"
#include "objects/HandlePlayerRecords.h"
#include "objects/HandleManagerCosts.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleManagerTick.h"
#include "objects/HandleRegistry.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "objects/HandleTypeCatalog.h"
#include "objects/TickServices.h"
#include "objects/GuidGroups.h"
#include "objects/Selection.h"

#include <cstdint>
#include <functional>
#include <map>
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
class IHandleDrawing;
class IVisualServices;
class CHandleManagerFrame;
class CHandleManagerWorld;
class CHandleManagerCastle;
class CHandleManagerLevelData;
class CHandleManagerPathSearches;
struct AreaView;
class CTextArchive;
class ModelGeometry;
struct TempUpgradeDef;
class CWorldParticleList;
class CWorldParticle;
class CAttackSearchQueue;
class CGameEngine;
class CHandle;
class CMessageBlock;
class CCollisionPairs;
class CGroupManager;
class BStar2;
class CSectorGrid;
class CByteGrid;
class CDiscoveredHandle;
class ITerrainHeights;
struct CellRect;
struct MatchRule;
struct CButtonMouseMode;
class CTargetDefinitions;
struct CallTarget;
struct PathCell;
struct Vector3;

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
    int32_t GetTileSize(int32_t axis) const { return axis >= 0 && axis < 3 ? m_TileSize[axis] : 1; }
    int32_t GetLevelXSize() const { return m_LevelXSize; }
    int32_t GetLevelZSize() const { return m_LevelZSize; }
    // The map's extent in world units.
    float GetWorldSizeX() const { return static_cast<float>(static_cast<int64_t>(m_LevelXSize) * m_TileSize[0]); }
    float GetWorldSizeZ() const { return static_cast<float>(static_cast<int64_t>(m_LevelZSize) * m_TileSize[2]); }

    // ---- types, configuration values, dropdown lists ----
    CHandleTypeCatalog& GetTypeCatalog() { return m_HandleTypes; }
    const CHandleTypeCatalog& GetTypeCatalog() const { return m_HandleTypes; }
    CDropDownStore& DropDowns() { return m_DropDowns; }
    const CDropDownStore& DropDowns() const { return m_DropDowns; }
    CConfigValueStore& GetConfigStore() { return m_ConfigValues; }
    const CConfigValueStore& GetConfigStore() const { return m_ConfigValues; }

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

    // ---- player commands, run by deferred queues ----
    // The command executor registers its handlers here.
    using CommandExecutor = std::function<void(CHandleManager&, const CMessageBlock&, bool direct)>;
    void SetCommandExecutor(int32_t commandId, CommandExecutor executor);
    // False when no executor takes the command id (logged).
    bool ExecuteCommand(const CMessageBlock& command, bool direct, bool record);

    // ---- GUID groups, heroes, per-player counters, elite units (GuidGroups.h) ----
    CGuidGroups& GetGuidGroups() { return m_GuidGroups; }
    const CGuidGroups& GetGuidGroups() const { return m_GuidGroups; }
    // Every change of a count redraws the local player's toolbar, whose buttons show counts.
    void AddGuidCount(int32_t list, GUID guid, int32_t delta);
    GUID GetUpgradedBuildingGuid(int32_t list, GUID guid) const;
    static GUID GetBaseBuildingGuid(GUID guid);
    // 1 or 0 for the two castle pattern variants, -1 for every other GUID.
    static int32_t GetPatternVariant(GUID guid);
    static bool IsAreaBlockingPatternGuid(GUID guid);
    static bool IsGuidGroup1810(GUID guid);
    static bool IsHeadquartersGuid(GUID guid);
    static bool IsGuidGroup4900(GUID guid);
    static GUID GetNationHeadquartersGuid(int32_t nation);
    // The local player's elite objects on the slot buttons; none in a cinema scene.
    void ShowEliteSlots();
    // A cinema scene shows neither the slot buttons nor the extra button.
    void HideSlotButtons();
    // Head-hunter slots 0..2; null for an empty slot or one outside the range.
    CHandle* GetHeadHunter(int32_t slot) const;
    void SetHeadHunter(int32_t slot, const CHandle* handle);
    void ClearHeadHunter(int32_t slot);
    // GUI messages {50, 0}, then {49, 1, GUID} per filled slot; no HUD panel takes them yet.
    void UpdateHeadHunterButtons();
    // GUI messages {37, 0}, then {35, 1, HID} per hero of a running player list in slot order.
    void ShowHeroPortraits(int32_t list);
    // Flags held per player (index 8: nobody).
    void ChangeFlagsCounter(int32_t list, bool increase);
    // Percentages and fight modes per list.
    CPlayerFactors& PlayerFactors() { return m_PlayerFactors; }
    const CPlayerFactors& PlayerFactors() const { return m_PlayerFactors; }

    // ---- selection and selection groups (Selection.h) ----
    CSelection& GetSelection() { return m_Selection; }
    const CSelection& GetSelection() const { return m_Selection; }
    void SelectHandleByHID(HID hid) { m_Selection.SelectHandle(GetHandle(hid, false), false); }

    // ---- services of the objects ----
    CSectorGrid* GetSectorGrid() const { return m_SectorGrid.get(); }
    CCollisionPairs* GetCollisionPairs() const { return m_CollisionPairs.get(); }
    // The game's unit groups (one owner per game: ids and groups are saved state).
    CGroupManager& GetGroupManager() const { return *m_GroupManager; }

    // ---- banners (Banners.h) ----
    CBanners& GetBanners() { return *m_Banners; }
    const CBanners& GetBanners() const { return *m_Banners; }
    int32_t GetPlayerColor(int32_t list) const;
    void UpdateActiveTargets();
    // Trigger flags, attacked positions, button locks, elite and head-hunter slots, fight modes.
    CHandlePlayerRecords& Players() { return m_Players; }
    const CHandlePlayerRecords& Players() const { return m_Players; }
    // One attacked position per object of lists 0..7 (HandleManagerAttacked.cpp).
    void NoteAttackedHandle(HID hid, int32_t x, int32_t z);
    // ---- combat tables (CombatRules.h): read by InitLevel ----
    CCombatRules& Combat() { return *m_Combat; }
    const CCombatRules& Combat() const { return *m_Combat; }
    int32_t GetHitFactor(int32_t list) const;

    bool IsDebugMessages() const { return m_DebugMessages; }
    void SetDebugMessages(bool on) { m_DebugMessages = on; }
    CHandleConsoleSwitches& GetConsoleSwitches() { return m_ConsoleSwitches; }
    const CHandleConsoleSwitches& GetConsoleSwitches() const { return m_ConsoleSwitches; }

    // ==== map grids, fog, discovered objects and area queries (HandleManagerWorld.h) ====
    // Sector grid, path planner, height map (flat ground without a terrain), building and fog grids.
    bool InitWorldGrids(int32_t xSize, int32_t zSize, const ITerrainHeights* terrain);
    CHandleManagerWorld& World() { return *m_World; }
    const CHandleManagerWorld& World() const { return *m_World; }
    // The game engine sets it whenever its local player changes.
    int32_t GetLocalPlayer() const { return m_LocalPlayer; }
    void SetLocalPlayer(int32_t list) { m_LocalPlayer = list; }
    // Player -1: the local player. 0, 1 discovered, 3 visible, 7 cleared up; 0 outside the grid
    // or for players outside 0..7.
    int32_t GetFogState(int32_t x, int32_t z, int32_t player) const;
    int32_t GetFogStateAtPoint(const CPoint2D& point, int32_t player) const;
    // World position (float, world units); wide tests the 5 x 5 cells around the cell.
    bool IsPositionVisible(const Vector3& world, int32_t player, bool wide) const;
    bool IsPositionDiscovered(const Vector3& world, int32_t player, bool wide) const;
    // A moving object's snapshot first, else the map's; null for no object and lists 11 and up.
    CDiscoveredHandle* FindDiscoveredHandle(HID hid) const;
    void DumpHandleDebugInfo(HID hid, int32_t level);
    bool IsCounterUpgradeActive(GUID upgrade) const;
    // Once per drawn frame: the snapshot pass with the camera's map rectangle.
    void UpdateSnapshots();
    // Clipped to the map; the whole map without a camera.
    void GetVisibleMapRect(CellRect& out) const;
    // Area queries: rectangles in cells, right and bottom included unless said otherwise.
    void CollectHandlesInArea(const CellRect& rect, const MatchRule& filter, std::vector<CHandle*>& out,
                              int32_t player) const;
    int32_t CountHandlesInArea(const CellRect& rect, const MatchRule& filter, int32_t player) const;
    int32_t CountMatchingHandles(int32_t list, const MatchRule& rule) const;
    int32_t CountMatchingInSight(const MatchRule& rule, CHandle& handle) const;
    CHandle* FindFirstMatchingHandle(const MatchRule& rule, int32_t list) const;
    // Widens the caller's rectangle by one to the right and bottom.
    void CollectListHandlesInRect(int32_t list, const MatchRule& rule, CellRect& rect, std::vector<CHandle*>& out) const;
    bool IsFogStateInRect(int32_t player, const CellRect& rect, int32_t bits) const;
    using AreaView = ::AreaView;
    void SetAreaView(int32_t player, const std::string& name, uint8_t flag, bool add);
    void RemoveAreaView(int32_t player, const std::string& name);
    bool IsInsideMap(const CPoint2D& point) const;
    // With send the path goes to the object as a path message; the target may be moved to where
    // the path ends.
    bool PlanPath(CHandle* handle, int32_t plane, int32_t smoothingPlane, CPoint2D& target, bool claimTarget,
                  int32_t kind, bool send, std::vector<CPoint2D>* waypointsOut = nullptr);

    // ==== player commands, upgrades, costs, building grid (HandleManagerEconomy.h, PlayerUpgrades.h) ====
    // A command from outside carries the slot of its sender (0..7) or COMMAND_SENDER_GAME for
    // the game's own commands (scripts, triggers, deferred queues, playback); what a sender may
    // do is decided from data every machine shares, so all machines drop the same commands.
    bool ExecuteCommandFrom(const CMessageBlock& command, int32_t sender, bool direct, bool record);
    CHandleManagerEconomy& GetEconomy();
    const CHandleManagerEconomy& GetEconomy() const;
    // Positive quantity: sold for gold; negative: bought. Whole units.
    int32_t GetWoodTradeValue(int32_t quantity) const;
    int32_t GetOreTradeValue(int32_t quantity) const;
    int32_t GetStoneTradeValue(int32_t quantity) const;
    // Dropped while the economy has no accounting.
    void AddAccountingEvent(int32_t list, int32_t type, int32_t parm);
    // Costs of object types and the building grid (HandleManagerCosts.h).
    CHandleManagerCosts& Costs() { return m_Costs; }
    const CHandleManagerCosts& Costs() const { return m_Costs; }
    CPlayerUpgrades& GetUpgrades() { return *m_Upgrades; }
    const CPlayerUpgrades& GetUpgrades() const { return *m_Upgrades; }
    bool IsPlayerActive(int32_t list) const;
    // False for the neutral lists.
    bool IsComputerList(int32_t list) const;
    void RefreshHud(int32_t list, int32_t flags);
    // Through the upgrade stack of the tick.
    void QueueApplyUpgrade(int32_t list, GUID upgrade);
    void QueueRemoveUpgrade(int32_t list, GUID upgrade);
    // Starts the definition on every object of a player list whose GUID the upgrade targets.
    void ApplyTempUpgradeToList(int32_t list, const TempUpgradeDef& def);

    // Relation 0 friend, 1 enemy, 2 neutral of player a towards b, with its info message.
    void SetDiplomacy(int32_t a, int32_t b, int32_t relation);
    // ==== end of player commands and economy ====
    // ==== what the presentation lends the objects, and the fog display (HandleManagerDisplay.cpp) ====
    // (objects/VisualProxy.h): the services that make their looks (a headless game's too), and
    // the passes over the per-frame lists, owned once attached. Without services objects get no
    // look; without passes nothing is drawn or picked (the presentation's CHandleView runs them).
    void SetVisualServices(IVisualServices* visuals) { m_VisualServices = visuals; }
    IVisualServices* GetVisualServices() const { return m_VisualServices; }
    // Every object takes the new passes' health bar (none without passes).
    void SetHandleDrawing(std::unique_ptr<IHandleDrawing> drawing);
    IHandleDrawing* GetHandleDrawing() const { return m_Drawing.get(); }
    // Target display values of the fog map from the local player's fog grids (or the wall
    // tool's overlay); immediate also sets the shown values.
    void UpdateFogDisplay(bool immediate);
    // Bit `player` in a disc of `size` around each of the player's objects that pass the chain;
    // a copy of the visible grid when none does.
    void StampMatchingHandles(int32_t player, const MatchRule& chain, CByteGrid& grid, int32_t size);
    // Brightness 0..1 the fog of war leaves the cell for drawing; the cell's shown level first
    // fades toward its target by the animation clock.
    float GetFogBrightness(int32_t x, int32_t z);
    bool AreListsAllocated() const { return m_ListsAllocated; }
    // ==== end of the presentation's loans and the fog display ====
    // ==== diplomacy and fog of war (HandleManagerFog.cpp) ====
    // A carrying object answers for the object it carries.
    bool IsFriendHandle(const CHandle* a, const CHandle* b) const;
    bool IsCellVisible(int32_t x, int32_t z, int32_t player) const;
    // Clips the rectangle {left, top, right, bottom} to the grid in place.
    int32_t GetFogStateInRect(int32_t (&rect)[4], int32_t player) const;
    int32_t GetFogStateAround(int32_t x, int32_t z, int32_t player, int32_t d) const;
    bool IsCellClearedUpByEnemy(int32_t x, int32_t z, int32_t list) const;
    // a < 0 toggles, 1 restores the fog, anything else shows everything; returns the new mode.
    CFogOfWar& GetFog() { return *m_Fog; }
    const CFogOfWar& GetFog() const { return *m_Fog; }
    void ClearDiscoveredRect(int32_t bit, const int32_t (&rect)[4]);

    // Match rules: from the questioner's place or, when the part allows a search, from the
    // nearest cell it can reach, written to outPosition (HandleManagerAttackPosition.cpp).
    bool CheckAttackPositionFrom(CHandle& questioner, const CHandle& object, const CallTarget& part,
                                 int32_t* outPosition);
    // Set while the attack-position search runs: the shooter of the path planner's line-of-fire
    // test, which moves it to the cell for a moment and puts it back.
    int32_t GetSearchQuestionerHID() const { return m_SearchQuestionerHID; }
    bool IsLineOfFireFreeFrom(const PathCell& cell, HID target);

    // ---- target definitions of the rule files (TargetDefinitions.h) ----
    CTargetDefinitions& GetTargets() { return *m_Targets; }
    const CTargetDefinitions& GetTargets() const { return *m_Targets; }
    bool GetButtonCommand(int32_t number, MatchRule& rule) const;

    // Rank limits of experience: every object, and heroes.
    static constexpr int32_t MAX_NORMAL_LEVEL = CHandleManagerLevelData::MAX_NORMAL_LEVEL;
    static constexpr int32_t MAX_HERO_LEVEL = CHandleManagerLevelData::MAX_HERO_LEVEL;
    // ==== game tick and frame update (HandleManagerTick.h, HandleManagerFrame.h) ====
    // One game step; the two game-tick lists are ticked alternately, so each object every second
    // step. elapsed 0 runs only the bookkeeping: no object, no service.
    void DoGameTick(int32_t elapsed);
    // The objects in the camera's rectangle (and new ones) get their frame step and are sorted.
    void FrameUpdate(int32_t frameMs);
    // Game ms since the object's game-tick list was last ticked, at most 100 (-100 before the
    // first tick): drawing interpolates with it.
    int32_t GetSinceLastGameTick(const CHandle* handle) const;
    // In the camera's map rectangle: only the moving objects, or the fixed ones and the trees.
    void QueryHandlesInArea(std::vector<CHandle*>& out, bool movingOnly) const;
    // Services run inside the tick at their fixed places (objects/TickServices.h).
    using ETickService = ::ETickService;
    using enum ::ETickService;
    CHandleManagerTick& Tick() { return m_Tick; }
    const CHandleManagerTick& Tick() const { return m_Tick; }
    // The music box gets the sum of the local player's attacked objects' maximum hit points.
    CWorldParticleList* GetWorldParticleList() const { return m_WorldParticleList.get(); }
    // The attack behaviours' queue of units waiting for a target search.
    CAttackSearchQueue& GetSearchQueue() { return *m_SearchNewTargetQueue; }
    // The lists the frame update sorts the objects in view into.
    CHandleManagerFrame& Frame() { return *m_Frame; }
    const CHandleManagerFrame& Frame() const { return *m_Frame; }

    // ---- fire and effect settings (FireSettings.h) ----
    CFireSettings& Fire() { return m_FireSettings; }
    const CFireSettings& Fire() const { return m_FireSettings; }
    // ---- small services (HandleManagerServices.cpp) ----
    // The first player list 0..7 whose player has the colour index; 8 when none has it.
    int32_t FindPlayerByColor(int32_t color) const;
    // Every object of list 0..7, in slot order, gets a copy of the block; other lists: nothing.
    void SendMessageToList(int32_t list, const CMessageBlock& block);
    // The tax answer of the list's first trading building (lists 0..8); 0 without one.
    int32_t NotifyTradingBuilding(int32_t list);
    void KillDeadNeutrals();
    // Experience goes in as experience, so that ranks follow; without setCurrent the key-0
    // modifier is set and filled.
    bool ChangeHandleValue(HID hid, int32_t valueId, int32_t amount, bool setCurrent);
    // ==== level object data: default.dat and the .lvl player sections (HandleManagerLevelData.h) ====
    CHandleManagerLevelData& LevelData() { return *m_LevelData; }
    const CHandleManagerLevelData& LevelData() const { return *m_LevelData; }
    // Level start: terrain upgrade and each player's factors from its handicap.
    void InitPlayerFactors();
    // The coarse path as one path order with the delivered flag; an unreachable target moves to
    // the nearest reachable place (HandleManagerPaths.cpp).
    bool FindPathForHandle(CHandle* handle, int32_t planeNxN, int32_t plane1x1, CPoint2D& target, bool notPlainFindTo,
                           int32_t flags, int32_t delivered);
    // ==== savegame, checksums, command recording and playback (CommandRecorder.h) ====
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
    // The header comes from the caller that knows the session. Each moving camera is recorded.
    bool StartRecording(const std::string& file, int32_t flushMode, const CommandRecordHeader& header);
    void RecordCommand(const CMessageBlock& command, int32_t sender = COMMAND_SENDER_GAME);
    void RecordCamera(const float lookAt[3], const float eye[3]);
    // offset: the first record, after the header the caller read.
    bool StartPlayback(const std::string& file, int64_t offset);
    // A game loaded during a playback: the tick counter stays; records that ran before the save
    // are passed over.
    bool ContinuePlayback(const std::string& file, int64_t offset);
    CCommandRecorder& GetRecorder() { return *m_Recorder; }
    const CCommandRecorder& GetRecorder() const { return *m_Recorder; }
    // One local path search per player list 0..7; every other list shares the ninth.
    CHandleManagerPathSearches& PathSearches() { return *m_PathSearches; }
    const CHandleManagerPathSearches& PathSearches() const { return *m_PathSearches; }

    // ==== castle lots, castle tools, the tournament (HandleManagerCastle.h, Tournament.h) ====
    CHandleManagerCastle& Castle() { return *m_Castle; }
    const CHandleManagerCastle& Castle() const { return *m_Castle; }
    // Loads the model of an object type ahead of its first object (the preload command).
    void PreloadModel(GUID guid);
    CTournament& GetTournament() { return *m_Tournament; }
    const CTournament& GetTournament() const { return *m_Tournament; }

    // ---- services under the names their callers use (HandleManagerNamedServices.cpp) ----
    // Every listed effect is drawn, so drawNow (drawn before its first tick) is met for all.
    bool AddParticle(std::unique_ptr<CWorldParticle> particle, int32_t drawNow);
    // Console "addhitpoints"; in a network game nobody may (no user name grants it).
    void SendMessageToSelected(int32_t amount);
    // Builders and resource workers of the player's pools; returns the resource-worker factor.
    int32_t GetWorkerCounts(int32_t player, int32_t& builders, int32_t& resourceWorkers);
    void GetWorkerPriorities(int32_t player, int32_t (&out)[5]);
    // Console "showinfos": fog snapshots and the two render lists' sizes.
    std::string GetRenderInfoText() const;
    // The level start's steps; false at the first list size outside 1..49999.
    bool AllocateHandleLists(const int32_t (&capacities)[HANDLE_LIST_COUNT]);
    void FreeHandleLists();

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
    std::map<int32_t, CommandExecutor> m_CommandExecutors;
    int32_t m_TranslationDepth = 0;
    CGuidGroups m_GuidGroups;
    CSelection m_Selection;
    std::unique_ptr<CCombatRules> m_Combat;
    // Made on first use.
    mutable std::unique_ptr<CHandleManagerEconomy> m_Economy;
    // The grid the fog display reads: the visible grid, or the wall tool's overlay built in temp.
    const CByteGrid& FogDisplaySource(int32_t player, CByteGrid& temp);
    int32_t m_SearchQuestionerHID = 0;
    std::unique_ptr<CTargetDefinitions> m_Targets;
    CHandleManagerTick m_Tick{*this};
    CHandleManagerCosts m_Costs{*this};
    std::unique_ptr<CWorldParticleList> m_WorldParticleList;
    std::unique_ptr<CAttackSearchQueue> m_SearchNewTargetQueue;
    std::unique_ptr<CHandleManagerFrame> m_Frame;
    CFireSettings m_FireSettings;
    // ---- drawing passes, markers, picking (HandleManagerDisplay.cpp) ----
    IVisualServices* m_VisualServices = nullptr;
    std::unique_ptr<IHandleDrawing> m_Drawing;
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
