#pragma once
// Behaviour: felling trees.
// TODO: felling trees is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyLumbering : public CProperty {
public:
    explicit CPropertyLumbering(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
