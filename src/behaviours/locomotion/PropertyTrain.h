#pragma once
// Behaviour: trains of carts.
// TODO: trains of carts is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTrain : public CProperty {
public:
    explicit CPropertyTrain(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
