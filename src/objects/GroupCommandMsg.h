#pragma once
// The group command: seven words of order data, the unit count n and n unit HIDs. Units are
// added from the last slot down.
#include "objects/HID.h"
#include "objects/Msg.h"
#include "objects/PlayerCommandIds.h"


class CGroupCommandMsg : public CMsg {
public:
    CGroupCommandMsg() = default;
    explicit CGroupCommandMsg(CMessageBlock* foreign) : CMsg(foreign) {}

    void Create(int32_t units, int32_t a0, int32_t a1, int32_t a2, int32_t orderType, int32_t a4, int32_t a5,
                int32_t flags);
    // False when every slot is taken.
    bool AddUnit(HID hid);
    // The count the block claims, bounded by the slots it really has.
    int32_t GetUnitCount() const;
    HID GetUnit(int32_t i) const;
    int32_t GetArg0() const { return GetParam(0); }
    int32_t GetArg1() const { return GetParam(1); }
    int32_t GetArg2() const { return GetParam(2); }
    int32_t GetOrderType() const { return GetParam(3); }
    int32_t GetArg4() const { return GetParam(4); }
    int32_t GetArg5() const { return GetParam(5); }
    bool TestFlags(int32_t mask) const { return (GetParam(6) & mask) != 0; }
    void SetArg4(int32_t value) { SetParam(4, value); }

private:
    int32_t m_NextFreeSlot = 0;
};
