#include "behaviours/gathering/PropertyFireGuarding.h"

bool CPropertyFireGuarding::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}
