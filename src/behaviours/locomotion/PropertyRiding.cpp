#include "behaviours/locomotion/PropertyRiding.h"

bool CPropertyRiding::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
