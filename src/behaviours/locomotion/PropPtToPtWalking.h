#pragma once
// CPropPtToPtWalking (property 0): turns walk orders into movement. An order fixes a goal; the
// handle manager's coarse search answers with a path order whose points fill m_HighPath; the
// behaviour then keeps a window of up to 100 steps (m_Trajectory, one per 100 ms game tick)
// ahead of the unit, walks one step per tick, appends one, and repairs the coarse path locally
// when a step runs into a static obstacle. On the last point it turns on the spot to the
// ordered facing and reports success.
//
// The simulation side (positions, steps, states, endurance) runs in Fixed and integers only;
// animation and effects read it and never write it, so a headless game walks exactly as one
// on screen. The methods are spread over several sources along the sections below.
//
// Threads: game thread only.
#include "behaviours/Property.h"
#include "path/SpeedInfo.h"
#include "behaviours/locomotion/WalkingRecords.h"
#include "core/OrderedHashMap.h"
#include "core/Point3D.h"
#include "objects/Order.h"
#include "path/BStar2.h"
#include "path/PathStep.h"
#include "path/PathWalker.h"
#include "path/StepRing.h"

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>
#include <vector>

class CHandleManager;
class IWalkPresentation;

struct CCollisionPair;
class CUnitGroup;

class CPropPtToPtWalking : public CProperty, public IPathWalker {
public:
    using HighPath = std::list<CPoint3D>;
    using Trajectory = CStepRing;
    using HidPair = std::pair<HID, HID>;

    explicit CPropPtToPtWalking(CHandle* owner);
    ~CPropPtToPtWalking() override;

    // ---- virtual operations (PropPtToPtWalking.cpp, PropPtToPtWalkingMessages.cpp) ----
    int32_t GetChecksum() override { return 0; }
    void ReadTypeValues(const CValueArray* values) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void ApplyUpgrades(const std::vector<GUID>& upgrades) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool IsBusy() override { return false; }
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    void DoFrameTick(int32_t ms) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;
    bool SerializeMembers(CTextArchive& archive) override;
    // After a load, with every object back: plane and formation numbers in range and the objects
    // named of the kind each field expects; false with a log line per fault.
    bool CheckLoaded(const CHandleManager& manager) const override;

    // ---- walk orders (PropPtToPtWalkingOrders.cpp) ----
    bool OnMsgFindTo(const COrder& order, bool run);
    bool OnMsgPathTo(const COrder& order, bool run, bool delivered);
    bool OnMsgCheckPos(const COrder& order);
    void BeginWalkOrder(const COrder& order, bool run, int32_t flags);
    // Gives the walk again as a point (or unit) order from where the unit stands; gives up the
    // walk when that order is refused.
    void ReissueAsPointOrder();
    // The message to the behaviour's own OnOrder with copies of the current replies.
    bool ReissueOrder(const CMessageBlock& msg);
    void StoreBackupOrder(const COrder& order);
    bool ClampTargetIntoMap(CPoint2D& point) const;

    // ---- walking step, collisions, frame (PropPtToPtWalkingSteps.cpp) ----
    void DoWalk();
    int32_t WalkStep(const BStarStep& step);
    // A craft held at the water surface whose next step would leave the water.
    bool WouldRunAground(const CPoint2D& point) const;
    void ClipStepAtQuarry(CPoint2D& point) const;
    int32_t ExtendTrajectory(const BStarStep& previous, BStarStep& next);
    bool PredictStandingCollision();
    // A collision pair {lower HID, higher HID}, hard when the collision radii overlap.
    void FileCollision(HID lower, HID higher, bool hard);
    void ProcessCollisions();
    const Trajectory& GetTrajectory(bool* endsWalk) const final;
    // Display only: the shown height is the ground's under the unit, or the water's surface
    // for a unit that swims or floats.
    void ShowOnGround();
    // The walk, turn or stand animation as the unit's state asks: the step's, since the
    // request is saved (the frame only moves the shown unit).
    void ChooseWalkAnimation();

    // ---- projection around obstacles (PropPtToPtWalkingProjection.cpp) ----
    bool ProjectPath(const CPoint2D& stuck);

