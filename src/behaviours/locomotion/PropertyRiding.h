#pragma once
// Behaviour: mounting and riding.
// TODO: mounting and riding is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyRiding : public CProperty {
public:
    explicit CPropertyRiding(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
