#pragma once
// Behaviour: regeneration.
// TODO: regeneration is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyRegeneration : public CProperty {
public:
    explicit CPropertyRegeneration(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
