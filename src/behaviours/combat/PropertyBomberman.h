#pragma once
// Behaviour: dynamite.
// TODO: dynamite is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyBomberman : public CProperty {
public:
    explicit CPropertyBomberman(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
