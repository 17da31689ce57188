#pragma once
// Behaviour: a resource deposit that gives gold or food.
// TODO: a resource deposit that gives gold or food is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyResource : public CProperty {
public:
    explicit CPropertyResource(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
