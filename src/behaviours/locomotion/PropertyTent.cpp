#include "behaviours/locomotion/PropertyTent.h"

bool CPropertyTent::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
