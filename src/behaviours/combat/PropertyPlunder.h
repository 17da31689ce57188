#pragma once
// Behaviour: plundering.
// TODO: plundering is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyPlunder : public CProperty {
public:
    explicit CPropertyPlunder(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
