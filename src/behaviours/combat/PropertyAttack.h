#pragma once
// Behaviour: attacking targets and the automatic target search.
// TODO: attacking targets and the automatic target search is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyAttack : public CProperty {
public:
    explicit CPropertyAttack(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
