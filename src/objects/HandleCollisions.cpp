/*
 * Forwards a collision pair to the object's walking property; without one the pair is ignored.
 */
#include "objects/Handle.h"

#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "objects/PropertyIds.h"

void CHandle::HandCollisionPair(CCollisionPair& pair)
{
    if (auto* walking = dynamic_cast<CPropPtToPtWalking*>(GetProperty(PROPERTY_WALKING)))
        walking->ResolveCollisionPair(pair);
}
