#include "behaviours/combat/PropertyInfluence.h"

bool CPropertyInfluence::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
