#pragma once
// PMSG_ATTACK_SETATTACKMODE with its four parameters.
#include "objects/Msg.h"

class CAttackModeMsg : public CMsg {
public:
    CAttackModeMsg();
    explicit CAttackModeMsg(CMessageBlock* foreign) : CMsg(foreign) {}
    // Modes 0..4; flag 0 or 1.
    void SetAttackMode(int32_t mode, bool flag);
    void SetAttackModeEx(int32_t a, int32_t b);
};
