#pragma once
// Behaviour: harvesting fields.
// TODO: harvesting fields is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyHarvesting : public CProperty {
public:
    explicit CPropertyHarvesting(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
