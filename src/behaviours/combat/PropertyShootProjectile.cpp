#include "behaviours/combat/PropertyShootProjectile.h"

bool CPropertyShootProjectile::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
