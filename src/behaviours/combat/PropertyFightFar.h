#pragma once
// Behaviour: fighting at a distance.
// TODO: fighting at a distance is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyFightFar : public CProperty {
public:
    explicit CPropertyFightFar(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
