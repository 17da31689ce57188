// The handle manager's castle lots and the receiver of the castle planning commands, and the
// siege-engine rule of the building placement.
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
// An enemy siege engine forbids building within this many cells.
constexpr Fixed kSiegeEngineRange = 3 * 4096;
constexpr int32_t kSiegeEngineTypeCode = 0x80002e;
} // namespace

void CHandleManager::SetCastleTools(ICastleTools* tools)
{
    m_CastleTools = tools ? tools : m_NoCastleTools.get();
}

bool CHandleManager::IsEnemySiegeEngineNear(int32_t list, Fixed cellX, Fixed cellZ) const
{
    const CSectorGrid* grid = GetSectorGrid();
    if (!grid || !grid->IsInitialized())
        return false;
    MatchRule rule;
    rule.m_Mode = MM_HL_ENEMYLIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_SIEGE_ENGINE;
    rule.m_MatchCode = kSiegeEngineTypeCode;
    return grid->FindNearest(CPoint2D(cellX, cellZ), rule, kSiegeEngineRange, list, -1) != nullptr;
}
