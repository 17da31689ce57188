#pragma once
// Behaviour: standing animations.
// TODO: standing animations is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyStand : public CProperty {
public:
    explicit CPropertyStand(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
