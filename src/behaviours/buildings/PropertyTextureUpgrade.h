#pragma once
// Behaviour: texture upgrades of buildings.
// TODO: texture upgrades of buildings is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTextureUpgrade : public CProperty {
public:
    explicit CPropertyTextureUpgrade(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
