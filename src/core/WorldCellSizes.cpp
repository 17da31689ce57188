/*
 * Setting writes into the one shared object, so references handed out earlier show the new sizes.
 */
#include "core/WorldCellSizes.h"

namespace {
WorldCellSizes g_WorldCellSizes;
}

const WorldCellSizes& GetWorldCellSizes()
{
    return g_WorldCellSizes;
}

void SetWorldCellSizes(int32_t x, int32_t y, int32_t z)
{
    g_WorldCellSizes.x = x;
    g_WorldCellSizes.y = y;
    g_WorldCellSizes.z = z;
}
