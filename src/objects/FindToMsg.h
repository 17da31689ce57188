#pragma once
// A walk order for the walking behaviour, in three forms told apart by the parameter count:
// to an object (3), to a point with a facing (6), to a point with a second point (7). The
// last parameter is always the flags word.
#include "core/Point2D.h"
#include "objects/HID.h"
#include "objects/Msg.h"

// A direction of -200 degrees: none.
inline constexpr Fixed DIRECTION_NONE = -200 * 4096;

enum EFindToFlags : int32_t {
    FINDTO_FLAG4 = 0x4,
    FINDTO_MODE1 = 0x8,
    FINDTO_MODE2 = 0x10,
};

class CFindToMsg : public CMsg {
public:
    // direct chooses the id 0x100 instead of PMSG_PTTOPT_FINDTO.
    CFindToMsg(HID target, int32_t value, bool direct, int32_t flags);
    CFindToMsg(Fixed x, Fixed z, int32_t value, Fixed direction, int32_t value2, bool direct, int32_t flags);
    CFindToMsg(Fixed x, Fixed z, int32_t value, Fixed x2, Fixed z2, int32_t value2, bool direct, int32_t flags);
    explicit CFindToMsg(CMessageBlock* foreign) : CMsg(foreign) {}

    bool IsUnitTarget() const { return GetCount() == 3; }
    // (-1, -1) for the unit form.
    CPoint2D GetTargetPos() const;
    void SetTargetPos(const CPoint2D& point);
    HID GetTargetHID() const { return IsUnitTarget() ? GetParam(0) : HID_INVALID; }
    int32_t GetParam2() const { return IsUnitTarget() ? -1 : GetParam(2); }
    CPoint2D GetSecondPos() const;
    Fixed GetDirection() const { return GetCount() == 6 ? GetParam(3) : DIRECTION_NONE; }
    int32_t GetFlags() const { return GetParam(GetCount() - 1); }
    void SetFlags(int32_t flags) { SetParam(GetCount() - 1, flags); }
    int32_t GetLastButOne() const { return GetParam(GetCount() - 2); }
    bool HasFlag4() const { return (GetFlags() & FINDTO_FLAG4) != 0; }
    void SetFlag4() { SetFlags(GetFlags() | FINDTO_FLAG4); }
    // 1 with flag 0x8, else 2 with flag 0x10, else 0.
    int32_t GetFlagMode() const;
};
