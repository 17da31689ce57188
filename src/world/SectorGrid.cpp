#include "world/SectorGrid.h"

int32_t CSectorGrid::GetCounter(int32_t key) const
{
    auto it = m_Counters.find(key);
    return it == m_Counters.end() ? 0 : it->second;
}