    // ---- starting, planning, stopping (PropPtToPtWalkingPlanning.cpp) ----
    bool StartWalking(bool allowProjection, bool planNow);
    bool PlanSteps(bool allowProjection, bool keepFirst);
    void StopWalking(bool keepQuarry);
    void ClearHighPath();
    void ClearTrajectory();
    bool IsAtStepTarget(const BStarStep& step) const;
    // Position and facing between two ticks, ms after the last one.
    void GetInterpolatedPosition(int32_t ms, Fixed& x, Fixed& z, Fixed& direction) const;

    // ---- arrival, facing, home, tether (PropPtToPtWalkingArrival.cpp) ----
    void SetTargetDirTolerance(int32_t degrees);
    Fixed GetEffectiveGoalRadius(Fixed radius) const;
    void SetFaceDirectionFrom(const CPoint2D& point, Fixed direction);
    bool IsFacing(Fixed direction) const;
    bool HasReachedTarget(CPoint2D& point);
    bool IsBeyondTether(const CPoint3D& point);
    int32_t ApplyBehaviourSettings(const CMessageBlock& msg);
    void SetHomeHere();
    void SetPlaneNxN(int32_t plane);
    void GoHomeTick();
    void OnPathEnd();

    // ---- attack positions and order positions (PropPtToPtWalkingAttack.cpp) ----
    CPoint2D GetQuarryTargetPoint(CHandle* quarry) const;
    Fixed GetQuarryDistance(CHandle* quarry, bool attack) const;
    bool GetAttackRange(bool attack, Fixed& minimum, Fixed& maximum) const;
    bool FindAttackPosition(CHandle* quarry, bool attack, CPoint2D* out);
    bool LineOfFire(Fixed distance, HID target, bool attack);
    // Whether shots must clear the height map: the carried unit's bit decides for a carrier.
    bool HasFreeShotCheck(bool attack) const;
    // False when the order has no goal yet.
    bool GetOrderPosition(const CMessageBlock* order, COrientedPoint& goal);
    bool HeadForPoint(CPoint2D point, int32_t flags);
    int32_t CanAttackUnit(HID target);

    // ---- animation, endurance, effects (PropPtToPtWalkingEffects.cpp) ----
    void StartWalkAnimation();
    void StartTurnAnimation(bool left);
    void StartStandAnimation();
    bool CanRun() const;
    void EnduranceTick();
    void UpdateWalkEffects();
    // The terrain under the unit lies at or above the water (true without a terrain).
    bool IsOnLand() const;
    bool IsFootprintGround() const;
    int32_t ChooseFootprintType() const;
    void ShowInWater(IWalkPresentation& fx, bool moving);

    // ---- pursuit (PropPtToPtWalkingPursuit.cpp) ----
    CHandle* SetQuarry(HID hid, bool escort, bool attack);
    void ClearQuarry();
    bool PursueQuarry(bool force, bool keepGoing);
    bool OnMsgFindToUnit(const COrder& order);

    // ---- waiting states and collision handling (PropPtToPtWalkingWaiting.cpp) ----
    void SetWalkStatus(int32_t state);
    void TurnBackAfterEscape();
    bool OnMsgWaitForPath(HID escape);
    void WaitForUnitTick();
    void WaitForPathTick();
    void WaitPatientlyTick();
    void WaitFindToTick();
    void WaitOpportunityTick();
    bool GiveUpWalk();
    void DispatchCollision(HID lower, HID higher, bool hard);

    // ---- helpers ----
    // The behaviour's trace: written only while the manager's debug messages are on, so that
    // thousands of walkers do not flood the log.
    void WalkLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Single-cell plane of the unit's plane family.
    int32_t GetPlane1x1() const final;
    CHandleManager* GetManager() const;
    bool HasNextTarget() const { return m_NextTargetHighPathPos != m_HighPath.end(); }
    // An order carrying msg and copies of the current replies.
    COrder MakeOrderWithReplies(const CMessageBlock& msg) const;

    // Asked by the message table; the records themselves stay private.
    bool IsBarging() const { return m_Collisions.m_IsBarging; }
    bool IsInObstacle() const { return m_Plan.m_InObstacle; }
    // The walk state a wait returns to when it ends.
    void SetRestoreStatus(int32_t state) { m_Collisions.m_RestoreStatus = state; }
    void RestoreBehaviourSettings() { m_BehaviourSettings = m_Settings.m_RestoreBehaviourSettings; }

