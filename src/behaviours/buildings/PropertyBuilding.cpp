#include "behaviours/buildings/PropertyBuilding.h"

bool CPropertyBuilding::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
