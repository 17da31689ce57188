// CHandleManager: removal of objects through the kill list, changes of owner through the move
// lists, and which objects take part in the game tick (the two game-tick lists, stopped lists
// and objects that keep running while their list is stopped).
#include "core/Logger.h"
#include "objects/Handle.h"
#include "world/HeightMap.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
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
constexpr uint32_t kLinkOwnerBits = STATUS_ISMOUNTED | STATUS_CARRIING;

bool IsListIndex(int32_t list)
{
    return list >= 0 && list < HANDLE_LIST_COUNT;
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
        m_Registry.QueueKill(linked->GetHID());
    m_Registry.QueueKill(hid);
}

void CHandleManager::ProcessKillList()
{
    // Deaths may queue further deaths; they are carried out in the same call.
    HID hid = HID_NONE;
    while (m_Registry.PopKill(hid))
        DeleteHandle(hid);
}

void CHandleManager::ForgetHandle(CHandle* handle)
{
    m_Registry.Forget(handle);
    m_Frame->Forget(handle);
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
    if (handle->IsSelected())
        GetEconomy().RefreshHud(HIDList(hid), -1);
    if (m_World->GetHeightMap())
        m_World->GetHeightMap()->RemoveHID(hid);
    GetBanners().RemoveFromAllBanners(hid);
    m_GroupManager->ReleaseUnit(handle, hid);
    UpdateEliteUnitUsed(hid, false);
    Registry().RemoveFromTickList(handle);
    handle->EndAllTempUpgrades();
    handle->AbortAllProperties();
    ForgetHandle(handle);
    Guids().AddGuidCount(HIDList(hid), handle->GetTypeGUID(), -1);
    CWorkerPool& pool = GetEconomy().WorkerPool();
    pool.RemoveFireguardingOrder(hid, HIDList(hid));
    pool.RemoveRepairingOrder(hid, HIDList(hid));
    pool.RemoveConstructingOrder(hid, HIDList(hid));
    // Its death queued a move to the neutral list; a savegame must not name an object that is gone.
    m_Registry.DropMoves(hid);
    // Out of its slot before it is destroyed, so nothing finds it half gone; the generation stays
    // and the next object in the slot gets the next one.
    std::unique_ptr<CHandle> owned = m_Registry.Take(hid);
    owned.reset();
}

void CHandleManager::DeleteAllHandles()
{
    // Nothing may keep pointing at the objects or naming them for the next level.
    m_Registry.DestroyAll();
    m_Frame->Clear();
    m_Banners->Forget();
    m_GroupManager->Clear();
    m_CollisionPairs->Clear();
    m_Players.ClearEliteSlots();
    m_Selection.Reset();
}

void CHandleManager::DeleteAllHandlesNow()
{
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        for (int32_t slot = 0; slot < m_Registry.GetCapacity(l); ++slot)
            if (const CHandle* handle = m_Registry.InSlot(l, slot))
                DeleteHandle(handle->GetHID());
}

void CHandleManager::ChangeHandleList(HID hid, int32_t list)
{
    if (HIDList(hid) == list)
        return;
    m_Registry.QueueMove(hid, list);
}

