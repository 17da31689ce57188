#include "world/PatternDef.h"

void CPatternDef::AddTowerObjectDef(int32_t towerType, CPatternObjectDef def)
{
    m_TowerObjects[towerType].push_back(std::move(def));
}

const CPatternObjectDef* CPatternDef::GetTowerObjectDef(int32_t towerType, int32_t n) const
{
    auto it = m_TowerObjects.find(towerType);
    if (it == m_TowerObjects.end() || n < 0 || n >= static_cast<int32_t>(it->second.size()))
        return nullptr;
    return &it->second[static_cast<size_t>(n)];
}
