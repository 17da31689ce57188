#pragma once
// Behaviour: the building itself. It covers map cells (blocked for walkers while it stands),
// offers parking lots around its footprint, is raised and repaired by workers' build steps,
// burns down when badly damaged, collapses when destroyed and frees its ground, and produces
// units from its queue, which leave through its exit and walk to its meeting point.
#include "behaviours/Property.h"
#include "core/IntList.h"
#include "core/Point3D.h"
#include "objects/MatchRule.h"

#include <cstdint>
#include <vector>

class CPlayer;

struct BuildingParkingLot : public CSerializable {
    Fixed m_x = 0;
    Fixed m_z = 0;
    HID m_HID = -1;
    int32_t m_Dir = 0;
    bool Serialize(CTextArchive& archive) override;
};

struct BuildingCell : public CSerializable {
    int32_t m_x = 0;
    int32_t m_z = 0;
    bool Serialize(CTextArchive& archive) override;
};

struct BuildingRect {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
};

class CPropertyBuilding : public CProperty {
public:
    // The footprint grid: 20 x 20 with a free border, so a footprint spans at most 18 x 18.
    static constexpr int32_t GRID_SIZE = 20;
    static constexpr int32_t GRID_INNER = GRID_SIZE - 2;
    // Production queue behind the current item.
    static constexpr int32_t MAX_QUEUE = 30;

    explicit CPropertyBuilding(CHandle* owner) : CProperty(owner) {}
    ~CPropertyBuilding() override;

    bool Init(const CValueArray* values, int32_t handleList, bool created) override;
    void ReadTypeValues(const CValueArray* values) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    int32_t GetChecksum() override;
    std::string toString() override { return "CPropertyBuilding"; }
    bool Abort() override { return true; }
    bool OnOrder(const COrder&) override { return true; }
    void DoGameTick(int32_t ms) override;
    void DoFrameTick(int32_t ms) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    void OnOwnerChange(HID oldHID, HID newHID) override;

    // ---- read by tests and tools ----
    bool IsFinished() const { return HasMatchBits(kFinished); }
    bool IsDead() const { return m_IsDead; }
    bool IsPathBlocked() const { return m_IsPPRaster; }
    int32_t GetBuildCounter() const { return m_BuildCounter; }
    int32_t GetBuildTime() const { return m_BuildTime; }
    GUID GetMakeGuid() const { return m_MakeGuid; }
    const CIntList& GetMakeQueue() const { return m_MakeQueue; }
    const std::vector<BuildingParkingLot>& GetParkingLots() const { return m_ParkingLots; }
    const BuildingRect& GetBuildingArea() const { return m_BuildingArea; }
    const CPoint3D& GetMeetingPoint() const { return m_MeetingPoint; }
    // A type whose toolbar offers the meeting-point button shows its meeting point with the
    // rally flag (and on the minimap); others answer the meeting-point questions with -1.
    bool HasMeetingFlag() const;
    static constexpr int32_t MEETING_POINT_BUTTON = 447;
    bool IsGridCell(int32_t column, int32_t row) const;

    // Match bits of the building behaviour (codes: bit | property id).
    static constexpr int32_t kFinished = 0x403;
    static constexpr int32_t kProducing = 0x4000003;

    // Parking lots of a footprint grid whose top-left covered cell is at grid (1, 1) and whose
    // origin is (ox, oz) in Fixed cells; public for the table tests.
    static void GenerateParkingLots(const int8_t (&grid)[GRID_SIZE * GRID_SIZE], Fixed ox, Fixed oz,
                                    std::vector<BuildingParkingLot>& lots);

    HID GetMasterBuilding() const { return m_MasterBuilding; }
    bool IsSleeping() const { return m_IsSleeping; }
    GUID GetUndergroundBuilding() const { return m_UndergroundBuilding; }
    bool IsGate() const;
    const CIntList& GetSlaveBuildings() const { return m_SlaveBuildings; }
    // Key of the area that watches for intruders or for a taker, -1 none.
    int32_t GetCheckAreaID() const { return m_CheckAreaID; }
    const BuildingRect& GetCheckAreaRect() const { return m_CheckAreaRect; }

private:
    // The first stored object made beside the unit that takes it: 1 made, 0 otherwise.
    int32_t ReleaseObject(HID unitHid);
    // Every path plane at once.
    static constexpr int32_t kAllPlanes = 0xFF;
    // The show status of a building site.
    static constexpr uint32_t kShowSite = 4;

