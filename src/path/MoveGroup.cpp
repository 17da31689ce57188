/*
 * Rebuilds one wrapped target per member from the group's target; reissuing orders again with the
 * stored walk flags.
 */
#include "path/MoveGroup.h"

bool CMoveGroup::Reissue(int32_t) { return SetOrder(m_WalkFlags, std::nullopt, std::nullopt); }

bool CMoveGroup::ComputeTargets()
{
    if (!HasGroupTargetPoint(m_Target.x))
        return false;
    // Cleared only after the check, so a failed call keeps the previous targets.
    m_TargetMap.clear();
    for (HID hid : m_Members) {
        CPoint2D offset(0, 0);
        GetOffset(hid, offset);
        m_TargetMap[hid] = {WrapAdd(m_Target.x, offset.m_x), WrapAdd(m_Target.z, offset.m_z), m_Target.direction};
    }
    return true;
}
