#include "behaviours/combat/PropertyBanish.h"

bool CPropertyBanish::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
