#include "behaviours/gathering/PropertyNatur.h"

bool CPropertyNatur::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
