#include "behaviours/gathering/PropertyEdibleAnimal.h"

bool CPropertyEdibleAnimal::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
