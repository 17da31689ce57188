#pragma once
// Behaviour: trading.
// TODO: trading is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyTrading : public CProperty {
public:
    explicit CPropertyTrading(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
