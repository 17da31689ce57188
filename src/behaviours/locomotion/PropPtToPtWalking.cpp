#include "behaviours/locomotion/PropPtToPtWalking.h"

bool CPropPtToPtWalking::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropPtToPtWalking::ResolveCollisionPair(CCollisionPair&) {}
