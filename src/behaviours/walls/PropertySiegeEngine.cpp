#include "behaviours/walls/PropertySiegeEngine.h"

bool CPropertySiegeEngine::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
