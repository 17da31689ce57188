// CHandleManager: removal of objects through the kill list, changes of owner through the move
// lists, and which objects take part in the game tick (the two game-tick lists, stopped lists
// and objects that keep running while their list is stopped).
#include "core/Logger.h"
#include "objects/Handle.h"
#include "world/HeightMap.h"
#include "objects/HandleManager.h"
#include "objects/Banners.h"
#include "objects/FogOfWar.h"
#include "game/GameEngine.h"
#include "game/WorkerPool.h"
#include "path/GroupManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/CollisionPairs.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
// Trees and resources tick only when they burn down like buildings: resource behaviour match
// bit 0x400 and a building behaviour.
constexpr int32_t kMatchTickingResource = 0x400 | PROPERTY_RESOURCE;
constexpr uint32_t kLinkOwnerBits = STATUS_ISMOUNTED | STATUS_CARRIING;

bool IsListIndex(int32_t list)
{
    return list >= 0 && list < HANDLE_LIST_COUNT;
}

template <class T>
void EraseValue(std::vector<T>& values, const T& value)
{
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}
} // namespace

void CHandleManager::KillHandle(HID hid)
{
    if (hid == HID_INVALID)
        return;
    // Even without an object: a stale HID must not stay in a name's list.
    if (m_GameEngine)
        m_GameEngine->ReplaceHidInUnitNames(hid, HID_NONE);
    CHandle* handle = GetHandle(hid, false);
    if (!handle)
        return;
    const CHandle* linked = handle->GetLinkedHandle();
    if (linked && handle->HasStatus(kLinkOwnerBits) && linked->HasStatus(kLinkOwnerBits))
        m_KillList.push_back(linked->GetHID());
    m_KillList.push_back(hid);
}

void CHandleManager::ProcessKillList()
{
    // Deaths may queue further deaths; they are carried out in the same call.
    while (!m_KillList.empty()) {
        const HID hid = m_KillList.front();
        m_KillList.pop_front();
        DeleteHandle(hid);
    }
}

void CHandleManager::ForgetHandle(CHandle* handle)
{
    EraseValue(m_NewHandleList, handle);
    EraseValue(m_GameTickOnDemandList, handle->GetHID());
    ForgetInFrameLists(handle);
    m_Selection.Forget(handle);
}

