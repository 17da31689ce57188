// CHandle: small services of an object for the behaviours, the handle manager and the AI.
#include "objects/Handle.h"

#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"

CHandle* CHandle::GetQuarterParent() const
{
    return HasStatus(STATUS_QUARTERED) ? GetQuarterParentRaw() : nullptr;
}

CHandle* CHandle::GetQuarterParentRaw() const
{
    return m_HandleManager && !IsNoHID(m_QuarterParent) ? m_HandleManager->GetHandle(m_QuarterParent, false) : nullptr;
}

int32_t CHandle::GetPathRegion(int32_t plane, int32_t x, int32_t z) const
{
    const PathPlanner* planner = m_HandleManager ? m_HandleManager->GetPathPlanner() : nullptr;
    if (!planner)
        return PATH_CELL_BLOCKED;
    if (plane < 0)
        plane = const_cast<CHandle*>(this)->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    if (x < 0 || z < 0) {
        x = FixedToInt(m_Pos.m_x);
        z = FixedToInt(m_Pos.m_z);
    }
    return planner->GetRegionId(plane, x, z);
}

namespace {
constexpr int32_t kMsgGroupId = 0x1500;       // walking: unit group id, < 0 none
constexpr int32_t kMsgGroupKind = 0x1300;     // walking: kind of the unit group, -1 none
constexpr int32_t kMsgCollisionRank = 0x2800; // walking: 1 for a unit that others give way to
constexpr uint32_t kStatusIdleBits = 0x1F000;
constexpr int32_t kGroupKindFirst = 1;
constexpr int32_t kGroupKindLast = 4;
// Answers of CompareCollisionPriority.
constexpr int32_t kThisYields = 0;
constexpr int32_t kEqualThisFirst = 1;
constexpr int32_t kEqualOtherFirst = 2;
constexpr int32_t kOtherYields = 3;

int32_t Ask(CHandle& h, int32_t id)
{
    return h.SendMessage(CMessageBlock(id, {}));
}
} // namespace

Fixed CHandle::GetCollisionDistance(CHandle& other)
{
    const int32_t group = Ask(*this, kMsgGroupId);
    if (group >= 0 && Ask(other, kMsgGroupId) == group)
        return WrapAdd(m_ColRadius, m_ColWarnRadius) / 2;
    return m_ColRadius;
}

int32_t CHandle::CompareCollisionPriority(CHandle& other)
{
    const bool rankThis = Ask(*this, kMsgCollisionRank) == 1;
    const bool rankOther = Ask(other, kMsgCollisionRank) == 1;
    if (rankThis != rankOther)
        return rankOther ? kOtherYields : kThisYields;
    const bool busyThis = (m_Status & ~kStatusIdleBits) != 0;
    const bool busyOther = (other.m_Status & ~kStatusIdleBits) != 0;
    if (busyThis != busyOther)
        return busyThis ? kOtherYields : kThisYields;
    const auto grouped = [](CHandle& h) {
        const int32_t kind = Ask(h, kMsgGroupKind);
        return kind >= kGroupKindFirst && kind <= kGroupKindLast;
    };
    const bool groupThis = grouped(*this);
    const bool groupOther = grouped(other);
    if (groupThis != groupOther)
        return groupThis ? kOtherYields : kThisYields;
    if (m_ColRadius == other.m_ColRadius)
        return other.GetHID() < GetHID() ? kEqualOtherFirst : kEqualThisFirst;
    return other.m_ColRadius < m_ColRadius ? kOtherYields : kThisYields;
}

void CHandle::MarkTriggerFlag()
{
    SendMessage(CMessageBlock(PMSG_HANDLE_MARKTRIGGERFLAG, {static_cast<int32_t>(m_HID), 1}));
    if (CHandle* linked = GetLinkedHandle())
        linked->SendMessage(CMessageBlock(PMSG_HANDLE_MARKTRIGGERFLAG, {static_cast<int32_t>(linked->GetHID()), 1}));
}
