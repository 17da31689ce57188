#include "behaviours/combat/PropertyRegeneration.h"

bool CPropertyRegeneration::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
