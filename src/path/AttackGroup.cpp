/*
 * Lays an attack group out in slots around its centre and turns the slots into one target per
 * member. An order first rebuilds the layout: members are split by combat kind, the kinds are
 * served one after the other, and a slot goes to the nearest unit still left in the list at hand.
 * The results are kept in m_OffsetMap as offsets from a common point, so that ComputeTargets can
 * add a member's offset to the target instead of the centre.
 */
#include "path/AttackGroup.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/PathWalker.h"
#include "path/Formation.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cstdlib>

namespace attack_group {

using walk_tuning::kSlotSpacing;
using walk_tuning::kQuarterTurn;
using walk_tuning::kSlotLimit;
using walk_tuning::kRowWidth;

// The order in which the kind lists are given slots; an earlier list has the first pick.
struct Pass {
    int32_t lists[3];
};

// The nearest of the list's units to the point (the first on ties); index into the list.
size_t NearestTo(const std::vector<std::pair<HID, CHandle*>>& list, const CPoint2D& point)
{
    // An empty list gives 0 as well, which is no valid index there, so callers pass at least one
    // unit.
    size_t best = 0;
    Fixed bestDistance = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Fixed d = PointDistance(CPoint2D(list[i].second->GetPosX(), list[i].second->GetPosZ()), point);
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The first slot of the next ring once a ring has been begun.
int32_t NextRingStart(int32_t b)
{
    // b is the next slot to hand out, and rings end at slots 8, 24 and 48. With b = 12 the ring
    // from 9 to 24 has been begun, so the answer is 25; with b = 9 the ring before is just full
    // and 9 stays.
    if (b <= 8)
        return 9;
    if (b >= 10 && b <= 24)
        return 25;
    if (b >= 26 && b <= 48)
        return 49;
    return b;
}

} // namespace attack_group

CAttackGroup::CAttackGroup(CHandleManager* manager, int32_t id, const GroupTarget& target, bool run, int32_t kind)
    : CUnitGroup(manager, id, target, run, true), m_FormationKind(kind)
{
}

bool CAttackGroup::SetOrder(int32_t walkFlags, const OptionalBlock& success, const OptionalBlock& fault)
{
    // The layout has to stand before the base class handles the order, or it would work with the
    // offsets of the order before.
    BuildFormation();
    return CUnitGroup::SetOrder(walkFlags, success, fault);
}

bool CAttackGroup::Reissue(int32_t) { return SetOrder(m_WalkFlags, std::nullopt, std::nullopt); }

void CAttackGroup::BuildFormation()
{
    using namespace attack_group;
    // Must come first: slots are placed in the world around m_Centre when they are matched with
    // units and tested for obstacles.
    ComputeCentre();
    // Working copies: a chosen member leaves its list.
    std::array<std::vector<std::pair<HID, CHandle*>>, GROUP_KIND_LISTS> lists;
    for (size_t k = 0; k < lists.size(); ++k)
        for (HID hid : m_KindLists[k])
            if (CHandle* unit = Member(hid))
                lists[k].push_back({hid, unit});

    Pass pass{{GROUP_KIND_BEARER, GROUP_KIND_OTHER, GROUP_KIND_FAR}};
    if (m_FormationKind == GROUP_FORMATION_LINE) {
        // In a line whose first bearer fights from afar, the other fighters go first and take the
        // slots -1, -2 and so on; the bearers then start again at slot 0.
        const auto& bearers = lists[GROUP_KIND_BEARER];
        if (!bearers.empty() && bearers.front().second->HasProperty(PROPERTY_FIGHT_FAR, true))
            pass = {{GROUP_KIND_OTHER, GROUP_KIND_BEARER, GROUP_KIND_FAR}};
    } else if (m_FormationKind == GROUP_FORMATION_RING) {
        pass = {{GROUP_KIND_BEARER, GROUP_KIND_FAR, GROUP_KIND_OTHER}};
    }

    // The layout is turned by minus a quarter turn minus the group's direction, so a direction of
    // exactly -kQuarterTurn leaves it unturned.
    const Fixed turn = FixedNormalizeAngle(WrapSub(-kQuarterTurn, m_Target.direction));
    const Fixed cosA = FixedCos(turn), sinA = FixedSin(turn);
    CSectorGrid* grid = m_HandleManager ? m_HandleManager->GetSectorGrid() : nullptr;
    const auto blocked = [grid](CHandle* unit, const CPoint2D& point) {
        // Without a grid or a walker no slot counts as blocked, and the unit takes the first one
        // offered.
        const IPathWalker* walker = Walker(unit);
        if (!grid || !walker)
            return false;
        return grid->GetStaticCostForUnit(point.m_x, point.m_z, unit, walker->GetPlane1x1()) >= PATH_COST_BLOCKED;
    };
    const auto at = [this](const CPoint2D& offset) {
        return CPoint2D(WrapAdd(m_Centre.m_x, offset.m_x), WrapAdd(m_Centre.m_z, offset.m_z));
    };

    // b is the slot number and step the side on which slots are counted. Both outlive the list
    // loop, so a later list that is not the bearers' goes on where the one before stopped.
    int32_t b = 0, step = 1;
    bool flipped = false;
    for (int32_t p = 0; p < 3; ++p) {
        const int32_t kind = pass.lists[p];
        auto& list = lists[static_cast<size_t>(kind)];
        if (p == 0) {
            b = kind == GROUP_KIND_BEARER ? 0 : -1;
            step = kind == GROUP_KIND_BEARER ? 1 : -1;
        } else if (kind == GROUP_KIND_BEARER) {
            b = 0;
            step = 1;
        } else {
            step = 1;
        }
        while (!list.empty()) {
            const CPoint2D layout = m_FormationKind == GROUP_FORMATION_RING ? FormationRingOffset(b, kSlotSpacing)
                                                                            : FormationRowOffset(b, kSlotSpacing);
            CPoint2D offset(WrapAdd(FixedMul(layout.m_x, cosA), FixedMul(layout.m_z, sinA)),
                            WrapSub(FixedMul(layout.m_z, cosA), FixedMul(layout.m_x, sinA)));
            size_t chosen = NearestTo(list, at(offset));
            b += step;
            while (blocked(list[chosen].second, at(offset))) {
                offset = FormationRowOffset(b, kSlotSpacing);
                chosen = NearestTo(list, at(offset));
                b += step;
                // When one side runs out of slots the search changes once to the other side. The
                // change is allowed once for the whole layout, not once per list.
                if (std::abs(b) >= kSlotLimit) {
                    if (flipped)
                        return; // nowhere to stand: the offsets found so far stay
                    flipped = true;
                    if (b < 1) {
                        b = 1;
                        step = 1;
                    } else {
                        b = -1;
                        step = -1;
                    }
                }
            }
            m_OffsetMap[list[chosen].first] = offset;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(chosen));
        }
        // Rounds a positive b up to a multiple of kRowWidth, so the next list begins at a row
        // boundary: with a width of 10, b = 13 gives 13 + 9 - 2 = 20, and 20 stays 20.
        if (m_FormationKind == GROUP_FORMATION_LINE && kind == GROUP_KIND_OTHER)
            b = b + kRowWidth - 1 - (b - 1) % kRowWidth;
        else if (m_FormationKind == GROUP_FORMATION_RING && b > 1)
            b = NextRingStart(b);
    }
}

bool CAttackGroup::ComputeTargets()
{
    // The chosen place is written into m_Target itself, so the members' targets below start from
    // it.
    if (!HasGroupTargetPoint(m_Target.x)) {
        CHandle* first = m_KindLists[GROUP_KIND_BEARER].empty() ? nullptr : Member(m_KindLists[GROUP_KIND_BEARER].front());
        if (first)
            m_Target = {first->GetPosX(), first->GetPosZ(), first->GetAbsoluteDirection()};
        else
            m_Target = {m_Centre.m_x, m_Centre.m_z, 0};
    }
    m_TargetMap.clear();
    for (HID hid : m_Members) {
        CPoint2D offset(0, 0);
        GetOffset(hid, offset);
        m_TargetMap[hid] = {WrapAdd(m_Target.x, offset.m_x), WrapAdd(m_Target.z, offset.m_z), m_Target.direction};
    }
    return true;
}
