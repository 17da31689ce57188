// CHandle: the collision tests the walking behaviours use to predict whether two units will
// run into each other along their pending steps.
#include "objects/Handle.h"

#include "behaviours/locomotion/PropPtToPtWalking.h"
#include "core/Point2D.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <algorithm>

namespace {
// The steps a unit has still to walk; null without a walking behaviour or steps.
const CStepRing* PendingStepsOf(CHandle& unit)
{
    auto* walking = dynamic_cast<CPropPtToPtWalking*>(unit.GetProperty(PROPERTY_WALKING));
    if (!walking)
        return nullptr;
    const CStepRing& steps = walking->GetTrajectory(nullptr);
    return steps.empty() ? nullptr : &steps;
}

// The hard overlap: the collision radii overlap (an overlap cost of 1.0 or more). Measured
// from the positions alone, since two walkers never cost each other anything where they are.
bool RadiiOverlap(const CHandle& a, const CPoint2D& pa, const CHandle& b, const CPoint2D& pb)
{
    if (a.GetColRadius() <= 0 || b.GetColRadius() <= 0)
        return false;
    return PointDistance(pa, pb) < WrapAdd(a.GetColRadius(), b.GetColRadius());
}

CPoint2D StepOrHere(const CStepRing* steps, size_t i, const CHandle& unit)
{
    if (!steps)
        return CPoint2D(unit.GetPos());
    return (*steps)[std::min(i, steps->size() - 1)].m_pos;
}
} // namespace

bool CHandle::CheckCollision(CHandle& other, bool ownStepsOnly)
{
    const CStepRing* mine = PendingStepsOf(*this);
    const CStepRing* theirs = ownStepsOnly ? nullptr : PendingStepsOf(other);
    const size_t n = std::max(mine ? mine->size() : 0, theirs ? theirs->size() : 0);
    if (n == 0)
        return RadiiOverlap(*this, CPoint2D(m_Pos), other, CPoint2D(other.m_Pos));
    for (size_t i = 0; i < n; ++i)
        if (RadiiOverlap(*this, StepOrHere(mine, i, *this), other, StepOrHere(theirs, i, other)))
            return true;
    return false;
}

bool CHandle::CheckStepEndCollision(CHandle& other, bool ownStepsOnly)
{
    const CStepRing* mine = PendingStepsOf(*this);
    const CStepRing* theirs = ownStepsOnly ? nullptr : PendingStepsOf(other);
    const size_t last = static_cast<size_t>(-1);
    return RadiiOverlap(*this, StepOrHere(mine, last, *this), other, StepOrHere(theirs, last, other));
}

bool CHandle::WillCollide(CHandle& other, bool ignoreOtherPath)
{
    // A unit still searching its path has no next point yet.
    if (SendMessage(CMessageBlock(PMSG_PTTOPT_ISFOLLOWINGBSTAR, {})) != 0 ||
        other.SendMessage(CMessageBlock(PMSG_PTTOPT_ISFOLLOWINGBSTAR, {})) != 0)
        return false;
    const CPoint2D mine = StepOrHere(PendingStepsOf(*this), 0, *this);
    const CPoint2D theirs = StepOrHere(ignoreOtherPath ? nullptr : PendingStepsOf(other), 0, other);
    // Two units that each may share the other's next point do not collide there.
    const bool share =
        SendMessage(CMessageBlock(PMSG_PTTOPT_ISHIGHPATHEND, {theirs.m_x, theirs.m_z})) == 1 &&
        other.SendMessage(CMessageBlock(PMSG_PTTOPT_ISHIGHPATHEND, {mine.m_x, mine.m_z})) == 1;
    return !share && RadiiOverlap(*this, mine, other, theirs);
}
