#include "behaviours/gathering/PropertyResource.h"

bool CPropertyResource::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
