#include "behaviours/gathering/PropertyGoldMining.h"

bool CPropertyGoldMining::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
