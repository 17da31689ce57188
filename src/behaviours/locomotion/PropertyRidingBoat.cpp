#include "behaviours/locomotion/PropertyRidingBoat.h"

bool CPropertyRidingBoat::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
