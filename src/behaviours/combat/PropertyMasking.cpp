#include "behaviours/combat/PropertyMasking.h"

bool CPropertyMasking::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
