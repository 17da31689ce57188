// CHandleManagerServices: world effects, the selection, the worker display and the console's
// services; CHandleManager: the lists' set-up.
#include "objects/HandleManager.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/WorkerPool.h"
#include "objects/CommandRecorder.h"
#include "objects/Handle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleManagerWorld.h"
#include "world/DiscoveredHandleList.h"
#include "world/TerrainHeights.h"
#include "world/WorldParticleList.h"

#include <cstdio>

// The particle comes in by value, so the caller has already given up ownership, and the move
// passes it on to the world particle list. The draw-now argument is ignored, and the constant true
// says nothing about whether the particle is shown.
bool CHandleManagerServices::AddParticle(std::unique_ptr<CWorldParticle> particle, int32_t /*drawNow*/)
{
    m_Manager.GetWorldParticleList()->Add(std::move(particle));
    return true;
}

// Only the first object of the selection is named in the command, however many are selected. The
// command is posted rather than carried out here, and in a network game nothing is posted at all.
void CHandleManagerServices::SendMessageToSelected(int32_t amount)
{
    IGameNetwork* network = m_Manager.GetGameEngine() ? m_Manager.GetGameEngine()->GetNetwork() : nullptr;
    // The selection count is tested before front() is called below, which must not happen on an
    // empty selection.
    if (!network || network->IsNetworkGame() || m_Manager.GetSelection().GetSelectionCount() == 0)
        return;
    network->PostCommand({PCMD_SEND_MESSAGE, 2, m_Manager.GetSelection().GetSelected().front()->GetHID(), amount});
}

// Workers on construction are counted apart from those on resources. The resource count adds the
// idle resource workers to the pools of kinds 1 to 3: 2 idle and pools of 3, 0 and 4 give 9. The
// return value is the player's worker factor, not a count.
int32_t CHandleManagerServices::GetWorkerCounts(int32_t player, int32_t& builders, int32_t& resourceWorkers)
{
    const CWorkerPool& pool = m_Manager.GetEconomy().WorkerPool();
    builders = static_cast<int32_t>(pool.GetConstructingPool(player).size());
    resourceWorkers = static_cast<int32_t>(pool.GetIdleResourcePool(player).size());
    for (int32_t kind = 1; kind <= 3; ++kind)
        resourceWorkers += static_cast<int32_t>(pool.GetResourcePool(kind, player).size());
    return pool.GetResourceWorkerFactor(player);
}

void CHandleManagerServices::GetWorkerPriorities(int32_t player, int32_t (&out)[5])
{
    // Ties the array size fixed in the signature to the pool's constant; a different constant
    // would make the copy below overrun the array or leave part of it unset.
    static_assert(WORKER_PRIORITY_COUNT == 5);
    const int32_t* priorities = m_Manager.GetEconomy().WorkerPool().GetPriorities(player);
    std::copy(priorities, priorities + WORKER_PRIORITY_COUNT, out);
}

std::string CHandleManagerServices::GetRenderInfoText() const
{
    const CDiscoveredHandleList* discovered = m_Manager.World().GetDiscoveredList();
    // The labels and line breaks take 52 characters and three ints at most 11 each, so 85
    // characters and the terminator fit.
    char text[160];
    std::snprintf(text, sizeof text, "DiscoveredHandles: %d\nRenderList: %d\nStaticRenderList: %d\n",
                  discovered ? static_cast<int>(discovered->GetCount()) : 0,
                  static_cast<int>(m_Manager.Frame().GetDynamicRenderList().size()),
                  static_cast<int>(m_Manager.Frame().GetStaticRenderList().size()));
    return text;
}

bool CHandleManager::AllocateHandleLists(const int32_t (&capacities)[HANDLE_LIST_COUNT])
{
    // A refused level leaves no list sized, so no object can be made in it.
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        if (capacities[l] < 1 || capacities[l] > HANDLE_LIST_CAPACITY_MAX) {
            // The literals are split because a hex escape swallows every hex digit after it: the e
            // behind \xdf would otherwise become part of the escape.
            Logger().Warning("CHandleManager: Handleliste %d mit ung\xfc" "ltiger Gr\xf6\xdf" "e %d, Level abgewiesen.\n", l,
                             capacities[l]);
            return false;
        }
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        m_Registry.SetCapacity(l, capacities[l]);
    // The level loader has read the terrain's heights before it prepares the manager.
    const ITerrainGround* ground = m_GameEngine ? m_GameEngine->GetTerrainGround() : nullptr;
    // A ground with fewer than two vertices along X counts as no terrain, and the grids are then
    // set up with a null ground.
    return InitWorldGrids(m_LevelXSize, m_LevelZSize, ground && ground->GetVertexCountX() > 1 ? ground : nullptr);
}

void CHandleManager::FreeHandleLists()
{
    // Also after a refused level start, which may have left objects of the level before.
    DeleteAllHandles();
    m_ListsAllocated = false;
}
