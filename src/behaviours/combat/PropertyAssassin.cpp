#include "behaviours/combat/PropertyAssassin.h"

bool CPropertyAssassin::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
