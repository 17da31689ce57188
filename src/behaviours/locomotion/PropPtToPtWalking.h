#pragma once
// Behaviour: walking from point to point along planned paths.
// TODO: walking from point to point along planned paths is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

struct CCollisionPair;

class CPropPtToPtWalking : public CProperty {
public:
    explicit CPropPtToPtWalking(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    // A collision pair handed over by the detector once per tick while it lasts.
    // TODO: resolving collisions is built with the walking messages; the pair is left as it is.
    void ResolveCollisionPair(CCollisionPair& pair);
};
