#pragma once
// Behaviour: sapping walls.
// TODO: sapping walls is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertySapping : public CProperty {
public:
    explicit CPropertySapping(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
