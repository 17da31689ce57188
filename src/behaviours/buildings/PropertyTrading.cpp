#include "behaviours/buildings/PropertyTrading.h"

bool CPropertyTrading::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
