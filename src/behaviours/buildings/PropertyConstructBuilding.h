#pragma once
// Behaviour: a worker that builds and repairs. It walks to the target building, checks that it
// stands on a free spot, and feeds the building one build step per tick until the building
// answers that the work is done.
#include "behaviours/Property.h"
#include "core/Point3D.h"

class CPropertyConstructBuilding : public CProperty {
public:
    enum EStatus : int32_t {
        STATUS_IDLE = 0,
        STATUS_GOTO_BUILDING = 1,
        STATUS_CONSTRUCTING = 2,
        STATUS_CHECK_POS = 3,
        STATUS_WAITING = 4,
        STATUS_REPAIRING = 5,
        STATUS_REPAIR_DONE = 6,
    };
    // Kinds of job.
    static constexpr int32_t JOB_REPAIR = 6;
    static constexpr int32_t JOB_CONSTRUCT = 7;

    explicit CPropertyConstructBuilding(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyConstructBuilding"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool OnOrder(const COrder& order) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    int32_t GetStatus() const { return m_Status; }
    HID GetTarget() const { return m_BuildingHID; }
    int32_t GetJob() const { return m_Auftrag; }

private:
    bool OnConstructBuilding(const COrder& order);
    void OnStartBuilding();
    void OnGotoBuilding();
    void CheckPosition();
    void BuildStep();
    void EndJob();
    // The nearest unfinished building of the unit's own player in reach, into msg; -1 without.
    int32_t FindSite(CMessageBlock& msg);
    bool OnThrown();
    void OnHammerSound();
    CHandle* Target() const;

    HID m_BuildingHID = 0;
    int32_t m_ConstructAnim = 0;
    int32_t m_ConstructSpeed = 100;
    int32_t m_Status = STATUS_IDLE;
    int32_t m_ThrowAnim = 0;
    CPoint3D m_BuildingPos;
    int32_t m_SiegeengineParkinglot = -1;
    int32_t m_TotalAnimTime = 0;
    int32_t m_Auftrag = -1;
};
