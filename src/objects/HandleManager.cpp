#include "objects/HandleManager.h"

#include "core/Logger.h"
#include "core/WorldCellSizes.h"
#include "objects/DamageTables.h"
#include "objects/Handle.h"
#include "objects/MessageBlock.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr int32_t kFactorNeutral = 100;
constexpr uint16_t kGenerationCount = 2048;
} // namespace

CHandleManager::CHandleManager(CGameEngine* engine) : m_GameEngine(engine), m_SectorGrid(std::make_unique<CSectorGrid>())
{
    // TODO: the level start reads the combat tables (ReadCombatTables) once it is built; read
    // here, every headless manager outside the data folder would log five missing files.
    std::fill(std::begin(m_HitFactor), std::end(m_HitFactor), kFactorNeutral);
}

CHandleManager::~CHandleManager()
{
    // Objects go first: their behaviours may still look others up while they are destroyed.
    for (HandleList& list : m_Lists)
        for (auto& handle : list.handles)
            handle.reset();
}

bool CHandleManager::InitLevel(const int32_t (&capacities)[HANDLE_LIST_COUNT], int32_t xSize, int32_t zSize,
                               int32_t tileX, int32_t tileY, int32_t tileZ, const std::string& propertyIni)
{
    for (HandleList& list : m_Lists)
        list = HandleList{};
    m_ListsAllocated = false;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        if (capacities[l] < 1 || capacities[l] > HANDLE_LIST_CAPACITY_MAX) {
            Logger().Warning("CHandleManager: Handleliste %d mit ung\xfc" "ltiger Gr\xf6\xdf" "e %d, Level abgewiesen.\n", l,
                             capacities[l]);
            return false;
        }
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l) {
        m_Lists[l].handles.resize(static_cast<size_t>(capacities[l]));
        m_Lists[l].generations.assign(static_cast<size_t>(capacities[l]), 0);
    }
    m_LevelXSize = xSize;
    m_LevelZSize = zSize;
    m_TileSize[0] = tileX;
    m_TileSize[1] = tileY;
    m_TileSize[2] = tileZ;
    SetWorldCellSizes(tileX, tileY, tileZ);
    m_ListsAllocated = true;
    m_HandleTypes.Clear();
    return ReadPropertyIni(propertyIni);
}

int32_t CHandleManager::FindFreeSlot(int32_t list)
{
    HandleList& l = m_Lists[list];
    const int32_t capacity = static_cast<int32_t>(l.handles.size());
    if (l.count >= capacity)
        return -1;
    while (l.handles[static_cast<size_t>(l.pointer)])
        l.pointer = (l.pointer + 1) % capacity;
    return l.pointer;
}

int32_t CHandleManager::ChooseList(const CHandleType& type, CreateHandleRequest& request) const
{
    const int32_t flags = type.GetValue(TYPE_VALUE_FLAGS);
    if (flags & TYPE_FLAG_TREE)
        return HANDLE_LIST_TREES; // TODO: the ground under a tree must be free once the path planner exists
    if (flags & TYPE_FLAG_RESOURCE)
        return HANDLE_LIST_RESOURCES;
    if (flags & TYPE_FLAG_NEUTRAL)
        return HANDLE_LIST_NEUTRAL;
    if (!(request.flags & CREATE_LIST_CHOSEN)) {
        if (request.handleList < 0 || request.handleList >= HANDLE_LIST_COUNT) {
            Logger().Warning("no valid hl, ignoring create handle\n");
            return -1;
        }
        return request.handleList;
    }
    if (request.handleList < 0 || request.handleList > HANDLE_LIST_NEUTRAL) {
        Logger().Warning("no valid hl, correct hl to player1\n");
        return 0;
    }
    return request.handleList;
}

CHandle* CHandleManager::CreateHandle(CreateHandleRequest& request, const std::string&)
{
    // TODO: creation from a placed pattern, GUID translation with creation upgrades and the
    // replaced GUIDs, unit names, GUID counts and elite units are not built yet.
    if (!m_ListsAllocated || (request.flags & CREATE_FROM_PATTERN) || !(request.flags & CREATE_VALID))
        return nullptr;
    const CHandleType* type = GetHandleType(request.guid);
    if (!type)
        return nullptr;
    const int32_t list = ChooseList(*type, request);
    if (list < 0)
        return nullptr;
    request.handleList = list;
    request.flags |= CREATE_LIST_CHOSEN;
    if (!(request.flags & CREATE_HAS_POSITION))
        return nullptr;
    const float x = request.position.x;
    const float z = request.position.z;
    if (!(x >= 0.0f && x < static_cast<float>(static_cast<int64_t>(m_LevelXSize) * m_TileSize[0]))) {
        Logger().Warning("Konnte Handle nicht erstellen: init.Pos.x ung\xfc" "ltig (%f)\n", static_cast<double>(x));
        return nullptr;
    }
    if (!(z >= 0.0f && z < static_cast<float>(static_cast<int64_t>(m_LevelZSize) * m_TileSize[2]))) {
        Logger().Warning("Konnte Handle nicht erstellen: init.Pos.z ung\xfc" "ltig (%f)\n", static_cast<double>(z));
        return nullptr;
    }
    if (request.flags & CREATE_TOWER) {
        // No tower exists before the pattern engine does; an object without its tower model
        // could never be drawn.
        Logger().Warning("Konnte Handle nicht erstellen: Turm %d existiert nicht\n", request.towerId);
        return nullptr;
    }
    const int32_t slot = FindFreeSlot(list);
    if (slot < 0) {
        Logger().Warning("CHandleManager::CreateHandle() Maximal zul\xe4ssige Handleanzahl wird \xfc" "berschritten. (%d)\n",
                         static_cast<int32_t>(m_Lists[list].handles.size()));
        return nullptr;
    }
    HandleList& l = m_Lists[list];
    uint16_t& generation = l.generations[static_cast<size_t>(slot)];
    generation = static_cast<uint16_t>((generation + 1) % kGenerationCount);
    if (MakeHID(slot, list, generation) == HID_NONE)
        generation = 1; // generation 0 of the first slot would be "no object"
    const HID hid = MakeHID(slot, list, generation);
    auto owned = std::make_unique<CHandle>(this, hid);
    CHandle* handle = owned.get();
    l.handles[static_cast<size_t>(slot)] = std::move(owned);
    ++l.count;
    handle->InitFromType(request);
    return handle;
}

