#pragma once
// Behaviour: influencing other units.
// TODO: influencing other units is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyInfluence : public CProperty {
public:
    explicit CPropertyInfluence(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