void CHandleManager::DeleteHandle(HID hid)
{
    if (hid == HID_INVALID)
        return;
    CHandle* handle = GetHandle(hid, false);
    if (!handle)
        return;
    handle->SendMessage(CMessageBlock(PMSG_DIE, {0}));
    if (handle->m_IsSelected)
        RefreshHud(HIDList(hid), -1);
    if (m_HeightMap)
        m_HeightMap->RemoveHID(hid);
    RemoveFromAllBanners(hid);
    m_GroupManager->ReleaseUnit(handle, hid);
    UpdateEliteUnitUsed(hid, false);
    RemoveFromGameTickList(handle);
    handle->EndAllTempUpgrades();
    handle->AbortAllProperties();
    ForgetHandle(handle);
    AddGuidCount(HIDList(hid), handle->m_GUID, -1);
    CWorkerPool& pool = GetWorkerPool();
    pool.RemoveFireguardingOrder(hid, HIDList(hid));
    pool.RemoveRepairingOrder(hid, HIDList(hid));
    pool.RemoveConstructingOrder(hid, HIDList(hid));
    // Its death queued a move to the neutral list; a savegame must not name an object that is gone.
    for (size_t i = m_MoveList_HID.size(); i-- > 0;)
        if (m_MoveList_HID[i] == hid) {
            m_MoveList_HID.erase(m_MoveList_HID.begin() + static_cast<std::ptrdiff_t>(i));
            m_MoveList_newHandleList.erase(m_MoveList_newHandleList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    // Out of its slot before it is destroyed, so nothing finds it half gone; the generation stays
    // and the next object in the slot gets the next one.
    std::unique_ptr<CHandle> owned = TakeFromSlot(hid);
    owned.reset();
}

void CHandleManager::DeleteAllHandles()
{
    for (HandleList& list : m_Lists) {
        for (auto& slot : list.handles) {
            std::unique_ptr<CHandle> owned = std::move(slot);
            owned.reset();
        }
        list.count = 0;
        list.tempRunning.clear();
    }
    for (auto& tickList : m_GameTickList)
        tickList.clear();
    for (std::vector<CHandle*>* list : {&m_VisibleHandles, &m_DynamicRenderList, &m_StaticRenderList,
                                        &m_OccludedWalkerList, &m_PlainWalkerList, &m_BuildingStatusList,
                                        &m_TempRunningRenderList})
        list->clear();
    // Nothing may keep pointing at the objects or naming them for the next level.
    m_NewHandleList.clear();
    m_KillList.clear();
    m_MoveList_HID.clear();
    m_MoveList_newHandleList.clear();
    m_GameTickOnDemandList.clear();
    m_Banners->Forget();
    m_GroupManager->Clear();
    m_CollisionPairs->Clear();
    for (auto& slots : m_EliteSlots)
        slots.clear();
    m_Selection.Reset();
}

void CHandleManager::DeleteAllHandlesNow()
{
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        for (int32_t slot = 0; slot < GetMaxHandleCount(l); ++slot)
            if (const CHandle* handle = GetHandleInSlot(l, slot))
                DeleteHandle(handle->GetHID());
}

void CHandleManager::ChangeHandleList(HID hid, int32_t list)
{
    if (HIDList(hid) == list)
        return;
    m_MoveList_HID.push_back(hid);
    m_MoveList_newHandleList.push_back(list);
}

std::vector<std::pair<HID, int32_t>> CHandleManager::GetPendingListChanges() const
{
    std::vector<std::pair<HID, int32_t>> pending;
    for (size_t i = 0; i < m_MoveList_HID.size(); ++i)
        pending.emplace_back(m_MoveList_HID[i], m_MoveList_newHandleList[i]);
    return pending;
}

bool CHandleManager::ProcessMoveList()
{
    bool result = false;
    while (!m_MoveList_HID.empty()) {
        const HID hid = m_MoveList_HID.front();
        const int32_t list = m_MoveList_newHandleList.front();
        m_MoveList_HID.pop_front();
        m_MoveList_newHandleList.pop_front();
        HID newHid = HID_NONE;
        result = MoveHandleToList(hid, list, newHid);
        if (result && m_HeightMap)
            m_HeightMap->ReplaceHID(hid, newHid);
    }
    return result;
}

bool CHandleManager::MoveHandleToList(HID hid, int32_t list, HID& newHid)
{
    CHandle* handle = GetHandle(hid, false);
    if (!handle || !IsListIndex(list))
        return false;
    const int32_t oldList = HIDList(hid);
    if (oldList == list)
        return false;
    const int32_t slot = FindFreeSlot(list);
    if (slot < 0) {
        // Refused before anything changes: the object keeps its list and HID.
        Logger().Warning("CHandleManager::MoveHandleToList() Handleliste %d ist voll (%d), Handle %08x bleibt\n", list,
                         GetMaxHandleCount(list), static_cast<uint32_t>(hid));
        return false;
    }
    m_Selection.RemoveFromSelection(handle);
    RemoveFromAllBanners(hid);
    // The grid files trees apart from the rest by the list in the HID: out under the old one.
    CSectorGrid* grid = m_SectorGrid && m_SectorGrid->IsInitialized() ? m_SectorGrid.get() : nullptr;
    if (grid)
        grid->RemoveHandle(handle);
    // The group holds the old HID: the unit must leave it before it takes the new one.
    m_GroupManager->ReleaseUnit(handle, hid);
    UpdateEliteUnitUsed(hid, false);

    std::unique_ptr<CHandle> owned = TakeFromSlot(hid);
    newHid = PlaceInSlot(list, slot, std::move(owned));
    handle->SetHID(newHid);
    // An object that passes to the neutral list leaves its names.
    if (m_GameEngine)
        m_GameEngine->ReplaceHidInUnitNames(hid, list == HANDLE_LIST_NEUTRAL ? HID_NONE : newHid);

    if (m_Lists[oldList].running)
        RemoveFromGameTickList(handle);
    else
        RemoveTempRunningHandle(hid);
    if (m_Lists[list].running)
        AddToGameTickList(handle);
    else
        AddTempRunningHandle(newHid, true);
    handle->OnHandleListChanged(hid, newHid);
    m_NewHandleList.push_back(handle);
    EraseValue(m_GameTickOnDemandList, hid);
    AddGuidCount(oldList, handle->m_GUID, -1);
    AddGuidCount(list, handle->m_GUID, 1);
    if (grid)
        grid->AddHandle(handle);
    if (CHandle* linked = handle->GetLinkedHandle())
        linked->m_LinkedHID = newHid;
    return true;
}

void CHandleManager::MoveAllHandlesToList(int32_t from, int32_t to)
{
    if (from < 0 || from >= HANDLE_LIST_PLAYER_COUNT || to < 0 || to >= HANDLE_LIST_PLAYER_COUNT)
        return;
    for (int32_t slot = 0; slot < GetMaxHandleCount(from); ++slot)
        if (const CHandle* handle = GetHandleInSlot(from, slot))
            ChangeHandleList(handle->GetHID(), to);
}

bool CHandleManager::IsHandleListRunning(int32_t list) const
{
    return IsListIndex(list) && m_Lists[list].running;
}

const std::vector<HID>& CHandleManager::GetTempRunningHandles(int32_t list) const
{
    static const std::vector<HID> kNone;
    return IsListIndex(list) ? m_Lists[list].tempRunning : kNone;
}

bool CHandleManager::IsTempRunning(int32_t list, HID hid) const
{
    const std::vector<HID>& temp = GetTempRunningHandles(list);
    return std::find(temp.begin(), temp.end(), hid) != temp.end();
}

void CHandleManager::StopHandleList(int32_t list)
{
    if (!IsHandleListRunning(list))
        return;
    m_Lists[list].running = false;
    for (int32_t slot = 0; slot < GetMaxHandleCount(list); ++slot)
        if (CHandle* handle = GetHandleInSlot(list, slot)) {
            handle->OnListStopped(false);
            RemoveFromGameTickList(handle);
        }
    if (m_PathPlanner)
        m_PathPlanner->FlushDirtyRegion();
    m_CollisionPairs->Clear();
}

void CHandleManager::StartHandleList(int32_t list)
{
    if (!IsListIndex(list) || m_Lists[list].running)
        return;
    // Whatever ran while the list was stopped belongs to a scripted scene and goes with it.
    for (HID hid : m_Lists[list].tempRunning)
        if (GetHandle(hid, false))
            m_KillList.push_back(hid);
    m_Lists[list].tempRunning.clear();
    ProcessKillList();
    m_Lists[list].running = true;
    for (int32_t slot = 0; slot < GetMaxHandleCount(list); ++slot)
        if (CHandle* handle = GetHandleInSlot(list, slot)) {
            handle->OnListStarted(false);
            AddToGameTickList(handle);
        }
    if (m_PathPlanner)
        m_PathPlanner->FlushDirtyRegion();
    m_CollisionPairs->Clear();
}

void CHandleManager::AddTempRunningHandle(HID hid, bool keepOnMap)
{
    const int32_t list = HIDList(hid);
    CHandle* handle = GetHandle(hid, false);
    if (!handle || !IsListIndex(list) || m_Lists[list].running || IsTempRunning(list, hid))
        return;
    m_Lists[list].tempRunning.push_back(hid);
    if (!keepOnMap)
        handle->OnListStarted(true);
    handle->m_GameTickListIndex = 0;
}

void CHandleManager::RemoveTempRunningHandle(HID hid)
{
    const int32_t list = HIDList(hid);
    if (!IsTempRunning(list, hid))
        return;
    std::vector<HID>& temp = m_Lists[list].tempRunning;
    const auto at = std::find(temp.begin(), temp.end(), hid);
    // The fog walk of this list goes on with the entry it would have taken next.
    m_Fog->OnTempRunningRemoved(list, static_cast<int32_t>(at - temp.begin()));
    temp.erase(at);
    if (CHandle* handle = GetHandle(hid, false))
        handle->OnListStopped(true);
}

void CHandleManager::AddToGameTickList(CHandle* handle)
{
    if (!handle)
        return;
    // A handle is only ever in the list its index names (a new one names none).
    const int32_t index = handle->m_GameTickListIndex;
    if (index == 0 || index == 1) {
        const std::vector<CHandle*>& named = m_GameTickList[index];
        if (std::find(named.begin(), named.end(), handle) != named.end())
            return;
    }
    const int32_t list = handle->GetHandleList();
    if ((list == HANDLE_LIST_TREES || list == HANDLE_LIST_RESOURCES) &&
        !(handle->CheckMatchBits(kMatchTickingResource) && handle->HasProperty(PROPERTY_BUILDING, true)))
        return;
    const int32_t target = m_GameTickList[1].size() < m_GameTickList[0].size() ? 1 : 0;
    handle->m_GameTickListIndex = target;
    m_GameTickList[target].push_back(handle);
}

void CHandleManager::RemoveFromGameTickList(CHandle* handle)
{
    if (!handle)
        return;
    const int32_t index = handle->m_GameTickListIndex;
    if (index == 0 || index == 1)
        EraseValue(m_GameTickList[index], handle);
}

void CHandleManager::AddToGameTickOnDemandList(HID hid)
{
    if (std::find(m_GameTickOnDemandList.begin(), m_GameTickOnDemandList.end(), hid) == m_GameTickOnDemandList.end())
        m_GameTickOnDemandList.push_back(hid);
}

void CHandleManager::RemoveFromGameTickOnDemandList(HID hid)
{
    EraseValue(m_GameTickOnDemandList, hid);
}
