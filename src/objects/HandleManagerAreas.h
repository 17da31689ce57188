#pragma once
// CHandleManagerAreas: questions about the objects of a map region or a handle list, the area
// views that scripts grant and the path requests of objects. A part of the handle manager that
// keeps no state of its own: it reads the manager's sector grid, lists and world grids.
// Rectangles are in cells, right and bottom included unless said otherwise.
//
// Threads: game thread only.
#include "core/Point2D.h"

#include <cstdint>
#include <string>
#include <vector>

class CHandle;
class CHandleManager;
struct CellRect;
struct MatchRule;

class CHandleManagerAreas {
public:
    explicit CHandleManagerAreas(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerAreas(const CHandleManagerAreas&) = delete;
    CHandleManagerAreas& operator=(const CHandleManagerAreas&) = delete;

    void CollectHandlesInArea(const CellRect& rect, const MatchRule& filter, std::vector<CHandle*>& out,
                              int32_t player) const;
    int32_t CountHandlesInArea(const CellRect& rect, const MatchRule& filter, int32_t player) const;
    int32_t CountMatchingHandles(int32_t list, const MatchRule& rule) const;
    int32_t CountMatchingInSight(const MatchRule& rule, CHandle& handle) const;
    CHandle* FindFirstMatchingHandle(const MatchRule& rule, int32_t list) const;
    // Widens the caller's rectangle by one to the right and bottom.
    void CollectListHandlesInRect(int32_t list, const MatchRule& rule, CellRect& rect, std::vector<CHandle*>& out) const;
    void SetAreaView(int32_t player, const std::string& name, uint8_t flag, bool add);
    void RemoveAreaView(int32_t player, const std::string& name);
    bool IsInsideMap(const CPoint2D& point) const;
    // With send the path goes to the object as a path message; the target may be moved to where
    // the path ends.
    bool PlanPath(CHandle* handle, int32_t plane, int32_t smoothingPlane, CPoint2D& target, bool claimTarget,
                  int32_t kind, bool send, std::vector<CPoint2D>* waypointsOut = nullptr);
    // The coarse path as one path order with the delivered flag; an unreachable target moves to
    // the nearest reachable place.
    bool FindPathForHandle(CHandle* handle, int32_t planeNxN, int32_t plane1x1, CPoint2D& target, bool notPlainFindTo,
                           int32_t flags, int32_t delivered);

private:
    CHandleManager& m_Manager;
};
