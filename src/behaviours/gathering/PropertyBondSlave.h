#pragma once
// Behaviour: workers and their jobs.
// TODO: workers and their jobs is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyBondSlave : public CProperty {
public:
    explicit CPropertyBondSlave(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
