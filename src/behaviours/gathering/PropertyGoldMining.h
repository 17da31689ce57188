#pragma once
// Behaviour: mining gold.
// TODO: mining gold is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyGoldMining : public CProperty {
public:
    explicit CPropertyGoldMining(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
