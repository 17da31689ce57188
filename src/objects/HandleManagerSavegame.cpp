/*
 * Saves and loads the whole state of the handle manager through a text archive, and computes the
 * checksums that compare two runs of a game. One Serialize runs in both directions. On loading it
 * first checks which members the savegame holds, then reads the plain state, then makes the
 * objects under their saved HIDs, and only after that checks or prunes the lists that name
 * objects. A fault found here marks the archive with SetLoadFailed and reading goes on, so the
 * outcome stands in the archive and not in the return value, which is true either way. The
 * checksum part walks the same registry and adds up a value per object.
 */
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleManagerPathSearch.h"
#include "objects/HandleManagerWorld.h"

#include "behaviours/combat/AttackSearchQueue.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/Banners.h"
#include "objects/CombatRules.h"
#include "objects/CounterUpgrades.h"
#include "objects/Handle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerSavegameObjects.h"
#include "objects/ManagerRecords.h"
#include "objects/MessageIds.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"
#include "objects/FogOfWar.h"
#include "objects/SavedMembers.h"
#include "objects/SavegameChecks.h"
#include "objects/Tournament.h"
#include "path/CollisionPairs.h"
#include "path/GroupManager.h"
#include "path/PathPlanner.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/CastleLots.h"
#include "world/LoadedPatternHids.h"
#include "world/SectorGrid.h"
#include "world/WorldParticleRecord.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>

