#pragma once
// Behaviour: a tent that packs itself onto a travois and is set up again elsewhere. Packing
// and unpacking each take 2.5 s, shown by the building's progress; the travois carries the
// packed tent, which keeps its HID throughout.
#include "behaviours/Property.h"
#include "core/Fixed.h"

class CPropertyTent : public CProperty {
public:
    explicit CPropertyTent(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    enum ETentStatus : int32_t { TENT_IDLE = 0, TENT_PACKING = 1, TENT_UNPACKING = 2 };
    static constexpr int32_t kTransitionMs = 2500;
    // Shown while a transition runs.
    static constexpr uint32_t kShowProgress = 4;

    int32_t GetTentStatus() const { return m_TentStatus; }
    HID GetTravoisHID() const { return m_TravoisHID; }

private:
    void Pack();
    int32_t Unpack(HID travois, Fixed x, Fixed z);
    void StartTransition(int32_t ms, bool packing);
    void FinishTransition();

    int32_t m_TravoisGuid = 0;
    int32_t m_TentStatus = TENT_IDLE;
    int32_t m_TentCounter = 0;
    float m_TentDelta = 0.0f;
    int32_t m_BackupShowStatus = 0;
    int32_t m_TravoisHID = 0;
};
