#pragma once
// Behaviour: upgrades that a building gives its player.
// TODO: upgrades that a building gives its player is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyGlobalUpgrade : public CProperty {
public:
    explicit CPropertyGlobalUpgrade(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
