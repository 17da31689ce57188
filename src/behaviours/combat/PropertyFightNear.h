#pragma once
// Behaviour: fighting at close range.
// TODO: fighting at close range is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyFightNear : public CProperty {
public:
    explicit CPropertyFightNear(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
