#include "behaviours/walls/PropertyPattern.h"

bool CPropertyPattern::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
