// The coarse path search of the walking behaviour.
#include "objects/HandleManager.h"

#include "objects/Handle.h"

bool CHandleManager::FindPathForHandle(CHandle* handle, int32_t planeNxN, int32_t plane1x1, CPoint2D& target,
                                       bool notPlainFindTo, int32_t flags, int32_t delivered)
{
    // The kind of order and the delivered flag do not change the search; the path order that
    // answers always carries the delivered flag.
    (void)notPlainFindTo;
    (void)delivered;
    if (!handle)
        return false;
    // TODO: walks are not smoothed yet (plane1x1 is the smoothing plane). Smoothed, the archers
    // of the ford battle (tests/simrun BattleScenario) end up standing idle beside their enemies
    // and the battle never ends; not when a walk to a place touching an obstacle gives up at
    // once instead of ending in the search's end cell. The cause is not found yet.
    (void)plane1x1;
    return PlanPath(handle, planeNxN, -1, target, false, flags, true);
}
