#include "behaviours/buildings/PropertyTextureUpgrade.h"

bool CPropertyTextureUpgrade::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
