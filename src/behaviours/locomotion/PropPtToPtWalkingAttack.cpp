// Where a walker stands to reach or attack another unit, whether it can shoot from where it
// stands, and the position at which it carries out a walk order.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"

#include <algorithm>

using namespace walking;

namespace {
constexpr int32_t kBuildingNearestPos = PMSG_BUILDING_GETNEARESTPOS;
constexpr int32_t kBuildingGetLot = 0x3403;
constexpr int32_t kPatternNearestPos = 0x20129;
constexpr int32_t kTowerNearestPos = 0x1632;
constexpr int32_t kFanSteps = 30;
constexpr Fixed kFanAngle = 15 * 4096;
constexpr int32_t kSearchRings = 8;
} // namespace

CPoint2D CPropPtToPtWalking::GetQuarryTargetPoint(CHandle* quarry) const
{
    const CPoint2D own(m_Handle->GetPos());
    const auto ask = [&](int32_t id) {
        CMessageBlock msg(id, {own.m_x, own.m_z, m_Handle->GetHID(), m_PPHandleNxN});
        quarry->SendMessage(msg);
        return CPoint2D(msg.Param(0), msg.Param(1));
    };
    if (quarry->HasProperty(PROPERTY_BUILDING, false))
        return ask(kBuildingNearestPos);
    if (quarry->HasProperty(PROPERTY_PATTERN, false))
        return ask(kPatternNearestPos);
    if (quarry->HasProperty(PROPERTY_TOWER, false))
        return ask(kTowerNearestPos);
    const CBehaviourSettings& s = m_BehaviourSettings;
    const CPoint2D at(quarry->GetPos());
    if (s.m_targetOffset == CPoint2D())
        return at;
    const Fixed turn = s.m_offsetInObjectSpace ? WrapAdd(quarry->GetAbsoluteDirection(), FIXED_DEGREES_90)
                                               : quarry->GetAbsoluteDirection();
    return CPoint2D::RotateAround(at, s.m_targetOffset, turn);
}

Fixed CPropPtToPtWalking::GetQuarryDistance(CHandle* quarry, bool attack) const
{
    if (attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false))
        return PointDistance(CPoint2D(m_Handle->GetPos()), CPoint2D(quarry->GetPos()));
    if (m_BehaviourSettings.m_targetOffset != CPoint2D())
        return PointDistance(CPoint2D(m_Handle->GetPos()), GetQuarryTargetPoint(quarry));
    return quarry->GetDistanceToHandle(*m_Handle);
}

bool CPropPtToPtWalking::GetAttackRange(bool attack, Fixed& minimum, Fixed& maximum) const
{
    if (!attack) {
        minimum = 0;
        maximum = WALK_QUARTER_CELL;
        return true;
    }
    CHandle* asked = m_Handle->HasStatus(STATUS_CARRIING) ? m_Handle->GetLinkedHandle() : m_Handle;
    if (!asked)
        return false;
    CMessageBlock msg(PMSG_ATTACK_GETFIGHTRANGE, {0, 0});
    if (asked->SendMessage(msg) <= 0)
        return false;
    minimum = msg.Param(0);
    maximum = msg.Param(1);
    return true;
}

