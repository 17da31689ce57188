/*
 * Fills the five parameters of the behaviour settings message, from a fixed row or from single
 * values; both ways write all five, so no earlier setting stays behind.
 */
#include "objects/BehaviourSettingsMsg.h"

#include "objects/MessageIds.h"

#include <iterator>

namespace {
constexpr int32_t kBehaviourSettingsParams = 5;
constexpr int32_t kNoTether = -1;
// Lengths the walking behaviour derives itself.
constexpr int32_t kDerivedLengthLast = -2;
// One row per preset, in the order of parameters 0..3. The last row's -3 is out of reach for Set,
// which turns it into -1.
const int32_t kPresets[][4] = {
    {1, 0, -1, 1},
    {1, 1, 0, 1},
    {1, 1, -2, 1},
    {1, 0, -1, 0},
    {1, 1, -3, 1},
};
} // namespace

CBehaviourSettingsMsg::CBehaviourSettingsMsg() : CMsg(PMSG_PTTOPT_BEHAVIOURSETTINGS, kBehaviourSettingsParams) {}

bool CBehaviourSettingsMsg::SetPreset(int32_t preset, bool keep)
{
    if (preset < 0 || preset >= static_cast<int32_t>(std::size(kPresets)))
        return false;
    for (int32_t i = 0; i < 4; ++i)
        SetParam(i, kPresets[preset][i]);
    SetParam(4, keep ? 1 : 0);
    return true;
}

void CBehaviourSettingsMsg::Set(bool tether, int32_t length, bool first, bool abort)
{
    SetParam(0, first ? 1 : 0);
    SetParam(1, tether ? 1 : 0);
    SetParam(2, (length < kDerivedLengthLast || !tether) ? kNoTether : length);
    SetParam(3, abort ? 1 : 0);
    SetParam(4, 0);
}
