#pragma once
// Behaviour: assassins going underground and striking.
// TODO: assassins going underground and striking is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyAssassin : public CProperty {
public:
    explicit CPropertyAssassin(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
