// CHandle: small services of an object for the behaviours, the handle manager and the AI.
#include "objects/Handle.h"

#include "objects/CounterUpgrades.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/VisualProxy.h"
#include "world/DiscoveredHandle.h"
#include "world/DiscoveredHandleList.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/RuleQueries.h"
#include "path/PathPlanner.h"

// The stored parent counts only while the quartered bit is set; GetQuarterParentRaw looks the HID
// up whatever the status says.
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
    const PathPlanner* planner = m_HandleManager ? m_HandleManager->World().GetPathPlanner() : nullptr;
    if (!planner)
        return PATH_CELL_BLOCKED;
    // A negative plane means the object's own, which is asked for by message; SendMessage is not
    // const, hence the cast.
    if (plane < 0)
        plane = const_cast<CHandle*>(this)->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    // One negative coordinate replaces both with the object's position: (-1, 40) does not keep the
    // 40.
    if (x < 0 || z < 0) {
        x = FixedToInt(m_Pos.m_x);
        z = FixedToInt(m_Pos.m_z);
    }
    return planner->GetRegionId(plane, x, z);
}

namespace {
// m_lastAnimNr that no animation has: the next request starts again.
constexpr int32_t kAnimationRestart = -2;
// Bits that do not make an object busy when priorities are compared. Swimming alone (0x10000) is
// idle, swimming while moving (0x10001) is busy; bits missing here, such as diving, count as busy.
constexpr uint32_t kStatusIdleBits =
    STATUS_IGNOREREGION | STATUS_ISMOUNTED | STATUS_CARRIING | STATUS_ISMOUNTEDONBOAT | STATUS_SWIMMING;
constexpr int32_t kGroupKindFirst = 1;
constexpr int32_t kGroupKindLast = 4;
// Answers of CompareCollisionPriority.
constexpr int32_t kThisYields = 0;
constexpr int32_t kEqualThisFirst = 1;
constexpr int32_t kEqualOtherFirst = 2;
constexpr int32_t kOtherYields = 3;

int32_t AskWalking(CHandle& h, int32_t id)
{
    return h.SendMessage(CMessageBlock(id, {}));
}
} // namespace

// Members of one group use the mean of collision and warning radius: radii 4 and 2 give 3 instead
// of 4. A negative group ID means no group, so two ungrouped objects never match.
Fixed CHandle::GetCollisionDistance(CHandle& other)
{
    const int32_t group = AskWalking(*this, PMSG_PTTOPT_GETGROUPID);
    if (group >= 0 && AskWalking(other, PMSG_PTTOPT_GETGROUPID) == group)
        return WrapAdd(m_ColRadius, m_ColWarnRadius) / 2;
    return m_ColRadius;
}

// Runs through the tests in order, and the first difference decides: ability to move, busy status,
// group kind, radius. Two different objects get mirrored answers when the roles are swapped, so
// both sides agree on who yields.
int32_t CHandle::CompareCollisionPriority(CHandle& other)
{
    // The object that answers 1 yields to the one that does not, since only it can get out of the
    // way.
    const bool rankThis = AskWalking(*this, PMSG_PTTOPT_GETCANMOVE) == 1;
    const bool rankOther = AskWalking(other, PMSG_PTTOPT_GETCANMOVE) == 1;
    if (rankThis != rankOther)
        return rankOther ? kOtherYields : kThisYields;
    const bool busyThis = (m_Status & ~kStatusIdleBits) != 0;
    const bool busyOther = (other.m_Status & ~kStatusIdleBits) != 0;
    if (busyThis != busyOther)
        return busyThis ? kOtherYields : kThisYields;
    const auto grouped = [](CHandle& h) {
        const int32_t kind = AskWalking(h, PMSG_PTTOPT_GETGROUPTYPE);
        return kind >= kGroupKindFirst && kind <= kGroupKindLast;
    };
    const bool groupThis = grouped(*this);
    const bool groupOther = grouped(other);
    if (groupThis != groupOther)
        return groupThis ? kOtherYields : kThisYields;
    // Equal radii fall back to the HID, where the lower one goes first, so the result does not
    // depend on who asks.
    if (m_ColRadius == other.m_ColRadius)
        return other.GetHID() < GetHID() ? kEqualOtherFirst : kEqualThisFirst;
    return other.m_ColRadius < m_ColRadius ? kOtherYields : kThisYields;
}

// Each message carries its receiver's own HID, so the linked object is marked under its HID and
// not this one's.
void CHandle::MarkTriggerFlag()
{
    SendMessage(CMessageBlock(PMSG_HANDLE_MARKTRIGGERFLAG, {static_cast<int32_t>(m_HID), 1}));
    if (CHandle* linked = GetLinkedHandle())
        linked->SendMessage(CMessageBlock(PMSG_HANDLE_MARKTRIGGERFLAG, {static_cast<int32_t>(linked->GetHID()), 1}));
}

void CHandleManagerServices::DumpHandleDebugInfo(HID hid, int32_t level)
{
    if (CHandle* handle = m_Manager.GetHandle(hid, false))
        handle->DumpDebugInfo(level);
}

bool CHandleManagerServices::IsCounterUpgradeActive(GUID upgrade) const
{
    return m_Manager.GetUpgrades().CounterUpgrades().Contains(upgrade);
}

// Keeps no generator state: the seed comes from HID and elapsed time, so the same draw at the same
// time repeats its result. Draw 0 takes one step, draw 2 takes three; the result lies in 0..32767.
int32_t CHandle::GetAnimationChance(uint32_t draw) const
{
    const CGameEngine* engine = GetGameEngine();
    uint32_t x = static_cast<uint32_t>(m_HID) * 2654435761u ^ static_cast<uint32_t>(engine ? engine->GetTimeElapsed() : 0);
    for (uint32_t i = 0; i <= draw; ++i)
        x = x * 214013u + 2531011u;
    return static_cast<int32_t>((x >> 16) & 0x7FFF);
}

int32_t CHandle::SetAnimation(int32_t number, float speed, bool forceRestart, bool startNow, bool flag)
{
    return SetAnimationAt(number, 0, speed, forceRestart, startNow, flag);
}

// Records the request first, then starts it only if startNow is set and the number differs from
// the last one started. Returns 0 only when a start was tried and failed, or when number itself is
// 0.
int32_t CHandle::SetAnimationAt(int32_t number, int32_t timeIndex, float speed, bool forceRestart, bool startNow,
                                bool flag)
{
    m_newAnimNr = number;
    m_newAnimSpeed = speed;
    m_NewAnimTimeIndex = timeIndex;
    if (forceRestart)
        m_lastAnimNr = m_ShownAnimNr = kAnimationRestart;
    if (!startNow || m_lastAnimNr == number)
        return number;
    m_lastAnimNr = number;
    // m_ShownAnimNr changes only on success, while m_lastAnimNr is already set; a missing render
    // handle counts as a failed start.
    if (m_RenderHandle && m_RenderHandle->StartAnimation(number, speed, flag, timeIndex) != 0) {
        m_ShownAnimNr = number;
        return number;
    }
    // Not started: the tick tries again with the flag.
    m_NewAnimFlag = flag;
    return 0;
}

void CHandle::SetGUID(GUID guid)
{
    m_GUID = guid;
    m_ShowGUID = guid;
    InitValues();
}
