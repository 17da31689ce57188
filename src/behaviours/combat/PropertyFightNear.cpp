#include "behaviours/combat/PropertyFightNear.h"

bool CPropertyFightNear::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
