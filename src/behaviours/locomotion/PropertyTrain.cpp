#include "behaviours/locomotion/PropertyTrain.h"

bool CPropertyTrain::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
