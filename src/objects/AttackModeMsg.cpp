/*
 * Fills the four parameters of the attack mode message and sends a unit its fight mode as two
 * messages, attack first and walking settings second.
 */
#include "objects/AttackModeMsg.h"

#include "objects/BehaviourSettingsMsg.h"
#include "objects/Handle.h"
#include "objects/MessageIds.h"

namespace {
constexpr int32_t kAttackModeParams = 4;
// Mode 0 holds its ground; the others pursue.
constexpr int32_t kHoldFirst = 1, kHoldThird = 4;
constexpr int32_t kPursueFirst = 4, kPursueThird = 1;
} // namespace

CAttackModeMsg::CAttackModeMsg() : CMsg(PMSG_ATTACK_SETATTACKMODE, kAttackModeParams) {}

void CAttackModeMsg::SetAttackMode(int32_t mode, bool flag)
{
    // Mode 0 without the flag gives {1, 0, 4, 0}, mode 2 with it {4, 2, 1, 1}.
    SetParam(0, mode == 0 ? kHoldFirst : kPursueFirst);
    SetParam(1, mode);
    SetParam(2, mode == 0 ? kHoldThird : kPursueThird);
    SetParam(3, flag ? 1 : 0);
}

void CAttackModeMsg::SetAttackModeEx(int32_t a, int32_t b)
{
    SetParam(0, a);
    // The mode follows from the first parameter: 1 gives mode 0, anything else mode 2.
    SetParam(1, a == 1 ? 0 : 2);
    SetParam(2, b);
    SetParam(3, 0);
}

void SendFightMode(CHandle& unit, int32_t mode, bool keep)
{
    CAttackModeMsg attack;
    attack.SetAttackMode(mode, keep);
    unit.SendMessage(*attack.GetBlock());
    CBehaviourSettingsMsg settings;
    settings.SetPreset(mode, keep);
    unit.SendMessage(*settings.GetBlock());
}
