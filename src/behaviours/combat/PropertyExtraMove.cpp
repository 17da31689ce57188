#include "behaviours/combat/PropertyExtraMove.h"

bool CPropertySpecialMove::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
