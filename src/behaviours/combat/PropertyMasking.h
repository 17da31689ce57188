#pragma once
// CPropertyMasking: hides a unit among trees. While it stands within two cells of a tree and
// does not fight it carries the MASKED status, by which others ignore it, and it is drawn half
// transparent for a local player who shares its player's view; the alpha moves smoothly.
#include "behaviours/Property.h"

class CPropertyMasking : public CProperty {
public:
    explicit CPropertyMasking(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyMasking"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool IsBusy() override { return m_IsBusy; }
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    bool IsMasked() const { return m_IsMasked; }
    float GetAlpha() const { return m_CurAlpha; }

private:
    void Mask();
    void Unmask();
    void Finished(bool masked);

    int32_t m_DummyAktPlayer = 0;
    bool m_IsBusy = false;
    bool m_IsMasked = false;
    float m_CurAlpha = 1.0f;
    float m_TargetAlpha = 1.0f;
};
