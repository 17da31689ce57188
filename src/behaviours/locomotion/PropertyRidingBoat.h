#pragma once
// CPropertyRidingBoat: a unit boards a boat and leaves it again. It is the riding behaviour
// with the boat's status bit and message ids: the boat becomes linked and carrying as a horse
// does, the passenger's walking orders steer the boat. Boarding and leaving have no
// animations, so both complete at once.
#include "behaviours/locomotion/PropertyRiding.h"

class CPropertyRidingBoat : public CPropertyRiding {
public:
    explicit CPropertyRidingBoat(CHandle* owner) : CPropertyRiding(owner) {}

    std::string toString() override { return "CPropertyRidingBoat"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool OnOrder(const COrder& order) override;

protected:
    const Constants& GetConstants() const override;
};
