#pragma once
// Behaviour: walking on walls.
// TODO: walking on walls is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyPatternWalking : public CProperty {
public:
    explicit CPropertyPatternWalking(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
