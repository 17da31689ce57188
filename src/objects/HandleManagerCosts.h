#pragma once
// CHandleManagerCosts: what object types cost the players (whether a player can pay, charging
// and refunding) and the building grid with the placement check of buildings. A part of the
// handle manager that keeps no state of its own: it reads the manager's grids, lots and objects.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "core/Point3D.h"
#include "objects/HID.h"

#include <cstdint>

class CHandleManager;
class ModelGeometry;
struct CellRect;
struct Vector3;

class CHandleManagerCosts {
public:
    explicit CHandleManagerCosts(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerCosts(const CHandleManagerCosts&) = delete;
    CHandleManagerCosts& operator=(const CHandleManagerCosts&) = delete;

    // messageWord -1: no position.
    bool CanAfford(int32_t list, GUID guid, bool silent, int32_t messageWord);
    bool ChargeCosts(int32_t list, GUID guid, int32_t percent);
    int32_t GetCostPercent(GUID guid, int32_t list) const;
    void SetBuildingGridRect(const CellRect& rect, bool set, bool updatePlanners);
    void SetBuildingGridCell(int32_t x, int32_t z, bool set, bool updatePlanners);
    bool GetBuildingGridCell(int32_t x, int32_t z) const;
    // Box corners in model space, position in world units, direction in radians.
    bool GetFootprintFromBox(const Vector3& corner1, const Vector3& corner2, const Vector3& position, float direction,
                             CellRect& out) const;
    bool CheckBuildingPlacement(const ModelGeometry* model, const Vector3& corner1, const Vector3& corner2,
                                const Vector3& position, float direction, int32_t matchBits, int32_t list,
                                int32_t plane, int32_t region);
    CPoint2D RotateOffset(Fixed ox, Fixed oz, Fixed direction, Fixed originX, Fixed originZ) const;
    CPoint3D DummyOffsetToMap(const Vector3& offset, const CPoint3D& origin, Fixed direction) const;

private:
    CHandleManager& m_Manager;
};
