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
// A unit put onto a tower's top (a siege engine placed there) stands at the tower's height
// above the ground; falling, death turns and the walk on the wall itself are not there yet.
//
// TODO: the orders (onto, along and off the wall), the walk-path messages built from a route,
// reservations of standing places and climbing come with the pattern geometry's walk-path
// query (CPattern::FindWalkPath); until then those messages answer not handled, and CanCross
// tests the straight line between entry and exit against the damaged pieces.
#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CPattern;
class CPatternEngine;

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
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool IsBusy() override { return m_isBusy; }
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
