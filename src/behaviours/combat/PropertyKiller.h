#pragma once
// Behaviour: killers.
// TODO: killers is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyKiller : public CProperty {
public:
    explicit CPropertyKiller(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
