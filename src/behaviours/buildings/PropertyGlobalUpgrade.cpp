#include "behaviours/buildings/PropertyGlobalUpgrade.h"

bool CPropertyGlobalUpgrade::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
