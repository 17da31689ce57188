#pragma once
// Behaviour: shooting arrows, cannon balls and bullets.
// TODO: shooting arrows, cannon balls and bullets is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyShootProjectile : public CProperty {
public:
    explicit CPropertyShootProjectile(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
