#pragma once
// Behaviour: walking on walls. The walls form a graph: every placed wall pattern is a node and
// its four neighbour links are the edges. A unit on the wall walks from its own pattern to a
// target pattern on the route with the fewest patterns (the first found, sides tried 0..3 from
// the target, on ties); a pattern without a wall walk (no upgrade stage) is never passed
// through, and a damaged one only where its walk stays clear of the damaged pieces.
//
// The search is a depth-first search from the target back to the unit, as the routes' order
// on ties asks, bounded: by a lower bound of the remaining patterns (the link distance to the
// unit's pattern) and by a route length that deepens one pattern at a time, so the first
// route found is the shortest and the first of the full enumeration among the shortest, and
// the cost stays near the routes of that length instead of every simple path of the castle.
// Routes never exceed WALL_ROUTE_MAX patterns.
//
// A unit ordered onto the wall walks to the entrance (the stairs of a tower) from which the
// target is reached over the walls, climbs it, and plans again from the wall: it walks along
// the patterns' walk paths, keeping to one side, to a place it has reserved on the target
// pattern. Ordered to a point on the ground, it walks to the entrance nearest that point,
// climbs down and walks on. At most four such calculations per player start in one game
// tick; the others wait, the longest waiting first.
//
// TODO: tower tops for walking units, docked siege towers and ladders as entrances, routes
// that climb down and up again between walls that do not connect, and the death turn and fall
// of a body on the wall are not there yet.
#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "engine/maths/Vector3.h"
#include "core/Point3D.h"
#include "objects/MessageBlock.h"
#include "world/PatternWalkPath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CPattern;
class CPatternEngine;
class CPathMsg;

inline constexpr int32_t WALL_ROUTE_MAX = 512;

// From the unit's own pattern (head) to the target pattern (tail); for every pattern but the
// last the side (0..3) through which the route leaves it.
struct WallRoute {
    std::vector<int32_t> pids;
    std::vector<int32_t> sides;
};

class CPropertyPatternWalking : public CProperty {
public:
    explicit CPropertyPatternWalking(CHandle* owner) : CProperty(owner) {}
    ~CPropertyPatternWalking() override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool IsBusy() override { return m_isBusy; }
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    std::string toString() override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;

    // The height above the ground on the wall or tower (Fixed vertical cells), 0 on the ground.
    Fixed GetWallHeight() const { return m_IsOnWall; }
    // The tower level of the pattern: h itself when it lies within a cell of the tower's top, else
    // the top; -1 without a standing tower.
    Fixed GetTowerLevel(const CPattern* pattern, Fixed h) const;

    // The route from the own pattern to the target pattern for the target point t (map units);
    // false when there is none.
    bool FindShortestPath(int32_t targetPID, int32_t ownPID, const CPoint2D& target, WallRoute& route);
    // Whether a unit can walk over the pattern from a to b (world units).
    bool CanCross(const CPattern* pattern, const Vector3& from, const Vector3& to) const;
    // Patterns looked at by the last search (for the bounds' tests).
    int32_t GetLastSearchVisits() const { return m_SearchVisits; }

    // The placed pattern whose castle cell holds the map point (on a cell border also the one
    // at (-1, -1) Fixed with the second try); its lot's slot in planner. 0 when none.
    int32_t GetPIDAt(const CPoint2D& p, bool secondTry, int32_t* planner) const;
    // The calculation limit: true when this unit's calculation waits for a later tick.
    bool DeferToNextTick(bool force);
    int32_t GetRetryCounter() const { return m_RetryCounter; }
    int32_t GetRegisteredPattern() const { return m_RegPatternID; }
    // The HIDs of the players' wall pieces that can be entered (for the tests).
    const std::vector<int32_t>& GetEntranceList() const { return m_Entrances; }
    void FillEntranceList(int32_t a, int32_t b);

private:
    struct Search {
        CPatternEngine* engine = nullptr;
        int32_t goal = 0;
        Vector3 targetWorld;
        Vector3 unitWorld;
        int32_t limit = 0;
        std::map<int32_t, int32_t> distanceToGoal;
        std::vector<int32_t> pids;  // head first: reversed at the end
        std::vector<int32_t> sides; // the same
        bool found = false;
    };
    void CollectPaths(Search& search, CPattern* pattern);
    bool IsReachable(Search& search, CPattern* target);
    bool IsStanding(const CPattern& pattern) const;

    // The wall pattern whose castle cell holds the unit's map cell, of any player's lot.
    CPattern* PatternUnder() const;
    int32_t OnPlaceOnWall(const CMessageBlock& msg);
    int32_t GetHeight(const CMessageBlock& msg) const;

    // ---- orders, climbing (PropertyPatternWalkingOrders.cpp) ----
    int32_t OnGotoWall(const CMessageBlock& msg);
    int32_t OnFindTo(const CMessageBlock& msg);
    int32_t OnFindToUnit(const CMessageBlock& msg);
    int32_t OnClimbUp(CMessageBlock& msg);
    int32_t OnClimbDown(CMessageBlock& msg);
    int32_t OnRetry();
    // Units of the owner's game and player that have waited level ticks.
    int32_t CountWaiting(int32_t level) const;
    void StopWaiting();
    void Reissue();
    void FallDown();
    bool IsUnsupported(const Vector3& world) const;
    bool Unregister();
    void OnTowerMissing();
    void PutOnGround();
    CPattern* FindPlaced(int32_t pid) const;
    CPattern* PlannerPattern(int32_t planner, int32_t row, int32_t column) const;
    bool GetEntrancePos(const CPattern* pattern, CPoint3D& point, int32_t& entrance, int32_t region, int32_t index);
    bool IsExitInRegion(const CPattern* pattern, int32_t region);
    // The entrance pattern a unit on the ground climbs at to reach the target pattern over the
    // walls, the cheapest by its walk there; null when none.
    CPattern* ChooseEntrance(const CPoint2D& unit, CPattern* target, const CPoint2D& t);
    // The wall-walk route to the place reserved nearest the wanted point (in/out place).
    bool ReservePosition(WallRoute& route, CPattern* own, CPoint2D& place, const CPoint2D& wanted);
    // The walk along the route to (x, z), or none (the success or fault then sent).
    bool BuildWalkPath(const WallRoute& route, bool wallMode, const CPoint2D& target, OptionalBlock& path);
    void AddPatternWalkPoints(Vector3& current, const CPattern& pattern, int32_t side, const Vector3& target);
    CPoint2D OffsetCorner(const WalkPathPoint* previous, const WalkPathPoint& current, const WalkPathPoint* next) const;
    Vector3 GetSideNormal(const Vector3& direction) const;
    // Gives the owner the walk with the success message given and the base fault message.
    void IssueWalk(const CMessageBlock& walk, const OptionalBlock& success, HID successTarget);
    CMessageBlock WalkTo(const CPoint2D& p, int32_t flags) const;

    std::vector<int32_t> m_Entrances;
    std::vector<WalkPathPoint> m_WalkPoints;
    OptionalBlock m_FinalTarget;
    OptionalBlock m_FindToTarget;

    int32_t m_SearchVisits = 0;
    bool m_Run = false;
    bool m_Retry = false;
    bool m_Checkpos = false;
    bool m_isBusy = false;
    Fixed m_FallDown = 0;
    Fixed m_IsOnWall = 0;
    int32_t m_FinalTargetHID = 0;
    int32_t m_RegPatternID = 0;
    int32_t m_RetryCounter = 0;
};
