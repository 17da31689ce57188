#pragma once
// Behaviour: dying, rotting and infection.
// TODO: dying, rotting and infection is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyDying : public CProperty {
public:
    explicit CPropertyDying(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
