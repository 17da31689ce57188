#include "behaviours/gathering/PropertyTree.h"

bool CPropertyTree::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
