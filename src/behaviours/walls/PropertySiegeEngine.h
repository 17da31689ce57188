#pragma once
// Behaviour: siege engines.
// TODO: siege engines is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertySiegeEngine : public CProperty {
public:
    explicit CPropertySiegeEngine(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
