#include "behaviours/locomotion/PropertyStand.h"

bool CPropertyStand::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