bool CPropPtToPtWalking::FindAttackPosition(CHandle* quarry, bool attack, CPoint2D* out)
{
    CHandleManager* manager = GetManager();
    PathPlanner* planner = manager ? manager->GetPathPlanner() : nullptr;
    if (!planner || !quarry)
        return false;
    Fixed minimum = 0, maximum = 0;
    if (attack)
        GetAttackRange(true, minimum, maximum);
    const Fixed radii = WrapAdd(m_Handle->m_ColRadius, quarry->m_ColRadius);
    const Fixed outer = attack ? WrapAdd(radii, maximum) : 0;
    const int32_t qc = FixedToInt(quarry->GetPosX()), qr = FixedToInt(quarry->GetPosZ());
    const uint16_t region = planner->GetRegionId(m_PPHandleNxN, FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()));
    // TODO: the handle's match query in position-search mode (distance band, tether circle,
    // line of fire) takes over once it exists; until then the first cell of the walker's
    // region in rings around the quarry, within the outer distance, is taken.
    const int32_t rings = std::max(1, std::min(kSearchRings, FixedToInt(outer) + 1));
    for (int32_t d = 0; d <= rings; ++d)
        for (int32_t dz = -d; dz <= d; ++dz)
            for (int32_t dx = -d; dx <= d; ++dx) {
                if (std::max(dx < 0 ? -dx : dx, dz < 0 ? -dz : dz) != d)
                    continue;
                const int32_t c = qc + dx, r = qr + dz;
                if (planner->GetCellCost(c, r, m_PPHandleNxN) != 0 || planner->GetRegionId(m_PPHandleNxN, c, r) != region)
                    continue;
                if (!out)
                    return true;
                if (d == 0) {
                    const CPoint2D q(quarry->GetPos()), own(m_Handle->GetPos());
                    if (m_BehaviourSettings.m_targetOffset != CPoint2D())
                        *out = GetQuarryTargetPoint(quarry);
                    else if (own == q)
                        *out = q;
                    else {
                        const Fixed back = WrapSub(radii, m_SpeedInfo.m_CurSpeed);
                        const Fixed a = q.AngleTo(own);
                        *out = CPoint2D(WrapAdd(q.m_x, FixedMul(FixedCos(a), back)), WrapAdd(q.m_z, FixedMul(FixedSin(a), back)));
                    }
                } else {
                    *out = CPoint2D(IntToFixed(c) + FIXED_HALF, IntToFixed(r) + FIXED_HALF);
                }
                return true;
            }
    return false;
}

bool CPropPtToPtWalking::LineOfFire(Fixed distance, HID target, bool attack)
{
    Fixed minimum = 0, maximum = WALK_QUARTER_CELL;
    GetAttackRange(attack, minimum, maximum);
    if (distance > maximum || distance < WrapSub(minimum, m_Handle->m_ColRadius)) {
        WalkLog("Einheit au\xDF" "erhalb der Reichweite: min=%d < %d < %d=max\n",
                 WrapSub(minimum, m_Handle->m_ColRadius) / 1024, distance / 1024, maximum / 1024);
        return false;
    }
    CHandleManager* manager = GetManager();
    CHandle* other = manager ? manager->GetHandle(target, false) : nullptr;
    if (!other)
        return false;
    if (!(attack && m_Handle->HasProperty(PROPERTY_FIGHT_FAR, false))) {
        const bool me = m_Handle->HasStatus(STATUS_ONWALL), it = other->HasStatus(STATUS_ONWALL);
        if (me != it)
            return false;
        if (me && m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALK_GETWALL, {0})) !=
                      other->SendMessage(CMessageBlock(PMSG_PATTERNWALK_GETWALL, {0})))
            return false;
    }
    // TODO: the shooting-angle test and the height map's line-of-fire test come with the attack
    // behaviour's match query and the height map's test.
    return true;
}

bool CPropPtToPtWalking::GetOrderPosition(const CMessageBlock* order, COrientedPoint& goal)
{
    goal = COrientedPoint(CPoint2D(m_Handle->GetPos()), NO_DIRECTION);
    if (!order)
        return true;
    const int32_t n = order->Count();
    if (n == 6 || n == 7) {
        goal = COrientedPoint(CPoint2D(order->Param(0), order->Param(1)), n == 6 ? order->Param(3) : NO_DIRECTION);
        return true;
    }
    if (n != 3 && n != 8)
        return true;
    CHandleManager* manager = GetManager();
    CHandle* unit = manager ? manager->GetHandle(order->Param(0), false) : nullptr;
    if (!unit)
        return true;
    goal = COrientedPoint(CPoint2D(unit->GetPos()), goal.m_diroriented);
    if (!unit->HasProperty(PROPERTY_BUILDING, false))
        return true;
    CMessageBlock lot(kBuildingGetLot, {m_Handle->GetHID(), -1, -1});
    if (unit->SendMessage(lot) > 0) {
        goal = COrientedPoint(CPoint2D(lot.Param(0), lot.Param(1)), IntToFixed(lot.Param(2)));
        return true;
    }
    CMessageBlock nearest(kBuildingNearestPos, {goal.m_x, goal.m_z, m_Handle->GetHID(), m_PPHandleNxN});
    const int32_t answer = unit->SendMessage(nearest);
    if (answer < 0) {
        LogWarning("Habe keine Position am Geb\xE4ude %x bekommen\n", static_cast<unsigned>(unit->GetHID()));
        goal = COrientedPoint(CPoint2D(m_Handle->GetPos()), goal.m_diroriented);
        return true;
    }
    goal = COrientedPoint(CPoint2D(nearest.Param(0), nearest.Param(1)), IntToFixed(nearest.Param(2)));
    unit->SendMessage(CMessageBlock(PMSG_BUILDING_REGPOS, {answer, m_Handle->GetHID()}));
    return true;
}

