/*
 * Builds walk messages in three layouts and reads them back. The constructors fix both the
 * parameter count and the slot order, and the accessors choose their slots by that count, so the
 * two sides must be changed together.
 */
#include "objects/FindToMsg.h"

#include "objects/MessageIds.h"

namespace {
int32_t FindToId(bool direct) { return direct ? PMSG_PTTOPT_FINDTO_RUN : PMSG_PTTOPT_FINDTO; }
const CPoint2D kNoPoint(-1, -1);
} // namespace

CFindToMsg::CFindToMsg(HID target, int32_t value, bool direct, int32_t flags) : CMsg(FindToId(direct), 3)
{
    SetParam(0, target);
    SetParam(1, value);
    SetParam(2, flags);
}

CFindToMsg::CFindToMsg(Fixed x, Fixed z, int32_t value, Fixed direction, int32_t value2, bool direct, int32_t flags)
    : CMsg(FindToId(direct), 6)
{
    // Slot 3 holds the direction, where GetDirection reads it when the count is 6.
    const int32_t words[] = {x, z, value, direction, value2, flags};
    for (int32_t i = 0; i < 6; ++i)
        SetParam(i, words[i]);
}

CFindToMsg::CFindToMsg(Fixed x, Fixed z, int32_t value, Fixed x2, Fixed z2, int32_t value2, bool direct,
                       int32_t flags)
    : CMsg(FindToId(direct), 7)
{
    // Slots 3 and 4 hold the second point, which GetSecondPos reads when the count is 7.
    const int32_t words[] = {x, z, value, x2, z2, value2, flags};
    for (int32_t i = 0; i < 7; ++i)
        SetParam(i, words[i]);
}

CPoint2D CFindToMsg::GetTargetPos() const
{
    return IsUnitTarget() ? kNoPoint : CPoint2D(GetParam(0), GetParam(1));
}

void CFindToMsg::SetTargetPos(const CPoint2D& point)
{
    // In the object form slot 0 is the target's HID and slot 1 the value; writing a point would
    // overwrite both.
    if (IsUnitTarget())
        return;
    SetParam(0, point.m_x);
    SetParam(1, point.m_z);
}

CPoint2D CFindToMsg::GetSecondPos() const
{
    return GetCount() == 7 ? CPoint2D(GetParam(3), GetParam(4)) : kNoPoint;
}

int32_t CFindToMsg::GetFlagMode() const
{
    const int32_t flags = GetFlags();
    // FINDTO_MODE1 wins when both bits are set: flags 0x18 give 1.
    if (flags & FINDTO_MODE1)
        return 1;
    return (flags & FINDTO_MODE2) ? 2 : 0;
}
