#pragma once
// Behaviour: animals that give meat.
// TODO: animals that give meat is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyEdibleAnimal : public CProperty {
public:
    explicit CPropertyEdibleAnimal(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