namespace {
// Matches the %08X with which Serialize names the object elements; the two must change together.
constexpr int32_t kHandleNameLength = 8;
// Index of "FIREGUARD_EFFICIENCY" among a player's fire settings.
constexpr int32_t kFireguardEfficiency = 1;

// What every savegame of this game holds besides the grids, which a manager without them
// neither writes nor reads.
constexpr SavedMember kSavedMembers[] = {
    {"m_GameTickCounter", SavedForm::Count},
    {"m_EliteUnitsUsed", SavedForm::Element},
    {"m_LastCheckSum", SavedForm::Int},
    {"m_SinceLastGameTick", SavedForm::Element},
    {"m_TicksToGo", SavedForm::Int},
    {"m_LevelXSize", SavedForm::Count},
    {"m_LevelZSize", SavedForm::Count},
    {"m_AreaView", SavedForm::Element},
    {"m_HeadHunters", SavedForm::Element},
    {"m_GuidUpgrades", SavedForm::Element},
    {"m_EnumPos", SavedForm::Int},
    {"m_HandleListRunning", SavedForm::Element},
    {"m_TempRunningHandles", SavedForm::Element},
    {"m_HandlePointer", SavedForm::Element},
    {"m_CurrentHandleCount", SavedForm::Element},
    {"m_KillList", SavedForm::Element},
    {"m_MoveList_HID", SavedForm::Element},
    {"m_MoveList_newHandleList", SavedForm::Element},
    {"m_GuidCounter", SavedForm::Element},
    {"m_MakingGuidCounter", SavedForm::Element},
    {"m_UpgradeList", SavedForm::Element},
    {"m_GameTickOnDemandList", SavedForm::Element},
    {"m_DebugMessagesOn", SavedForm::Int},
    {"m_FormationID", SavedForm::Int},
    {"m_WoodCost", SavedForm::Int},
    {"m_OreCost", SavedForm::Int},
    {"m_StoneCost", SavedForm::Int},
    {"m_HIDTrigger", SavedForm::Element},
    {"m_BODYCounter", SavedForm::Element},
    {"m_TerrainUpgradeID", SavedForm::Int},
    {"m_TempUpgradeMap", SavedForm::Element},
    {"m_UpgradeStack", SavedForm::Element},
    {"m_LumberingPool", SavedForm::Element},
    {"m_StoneCuttingPool", SavedForm::Element},
    {"m_OreMiningPool", SavedForm::Element},
    {"m_IdleResourcePool", SavedForm::Element},
    {"m_ConstructingPool", SavedForm::Element},
    {"m_IdlePool", SavedForm::Element},
    {"m_priorities0", SavedForm::Element},
    {"m_priorities1", SavedForm::Element},
    {"m_priorities2", SavedForm::Element},
    {"m_priorities3", SavedForm::Element},
    {"m_priorities4", SavedForm::Element},
    {"m_ConstructingOrders", SavedForm::Element},
    {"m_RepairingOrders", SavedForm::Element},
    {"m_FireguardingOrders", SavedForm::Element},
    {"m_CookingOrders", SavedForm::Element},
    {"m_LumberingRate", SavedForm::Element},
    {"m_StoneCuttingRate", SavedForm::Element},
    {"m_IdlePos", SavedForm::Int},
    {"m_Alarm", SavedForm::Element},
    {"m_Morale", SavedForm::Element},
    {"m_ResourceWorkerFactor", SavedForm::Element},
    {"m_IdleResourceTimer", SavedForm::Int},
    {"m_FlagsCounter", SavedForm::Element},
    {"m_AttackFactor", SavedForm::Element},
    {"m_HitFactor", SavedForm::Element},
    {"m_ResourcenFactor", SavedForm::Element},
    {"m_PlayerFightMode", SavedForm::Element},
    {"m_CounterUpgrades", SavedForm::Element},
    {"m_ProductionQueue", SavedForm::Element},
    {"m_ProductionStackCount", SavedForm::Element},
    {"m_FireValues", SavedForm::Element},
    {"m_Handles", SavedForm::Element},
    {"m_GameTickLists", SavedForm::Element},
};

// What the builds since the oldest stored savegames add to every savegame. Those savegames hold
// none of it and load with what the level sets up; a savegame that holds any of it lacks none.
constexpr SavedMember kLaterMembers[] = {
    {"m_TunierResult", SavedForm::Element},
    {"m_TempView", SavedForm::Element},
    {"m_FogHandlesProcessed", SavedForm::Int},
    {"m_FogCurPlayerID", SavedForm::Int},
    {"m_FogHandlesPerTick", SavedForm::Int},
    {"m_FogHandleEnumPos", SavedForm::Int},
    {"m_FriendList", SavedForm::Element},
    {"m_EnemyList", SavedForm::Element},
    {"m_ViewList", SavedForm::Element},
    {"m_AttackBonusTable", SavedForm::Element},
    {"m_MountyBonusTable", SavedForm::Element},
    {"m_FogShowMode", SavedForm::Int},
    {"m_MaxHeroLevel", SavedForm::Int},
    {"m_MaxNormalLevel", SavedForm::Int},
    {"m_FirstTickDone", SavedForm::Int},
    {"m_ButtonLocked", SavedForm::Element},
    {"m_LastSelectedHandleIndex", SavedForm::Element},
    {"m_PatternEngine", SavedForm::Element},
    {"m_LineToolLastClick", SavedForm::Element},
    {"m_BannerMap", SavedForm::Element},
    {"m_AttackedPositions", SavedForm::Element},
    {"m_SlotGenerations", SavedForm::Element},
    {"m_NextGroupID", SavedForm::Int},
    {"m_UnitGroups", SavedForm::Element},
    {"m_CollisionSoftList", SavedForm::Element},
    {"m_CollisionHardList", SavedForm::Element},
    {"m_PathSearches", SavedForm::Element},
    {"m_ParticleManager", SavedForm::Element},
    {"m_SearchNewTargetQueue", SavedForm::Element},
    {"m_SearchQueueSnapshot", SavedForm::Element},
};

// An element name is a HID only when it is exactly eight hexadecimal digits.
bool ParseHidName(const std::string& name, HID& hid)
{
    // With the length fixed and each character tested, strtoul below can meet no sign, space or 0x
    // prefix, and eight digits fit into 32 bits. "0200001F" gives 0x0200001F, while "200001F" is
    // refused.
    if (name.size() != kHandleNameLength)
        return false;
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    hid = static_cast<HID>(std::strtoul(name.c_str(), nullptr, 16));
    return true;
}
} // namespace

// Free-function form of the manager's Serialize; the last argument is ignored.
bool SerializeRecord(CTextArchive& archive, CHandleManager& manager, int)
{
    return manager.Serialize(archive);
}

