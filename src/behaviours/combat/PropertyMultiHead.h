#pragma once
// Behaviour: the head of an object drawn and moved as a chain (a wagon behind its team). The head
// walks as any unit; it makes its first trailing part and tells it every step where the head
// now stands, so that the part follows like a trailer.
#include "behaviours/Property.h"
#include "behaviours/walls/DirectedPoint2D.h"

class CPropertyMultiHead : public CProperty {
public:
    static constexpr int32_t kLinkedGuidValue = 120001;

    explicit CPropertyMultiHead(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    HID GetLinkedHID() const { return m_LinkedHID; }

private:
    void CreatePart();
    CDirectedPoint2D CurrentPos() const;

    HID m_LinkedHID = -1;
    int32_t m_LinkedGUID = 0;
    CDirectedPoint2D m_LastPos;
};
