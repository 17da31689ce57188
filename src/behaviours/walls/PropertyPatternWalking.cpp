#include "behaviours/walls/PropertyPatternWalking.h"

bool CPropertyPatternWalking::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
