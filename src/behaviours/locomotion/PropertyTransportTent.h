#pragma once
// Behaviour: transportable tents.
// TODO: transportable tents is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTransportTent : public CProperty {
public:
    explicit CPropertyTransportTent(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
