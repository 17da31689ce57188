#pragma once
// PMSG_ATTACK_SETATTACKMODE with its four parameters.
#include "objects/Msg.h"

class CHandle;

class CAttackModeMsg : public CMsg {
public:
    CAttackModeMsg();
    explicit CAttackModeMsg(CMessageBlock* foreign) : CMsg(foreign) {}
    // Modes 0..4; flag 0 or 1.
    void SetAttackMode(int32_t mode, bool flag);
    void SetAttackModeEx(int32_t a, int32_t b);
};

// A unit's fight mode: the attack behaviour's mode, then the walking behaviour's preset of the
// same number (the flag keeps them as the unit's backup, as quartering does).
void SendFightMode(CHandle& unit, int32_t mode, bool keep);
