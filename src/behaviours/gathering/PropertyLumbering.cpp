#include "behaviours/gathering/PropertyLumbering.h"

bool CPropertyLumbering::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