    // What the groups and the simulation tool read of a walker.
    const CSpeedInfo& GetSpeedInfo() const final { return m_SpeedInfo; }
    const HighPath& GetHighPath() const final { return m_HighPath; }
    int32_t GetPlaneNxN() const final { return m_PPHandleNxN; }

    // A collision pair handed over by the detector once per tick while it lasts: filed for
    // this tick's collision handling.
    void ResolveCollisionPair(CCollisionPair& pair);

    // ---- fine trajectories by the local search (PropPtToPtWalkingTrajectory.cpp) ----
    bool SetNewPath();
    // A unit that was to escape another but no longer stands in anyone's way re-plans its
    // steps without a search, so it needs no turn of the local search.
    bool EscapesWithoutSearch() const;
    // Drops leading coarse points that standing units hold; the last point stays.
    void PassOccupiedWaypoints();
    bool EvaluateSearchResult();
    void ThinTrajectory();
    bool RetryAsWalkOrder();
    // The escape search of a unit standing in an obstacle, run to its end in this call; true
    // with the way out in m_Trajectory.
    bool FindEscapeTrajectory();
    // The search's waypoints into m_Trajectory; GetWaypoints' answer.
    bool FetchWaypoints(BStar2& search);
    BStar2* GetPathSearch() const;

    // ---- collision handling (PropPtToPtWalkingCollisions.cpp) ----
    // The record of a pair in the detector; null when it is gone.
    CCollisionPair* FindCollisionRecord(HID lower, HID higher) const;
    bool MayPassUnit(CHandle* other, bool groupTest, bool quarryTest);
    bool Barge(CCollisionPair& record, CHandle* mover, CHandle* blocker, bool groupTest);
    void HandleMoveMove(CCollisionPair& record, CHandle* other);
    void ResolveMoveMove(CCollisionPair& record, CHandle* other);
    void HandleMoveStand(CCollisionPair& record, CHandle* other);
    void ResolveMoveStand(CCollisionPair& record, CHandle* other);
    void HandleStanding(CCollisionPair& record, CHandle* other);
    int32_t MakeWayFor(HID hid);
    bool IsOwnerIdle() const;
    // True when the other unit is the quarry of this one or attacks it.
    bool IsQuarryOrAttacker(CHandle* other);
    // Pursuing an attack quarry, stopped again by a standing enemy after a search that could
    // only get closer.
    bool IsBlockedPursuit(const CHandle& other) const;
    bool IsTurningOnTheSpot() const;

    // ---- pursuit helpers (PropPtToPtWalkingPursuit.cpp) ----
    bool IsAttackTargetVisible(CHandle* quarry);
    bool IsSurrounded(HID attacker);
    void CallForHelp(int32_t about);
    bool ReplaceQuarry(HID oldHID, HID newHID);
    void EnterWaitForOpportunity();
    // ---- unit groups (PropPtToPtWalkingGroups.cpp) ----
    // The unit's group in its own game's group manager; null without one.
    CUnitGroup* FindOwnGroup() const;
    // An order of the unit's own takes it out of its group, unless it marches with a banner.
    void LeaveGroupForOwnOrder();
    // Leaves the group for good (owner change); the group goes with its last member.
    void LeaveGroup();
    // The kind of the unit's group, -1 without one.
    int32_t GetGroupKind() const;
    // A group order that must climb down from a wall: every member gets it with its own goal.
    void IssueWallOrderToGroup(const COrder& wallOrder);
    // A leader's coarse path arrived: the group hands it on to the followers. False when the
    // unit has a group that does not know it.
    bool AcceptedByGroup();

private:
    // Tests reach the state through this probe (tests/support/WalkingProbe.h), never callers.
    friend struct CPropPtToPtWalkingProbe;
    // The message and order tables (PropPtToPtWalkingMessages.cpp).
    friend struct CWalkingMessageTable;

