#pragma once
// Behaviour: banishing.
// TODO: banishing is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyBanish : public CProperty {
public:
    explicit CPropertyBanish(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
