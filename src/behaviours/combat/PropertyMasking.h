#pragma once
// Behaviour: masking and unmasking.
// TODO: masking and unmasking is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyMasking : public CProperty {
public:
    explicit CPropertyMasking(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
