#include "behaviours/combat/PropertyArming.h"

bool CPropertyArming::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
