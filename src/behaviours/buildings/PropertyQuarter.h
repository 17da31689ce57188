#pragma once
// Behaviour: quartering units in buildings.
// TODO: quartering units in buildings is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyQuarter : public CProperty {
public:
    explicit CPropertyQuarter(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
