// CHandleManager: the game tick. A cycle is two calls; the order inside it is part of the
// lockstep and must not change: recorded commands of a half run before any object of that half
// is ticked; objects are ticked before the services; the second half applies queued upgrades
// before the services; removals and list changes come after every object and service.
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerUpgrades.h"
#include "world/WorldParticleList.h"

namespace {
// Lists 0..8 may run objects while they are stopped (trees and resources never do).
constexpr int32_t kTempRunningListCount = HANDLE_LIST_NEUTRAL + 1;
} // namespace

void CHandleManager::SetTickService(ETickService which, TickService service)
{
    if (which >= 0 && which < TICKSERVICE_COUNT)
        m_TickServices[static_cast<size_t>(which)] = std::move(service);
}

void CHandleManager::RunTickService(ETickService which, int32_t elapsed)
{
    // A copy: a service may replace itself.
    if (TickService service = m_TickServices[static_cast<size_t>(which)])
        service(*this, elapsed);
}

void CHandleManager::TickGameTickList(int32_t index, int32_t elapsed)
{
    // The walk goes by HID over the list as it stood: an object created meanwhile waits for its
    // list's next turn, one deleted or taken out of the list meanwhile is skipped.
    std::vector<HID> order;
    const std::vector<CHandle*>& tickList = m_Registry.GetTickList(index);
    order.reserve(tickList.size());
    for (const CHandle* handle : tickList)
        order.push_back(handle->GetHID());
    for (HID hid : order) {
        CHandle* handle = GetHandle(hid, false);
        if (handle && handle->m_GameTickListIndex == index)
            handle->DoGameTick(elapsed);
    }
}

void CHandleManager::TickTempRunning(int32_t elapsed)
{
    for (int32_t list = 0; list < kTempRunningListCount; ++list) {
        if (m_Registry.IsRunning(list))
            continue;
        const std::vector<HID> running = m_Registry.GetTempRunning(list);
        for (HID hid : running)
            if (CHandle* handle = GetHandle(hid, false))
                handle->DoGameTick(elapsed);
    }
}

void CHandleManager::TickOnDemand(int32_t elapsed)
{
    const std::vector<HID> onDemand = m_Registry.GetOnDemand();
    for (HID hid : onDemand) {
        if (CHandle* handle = GetHandle(hid, false))
            handle->DoGameTick(elapsed);
        else
            RemoveFromGameTickOnDemandList(hid);
    }
}

void CHandleManager::DoGameTick(int32_t elapsed)
{
    RunTickService(TICKSERVICE_PLAYBACK, elapsed);

    if (m_TicksToGo == 0) {
        RunTickService(TICKSERVICE_COMBAT_NOTE_QUEUES, elapsed);
        m_TicksToGo = GAME_TICK_LIST_COUNT;
        if (elapsed != 0) {
            RunTickService(TICKSERVICE_PATH_RESET, elapsed);
            RunTickService(TICKSERVICE_TOURNAMENT_TIMERS, elapsed);
            ++m_GameTickCounter;
            if (IGameMusic* music = m_GameEngine ? m_GameEngine->GetMusicBox() : nullptr)
                music->SetAttackPoints(m_AttackPoints);
            m_AttackPoints = 0;
            RunTickService(TICKSERVICE_COLLISION_PAIRS, elapsed);
        }
    }
    RunTickService(TICKSERVICE_COMBAT_QUEUE_BUDGET, elapsed);

    --m_TicksToGo;
    const int32_t list = 1 - m_TicksToGo;
    m_SinceLastGameTick[list] = 0;
    if (elapsed != 0)
        TickGameTickList(list, elapsed);
    const bool firstHalf = m_TicksToGo == 1;
    const bool secondHalf = m_TicksToGo == 0;
    if (firstHalf && elapsed != 0)
        TickTempRunning(elapsed);

    RunTickService(TICKSERVICE_RECORD_CAMERA, elapsed);

    if (secondHalf)
        m_Upgrades->RunUpgradeStack();

    if (elapsed == 0)
        return;
    if (IGameNetwork* network = m_GameEngine ? m_GameEngine->GetNetwork() : nullptr)
        network->AddToChecksum(0);

    if (secondHalf) {
        TickOnDemand(elapsed);
        RunTickService(TICKSERVICE_COUNTER_UPGRADES, elapsed);
        m_WorldParticleList->Tick();
        RunTickService(TICKSERVICE_WORKER_POOLS, elapsed);
        RunTickService(TICKSERVICE_PRODUCTION_QUEUES, elapsed);
        ProcessKillList();
        RunTickService(TICKSERVICE_BUILDING_PLACEMENT, elapsed);
        ProcessMoveList();
        RunTickService(TICKSERVICE_COMBAT_QUEUE_CHECK, elapsed);
    }
    RunTickService(TICKSERVICE_TEMP_VIEWS, GAME_STEP_MS);
    RunTickService(TICKSERVICE_FOG, elapsed);
}

int32_t CHandleManager::GetSinceLastGameTick(const CHandle* handle) const
{
    const int32_t index = handle ? handle->m_GameTickListIndex : 0;
    const int32_t since = m_SinceLastGameTick[index <= 0 ? 0 : 1];
    return since > GAME_OBJECT_TICK_MS ? GAME_OBJECT_TICK_MS : since;
}
