/*
 * Sets a special move up from its type values alone.
 */
#include "behaviours/combat/PropertySpecialMove.h"

bool CPropertySpecialMove::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
