#include "behaviours/combat/PropertySpell.h"

bool CPropertySpell::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