// The order of the steps matters on loading: whatever checks a HID against the objects must come
// after LoadHandles, and the size check must come before the grids are read.
bool CHandleManager::Serialize(CTextArchive& a)
{
    const bool loading = a.IsLoading();
    // Runs in both directions. The checks below run on loading only, since what they demand
    // depends on the grids this level has and on which members the savegame holds.
    CheckSavedMembers(a, "CHandleManager", kSavedMembers);
    if (loading) {
        static constexpr SavedMember kGrids[] = {
            {"m_FOGDiscovered", SavedForm::Element},
            {"m_FreeForBuildings", SavedForm::Element},
            {"m_LocationGrid", SavedForm::Element},
        };
        // Runs parallel to kGrids: flag i tells whether entry i is demanded, so both lists need
        // the same order and length. A savegame is not blamed for lacking a grid that this manager
        // does not have either.
        const bool present[] = {m_World->GetFOGDiscovered() != nullptr, m_World->GetFreeForBuildings() != nullptr,
                                m_SectorGrid != nullptr};
        for (size_t i = 0; i < std::size(kGrids); ++i)
            if (present[i])
                CheckSavedMembers(a, "CHandleManager", std::span(&kGrids[i], 1));
        // Savegames from before the castle lots were saved have none of these; one that has the
        // pattern engine needs the lots' members with it.
        static constexpr SavedMember kCastleLots[] = {
            {"m_LineToolOffset", SavedForm::Element}, {"m_LineTool", SavedForm::Element},
            {"m_LineToolOwner", SavedForm::Element},  {"m_PatternFOGGrid", SavedForm::Element},
            {"m_PlannedRemoveList", SavedForm::Element},
        };
        if (a.HasMember("m_PatternEngine"))
            CheckSavedMembers(a, "CHandleManager", kCastleLots);
        // A savegame of the later builds holds all their members, and the sight grids and path
        // planes wherever the level has them.
        if (HoldsAnySavedMember(a, kLaterMembers)) {
            CheckSavedMembers(a, "CHandleManager", kLaterMembers);
            static constexpr SavedMember kLaterGrids[] = {
                {"m_FOGVisible", SavedForm::Element},
                {"m_FOGClearedUp", SavedForm::Element},
                {"m_FOGVisibleWork", SavedForm::Element},
                {"m_FOGClearedUpWork", SavedForm::Element},
                {"m_PathPlanner", SavedForm::Element},
            };
            const PathPlanner* planner = m_World->GetPathPlanner();
            // Parallel to kLaterGrids in the same way. The path planner is demanded only when it
            // has its first plane and has been built.
            const bool grids[] = {m_World->GetFOGVisible() != nullptr, m_World->GetFOGClearedUp() != nullptr,
                                  m_Fog->GetFOGVisibleWork() != nullptr, m_Fog->GetFOGClearedUpWork() != nullptr,
                                  planner && planner->GetPlane(0) && planner->IsBuilt()};
            for (size_t i = 0; i < std::size(kLaterGrids); ++i)
                if (grids[i])
                    CheckSavedMembers(a, "CHandleManager", std::span(&kLaterGrids[i], 1));
        }
    }
    m_Tick.SerializeCounter(a);
    m_LevelData->SerializeLevelCaps(a);
    m_Tournament->SerializeOffers(a);
    m_Tournament->SerializeUsed(a);
    m_Tick.SerializeCheckSum(a);
    m_Fog->SerializeShowMode(a);
    m_Tick.SerializePhase(a);
    // Taken before the archive overwrites the two members, because the size the grids were made
    // for is needed both for the comparison and to undo a wrong size.
    const int32_t levelSize[2] = {m_LevelXSize, m_LevelZSize};
    a.MemberInt("m_LevelXSize", m_LevelXSize, 0);
    a.MemberInt("m_LevelZSize", m_LevelZSize, 0);
    // The grids were made for the level's size: a savegame of another size is another map.
    if (loading && (!IsLoadedLevelSize(levelSize[0], m_LevelXSize) || !IsLoadedLevelSize(levelSize[1], m_LevelZSize))) {
        // The message comes before the members are put back, as it prints the saved size first and
        // the level's size second. The literal is split so that the e does not join the hex
        // escape.
        Logger().Warning("CHandleManager: Kartengr\xF6\xDF" "e %d x %d statt %d x %d.\n", m_LevelXSize, m_LevelZSize,
                         levelSize[0], levelSize[1]);
        a.SetLoadFailed();
        // Reading goes on after the failure, so the members must again match the grids in memory.
        // A savegame of 256 x 128 loaded into a level of 128 x 128 leaves 128 x 128 here.
        m_LevelXSize = levelSize[0];
        m_LevelZSize = levelSize[1];
    }
    m_Fog->SerializeTempViews(a);
    a.MemberList("m_AreaView", m_World->AreaViews(), 0);
    m_Players.SerializeHeadHunters(a);
    m_Upgrades->SerializeGuidUpgrades(a);
    m_Registry.SerializeEnumPos(a);
    // On loading these are the object counts the savegame claims for each list; they are compared
    // with the objects really made once LoadHandles is done. On saving nothing reads them
    // afterwards.
    int32_t counts[HANDLE_LIST_COUNT];
    m_Registry.SerializeListStates(a, counts);
    m_Registry.SerializeQueues(a);
    m_GuidGroups.SerializeCounters(a);
    m_Upgrades->SerializeUpgradeList(a);
    m_Fog->SerializeDiplomacy(a);
    m_Registry.SerializeOnDemand(a);
    m_Combat->Settings().SerializeBonusTables(a);
    m_Fog->SerializeFogCycle(a);
    a.MemberBool("m_DebugMessagesOn", m_DebugMessages, 0);
    // The banners offer the ID through a getter and a setter, so it passes through a local. On
    // saving the setter only puts the same value back.
    int32_t formation = GetBanners().GetFormationID();
    a.MemberInt("m_FormationID", formation, 0);
    GetBanners().SetFormationID(formation);
    GetEconomy().SerializeMarketPrices(a);
    m_Players.SerializeTriggerFlags(a);
    m_GuidGroups.SerializeBodyCounters(a);
    m_LevelData->Serialize(a);
    m_Upgrades->SerializeTempUpgrades(a);
    m_Upgrades->SerializeUpgradeStack(a);
    if (m_World->GetFOGDiscovered())
        a.MemberObject("m_FOGDiscovered", *m_World->GetFOGDiscovered(), 0);
    // What is in sight decides what units may target: a loaded game must see what the
    // uninterrupted one saw, not nothing until its first cycle ends. Older savegames lack them.
    if (m_World->GetFOGVisible())
        a.MemberObject("m_FOGVisible", *m_World->GetFOGVisible(), -1);
    if (m_World->GetFOGClearedUp())
        a.MemberObject("m_FOGClearedUp", *m_World->GetFOGClearedUp(), -1);
    m_Fog->SerializeWorkGrids(a);
    // The worker pool's members stand in the manager's own element.
    GetEconomy().WorkerPool().Serialize(a);
    m_Players.SerializeFlagsCounter(a);
    m_PlayerFactors.Serialize(a);
    m_Players.SerializeFightModes(a);
    if (m_World->GetFreeForBuildings())
        a.MemberObject("m_FreeForBuildings", *m_World->GetFreeForBuildings(), 0);
    m_Upgrades->SerializeCounterUpgrades(a);
    m_Players.SerializeButtonsAndSelection(a);
    // The watched areas' rules check the HIDs they name against the level's lists.
    CHandleManager* const previousManager = a.GetContext<CHandleManager>();
    // The context lets rules deep inside the grid reach this manager. The previous one is put back
    // afterwards, so a caller that set its own finds it unchanged.
    a.SetContext(this);
    if (m_SectorGrid)
        a.MemberObject("m_LocationGrid", *m_SectorGrid, 0);
    a.SetContext(previousManager);
    // The patterns' HIDs are checked once the objects are back.
    LoadedPatternHids patternHids;
    LoadedPatternHids* const previousHids = a.GetContext<LoadedPatternHids>();
    // The record of pattern HIDs is a local of this call, so the archive must not keep pointing at
    // it: the previous context returns as soon as the line tool is through. The record itself
    // lives on until the pattern check below.
    a.SetContext(&patternHids);
    SerializeLineTool(a, false);
    a.SetContext(previousHids);
    // The production queue's members stand in the manager's own element.
    GetEconomy().ProductionQueue().Serialize(a);
    // Only the fire guard's efficiency; the other fire values come from the fire settings.
    FireValues fire[HANDLE_LIST_PLAYER_COUNT];
    // Filled from the settings in both directions before the archive sees the array, and written
    // back only on loading. The other fields of a FireValues never reach the settings from here.
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p)
        fire[p].FireguardEfficiency = m_FireSettings.GetFireSetting(p, kFireguardEfficiency);
    a.MemberFixedArray("m_FireValues", fire, HANDLE_LIST_PLAYER_COUNT, 0);
    if (loading)
        for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p)
            m_FireSettings.SetFireSetting(p, kFireguardEfficiency, fire[p].FireguardEfficiency);
    m_Banners->Serialize(a);
    m_Players.SerializeAttackedPositions(a);

    if (!loading) {
        // Each object gets an element of its own, named by its HID as eight upper-case hex digits,
        // such as "0200001F". LoadHandles takes list and slot from that name alone, so the form
        // must stay. The buffer needs nine of its sixteen characters.
        char name[16];
        a.BeginSection("m_Handles", 0);
        m_Registry.ForEach([&](CHandle& handle) {
            std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(handle.GetHID()));
            a.MemberObject(name, handle, 0);
        });
        a.EndSection("m_Handles");
    } else {
        // The result is not looked at: LoadHandles marks refused objects in the archive itself,
        // and objects that are missing show up in the comparison of the counts.
        LoadHandles(a);
        for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
            if (counts[l] != m_Registry.GetCount(l)) {
                // A list saved with 12 objects of which one was refused now holds 11 and fails the
                // load here. The loop goes on, so each list that differs is logged.
                Logger().Warning("CHandleManager: Liste %d z\xE4hlt %d Objekte, gespeichert sind %d.\n", l, counts[l],
                                 m_Registry.GetCount(l));
                a.SetLoadFailed();
            }
    }
    // Has to wait until all objects are made, because an object may name another one that stands
    // later in the savegame.
    if (loading && !CheckLoadedReferences(*this))
        a.SetLoadFailed();
    if (loading && !CheckLoadedPatterns(*this, patternHids))
        a.SetLoadFailed();
    if (loading) {
        // Unlike the two checks above, this block does not itself mark the load as failed; it
        // cleans up lists whose entries can be lost without harm to the objects. It too needs the
        // finished objects to tell a stray entry from a good one.
        m_Players.DropStrayLoadedEntries(*this);
        m_Banners->DropStrayLoadedBanners();
        m_Upgrades->CounterUpgrades().DropStrayLoadedEntries(*this);
        // Walls and buildings a player marked for pulling down.
        for (std::vector<HID>& planned : m_Castle->Lots().PlannedRemoveLists())
            std::erase_if(planned, [this](HID hid) {
                // An entry stays only if its HID passes the check for an object on the map; the
                // others are erased in place and the rest keep their order.
                return !CheckLoadedHID(*this, HID_NONE, "m_PlannedRemoveList", hid, SavedKind::OnMap);
            });
    }
    // The watched areas take back their lists in the order the objects entered them.
    if (loading && m_SectorGrid) {
        // While LoadHandles ran, the objects entered the grid in the order of their elements,
        // which need not be the order in which they came in during play. The areas are bound to
        // this manager first, then the order is restored.
        m_SectorGrid->BindLoadedAreas(*this);
        m_SectorGrid->RestoreLoadedOrder();
    }
    m_Registry.SerializeTickLists(a);
    m_GroupManager->Serialize(a, this);
    m_CollisionPairs->Serialize(a);
    // The pairs name objects, so they can only be checked against a registry that is already
    // filled.
    if (loading && !CheckLoadedCollisionPairs(*this, *m_CollisionPairs))
        a.SetLoadFailed();
    m_PathSearches->Serialize(a);
    a.SetContext(this);
    a.Member("m_ParticleManager", *m_WorldParticleList, 0);
    m_SearchNewTargetQueue->Serialize(a);
    // Only a loaded queue needs this; on saving the queue is the live one and must not be changed.
    if (loading)
        m_SearchNewTargetQueue->DropStrayLoadedEntries(*this);
    // Empty slots matter here as well. A slot keeps its generation when its object is removed and
    // the next object continues from it, which the HIDs of the living objects alone could not
    // bring back.
    m_Registry.SerializeSlotGenerations(a);
    // The path planes were built with the level and took the objects as they came back; the
    // saved planes, where there are any, replace them. The hero slots show the local player's
    // heroes as they now are.
    if (PathPlanner* planner = World().GetPathPlanner())
        planner->Serialize(a);
    Guids().ShowHeroPortraits(m_LocalPlayer);
    return true;
}

