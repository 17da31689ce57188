#pragma once
// A path order for the walking behaviour: seven words of order data, then n waypoints as
// (x, z) pairs, filled one by one with AddWaypoint.
#include "core/Point2D.h"
#include "objects/Msg.h"

class CPathMsg : public CMsg {
public:
    // Full path order (PMSG_PTTOPT_PATH, or 0x600 with fullPath).
    CPathMsg(int32_t waypoints, int32_t first, int32_t second, int32_t v4, int32_t v5, int32_t v6, int32_t last,
             bool fullPath);
    // Short form of PMSG_PTTOPT_PATH: no direction and no targets.
    CPathMsg(int32_t waypoints, int32_t first, int32_t second, int32_t third);

    // False (nothing written) beyond the reserved waypoints.
    bool AddWaypoint(const CPoint2D& point);
    int32_t GetCurWaypointIndex() const { return curWaypointIndex_; }
    int32_t GetMaxWaypointIndex() const { return maxWaypointIndex_; }

    // "curWaypointIndex_", "maxWaypointIndex_", then the CMsg members.
    bool Serialize(CTextArchive& archive) override;

private:
    void Reserve(int32_t id, int32_t waypoints);

    int32_t curWaypointIndex_ = 6;
    int32_t maxWaypointIndex_ = 6;
};
