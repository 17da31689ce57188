#pragma once
// IPathWalker: what the groups and the grids ask of a walking unit (its speed, the planes it
// plans on, the coarse path it follows, the steps it walks next), so that path and world stand
// below the behaviours: the walking behaviour implements it and answers PathWalkerOf.
//
// Threads: game thread only.
#include <cstdint>
#include <list>

#include "core/Point3D.h"
#include "path/SpeedInfo.h"
#include "path/StepRing.h"

class CHandle;

class IPathWalker {
public:
    virtual const CSpeedInfo& GetSpeedInfo() const = 0;
    // The plane of the unit's footprint, and the single-cell plane of its family.
    virtual int32_t GetPlaneNxN() const = 0;
    virtual int32_t GetPlane1x1() const = 0;
    virtual const std::list<CPoint3D>& GetHighPath() const = 0;
    // The window of steps ahead, the first walked this tick; endsWalk, when given, says
    // whether the last of them ends the walk.
    virtual const CStepRing& GetTrajectory(bool* endsWalk) const = 0;

protected:
    ~IPathWalker() = default;
};

// The handle's walking behaviour; null when it has none.
const IPathWalker* PathWalkerOf(const CHandle& handle);
