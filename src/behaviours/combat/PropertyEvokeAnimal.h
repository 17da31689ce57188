#pragma once
// Behaviour: evoking animals.
// TODO: evoking animals is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyEvokeAnimal : public CProperty {
public:
    explicit CPropertyEvokeAnimal(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
