#pragma once
// Behaviour: spells.
// TODO: spells is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertySpell : public CProperty {
public:
    explicit CPropertySpell(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
