#include "behaviours/combat/PropertyFightFar.h"

bool CPropertyFightFar::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
