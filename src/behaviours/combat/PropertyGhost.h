#pragma once
// Behaviour: ghosts.
// TODO: ghosts is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyGhost : public CProperty {
public:
    explicit CPropertyGhost(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
