#include "behaviours/gathering/PropertyFishing.h"

bool CPropertyFishing::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
