// CHandleManagerTick: the game step; the order inside a cycle is in the header.
#include "objects/HandleManagerTick.h"

#include "core/Assert.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/CommandRecorder.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerUpgrades.h"
#include "world/WorldParticleList.h"

namespace {
// Lists 0..8 may run objects while they are stopped (trees and resources never do).
constexpr int32_t kTempRunningListCount = HANDLE_LIST_NEUTRAL + 1;
} // namespace

void CHandleManagerTick::SetTickService(ETickService which, TickService service)
{
    if (which >= 0 && which < TICKSERVICE_COUNT)
        m_TickServices[static_cast<size_t>(which)] = std::move(service);
}

void CHandleManagerTick::RunTickService(ETickService which, int32_t elapsed)
{
    // A copy: a service may replace itself.
    if (TickService service = m_TickServices[static_cast<size_t>(which)])
        service(m_Manager, elapsed);
}

void CHandleManagerTick::TickGameTickList(int32_t index, int32_t elapsed)
{
    // The walk goes by HID over the list as it stood: an object created meanwhile waits for its
    // list's next turn, one deleted or taken out of the list meanwhile is skipped.
    struct Entry {
        HID hid;
        CHandle::TickLines lines;
    };
    std::vector<Entry> order;
    const std::vector<CHandle*>& tickList = m_Manager.Registry().GetTickList(index);
    order.reserve(tickList.size());
    for (const CHandle* handle : tickList)
        order.push_back({handle->GetHID(), handle->GetTickLines()});
    // Two objects ahead the record's lines are asked for, one ahead its behaviours, whose
    // addresses the record holds: that object is looked up anew, an earlier tick may delete it.
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 < count)
            CHandle::PrefetchRecordForTick(order[i + 2].lines);
        if (i + 1 < count)
            if (const CHandle* next = m_Manager.GetHandle(order[i + 1].hid, false))
                next->PrefetchBehavioursForTick();
        CHandle* handle = m_Manager.GetHandle(order[i].hid, false);
        if (handle && handle->GetGameTickListIndex() == index)
            handle->DoGameTick(elapsed);
    }
}

void CHandleManagerTick::TickTempRunning(int32_t elapsed)
{
    for (int32_t list = 0; list < kTempRunningListCount; ++list) {
        if (m_Manager.Registry().IsRunning(list))
            continue;
        const std::vector<HID> running = m_Manager.Registry().GetTempRunning(list);
        for (HID hid : running)
            if (CHandle* handle = m_Manager.GetHandle(hid, false))
                handle->DoGameTick(elapsed);
    }
}

void CHandleManagerTick::TickOnDemand(int32_t elapsed)
{
    const std::vector<HID> onDemand = m_Manager.Registry().GetOnDemand();
    for (HID hid : onDemand) {
        if (CHandle* handle = m_Manager.GetHandle(hid, false))
            handle->DoGameTick(elapsed);
        else
            m_Manager.Registry().RemoveOnDemand(hid);
    }
}

