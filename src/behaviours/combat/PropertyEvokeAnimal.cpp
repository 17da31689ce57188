#include "behaviours/combat/PropertyEvokeAnimal.h"

bool CPropertyEvokeAnimal::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
