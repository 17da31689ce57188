#pragma once
// Behaviour: constructing buildings.
// TODO: constructing buildings is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyConstructBuilding : public CProperty {
public:
    explicit CPropertyConstructBuilding(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
