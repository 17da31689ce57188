#include "behaviours/combat/PropertyKiller.h"

bool CPropertyKiller::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
