/*
 * Answers the nearest-reachable search's questions about a target by asking the game object behind
 * a handle. Properties decide which message is sent, and answers that are missing or out of range
 * become neutral values: no region, no extra rings, no outline, a free line of fire.
 */
#include "path/PathTarget.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"

namespace {
using walk_tuning::kWallRingExtra;

// Messages asking an outline for its point nearest to {x, z}, in the order they are tried.
struct PathOutlineQuery {
    int32_t property;
    int32_t message;
};
constexpr PathOutlineQuery kPathOutlineQueries[] = {
    {PROPERTY_TOWER, 0x1632},
    {PROPERTY_PATTERN, 0x20129},
    {PROPERTY_BUILDING, 0x3803},
};
} // namespace

int32_t CHandlePathTarget::GetPlaneIndex() const
{
    return m_Handle.SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
}

uint16_t CHandlePathTarget::GetRegion(int32_t plane) const
{
    // The range is checked before narrowing to 16 bits, since a value such as 65536 would
    // otherwise turn into region 0.
    const int32_t region = m_Handle.GetPathRegion(plane, -1, -1);
    return region >= 0 && region <= PATH_CELL_BLOCKED ? static_cast<uint16_t>(region) : PATH_CELL_BLOCKED;
}

int32_t CHandlePathTarget::GetRingExtra() const
{
    // Building comes first here, so an object that is also a tower or pattern gets its building
    // size, not kWallRingExtra.
    if (m_Handle.HasProperty(PROPERTY_BUILDING, false)) {
        const int32_t side = m_Handle.SendMessage(CMessageBlock(PMSG_BUILDING_GETSIZE, {}));
        return side >= 0 ? side : 0;
    }
    if (m_Handle.HasProperty(PROPERTY_PATTERN, false) || m_Handle.HasProperty(PROPERTY_TOWER, false))
        return kWallRingExtra;
    return 0;
}

CPoint2D CHandlePathTarget::GetPosition() const
{
    return CPoint2D(m_Handle.GetPos().m_x, m_Handle.GetPos().m_z);
}

bool CHandlePathTarget::GetOutlinePoint(CPoint2D& point) const
{
    // Only the first property the object has is asked. If that message gets no answer the later
    // ones are not tried, and point keeps its value because the message works on its own
    // parameters.
    for (const PathOutlineQuery& query : kPathOutlineQueries) {
        if (!m_Handle.HasProperty(query.property, false))
            continue;
        CMessageBlock msg(query.message, {point.m_x, point.m_z});
        // The answer is written over the question. 0 is no answer, -1 no behaviour that
        // answers: the object is then measured from its position.
        const int32_t answered = m_Handle.SendMessage(msg);
        if (answered == 0 || answered == -1)
            return false;
        point = CPoint2D(msg.Param(0), msg.Param(1));
        return true;
    }
    return false;
}

bool CHandlePathTarget::IsLineOfFireFree(const CPoint2D& point) const
{
    CHandleManager* manager = m_Handle.GetHandleManager();
    // Without a manager there is nothing to test against, so the shot counts as free. Otherwise
    // the point is reduced to its cell.
    return manager == nullptr ||
           manager->Services().IsLineOfFireFreeFrom(PathCell{FixedToInt(point.m_x), FixedToInt(point.m_z)}, m_Handle.GetHID());
}
