/*
 * Finds a tower that can take a siege engine and puts the engine on it. The search goes from a map
 * cell to the player's lot, its planner's castle cell, the wall pattern there and the tower handle
 * its record names, and gives up with null at the first link that fails. Placement moves the
 * engine, registers it with the tower's behaviour and then messages the engine, in that order.
 */
#include "behaviours/walls/SiegeEngineTower.h"

#include "behaviours/walls/PropertyTower.h"
#include "core/Point3D.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleType.h"
#include "objects/HandleTypeCatalog.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <algorithm>

namespace {
// The large tower of each nation (pattern variant 1) carries engines; the small one does not.
constexpr int32_t kSiegeTowerVariant = 1;
}

bool IsSiegeEngineType(const CHandleManager& hm, GUID guid)
{
    // A GUID the catalog has no type for counts as not being a siege engine.
    const CHandleType* type = hm.GetTypeCatalog().GetHandleType(guid);
    return type && type->FindProperty(PROPERTY_SIEGE_ENGINE, 0xFFFFFFFFu) != nullptr;
}

CHandle* FindSiegeEngineTower(CHandleManager& hm, int32_t player, int32_t x, int32_t z)
{
    CHandleManagerCastle& castle = hm.Castle();
    const int32_t slot = castle.Lots().FindOwnLotAt(player, x, z);
    // A negative slot means no lot of this player holds the cell, so GetLot is not asked.
    const CastleLot* lot = slot >= 0 ? castle.Lots().GetLot(slot) : nullptr;
    if (!lot || !lot->planner)
        return nullptr;
    int32_t row = 0, column = 0;
    lot->planner->MapCellToCastleCell(x, z, row, column);
    const CPattern* pattern = castle.PatternEngine().FindPattern(lot->planner->GetBackupCell(row, column));
    const CPatternEntrance* record = pattern && pattern->m_TID != 0 ? pattern->GetTowerPattern() : nullptr;
    CHandle* tower = record ? hm.GetHandle(HID(record->m_HID), false) : nullptr;
    // The record's HID may lead to no object, hence the null test first. The tower must also be of
    // the large variant, belong to the player's handle list and have demolition stage -1 in its
    // record.
    if (!tower || CHandleManagerGuids::GetPatternVariant(tower->GetTypeGUID()) != kSiegeTowerVariant ||
        tower->GetHandleList() != player || record->GetObjectDemolitionStage() != -1)
        return nullptr;
    return tower->SendMessage(CMessageBlock(PMSG_TOWER_IS_FREE, {})) != 0 ? tower : nullptr;
}

CPoint3D SiegeEngineTowerTop(CHandleManager& hm, CHandle& tower)
{
    const CPoint3D at = tower.GetPos();
    // A negative answer from the tower is raised to 0 below, so the point is never under the
    // ground height used. Without a game context the tower's own m_y stands in for the terrain
    // height.
    const Fixed top = tower.SendMessage(CMessageBlock(PMSG_TOWER_WALLPOINT, {}));
    IGameContext* game = GameContextOf(&hm);
    const Fixed ground = game ? game->GetTerrainHeightAt(at) : at.m_y;
    return CPoint3D(CPoint2D(at.m_x, at.m_z), WrapAdd(ground, std::max<Fixed>(top, 0)));
}

void PutSiegeEngineOnTower(CHandleManager& hm, CHandle& engine, CHandle& tower)
{
    engine.SetPosition(SiegeEngineTowerTop(hm, tower), false, false);
    // The tower takes no second engine while this one stands on it.
    if (auto* behaviour = dynamic_cast<CPropertyTower*>(tower.GetProperty(PROPERTY_TOWER))) {
        PatternRegistration registration;
        registration.hid = static_cast<int32_t>(engine.GetHID());
        // Read after SetPosition above, so the registration holds the engine's place on the tower
        // and not where it stood before.
        registration.target = CPoint2D(engine.GetPos().m_x, engine.GetPos().m_z);
        behaviour->AddRegistration(registration);
    }
    engine.SendMessage(CMessageBlock(PMSG_PATTERNWALKING_PLACE_ON_WALL, {1, 1}));
    engine.SendMessage(CMessageBlock(PMSG_SIEGEENGINE_ASSEMBLE, {}));
}
