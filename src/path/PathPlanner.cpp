#include "path/PathPlanner.h"

bool PathPlanner::Init(int32_t xSize, int32_t zSize)
{
    m_XSize = m_ZSize = 0;
    m_Claims.clear();
    if (xSize <= 0 || zSize <= 0)
        return false;
    m_XSize = xSize;
    m_ZSize = zSize;
    for (auto& plane : m_Planes)
        plane.assign(static_cast<size_t>(xSize) * static_cast<size_t>(zSize), 0);
    return true;
}

int32_t PathPlanner::GetCellCost(int32_t x, int32_t z, int32_t plane) const
{
    if (!IsInside(plane, x, z))
        return PATH_COST_OUTSIDE;
    return m_Planes[plane][static_cast<size_t>(z * m_XSize + x)] == PATH_CELL_BLOCKED ? PATH_COST_BLOCKED : 0;
}

uint16_t PathPlanner::GetRegionId(int32_t plane, int32_t x, int32_t z) const
{
    return IsInside(plane, x, z) ? m_Planes[plane][static_cast<size_t>(z * m_XSize + x)] : PATH_CELL_BLOCKED;
}

void PathPlanner::SetCell(int32_t plane, int32_t x, int32_t z, uint16_t value)
{
    if (IsInside(plane, x, z))
        m_Planes[plane][static_cast<size_t>(z * m_XSize + x)] = value;
}

void PathPlanner::ClaimRegion(int32_t plane, int32_t x, int32_t z, uint16_t region)
{
    if (!IsInside(plane, x, z))
        return;
    m_Claims.push_back({plane, x, z, GetRegionId(plane, x, z)});
    SetCell(plane, x, z, region);
}

void PathPlanner::RestoreRegion()
{
    for (auto it = m_Claims.rbegin(); it != m_Claims.rend(); ++it)
        SetCell(it->plane, it->x, it->z, it->old);
    m_Claims.clear();
}

bool PathPlanner::getdirectpath(int32_t, const PathCell&, const PathCell&, std::vector<PathCell>&)
{
    // TODO: the grid A* search over the plane; no path is found before it exists.
    return false;
}
