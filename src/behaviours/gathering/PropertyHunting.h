#pragma once
// Behaviour: hunting animals.
// TODO: hunting animals is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyHunting : public CProperty {
public:
    explicit CPropertyHunting(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
