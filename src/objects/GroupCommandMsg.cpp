/*
 * Builds and reads a group order held in one message: order words in parameters 0 to 6, the unit
 * count in 7, unit HIDs from 8 on. Create sizes the block and must run before AddUnit, which fills
 * it from the back.
 */
#include "objects/GroupCommandMsg.h"

#include <algorithm>

namespace {
constexpr int32_t kOrderWords = 7;
constexpr int32_t kCountIndex = 7;
constexpr int32_t kFirstUnit = 8;
} // namespace

void CGroupCommandMsg::Create(int32_t units, int32_t a0, int32_t a1, int32_t a2, int32_t orderType, int32_t a4,
                              int32_t a5, int32_t flags)
{
    const int32_t n = std::max(units, 0);
    Init(PCMD_GROUP_ORDER, n + kFirstUnit);
    const int32_t words[kOrderWords] = {a0, a1, a2, orderType, a4, a5, flags};
    for (int32_t i = 0; i < kOrderWords; ++i)
        SetParam(i, words[i]);
    SetParam(kCountIndex, n);
    m_NextFreeSlot = n;
}

bool CGroupCommandMsg::AddUnit(HID hid)
{
    if (m_NextFreeSlot <= 0)
        return false;
    // With n = 3 the units go to parameters 10, 9 and 8, so GetUnit(0) gives the one added last.
    SetParam(kCountIndex + m_NextFreeSlot, hid);
    --m_NextFreeSlot;
    return true;
}

int32_t CGroupCommandMsg::GetUnitCount() const
{
    // A claimed count of 5 in a block of 10 parameters gives 2.
    return std::clamp(GetParam(kCountIndex), 0, std::max(GetCount() - kFirstUnit, 0));
}

HID CGroupCommandMsg::GetUnit(int32_t i) const
{
    return i >= 0 && i < GetUnitCount() ? GetParam(kFirstUnit + i) : HID_NONE;
}
