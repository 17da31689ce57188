#include "behaviours/locomotion/PropertyTransportTent.h"

bool CPropertyTransportTent::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
