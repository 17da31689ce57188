#include "behaviours/buildings/PropertyConstructBuilding.h"

bool CPropertyConstructBuilding::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
