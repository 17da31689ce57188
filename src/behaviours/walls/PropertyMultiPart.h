#pragma once
// Behaviour: objects made of several parts.
// TODO: objects made of several parts is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyMultiPart : public CProperty {
public:
    explicit CPropertyMultiPart(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
