#include "behaviours/gathering/PropertyHunting.h"

bool CPropertyHunting::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