bool CHandleManager::RestoreHandle(std::unique_ptr<CHandle> handle)
{
    if (!handle)
        return false;
    const HID hid = handle->GetHID();
    const int32_t list = HIDList(hid);
    const int32_t slot = HIDSlot(hid);
    if (IsNoHID(hid) || list >= HANDLE_LIST_COUNT || slot >= static_cast<int32_t>(m_Lists[list].handles.size()) ||
        m_Lists[list].handles[static_cast<size_t>(slot)])
        return false;
    m_Lists[list].generations[static_cast<size_t>(slot)] = static_cast<uint16_t>(HIDGeneration(hid));
    m_Lists[list].handles[static_cast<size_t>(slot)] = std::move(handle);
    ++m_Lists[list].count;
    return true;
}

CHandle* CHandleManager::GetHandle(HID hid, bool skipDying) const
{
    if (IsNoHID(hid))
        return nullptr;
    const int32_t list = HIDList(hid);
    const int32_t slot = HIDSlot(hid);
    if (list >= HANDLE_LIST_COUNT || slot >= static_cast<int32_t>(m_Lists[list].handles.size()) ||
        m_Lists[list].generations[static_cast<size_t>(slot)] != HIDGeneration(hid))
        return nullptr;
    CHandle* handle = m_Lists[list].handles[static_cast<size_t>(slot)].get();
    if (handle && skipDying && handle->HasStatus(STATUS_DIED))
        return nullptr;
    return handle;
}

int32_t CHandleManager::GetHandleCount(int32_t list) const
{
    if (list >= 0 && list < HANDLE_LIST_COUNT)
        return m_Lists[list].count;
    int32_t total = 0;
    for (const HandleList& l : m_Lists)
        total += l.count;
    return total;
}

void CHandleManager::DoGameTick(int32_t ms)
{
    ++m_GameTickCounter;
    for (HandleList& list : m_Lists)
        for (auto& handle : list.handles)
            if (handle)
                handle->DoGameTick(ms);
}

int32_t CHandleManager::GetPlayerColor(int32_t list) const
{
    // TODO: the players' chosen colours come with the player set-up; until then each player
    // list draws in the colour of its own index.
    return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? list : 0;
}

int32_t CHandleManager::GetUpgradeSum(int32_t list, GUID guid, int32_t valueId) const
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return 0;
    auto it = m_UpgradeSums.find({list, guid, valueId});
    return it == m_UpgradeSums.end() ? 0 : it->second;
}

void CHandleManager::SetUpgradeSum(int32_t list, GUID guid, int32_t valueId, int32_t percent)
{
    // TODO: the player upgrades will fill these sums once they are built.
    m_UpgradeSums[{list, guid, valueId}] = percent;
}

std::vector<GUID> CHandleManager::GetPlayerUpgrades(int32_t) const
{
    // TODO: a player's acquired upgrades come with the player upgrades; none exist yet.
    return {};
}

void CHandleManager::SetHIDTriggerFlag(HID hid, int32_t bit)
{
    if (bit >= 0 && bit < 32)
        m_HIDTriggerFlags[hid] |= 1u << bit;
}

bool CHandleManager::HasHIDTriggerFlag(HID hid, int32_t bit) const
{
    auto it = m_HIDTriggerFlags.find(hid);
    return bit >= 0 && bit < 32 && it != m_HIDTriggerFlags.end() && (it->second >> bit) & 1u;
}

int32_t CHandleManager::GetFireSetting(int32_t, int32_t) const
{
    // TODO: the players' fire settings of "data/gifcon/fire.ini" are not read yet; all are 0.
    return 0;
}

int64_t CHandleManager::ComputeDamage(const CMessageBlock& hit, HID target) const
{
    return m_DamageTables ? m_DamageTables->ComputeDamage(hit, target) : hit.Param(0);
}

int32_t CHandleManager::GetArmorFactor(int32_t armourValue) const
{
    return m_CombatSettings.GetArmorFactor(armourValue);
}

bool CHandleManager::ReadCombatTables(const std::string& folder)
{
    bool ok = m_CombatSettings.ReadBonusIni(folder + "/" + COMBAT_BONUS_FILE);
    ok = CreateDamageTables(folder) && ok;
    ok = m_CombatSettings.ReadEnduranceIni(folder + "/" + COMBAT_ENDURANCE_FILE) && ok;
    ok = m_CombatSettings.ReadESThreshold(folder + "/" + COMBAT_ES_THRESHOLD_FILE) && ok;
    return m_CombatSettings.ReadArmorFactors(folder + "/" + COMBAT_ARMOR_FILE) && ok;
}

bool CHandleManager::CreateDamageTables(const std::string& folder)
{
    m_DamageTables = std::make_unique<CDamageTables>(this, folder);
    return m_DamageTables->m_BonusTable.IsLoaded();
}

int32_t CHandleManager::GetHitFactor(int32_t list) const
{
    return list >= 0 && list <= HANDLE_LIST_PLAYER_COUNT ? m_HitFactor[list] : kFactorNeutral;
}
