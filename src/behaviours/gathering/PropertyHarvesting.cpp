#include "behaviours/gathering/PropertyHarvesting.h"

bool CPropertyHarvesting::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
