#include "behaviours/walls/PropertyMultiPart.h"

bool CPropertyMultiPart::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
