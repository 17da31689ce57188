#pragma once
// Behaviour: wall and gate pieces of castle patterns.
// TODO: wall and gate pieces of castle patterns is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyPattern : public CProperty {
public:
    explicit CPropertyPattern(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
