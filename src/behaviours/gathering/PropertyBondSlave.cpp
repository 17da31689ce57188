#include "behaviours/gathering/PropertyBondSlave.h"

bool CPropertyBondSlave::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
