#include "behaviours/locomotion/PropertyDiving.h"

bool CPropertyDiving::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