// Makes the saved objects one by one. An element whose name gives no free slot is skipped and
// marks the load as failed, but the elements after it are still read, so true does not mean that
// all objects were taken.
bool CHandleManager::LoadHandles(CTextArchive& a)
{
    if (!a.HasMember("m_Handles"))
        return a.MissingMember(0);
    // The objects of the builds that write the later members hold all their own.
    const bool wholeObjects = HoldsAnySavedMember(a, kLaterMembers);
    CSavedObjectMembers objectMembers;
    a.BeginSection("m_Handles", 0);
    ArchivePosition pos = a.FirstChildPosition();
    while (pos) {
        std::string name;
        // Steps into the element and moves the position on. Each way through the loop body, the
        // early continue included, must therefore call LeaveElement exactly once, or the next
        // child would be looked for inside this one.
        a.EnterNextChild(pos, name);
        HID hid = HID_NONE;
        const bool named = ParseHidName(name, hid);
        const int32_t list = HIDList(hid);
        const int32_t slot = HIDSlot(hid);
        // The order of the tests counts: the list is checked before its capacity is asked for, and
        // the slot before it is looked up. With a capacity of 500, slot 499 is taken and 500
        // refused. Of two elements with the same HID the first wins, as the second finds the slot
        // filled.
        if (!named || IsNoHID(hid) || list >= HANDLE_LIST_COUNT || slot >= m_Registry.GetCapacity(list) ||
            m_Registry.InSlot(list, slot)) {
            Logger().Warning("CHandleManager: gespeichertes Objekt \"%s\" nennt keinen freien Platz, ignoriert.\n",
                             name.c_str());
            a.SetLoadFailed();
            a.LeaveElement();
            continue;
        }
        // The object is made under its saved HID rather than given a new one, because other
        // objects and lists in the savegame refer to it by that number.
        auto owned = std::make_unique<CHandle>(this, hid);
        // Kept because owned is empty after the move. The registry holds the object from then on,
        // and it is already there while its own members are read.
        CHandle* handle = owned.get();
        m_Registry.Restore(std::move(owned));
        handle->Serialize(a);
        // Looks at the members of the element that is open now, so it has to come before
        // LeaveElement. An object that fails stays in the registry; only the load as a whole is
        // marked.
        if (wholeObjects && !objectMembers.Check(a, *handle))
            a.SetLoadFailed();
        a.LeaveElement();
        if (!CheckLoadedObject(*this, *handle))
            a.SetLoadFailed();
        // Takes the place in the elite unit bookkeeping that DeleteHandle and MoveHandleToList
        // give up with false.
        UpdateEliteUnitUsed(hid, true);
        // Area queries must find the object where it was.
        handle->UpdateSectorGrid();
        // Its building behaviour sets itself up again (footprint in the height map).
        CMessageBlock loaded(PMSG_BUILDING_INSERTHEIGHTMAP, {});
        handle->SendMessage(loaded);
    }
    a.EndSection("m_Handles");
    return true;
}

