#include "behaviours/combat/PropertyHeadHunter.h"

bool CPropertyHeadHunter::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
