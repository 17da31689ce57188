#pragma once
// Behaviour: walking from point to point along planned paths.
// TODO: walking from point to point along planned paths is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropPtToPtWalking : public CProperty {
public:
    explicit CPropPtToPtWalking(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