// Passes a smaller set than Serialize does, with each object in its checksum form. It has no
// branch for loading: it walks the objects that exist and makes none.
bool CHandleManager::SerializeHandleSet(CTextArchive& a, const std::string& buildCounter)
{
    // The archive call gets a copy it may change; the caller's string stays as it is, and the copy
    // is not used again.
    std::string build = buildCounter;
    a.SerializeString("m_BuildCounter", build, 0);
    m_Tick.SerializeHandleSetPhase(a);
    SerializeLineTool(a, true);
    if (m_GameEngine)
        m_GameEngine->SerializeStartSettings(a);
    char name[16];
    a.BeginSection("m_Handles", 0);
    m_Registry.ForEach([&](CHandle& handle) {
        std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(handle.GetHID()));
        // The element names have the same form as in a savegame, so an object can be found under
        // the same name in both.
        a.BeginSection(name, 0);
        handle.SerializeForChecksum(a);
        a.EndSection(name);
    });
    a.EndSection("m_Handles");
    return true;
}

// A HID without an object gives 0, which a caller cannot tell from an object whose checksum
// happens to be 0.
int32_t CHandleManager::GetHandleChecksum(HID hid) const
{
    CHandle* handle = GetHandle(hid, false);
    return handle ? handle->ComputeChecksum() : 0;
}

// The record notes this value at the start of a cycle and a replay computes it anew at the same
// place, so whatever goes into it must depend on the state of the game alone. Being a plain sum,
// it does not depend on the order of the objects.
int32_t CHandleManager::GetGameChecksum() const
{
    // Added up unsigned because the sum may overflow: unsigned numbers wrap, 0xFFFFFFFF plus 2
    // giving 1, while signed overflow would be undefined.
    uint32_t sum = 0;
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
        sum += static_cast<uint32_t>(GetListChecksum(list));
    return static_cast<int32_t>(sum);
}

int32_t CHandleManager::GetListChecksum(int32_t list) const
{
    // A list outside the range counts as empty and adds nothing. An empty list gives 0 as well.
    if (list < 0 || list >= HANDLE_LIST_COUNT)
        return 0;
    uint32_t sum = 0;
    // Each object's signed value is turned into unsigned before it is added, so negative checksums
    // wrap in the same way: -1 and 3 add up to 2.
    m_Registry.ForEachInList(list, [&sum](CHandle& handle) { sum += static_cast<uint32_t>(handle.ComputeChecksum()); });
    return static_cast<int32_t>(sum);
}