    void SerializeConstructionMembers(CTextArchive& archive);
    // ---- master and parts (PropertyBuildingParts.cpp) ----
    // Messages of the multi-part links; -1 for any other id.
    int32_t OnPartsMessage(CMessageBlock& msg);
    // Whether other may become this building's master (or its part): it exists, is another
    // object of the same player, and the link makes no cycle of masters (logged when refused).
    bool LinkAllowed(HID other, bool otherIsMaster) const;
    void SetSlaveList(const CMessageBlock& msg);
    void SerializeProductionMembers(CTextArchive& archive);
    // ---- gates, sleeping, lifting, owner change (PropertyBuildingGate.cpp) ----
    int32_t OnPlaceMessage(CMessageBlock& msg);
    // Once a new building's footprint is known: a gate replaces the wall beneath, a building
    // placed over a sleeper puts it to sleep.
    void OnPlaced();
    void SetGate(bool open, bool forced);
    void SetGatePassage(bool blocked, bool flush);
    void AttachGate();
    void PutBeneathToSleep();
    void Sleep();
    void WakeUp();
    void Lift();
    void SetDown();
    // ---- the places gatherers ask for: a farm's harvesting places, the lots' regions
    // (PropertyBuildingPlaces.cpp); -1 for any other id ----
    int32_t OnPlacesMessage(CMessageBlock& msg);
    // Takes up to amount gold from the mine's vein: 1 when no vein is in reach, else what the
    // vein gave.
    int32_t OnGetGold(int32_t amount);
    // The vein in reach to draw from next: the nearest holding gold, else held (when it is
    // still there) or the nearest spent one; null when none is in reach.
    CHandle* FindGoldVein(CHandle* held) const;
    // Takes up to amount food from the farm's fertile land, which it finds first when it holds
    // none: 1 when there is none in reach, else what the land gave.
    int32_t OnGetFood(CMessageBlock& msg);
    // A building that holds no resource yet takes up the nearest in reach of its kind.
    int32_t OnRefreshFood();
    // ---- capture (PropertyBuildingCapture.cpp) ----
    int32_t OnCaptureMessage(CMessageBlock& msg);
    // A multi-part building with no watch yet starts watching for intruders.
    void SetUpCaptureWatch();
    void WatchIntruders();
    void BecomeNeutral();
    void WatchCapture();
    void CheckCapture();
    // Registers a new area from the saved rectangle and filter; its key goes to m_CheckAreaID.
    void RegisterCheckArea();
    void RemoveCheckArea();
    // The owner and every existing part go to list at the end of the tick.
    void MoveWithParts(int32_t list);
    void RestoreCheckArea();
    // ---- footprint and positions (PropertyBuildingFootprint.cpp) ----
    void InitFootprint();
    void LayoutFootprint();
    void SetPathBlocked(bool blocked, bool flush);
    void MarkBuildingGrid(bool mark);
    bool GetExitPoint(CPoint3D& point) const;
    int32_t OnGetNearestPos(CMessageBlock& msg);
    int32_t OnRegPos(CMessageBlock& msg);
    int32_t OnUnregPos(CMessageBlock& msg);
    int32_t OnGetLotOfHandle(CMessageBlock& msg);
    int32_t OnSetMeetingPoint(CMessageBlock& msg);
    // Where the rally flag stands: {x, y, z} in Fixed cells and the followed object or -1.
    int32_t OnDrawMeetingFlag(CMessageBlock& msg) const;
    int32_t OnGetOutlinePoint(CMessageBlock& msg);
    int32_t OnGrowFFBArea(const CMessageBlock& msg);
    void StandingPlace(const BuildingParkingLot& lot, const CHandle* unit, Fixed& x, Fixed& z) const;

