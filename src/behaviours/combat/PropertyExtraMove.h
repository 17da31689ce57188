#pragma once
// Behaviour: special moves (CPropertySpecialMove; the class keeps the name savegames carry).
// TODO: special moves is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertySpecialMove : public CProperty {
public:
    explicit CPropertySpecialMove(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
