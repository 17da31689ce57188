#pragma once
// Behaviour: towers.
// TODO: towers is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTower : public CProperty {
public:
    explicit CPropertyTower(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
