#pragma once
// CHandleManagerFogQueries: what the players see of the map, read from the handle manager's fog
// grids (objects/HandleManagerWorld.h) and the view sharing of the fog part (FogOfWar.h). A part
// of the handle manager that keeps no state of its own.
//
// Player -1 means the local player. States: 0, 1 discovered, 3 visible, 7 cleared up; 0 outside
// the grid or for players outside 0..7.
//
// Threads: game thread only.
#include <cstdint>

class CHandle;
class CHandleManager;
struct CellRect;
struct CPoint2D;
struct Vector3;

class CHandleManagerFogQueries {
public:
    explicit CHandleManagerFogQueries(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerFogQueries(const CHandleManagerFogQueries&) = delete;
    CHandleManagerFogQueries& operator=(const CHandleManagerFogQueries&) = delete;

    int32_t GetFogState(int32_t x, int32_t z, int32_t player) const;
    int32_t GetFogStateAtPoint(const CPoint2D& point, int32_t player) const;
    // World position (float, world units); wide tests the 5 x 5 cells around the cell.
    bool IsPositionVisible(const Vector3& world, int32_t player, bool wide) const;
    bool IsPositionDiscovered(const Vector3& world, int32_t player, bool wide) const;
    // A carrying object answers for the object it carries.
    bool IsFriendHandle(const CHandle* a, const CHandle* b) const;
    bool IsCellVisible(int32_t x, int32_t z, int32_t player) const;
    // Clips the rectangle {left, top, right, bottom} to the grid in place.
    int32_t GetFogStateInRect(int32_t (&rect)[4], int32_t player) const;
    int32_t GetFogStateAround(int32_t x, int32_t z, int32_t player, int32_t d) const;
    bool IsCellClearedUpByEnemy(int32_t x, int32_t z, int32_t list) const;
    bool IsFogStateInRect(int32_t player, const CellRect& rect, int32_t bits) const;
    void ClearDiscoveredRect(int32_t bit, const int32_t (&rect)[4]);

private:
    CHandleManager& m_Manager;
};
