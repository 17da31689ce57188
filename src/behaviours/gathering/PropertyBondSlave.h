#pragma once
// Behaviour: workers and their jobs. The worker pools of the handle manager decide the jobs;
// the behaviour registers its worker with the pool and answers the pool's job messages.
// TODO: the work itself (walking to jobs, gathering, building, repairing, fire fighting,
// cooking), the alarm reactions and the worker icon come with the gathering behaviours; this
// is the least the worker pools need.
#include "behaviours/Property.h"

class CPropertyBondSlave : public CProperty {
public:
    explicit CPropertyBondSlave(CHandle* owner) : CProperty(owner) {}
    ~CPropertyBondSlave() override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetJob() const { return m_Job; }

private:
    int32_t m_Job = 4;
    bool m_Registered = false;
};