bool CPropPtToPtWalking::HeadForPoint(CPoint2D p, int32_t flags)
{
    if (IsBeyondTether(CPoint3D(p, m_Handle->GetPos().m_y)) || m_Handle->HasStatus(STATUS_ONWALL))
        return false;
    CHandleManager* manager = GetManager();
    CHandle* quarry = manager ? manager->GetHandle(m_QuarryBeliefs.m_QuarryHID, true) : nullptr;
    Fixed minimum = 0, maximum = WALK_QUARTER_CELL;
    GetAttackRange(m_QuarryBeliefs.m_Attack, minimum, maximum);
    if (quarry && !m_Handle->IsInIgnoreRegion(&p)) {
        const Fixed reach = WrapAdd(WrapAdd(m_Handle->m_ColRadius, quarry->m_ColRadius), minimum);
        if (PointDistance(p, CPoint2D(quarry->GetPos())) < reach) {
            PathPlanner* planner = manager->GetPathPlanner();
            // The middle of the band in which the line-of-fire test finds the quarry in reach
            // (its distance counts from the quarry's edge, down to the range minus the walker's
            // size): a point further out would leave a standing quarry out of reach for good.
            const Fixed band = (WrapAdd(WrapSub(minimum, m_Handle->m_ColRadius), maximum)) / 2;
            const Fixed distance = std::max<Fixed>(WrapAdd(quarry->m_ColRadius, band), 0);
            const CPoint2D q(quarry->GetPos());
            const Fixed start = p == q ? m_Handle->GetAbsoluteDirection() : q.AngleTo(p);
            const uint16_t region =
                planner->GetRegionId(m_PPHandleNxN, FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()));
            CPoint2D candidate = p;
            for (int32_t i = 0; i < kFanSteps; ++i) {
                const int32_t k = (i + 1) / 2;
                const Fixed angle = FixedNormalizeAngle(WrapAdd(start, WrapMul(i % 2 ? k : -k, kFanAngle)));
                candidate = CPoint2D(WrapAdd(q.m_x, FixedMul(FixedCos(angle), distance)),
                                     WrapAdd(q.m_z, FixedMul(FixedSin(angle), distance)));
                if (candidate.m_x >= 0 && candidate.m_z >= 0 &&
                    planner->GetRegionId(m_PPHandleNxN, FixedToInt(candidate.m_x), FixedToInt(candidate.m_z)) == region)
                    break;
            }
            p = candidate;
        }
    }
    return manager && manager->FindPathForHandle(m_Handle, m_PPHandleNxN, m_PPHandle1x1, p, true, flags, 1);
}

int32_t CPropPtToPtWalking::CanAttackUnit(HID target)
{
    CHandleManager* manager = GetManager();
    CHandle* unit = manager ? manager->GetHandle(target, false) : nullptr;
    if (!unit)
        return 0;
    const bool attack = m_QuarryBeliefs.m_Attack;
    if (LineOfFire(GetQuarryDistance(unit, attack), target, attack))
        return (manager->GetFogState(FixedToInt(unit->GetPosX()), FixedToInt(unit->GetPosZ()), m_Handle->GetHandleList()) &
                4) != 0
                   ? 2
                   : 3;
    const Fixed tether = m_BehaviourSettings.m_TetherLength;
    m_BehaviourSettings.m_TetherLength = NO_TETHER;
    const bool found = FindAttackPosition(unit, attack, nullptr);
    m_BehaviourSettings.m_TetherLength = tether;
    if (!found)
        return 0;
    return m_Handle->HasProperty(PROPERTY_FIGHT_NEAR, false) ? 2 : 1;
}
