#include "behaviours/combat/PropertyGhost.h"

bool CPropertyGhost::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
