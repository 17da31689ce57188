#pragma once
// Behaviour: fire guards putting out fires.
// TODO: fire guards putting out fires is not built yet; the behaviour is made, saved by name and answers every
// message with not handled.
#include "behaviours/Property.h"

class CPropertyFireGuarding : public CProperty {
public:
    explicit CPropertyFireGuarding(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
};
