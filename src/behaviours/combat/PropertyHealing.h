#pragma once
// Behaviour: healing.
// TODO: healing is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyHealing : public CProperty {
public:
    explicit CPropertyHealing(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
