#pragma once
// Behaviour: the life of animals.
// TODO: the life of animals is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyAnimal : public CProperty {
public:
    explicit CPropertyAnimal(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