void CHandleManagerTick::DoGameTick(int32_t elapsed)
{
    CGameEngine* const engine = m_Manager.GetGameEngine();
    RunTickService(TICKSERVICE_RECORD_CHECKSUM, elapsed);
    RunTickService(TICKSERVICE_PLAYBACK, elapsed);

    if (m_TicksToGo == 0) {
        RunTickService(TICKSERVICE_COMBAT_NOTE_QUEUES, elapsed);
        m_TicksToGo = kTickListCount;
        if (elapsed != 0) {
            RunTickService(TICKSERVICE_PATH_RESET, elapsed);
            RunTickService(TICKSERVICE_TOURNAMENT_TIMERS, elapsed);
            ++m_GameTickCounter;
            if (IGameMusic* music = engine ? engine->GetMusicBox() : nullptr)
                music->SetAttackPoints(m_AttackPoints);
            m_AttackPoints = 0;
            RunTickService(TICKSERVICE_COLLISION_PAIRS, elapsed);
        }
    }
    RunTickService(TICKSERVICE_COMBAT_QUEUE_BUDGET, elapsed);

    --m_TicksToGo;
    const int32_t list = 1 - m_TicksToGo;
    KORVANTH_ASSERT(list >= 0 && list < kTickListCount);  // a loaded phase was checked
    m_SinceLastGameTick[list] = 0;
    if (elapsed != 0)
        TickGameTickList(list, elapsed);
    const bool firstHalf = m_TicksToGo == 1;
    const bool secondHalf = m_TicksToGo == 0;
    if (firstHalf && elapsed != 0)
        TickTempRunning(elapsed);

    RunTickService(TICKSERVICE_RECORD_CAMERA, elapsed);

    if (secondHalf)
        m_Manager.GetUpgrades().RunUpgradeStack();

    if (elapsed == 0)
        return;
    if (IGameNetwork* network = engine ? engine->GetNetwork() : nullptr)
        network->AddToChecksum(0);

    if (secondHalf) {
        TickOnDemand(elapsed);
        RunTickService(TICKSERVICE_COUNTER_UPGRADES, elapsed);
        m_Manager.GetWorldParticleList()->Tick();
        RunTickService(TICKSERVICE_WORKER_POOLS, elapsed);
        RunTickService(TICKSERVICE_PRODUCTION_QUEUES, elapsed);
        RunTickService(TICKSERVICE_LOT_HANDOVER, elapsed);
        m_Manager.ProcessKillList();
        RunTickService(TICKSERVICE_BUILDING_PLACEMENT, elapsed);
        m_Manager.ProcessMoveList();
        RunTickService(TICKSERVICE_COMBAT_QUEUE_CHECK, elapsed);
    }
    RunTickService(TICKSERVICE_TEMP_VIEWS, GAME_STEP_MS);
    RunTickService(TICKSERVICE_FOG, elapsed);
}

int32_t CHandleManagerTick::GetSinceLastGameTick(int32_t tickListIndex) const
{
    const int32_t since = m_SinceLastGameTick[tickListIndex <= 0 ? 0 : 1];
    return since > GAME_OBJECT_TICK_MS ? GAME_OBJECT_TICK_MS : since;
}

int32_t CHandleManagerTick::GetSinceLastGameTick(const CHandle* handle) const
{
    return GetSinceLastGameTick(handle ? handle->GetGameTickListIndex() : 0);
}

void CHandleManagerTick::AddFrameTime(int32_t frameMs)
{
    for (int32_t& since : m_SinceLastGameTick)
        since = SaturateToInt32(static_cast<int64_t>(since) + frameMs);
}

void CHandleManagerTick::SerializeCounter(CTextArchive& a)
{
    a.MemberInt("m_GameTickCounter", m_GameTickCounter, 0);
}

void CHandleManagerTick::SerializeCheckSum(CTextArchive& a)
{
    a.MemberInt("m_LastCheckSum", m_LastCheckSum, 0);
}

void CHandleManagerTick::SerializePhase(CTextArchive& a)
{
    a.MemberIntArray("m_SinceLastGameTick", m_SinceLastGameTick, kTickListCount, 0);
    // The phase of the two-call tick cycle: without it a loaded game would tick the other list
    // first and go its own way.
    a.MemberInt("m_TicksToGo", m_TicksToGo, 0);
    if (a.IsLoading() && (m_TicksToGo < 0 || m_TicksToGo >= kTickListCount)) {
        Logger().Warning("CHandleManager: Tickphase %d au\xDF" "erhalb 0..%d.\n", m_TicksToGo, kTickListCount - 1);
        a.SetLoadFailed();
        m_TicksToGo = 0;
    }
}

void CHandleManagerTick::SerializeHandleSetPhase(CTextArchive& a)
{
    a.MemberInt("m_GameTickCounter", m_GameTickCounter, 0);
    a.MemberInt("m_TicksToGo", m_TicksToGo, 0);
}

int32_t CHandleManagerTick::GetRecordStamp() const { return CCommandRecorder::MakeStamp(m_TicksToGo, m_GameTickCounter); }
