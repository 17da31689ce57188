#pragma once
// Behaviour: boarding and riding boats.
// TODO: boarding and riding boats is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyRidingBoat : public CProperty {
public:
    explicit CPropertyRidingBoat(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
