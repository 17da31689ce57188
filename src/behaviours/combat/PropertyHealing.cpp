#include "behaviours/combat/PropertyHealing.h"

bool CPropertyHealing::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
