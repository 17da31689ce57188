#pragma once
// BStar2: the local search that plans one walking unit's fine trajectory at a time, in steps of
// the unit's current speed, scoring each position with the sector grid's position cost, and
// then walks the found chain with TakeOneStep so that the trajectory can be walked exactly.
//
// How to use it (the walking behaviour does): RequestTurn each tick until it says yes, then
// StartSearch; while the result is 1 (time ran out) or 2 (still smoothing) call ContinueSearch
// in later ticks; on 3..7 fetch the trajectory with GetWaypoints. NewTick starts every game
// tick. One search start or continuation per object and tick; the unit that has waited the
// most consecutive ticks gets the next turn.
//
// Saved with the game (Serialize): a search that runs over several ticks, the turn counters of
// the waiting units and the trajectory not yet fetched go on after a load as they would have.
// Threads: game thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/OrientedPoint.h"
#include "core/Point2D.h"
#include "objects/HID.h"
#include "path/PathStep.h"
#include "path/PositionSet.h"
#include "path/SpeedInfo.h"
#include "path/StepHelpers.h"

class CHandle;
class CHandleManager;
class CSectorGrid;
class CTextArchive;

// Request modes.
inline constexpr int32_t BSTAR_MODE_TARGET = 0;
inline constexpr int32_t BSTAR_MODE_TARGET_LIMITED = 1;  // a limited number of goal checks
inline constexpr int32_t BSTAR_MODE_ESCAPE = 2;          // leave a blocked place
inline constexpr int32_t BSTAR_MODE_ESCAPE_UNITS = 3;    // leave a place blocked by units, coarser steps

// Results of StartSearch, ContinueSearch and Finish.
inline constexpr int32_t BSTAR_GONE = 0;            // the unit vanished, is not the owner, or no path
inline constexpr int32_t BSTAR_MORE_TIME = 1;       // the budget of this call ran out
inline constexpr int32_t BSTAR_SMOOTHING = 2;       // call again
inline constexpr int32_t BSTAR_GOAL = 3;            // a free position within the goal radius
inline constexpr int32_t BSTAR_COST_REACHED = 4;    // a position within the cost limit (modes 2, 3)
inline constexpr int32_t BSTAR_CHECKS_USED = 5;     // the goal-check budget ran out (mode 1)
inline constexpr int32_t BSTAR_BEST = 6;            // gave up with the best node
inline constexpr int32_t BSTAR_NO_PROGRESS = 7;     // nothing came closer than the start

// The search request (the walking behaviour's m_Spec).
struct BStarSpec {
    COrientedPoint m_start;
    CPoint2D m_target;
    int32_t m_mode = BSTAR_MODE_TARGET;
    Fixed m_goalRadius = -1;
    int32_t m_costLimit = 0;
    bool m_barging = false;
    int32_t m_plane = 0;
    HID m_unit = 0;
    int32_t m_factor = 1;

    // Leaving a blocked place: start = target = the unit's position; mode 3 with factor 5 when
    // the place is blocked by another unit, else mode 2.
    static BStarSpec ForEscape(const CHandle& unit, int32_t plane, bool fromUnit);
    static BStarSpec ForTarget(const CHandle& unit, int32_t plane, const CPoint2D& target, bool limited,
                               Fixed goalRadius, bool barging);
};

// A searched position; its facing is that of the step that created it.
struct BStarNode : public COrientedPoint {
    bool Serialize(CTextArchive& archive) override;

    int32_t m_id = 0;
    int32_t m_parent = -1;
    bool m_isSmoothedEndpoint = false;
    Fixed m_hDist = 0;  // distance to the target in steps
    int32_t m_hColl = 0;
    // The distance to the target itself, for the goal test; not saved: -1 measures it again.
    Fixed m_targetDist = -1;
};

class BStar2 {
public:
    static constexpr int32_t ITERATIONS_PER_CALL = 800;
    static constexpr int32_t SMOOTHING_ATTEMPTS_PER_CALL = 100;
    static constexpr int32_t WAIT_RUNNING = 0x3FFFFFFF;  // the wait count of the running search's owner

