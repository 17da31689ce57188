#include "behaviours/buildings/PropertyQuarter.h"

bool CPropertyQuarter::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
