#include "behaviours/combat/PropertyEvokeGhost.h"

bool CPropertyEvokeGhost::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