    // ---- the walk (element names of the savegame) ----
    // What the walking tick reads comes first, with the records below, on a few cache lines
    // behind the base; the orders, settings and the search's specification follow the pairs.
    int32_t m_Status = 0;
    bool m_IsMoving = false;
    bool m_CanMove = true;
    bool m_IsFollowingBStar = false;
    int32_t m_FootprintType = -1;
    int32_t m_PPHandle1x1 = 0;
    int32_t m_PPHandleNxN = 0;
    int32_t m_Morale = 50;
    int32_t m_CurMorale = 5000;
    HID m_HIDToEscape = HID_INVALID;
    int32_t m_EndeErreicht = 1;
    int32_t m_WaitCounter = 0;
    HID m_WaitForHID = HID_INVALID;
    HID m_DestHID = HID_INVALID;
    Trajectory m_Trajectory;
    HighPath::iterator m_NextTargetHighPathPos; // not saved
    CSpeedInfo m_SpeedInfo;
    CQuarryBeliefs m_QuarryBeliefs;

    // Read and written by the behaviour's own sources only, in records by concern; each field
    // keeps its savegame element name.
    struct PlanState {
        int32_t m_PlanPhase = 0;
        int32_t m_SearchResult = 8;
        int32_t m_TrappedCount = 0;
        // Set when a walk order was given again once at the end of its path.
        bool m_OrderRetried = false;
        bool m_InObstacle = false;
        std::vector<BStarStep> m_Waypoints; // scratch of FetchWaypoints, kept for its storage
    };
    struct CollisionState {
        bool m_IsBarging = false;
        int32_t m_RestoreStatus = 0; // the walk state a wait returns to
    };
    struct QuarryState {
        Fixed m_MaxGoalRadius = -4096;
        bool m_SwimmingDisallowedForCombat = false;
        int32_t m_TicksSinceLastFormationChase = -1;
        CPoint3D m_lastWallPos;
    };
    // Gait: turn clips, the last animation chosen, wheel and foot effects.
    struct SpeedState {
        int32_t m_LeftTurnAnim = -1;
        int32_t m_RightTurnAnim = -1;
        int32_t m_LastAnimState = -1;
        bool m_LastTurning = false;
        bool m_HasWheelDummies = false;
        bool m_HasFootDummies = false;
        int32_t m_BowWavesTickCounter = 0;
        int32_t m_LeftRight = 0;
        std::list<int32_t> m_EffectID;
    };
    struct SettingsState {
        CBehaviourSettings m_RestoreBehaviourSettings;
    };
    PlanState m_Plan;
    CollisionState m_Collisions;
    SpeedState m_Speed;

    // Hash sets of 17 buckets keyed by the lower HID >> 4, the pair filed last first within
    // its bucket: the order in which a tick handles its pairs.
    struct PairHash {
        uint32_t operator()(const HidPair& pair) const { return static_cast<uint32_t>(pair.first) >> 4; }
    };
    using PairSet = COrderedHashMap<HidPair, bool, PairHash>;
    static void AddPair(PairSet& set, const HidPair& pair);
    static bool IsEmpty(const PairSet& set);
    PairSet m_HardPairs;
    PairSet m_SoftPairs;

    // ---- the walk, less often read (element names of the savegame) ----
    QuarryState m_Quarry;
    SettingsState m_Settings;
    HighPath m_HighPath;
    CPoint2D m_faceThisPoint{-4096, -4096};
    Fixed m_targetDir = -200 * 4096;
    Fixed m_targetDirTolerance = 0;
    int32_t m_WalkAnim = -1;
    int32_t m_RunAnim = -1;
    CBehaviourSettings m_BehaviourSettings;
    CBehaviourSettings m_BackupRestoreBehaviourSettings;
    int32_t m_FormationNum = -1;
    int32_t m_FormationNumMounted = -1;
    COrder m_BackupMsg;
    // The walk order in progress; none while the unit walks a path order of its own.
    OptionalBlock m_FindToMsg;
    int32_t m_HowManyAttackersBeforeSurrounded = -1;
    CPoint3D m_Destination;
    int32_t m_GroupID = -1; // not saved
    BStarSpec m_Spec;       // not saved

    // A unit is in at most a few dozen pairs at a time; more is damaged input.
    static constexpr size_t kFiledPairWordsMax = 2000;
    void SerializeFiledPairs(CTextArchive& archive, const char* name, PairSet& set);
    void SerializeSearchState(CTextArchive& archive);
    bool SerializeTrajectory(CTextArchive& archive);
    bool SerializeHighPath(CTextArchive& archive);
    void SerializeNextTargetIndex(CTextArchive& archive);
    int32_t HandleOwnerMessage(CMessageBlock& msg);
    int32_t ForwardToMount(CMessageBlock& msg);
};