    // ---- construction, repair and destruction (PropertyBuildingConstruction.cpp) ----
    void StartBuild();
    int32_t OnBuildTick(CMessageBlock& msg);
    int32_t ForwardBuildTick(CMessageBlock& msg);
    int32_t Repair(int32_t work);
    int32_t Construct(int32_t work);
    void Complete();
    int32_t OnDestroy();
    int32_t OnExplode();
    int32_t OnDemolish();
    int32_t OnCollapseMove(CMessageBlock& msg);
    // The collapse movement counted by the step (saved); the frame only shows it.
    void CollapseStep(int32_t ms);
    int32_t OnEndDestruction();
    int32_t OnFinallyDeath();
    void WakeSleeperBeneath();
    int32_t OnAddHitpoints();
    void BurnDownStep();
    void DamageDisplayStep();
    void CheckZeroHitpoints();

    // ---- production (PropertyBuildingProduction.cpp) ----
    int32_t OnAddMakeGuid(GUID guid);
    int32_t OnDelMakeGuid(GUID guid);
    int32_t OnGetMakeProgress(CMessageBlock& msg);
    int32_t OnGetMakeQueue(CMessageBlock& msg);
    void ProductionStep();
    // The production buttons of the selected building: the item's share done, queued items at 0.
    void ShowProgress() const;
    void ShowButtonProgress(GUID guid, int32_t progress, int32_t count) const;
    // The local player's shortcut buttons to this building type: its item's share done and
    // how many items it has to make.
    void ShowProductionCounter(int32_t progress, int32_t count) const;
    bool StartItem();
    bool CanMake(GUID guid) const;
    CHandle* CreateUnit(GUID guid, int32_t handleList, int32_t strength);
    int32_t SendToMeetingPoint(HID unit);
    void SetNewUnitsFightMode(CHandle& unit) const;
    void CancelProduction();

    CPlayer* OwnerPlayer() const;
    int32_t ItemValue(GUID guid, int32_t valueId) const;

    // Saved members, in savegame order.
    int32_t m_BackupShowStatus = 0;
    bool m_IsLoading = false;
    BuildingRect m_CheckAreaRect;
    int32_t m_CheckAreaID = -1;
    MatchRule m_CheckAreaMatch;
    bool m_IsExplode = false;
    bool m_IsMsgSent = false;
    int8_t m_TestGrid[GRID_SIZE * GRID_SIZE] = {};
    GUID m_UndergroundBuilding = 0;
    bool m_IsSleeping = false;
    bool m_IsDying = false;
    int32_t m_HitpointsPerTick = 0;
    int32_t m_CostPerTick[7] = {};
    BuildingRect m_BuildingArea;
    BuildingRect m_FFBArea;
    int32_t m_BuildCounter = 0;
    int32_t m_BuildSecondCounter = 0;
    int32_t m_BuildTime = 1;
    HID m_Target = 0;
    int32_t m_RequestPos = -1;
    int32_t m_RegisteredHandles[4] = {-1, -1, -1, -1};
    bool m_growed = false;
    std::vector<BuildingParkingLot> m_ParkingLots;
    bool m_IsBuildBuilding = false;
    CIntList m_MakeQueue;
    int32_t m_MakeStartTime = 0;
    int32_t m_MakeTime = 0;
    GUID m_MakeGuid = 0;
    int32_t m_MatchIntBackup = 0;
    CPoint3D m_MeetingPoint;
    HID m_MeetingTarget = -1;
    bool m_IsDead = false;
    int32_t m_AttackMode = 2;
    int32_t m_DyingCounter = 0;
    float m_DyingSpeed = 0.0f;
    HID m_MasterBuilding = 0;
    CIntList m_SlaveBuildings;
    bool m_IsPPRaster = false;
    int32_t m_curAnim = 0;
    bool m_BurnDown = true;
    int32_t m_LastTrackHID = 0;
    bool m_IsMoving = false;
    float m_MoveStart[3] = {0.0f, 0.0f, 0.0f};
    float m_MoveTime = 0.0f;
    int32_t m_LastHorse = 0;
    bool m_NoResourcenAnnounced = false;
    bool m_HeightmapInserted = true;
    std::vector<BuildingCell> m_FFBDummies;
    std::vector<int32_t> m_ObjectStore;
    bool m_IsBlocking = false;
    int32_t m_HPBuildCounter = 0;

    // Not saved.
    bool m_Loading = false;
    bool m_ForwardingWork = false;
    bool m_RepairShortShown = false;
    float m_Acceleration = 0.0f;
};
