#include "behaviours/locomotion/PropertySwimming.h"

bool CPropertySwimming::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