bool CHandleManager::ProcessMoveList()
{
    bool result = false;
    HID hid = HID_NONE;
    int32_t list = 0;
    while (m_Registry.PopMove(hid, list)) {
        HID newHid = HID_NONE;
        result = MoveHandleToList(hid, list, newHid);
        if (result && m_World->GetHeightMap())
            m_World->GetHeightMap()->ReplaceHID(hid, newHid);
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
    const int32_t slot = m_Registry.FindFreeSlot(list);
    if (slot < 0) {
        // Refused before anything changes: the object keeps its list and HID.
        Logger().Warning("CHandleManager::MoveHandleToList() Handleliste %d ist voll (%d), Handle %08x bleibt\n", list,
                         m_Registry.GetCapacity(list), static_cast<uint32_t>(hid));
        return false;
    }
    m_Selection.RemoveFromSelection(handle);
    GetBanners().RemoveFromAllBanners(hid);
    // The grid files trees apart from the rest by the list in the HID: out under the old one.
    CSectorGrid* grid = m_SectorGrid && m_SectorGrid->IsInitialized() ? m_SectorGrid.get() : nullptr;
    if (grid)
        grid->RemoveHandle(handle);
    // The group holds the old HID: the unit must leave it before it takes the new one.
    m_GroupManager->ReleaseUnit(handle, hid);
    UpdateEliteUnitUsed(hid, false);

    std::unique_ptr<CHandle> owned = m_Registry.Take(hid);
    newHid = m_Registry.Place(list, slot, std::move(owned));
    handle->SetHID(newHid);
    // An object that passes to the neutral list leaves its names.
    if (m_GameEngine)
        m_GameEngine->ReplaceHidInUnitNames(hid, list == HANDLE_LIST_NEUTRAL ? HID_NONE : newHid);

    if (m_Registry.IsRunning(oldList))
        Registry().RemoveFromTickList(handle);
    else
        RemoveTempRunningHandle(hid);
    if (m_Registry.IsRunning(list))
        Registry().AddToTickList(handle);
    else
        AddTempRunningHandle(newHid, true);
    handle->OnHandleListChanged(hid, newHid);
    m_Registry.AddNew(handle);
    m_Registry.RemoveOnDemand(hid);
    Guids().AddGuidCount(oldList, handle->GetTypeGUID(), -1);
    Guids().AddGuidCount(list, handle->GetTypeGUID(), 1);
    if (grid)
        grid->AddHandle(handle);
    if (CHandle* linked = handle->GetLinkedHandle())
        linked->SetLinkedHID(newHid);
    return true;
}

void CHandleManager::MoveAllHandlesToList(int32_t from, int32_t to)
{
    if (from < 0 || from >= HANDLE_LIST_PLAYER_COUNT || to < 0 || to >= HANDLE_LIST_PLAYER_COUNT)
        return;
    for (int32_t slot = 0; slot < m_Registry.GetCapacity(from); ++slot)
        if (const CHandle* handle = m_Registry.InSlot(from, slot))
            ChangeHandleList(handle->GetHID(), to);
}

void CHandleManager::StopHandleList(int32_t list)
{
    if (!Registry().IsRunning(list))
        return;
    m_Registry.SetRunning(list, false);
    for (int32_t slot = 0; slot < m_Registry.GetCapacity(list); ++slot)
        if (CHandle* handle = m_Registry.InSlot(list, slot)) {
            handle->OnListStopped(false);
            Registry().RemoveFromTickList(handle);
        }
    if (m_World->GetPathPlanner())
        m_World->GetPathPlanner()->FlushDirtyRegion();
    m_CollisionPairs->Clear();
}

void CHandleManager::StartHandleList(int32_t list)
{
    if (!IsListIndex(list) || m_Registry.IsRunning(list))
        return;
    // Whatever ran while the list was stopped belongs to a scripted scene and goes with it.
    for (HID hid : m_Registry.TakeTempRunning(list))
        if (GetHandle(hid, false))
            m_Registry.QueueKill(hid);
    ProcessKillList();
    m_Registry.SetRunning(list, true);
    for (int32_t slot = 0; slot < m_Registry.GetCapacity(list); ++slot)
        if (CHandle* handle = m_Registry.InSlot(list, slot)) {
            handle->OnListStarted(false);
            Registry().AddToTickList(handle);
        }
    if (m_World->GetPathPlanner())
        m_World->GetPathPlanner()->FlushDirtyRegion();
    m_CollisionPairs->Clear();
}

void CHandleManager::AddTempRunningHandle(HID hid, bool keepOnMap)
{
    const int32_t list = HIDList(hid);
    CHandle* handle = GetHandle(hid, false);
    if (!handle || !IsListIndex(list) || m_Registry.IsRunning(list) || m_Registry.IsTempRunning(list, hid))
        return;
    m_Registry.AddTempRunning(list, hid);
    if (!keepOnMap)
        handle->OnListStarted(true);
    handle->SetGameTickListIndex(0);
}

void CHandleManager::RemoveTempRunningHandle(HID hid)
{
    const int32_t list = HIDList(hid);
    const int32_t at = m_Registry.RemoveTempRunning(list, hid);
    if (at < 0)
        return;
    // The fog walk of this list goes on with the entry it would have taken next.
    m_Fog->OnTempRunningRemoved(list, at);
    if (CHandle* handle = GetHandle(hid, false))
        handle->OnListStopped(true);
}
