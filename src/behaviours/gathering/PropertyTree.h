#pragma once
// Behaviour: a tree that gives wood.
// TODO: a tree that gives wood is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTree : public CProperty {
public:
    explicit CPropertyTree(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
