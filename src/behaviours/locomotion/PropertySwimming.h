#pragma once
// Behaviour: swimming.
// TODO: swimming is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertySwimming : public CProperty {
public:
    explicit CPropertySwimming(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
