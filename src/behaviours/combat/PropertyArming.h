#pragma once
// Behaviour: arming units.
// TODO: arming units is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyArming : public CProperty {
public:
    explicit CPropertyArming(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
