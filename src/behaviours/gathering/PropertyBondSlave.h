#pragma once
// Behaviour: the general worker. Its player's worker pool gives it a job (or the player does,
// through an order); the behaviour finds the job's workplace and hands the work to the
// behaviour of that job, or walks the worker into a building to work inside. It keeps the pool
// told when the job changes, the worker goes idle or changes owner.
// Job numbers are the pool's (EWorkerJob): 6 repairs and 7 constructs, as the pool assigns
// them from its repairing and constructing orders.
#include "behaviours/Property.h"

class CPropertyBondSlave : public CProperty {
public:
    // Who asks for a job change.
    enum ESource : int32_t { SOURCE_POOL = 0, SOURCE_PLAYER = 1, SOURCE_REPORT = 2 };

    explicit CPropertyBondSlave(CHandle* owner) : CProperty(owner) {}
    ~CPropertyBondSlave() override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetJob() const { return m_Status; }
    HID GetWorkplace() const { return m_Target; }
    bool IsUserAction() const { return m_UserAction; }
    bool IsAlarmed() const { return m_Alarm; }

private:
    int32_t SetJob(int32_t job, int32_t source, int32_t expected);
    int32_t ReportJob(int32_t job, int32_t expected);
    int32_t GoToWork();
    HID FindWorkplace(int32_t job) const;
    HID FindLumberPlace(int32_t plane, int32_t region) const;
    HID FindDeposit(int32_t job, int32_t plane, int32_t region) const;
    HID FindWell(int32_t plane, int32_t region) const;
    HID FindInsideWork() const;
    void SendStopMessage(int32_t job);
    void MoveInPool(int32_t job, int32_t source);

    int32_t m_Status = 4;
    bool m_UserAction = false;
    bool m_Alarm = false;
    HID m_Target = -1;
    // A change's stop and start messages may report back; the change in progress refuses them.
    bool m_Changing = false;
    bool m_Registered = false;
};
