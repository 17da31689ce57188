#pragma once
// What the nearest-reachable search of a plane asks of the object a walker approaches: the
// plane it walks on and its own region there, how far its outline reaches beyond its cell, the
// point of its outline nearest to a cell, and whether a shot from a cell reaches it. The planner
// answers it from a game object (CHandlePathTarget); tests answer it themselves.
#include <cstdint>

#include "core/Point2D.h"
#include "objects/HID.h"

class CHandle;

class IPathTarget {
public:
    virtual ~IPathTarget() = default;
    // The target's single-cell plane index, -1 when it walks on none.
    virtual int32_t GetPlaneIndex() const = 0;
    // The target's own region on a plane, 0xFFFF for none.
    virtual uint16_t GetRegion(int32_t plane) const = 0;
    // Rings added to a limited search: a building's larger side in cells, 2 for a wall piece
    // or a tower, else 0.
    virtual int32_t GetRingExtra() const = 0;
    virtual CPoint2D GetPosition() const = 0;
    // The outline point nearest to point (buildings, wall pieces, towers), written back; false
    // when the target has no outline or its behaviour does not answer.
    virtual bool GetOutlinePoint(CPoint2D& point) const = 0;
    // True when a shot from point reaches the target.
    virtual bool IsLineOfFireFree(const CPoint2D& point) const = 0;
};

// A game object as the target of the search: its behaviours answer through messages.
class CHandlePathTarget : public IPathTarget {
public:
    explicit CHandlePathTarget(CHandle& handle) : m_Handle(handle) {}

    int32_t GetPlaneIndex() const override;
    uint16_t GetRegion(int32_t plane) const override;
    int32_t GetRingExtra() const override;
    CPoint2D GetPosition() const override;
    bool GetOutlinePoint(CPoint2D& point) const override;
    bool IsLineOfFireFree(const CPoint2D& point) const override;

private:
    CHandle& m_Handle;
};
