#include "behaviours/combat/PropertyMultiHead.h"

bool CPropertyMultiHead::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
