#pragma once
// Behaviour: the building itself: construction, production, doors and positions.
// TODO: construction, the building's own production list, doors, positions, meeting points and
// demolition come with the building behaviours; this is the least the production queues need:
// a building makes the unit it is asked for beside itself.
#include "behaviours/Property.h"

class CPropertyBuilding : public CProperty {
public:
    explicit CPropertyBuilding(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
};
