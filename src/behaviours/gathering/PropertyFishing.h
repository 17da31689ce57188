#pragma once
// Behaviour: fishing.
// TODO: fishing is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyFishing : public CProperty {
public:
    explicit CPropertyFishing(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
