/*
 * Hands the type values to InitFromValues and does nothing else.
 */
#include "behaviours/combat/PropertyBomberman.h"

bool CPropertyBomberman::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
