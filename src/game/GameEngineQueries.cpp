// CGameEngine: small read-only queries of the trigger engine, the console and the AI.
#include "core/Point2D.h"
#include "core/Point3D.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "world/TerrainHeights.h"

namespace {
// Types up to this GUID are base types whose nation variants lie 1000 apart; above it the
// variants lie 400 apart.
constexpr GUID kBaseGuidLimit = 1000;
constexpr int32_t kFractionPerPercent = 1000;
} // namespace

int32_t CGameEngineQueries::GetWaterPart() const
{
    // Widened to 64 bits because the product with 100 would overflow 32 bits above 21474836 water
    // cells. The division cuts: 1 of 3 cells gives 33. The initial counts of 1 and 1 give 100.
    return m_CellCount != 0 ? static_cast<int32_t>(static_cast<int64_t>(m_WaterCellCount) * 100 / m_CellCount) : 0;
}

void CGameEngineQueries::SetWaterCellCounts(int32_t waterCells, int32_t cells)
{
    m_WaterCellCount = waterCells;
    m_CellCount = cells;
}

GUID CGameEngineQueries::GetNationGuid(int32_t player, GUID base) const
{
    const CPlayer* p = Game().GetPlayer(player);
    if (base == 0 || !p)
        return 0;
    const int32_t nation = p->GetNationID();
    // The limit itself still counts as a base type. For nation 2, base 5 gives 5 + 1000 * 3 =
    // 3005, while base 1200 gives 1200 + 400 * 2 = 2000. Nation 0 thus keeps a GUID above the
    // limit unchanged but moves a base type up by 1000.
    if (base <= kBaseGuidLimit)
        return WrapAdd(base, WrapMul(1000, nation + 1));
    return WrapAdd(base, WrapMul(400, nation));
}

int32_t CGameEngineQueries::GetHandleValue(HID hid, int32_t valueId) const
{
    CHandle* handle = Game().GetHandleManager() ? Game().GetHandleManager()->GetHandle(hid, false) : nullptr;
    // The integer division drops the rest: a fraction of 45999 reads as 45.
    return handle ? handle->GetValues().GetFraction(valueId) / kFractionPerPercent : 0;
}

Fixed CGameEngineQueries::GetTerrainHeightAt(const CPoint3D& point) const
{
    const ITerrainGround* ground = Game().GetTerrainGround();
    // Only x and z choose the spot; the point's own height is ignored. Without a terrain the
    // height is 0.
    return ground ? ground->GetGroundHeightFixed(CPoint2D(point.m_x, point.m_z)) : 0;
}

int32_t CGameEngineQueries::MapSizeFactorOfWidth(int32_t cells)
{
    switch (cells) {
    case 64: return 2;
    case 128: return 4;
    case 256: return 8;
    default: return 1;
    }
}

int32_t CGameEngineQueries::GetMapSizeFactor() const
{
    // Without a handle manager the width counts as 0, which falls to the default factor of 1.
    return MapSizeFactorOfWidth(Game().GetHandleManager() ? Game().GetHandleManager()->GetLevelXSize() : 0);
}

int32_t CGameEngineQueries::GetActivePlayerCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        if (Game().m_Player[static_cast<size_t>(i)].IsPlayerActive())
            ++count;
    return count;
}
