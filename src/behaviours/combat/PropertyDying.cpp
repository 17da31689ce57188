#include "behaviours/combat/PropertyDying.h"

bool CPropertyDying::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
