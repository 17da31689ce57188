#include "behaviours/walls/PropertyTower.h"

bool CPropertyTower::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
