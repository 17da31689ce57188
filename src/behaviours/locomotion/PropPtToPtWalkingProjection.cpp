// Repairing the coarse path where a straight step ran into a static obstacle: the next point is
// pushed away from the blocked cells next to the stuck place, or a corner point is inserted.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

using namespace walking;

namespace {
using walk_tuning::kShift;

int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
// Raise and Lower move a push by one and keep it within -1 to 1, so opposite pushes cancel out: 0
// raised and then lowered is 0 again.
void Raise(int32_t& c) { c += c < 1 ? 1 : 0; }
void Lower(int32_t& c) { c -= c > -1 ? 1 : 0; }
} // namespace

// Tries two repairs for a step stuck at p: shifting the next way point, then putting a corner
// point before it. Each one is tested by planning again, which replaces the trajectory. PlanSteps
// goes by m_EndeErreicht and ignores the return value, so the outcome must be left there.
bool CPropPtToPtWalking::ProjectPath(const CPoint2D& p)
{
    if (m_HighPath.empty() || !HasNextTarget())
        return false;
    CPoint3D& w = *m_NextTargetHighPathPos;
    const CPoint3D saved = w;
    const int32_t wc = FixedToInt(w.m_x), wr = FixedToInt(w.m_z);
    const CPoint2D centre(IntToFixed(wc) + FIXED_HALF, IntToFixed(wr) + FIXED_HALF);
    const int32_t pc = FixedToInt(p.m_x), pr = FixedToInt(p.m_z);
    const int32_t plane = GetPlane1x1();
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    PathPlanner* planner = GetManager() ? GetManager()->World().GetPathPlanner() : nullptr;
    if (!grid || !planner)
        return false;
    if (grid->GetStaticCost(p.m_x, p.m_z, plane) != 0) {
        m_EndeErreicht = PLAN_BLOCKED_FINAL;
        return false;
    }
    const auto blocked = [&](int32_t dx, int32_t dz) { return planner->GetCellCost(pc + dx, pr + dz, plane) != 0; };
    const Fixed r = m_Handle->GetColRadius();
    // A side counts only if the unit's circle reaches over that cell border. At x = 5.2 with r =
    // 0.3 the circle spans 4.9 to 5.5, so west is true and east is false.
    const bool west = FixedToInt(WrapSub(p.m_x, r)) != pc;
    const bool east = FixedToInt(WrapAdd(p.m_x, r)) != pc;
    const bool south = FixedToInt(WrapSub(p.m_z, r)) != pr;
    const bool north = FixedToInt(WrapAdd(p.m_z, r)) != pr;
    // The push away from blocked cells, where 1 means toward larger coordinates. A blocked
    // south-west cell gives sz = 1 and sx = 1; if the north-west cell is blocked too, sz falls
    // back to 0 and a push straight east remains.
    int32_t sz = 0, sx = 0;
    if (west) {
        if (south && blocked(-1, -1)) {
            sz = 1;
            sx = 1;
        }
        if (north && blocked(-1, 1)) {
            Lower(sz);
            sx = 1;
        } else if (sx < 1 && blocked(-1, 0)) {
            sx = 1;
        }
    }
    if (east) {
        if (south && blocked(1, -1)) {
            Raise(sz);
            Lower(sx);
        }
        bool skipEast = false;
        if (north && blocked(1, 1)) {
            Lower(sz);
            if (sx == -1)
                skipEast = true;
            else
                Lower(sx);
        }
        if (!skipEast && sx > -1 && blocked(1, 0))
            Lower(sx);
    }
    if (sz < 1 && south && blocked(0, -1))
        Raise(sz);
    if (sz > -1 && north && blocked(0, 1))
        Lower(sz);
    if (sz == 0 && sx == 0) {
        m_EndeErreicht = PLAN_BLOCKED_FINAL;
        return false;
    }
    // If just one axis is pushed, the other takes the direction from the stuck place toward the
    // way point, or stays 0 when both share that row or column.
    if (sz == 0)
        sz = Sign(wr - pr);
    else if (sx == 0)
        sx = Sign(wc - pc);

    // The destination itself is never shifted: the unit would end off its ordered place (a
    // banner member off its place in the line). A way round it comes from a corner point below.
    if (std::next(m_NextTargetHighPathPos) != m_HighPath.end()) {
        // The point goes to a fixed distance from its cell centre, and only if it is not already
        // on that side, so repeated repairs do not add up.
        if (sz == 1 && w.m_z <= centre.m_z)
            w.m_z = centre.m_z + kShift;
        else if (sz == -1 && w.m_z >= centre.m_z)
            w.m_z = centre.m_z - kShift;
        if (sx == 1 && w.m_x <= centre.m_x)
            w.m_x = centre.m_x + kShift;
        else if (sx == -1 && w.m_x >= centre.m_x)
            w.m_x = centre.m_x - kShift;
    }

    // W's coordinates are kept apart: re-planning drops a point that lies at the owner.
    CPoint2D wCoords = w;
    if (wCoords != CPoint2D(saved)) {
        WalkLog("Waypoint shifted to (%d,%d)\n", w.m_x, w.m_z);
        // Planning again removes a front point at the unit's place, after which node would refer
        // to a deleted entry. In that case the saved point is put back as a new front entry
        // instead of being written through node.
        const bool atOwner = wCoords == CPoint2D(m_Handle->GetPos());
        const auto node = m_NextTargetHighPathPos;
        if (!PlanSteps(false, false)) {
            WalkLog("ProjectPath failed on shifted waypoint\n");
            if (atOwner) {
                m_HighPath.push_front(saved);
            } else {
                *node = saved;
                wCoords = saved;
            }
            // The steps are planned again so that they match the restored way point, and the block
            // is then declared final.
            PlanSteps(false, false);
            m_EndeErreicht = PLAN_BLOCKED_FINAL;
        }
    }

    if ((m_EndeErreicht == PLAN_BLOCKED || m_EndeErreicht == PLAN_BLOCKED_FINAL) && HasNextTarget() &&
        CPoint2D(*m_NextTargetHighPathPos) == wCoords) {
        CPoint2D q = wCoords;
        // The two corners of the box between the stuck cell and the way point's cell. With p in
        // cell (2, 3) and the way point in (6, 8), rowCorner is the centre of (6, 3) and
        // columnCorner that of (2, 8).
        const CPoint2D rowCorner(IntToFixed(wc) + FIXED_HALF, IntToFixed(pr) + FIXED_HALF);
        const CPoint2D columnCorner(IntToFixed(pc) + FIXED_HALF, IntToFixed(wr) + FIXED_HALF);
        // A push against the direction of the way point's row picks the corner in the stuck row,
        // so the unit goes sideways first. Otherwise a sideways push picks the corner in its own
        // column. With neither, q stays the way point's own place.
        if (pr < wr)
            q = sz == -1 ? rowCorner : (sx != 0 ? columnCorner : q);
        else
            q = sz == 1 ? rowCorner : (sx != 0 ? columnCorner : q);
        const bool sameCell = FixedToInt(q.m_x) == wc && FixedToInt(q.m_z) == wr;
        const bool qBlocked = planner->GetCellCost(FixedToInt(q.m_x), FixedToInt(q.m_z), plane) != 0;
        const bool atOwner = q == CPoint2D(m_Handle->GetPos());
        const bool samePrevious =
            m_NextTargetHighPathPos != m_HighPath.begin() && CPoint2D(*std::prev(m_NextTargetHighPathPos)) == q;
        if (!sameCell && !qBlocked && !atOwner && !samePrevious) {
            const CPoint2D wNow = wCoords;
            m_NextTargetHighPathPos = m_HighPath.insert(m_NextTargetHighPathPos, CPoint3D(q, 0));
            // PlanSteps rewinds m_NextTargetHighPathPos, so the corner keeps its own iterator for
            // removal in case it does not help.
            const auto inserted = m_NextTargetHighPathPos;
            PlanSteps(false, false);
            if (m_EndeErreicht == PLAN_BLOCKED_FINAL) {
                m_NextTargetHighPathPos = m_HighPath.erase(inserted);
                if (!PlanSteps(false, false)) {
                    WalkLog("ProjectPath failed after removing waypoint.\n");
                    BStarStep stand;
                    stand.m_pos = CPoint2D(m_Handle->GetPos());
                    stand.m_dir = m_Handle->GetAbsoluteDirection();
                    stand.m_speed = m_SpeedInfo.m_CurSpeed;
                    m_Trajectory.push_front(stand);
                }
            } else {
                WalkLog("Added waypoint (%d,%d) before (%d,%d)\n", q.m_x, q.m_z, wNow.m_x, wNow.m_z);
            }
        }
    }
    // Inner plans turn a block into a final one themselves. PLAN_BLOCKED is left here only if
    // neither repair led to a new plan.
    if (m_EndeErreicht == PLAN_BLOCKED) {
        m_EndeErreicht = PLAN_BLOCKED_FINAL;
        return false;
    }
    return true;
}
