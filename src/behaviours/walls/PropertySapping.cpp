#include "behaviours/walls/PropertySapping.h"

bool CPropertySapping::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
