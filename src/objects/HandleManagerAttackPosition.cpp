// CHandleManagerServices: the attack-position test of the match rules (MM2_CHECKATTACKPOSITION), which
// walking and the attack behaviours use to find a place to fight from.
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"

#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "world/HeightMap.h"

// Decides whether an object can attack from where it stands and, if not, searches a cell from
// which it can. CheckAttackPositionFrom tests the present place first and then hands the search to
// the path planner. Both methods share m_SearchQuestionerHID: it names the shooter while a search
// runs and is 0 otherwise, which makes the per-cell test here answer false.
bool CHandleManagerServices::IsLineOfFireFreeFrom(const PathCell& cell, HID target)
{
    if (m_SearchQuestionerHID == 0 || !m_Manager.GetHandle(static_cast<HID>(m_SearchQuestionerHID), false) ||
        !m_Manager.GetHandle(target, false) || !m_Manager.World().GetHeightMap())
        return false;
    return m_Manager.World().GetHeightMap()->IsLineOfFireFreeAt(static_cast<HID>(m_SearchQuestionerHID), target, m_Manager, cell, true);
}

bool CHandleManagerServices::CheckAttackPositionFrom(CHandle& questioner, const CHandle& object, const CallTarget& target,
                                             int32_t* outPosition)
{
    // Work on a copy: the height difference may raise the minimum range for this questioner, and
    // the caller's target must keep its own.
    CallTarget part = target;
    if (part.m_CheckHeight) {
        CMessageBlock ask(PMSG_SHOOTPROJECTILE_GETHEIGHT, {WrapSub(object.GetPos().m_y, questioner.GetPos().m_y)});
        if (questioner.SendMessage(ask) == 1 && ask.Param(0) > part.m_MinRange)
            part.m_MinRange = ask.Param(0);
    }
    const Fixed d = PointDistance(questioner.GetPos(), object.GetPos());
    if (part.m_MinRange <= d && d <= part.m_MaxRange) {
        if (!part.m_CheckHeight)
            return true;
        if (m_Manager.World().GetHeightMap() && m_Manager.World().GetHeightMap()->IsLineOfFireFree(questioner.GetHID(), object.GetHID(), m_Manager))
            return true;
    }
    if (part.m_SearchPosition == 0 || !m_Manager.World().GetPathPlanner())
        return false;
    // Set just for the search, because IsLineOfFireFreeFrom receives a cell and a target but no
    // shooter.
    m_SearchQuestionerHID = questioner.GetHID();
    int32_t x = FixedToInt(object.GetPos().m_x), z = FixedToInt(object.GetPos().m_z);
    // The planner asks the object for its plane, region and outline; none of that changes it.
    CHandle& approached = const_cast<CHandle&>(object);
    const bool found = m_Manager.World().GetPathPlanner()->FindNearestReachable(part.m_PlaneIndex, questioner.GetPos(), x, z,
                                                                   FixedToInt(part.m_MaxRange) + 1, &part, &approached);
    m_SearchQuestionerHID = 0;
    // Filled by a successful search alone. When the present place already serves, the method
    // returns true above and leaves outPosition untouched.
    if (found && outPosition) {
        outPosition[0] = x;
        outPosition[1] = z;
    }
    return found;
}
