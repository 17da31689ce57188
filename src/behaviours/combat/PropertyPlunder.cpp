#include "behaviours/combat/PropertyPlunder.h"

bool CPropertyPlunder::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
