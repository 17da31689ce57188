#pragma once
// Behaviour: objects with several weapon heads.
// TODO: objects with several weapon heads is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyMultiHead : public CProperty {
public:
    explicit CPropertyMultiHead(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
