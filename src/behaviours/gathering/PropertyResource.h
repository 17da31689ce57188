#pragma once
// Behaviour: a deposit of gold or food. The level entry of the object gives the amount; the
// objects that draw from it (mines, fields, fishermen) take at most what is left.
#include "behaviours/Property.h"

class CHandleValues;

class CPropertyResource : public CProperty {
public:
    explicit CPropertyResource(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyResource"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetResourceID() const { return m_ResourceID; }

private:
    int32_t m_ResourceID = 0;
};