    BStar2();
    virtual ~BStar2();
    BStar2(const BStar2&) = delete;
    BStar2& operator=(const BStar2&) = delete;

    // A new pool only when the capacity changes.
    void Init(int32_t capacity, CSectorGrid* grid, CHandleManager* manager);
    // The same with other costs (tools and tests); the costs must outlive the search.
    void InitWithCosts(int32_t capacity, const IStepCosts* costs, CHandleManager* manager);

    void NewTick();
    bool RequestTurn(HID unit);
    int32_t StartSearch(const CSpeedInfo& speed, const BStarSpec& request);
    int32_t ContinueSearch(HID unit);
    int32_t Finish();
    bool GetWaypoints(std::vector<BStarStep>& trajectory);
    bool Release(HID unit);
    // The running search and the turn bookkeeping; a load whose indexes do not fit the nodes
    // fails (logged) and leaves no search running.
    bool Serialize(CTextArchive& archive);

    float GetTotalTime() const { return m_TotalTime; }
    // The search time since the last call, in milliseconds (the profiler reads it each frame).
    float TakeFrameTime()
    {
        const float ms = m_FrameTime;
        m_FrameTime = 0.0f;
        return ms;
    }
    int32_t GetSearchesThisTick() const { return m_SearchesThisTick; }
    int32_t GetNodeCount() const { return m_NodeCount; }
    // How often a direct connection was cut off after its step limit (see ConnectNodes).
    int32_t GetCutConnections() const { return m_CutConnections; }

protected:
    // The unit of a request; null when it no longer exists.
    virtual CHandle* FindUnit(HID unit) const;

private:
    void SetupSearch(const CSpeedInfo& speed, const BStarSpec& request);
    bool SerializeRequest(CTextArchive& archive);
    bool SerializeNodes(CTextArchive& archive);
    // After a load: every index names a node of the search.
    bool LoadedIndexesFit() const;
    void ResetSearch();
    int32_t RunSearch();
    int32_t GoalTest(const BStarNode& node);
    // A node for a position just entered in the node map.
    void Expand(const CPoint2D& position, Fixed facing, int32_t parent);
    // Builds the path buffer; then the first smoothing call. Returns 2 or the result.
    int32_t ExtractPath(bool useBest);
    int32_t Smooth();
    bool ConnectNodes(int32_t from, int32_t to);
    int32_t PositionCost(const CPoint2D& position) const;
    void AcceptConnection(int32_t reached);
    int32_t EndSmoothing();

    CStopwatch m_Stopwatch;
    float m_TotalTime = 0.0f;
    float m_FrameTime = 0.0f;
    int32_t m_SearchesThisTick = 0;
    CSpeedInfo m_Speed;
    CSpeedInfo m_UnitSpeed;  // the unit's own speeds, restored for the smoothing of an escape
    BStarSpec m_Request;
    int32_t m_Capacity = 0;
    int32_t m_IterationsPerCall = ITERATIONS_PER_CALL;
    CPoint2D m_Offsets[4];
    Fixed m_Facings[4] = {};
    std::unique_ptr<IStepCosts> m_OwnCosts;
    const IStepCosts* m_Costs = nullptr;
    CHandleManager* m_Manager = nullptr;
    CHandle* m_Unit = nullptr;
    std::vector<BStarNode> m_Nodes;
    int32_t m_NodeCount = 0;
    int32_t m_Best = 0;
    int32_t m_Current = 0;
    CPositionSet m_NodeMap;  // every scored position
    std::deque<int32_t> m_Open;
    std::vector<int32_t> m_PathBuffer;  // goal end first, start last
    std::map<HID, int32_t> m_WaitCounters;
    std::map<HID, bool> m_Askers;
    int32_t m_HighestWait = 0;
    int32_t m_Result = BSTAR_GONE;
    bool m_Continue = false;
    bool m_Extracted = false;
    bool m_UseBest = false;
    bool m_SmoothBarging = false;
    int32_t m_GoalChecks = 0;
    std::vector<BStarStep> m_Trajectory;
    int32_t m_FromIndex = 0;
    int32_t m_TryIndex = 0;
    int32_t m_CutConnections = 0;
};
