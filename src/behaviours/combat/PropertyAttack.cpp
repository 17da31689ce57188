#include "behaviours/combat/PropertyAttack.h"

bool CPropertyAttack::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
