#pragma once
// Behaviour: tents.
// TODO: tents is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTent : public CProperty {
public:
    explicit CPropertyTent(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
