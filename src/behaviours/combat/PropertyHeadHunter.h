#pragma once
// Behaviour: head hunters.
// TODO: head hunters is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyHeadHunter : public CProperty {
public:
    explicit CPropertyHeadHunter(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
