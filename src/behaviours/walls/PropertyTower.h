#pragma once
// Behaviour: the tower of a castle wall, bound to its wall pattern by PID (the pattern's tower
// record names this object). The tower's demolition stage follows its hit points (intact above
// a quarter) and drags the wall pieces beneath it along, a second after the dust; it is built
// or mended step by step by builders, or rises out of the ground; the units standing on its
// top fall when it is damaged.
//
// TODO: placing units on the top (the battlement ray test against the tower model), the
// footprint cells under the model's bounds, the stairs and hit-zone points and
// the dust effects come with the pattern render handle's model geometry; until then
// PMSG_TOWER_REGISTER refuses, the tower covers no cells of its own, and the geometry queries
// answer as for a model without those points.
#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <vector>

struct CPattern;
struct CPatternEntrance;

class CPropertyTower : public CProperty {
public:
    explicit CPropertyTower(CHandle* owner) : CProperty(owner) {}
    ~CPropertyTower() override;

    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override { return "CPropertyTower"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    void ApplyUpgrades(const std::vector<GUID>& upgrades) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetPID() const { return m_PID; }
    int32_t GetDemolition() const { return m_curDemolition; }
    bool IsBuildFinished() const { return m_BuildFinished; }
    int32_t GetBuildCounter() const { return m_BuildCounter; }
    const std::vector<PatternRegistration>& GetRegistrations() const { return m_Registrations; }
    // Places a unit on the top without the battlement test (the wall-walking behaviour's
    // climbing, and tests).
    void AddRegistration(const PatternRegistration& registration) { m_Registrations.push_back(registration); }
    // The walk on its top above the ground at the tower, in vertical cells; 0 without a tower
    // pattern or model.
    Fixed TopHeight() const;
    // The demolition stage of a tower at that share of its hit points, for n model stages.
    static int32_t StageOfPercent(int32_t percent, int32_t stages);

private:
    // The pattern of m_PID and its tower record when the record names this object.
    CPattern* GetWallPattern() const;
    CPatternEntrance* GetTowerPattern() const;
    int32_t StageCount() const;
    CHandle* WallHandle() const;
    int32_t UpdateDemolition();
    void SetHitpointsFromStage();
    int32_t SetDemolition(int32_t stage);
    int32_t ApplyDemolition(int32_t stage);
    int32_t BuildStep(int32_t rate);
    void SetRasterCells(bool blocked, bool grid);
    void RetryAll(bool fall);

    std::vector<PatternRegistration> m_Registrations;
    int32_t m_PID = -1;
    int32_t m_curDemolition = -1;
    std::vector<CPoint2D> m_RasterPoints;
    int32_t m_FFBDummy[2] = {-1, -1};
    bool m_BuildFinished = false;
    int32_t m_BuildCounter = 0;
    int32_t m_BuildTime = 1;
    int32_t m_Rise = -1;
    int32_t m_Hitpoints = -1;
    // Not saved: from the type's costs on Init.
    int32_t m_CostPerStep[5] = {};
    int32_t m_HitpointsPerStep = 0;
};
