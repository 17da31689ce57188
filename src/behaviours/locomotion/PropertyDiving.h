#pragma once
// Behaviour: diving.
// TODO: diving is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyDiving : public CProperty {
public:
    explicit CPropertyDiving(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
