#include "behaviours/gathering/PropertyAnimal.h"

bool CPropertyAnimal::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
