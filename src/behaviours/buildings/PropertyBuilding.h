#pragma once
// Behaviour: the building itself: construction, production, doors and positions.
// TODO: the building itself: construction, production, doors and positions is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyBuilding : public CProperty {
public:
    explicit CPropertyBuilding(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
