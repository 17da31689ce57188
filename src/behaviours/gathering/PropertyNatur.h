#pragma once
// Behaviour: plants and other nature objects.
// TODO: plants and other nature objects is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyNatur : public CProperty {
public:
    explicit CPropertyNatur(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
