#pragma once
// The walking behaviour's settings (message 0x2100): whether it keeps to a tether, its length,
// and whether the current work is aborted.
#include "objects/Msg.h"

class CBehaviourSettingsMsg : public CMsg {
public:
    CBehaviourSettingsMsg();
    explicit CBehaviourSettingsMsg(CMessageBlock* foreign) : CMsg(foreign) {}
    // Presets 0..4; false (nothing changed) for another preset.
    bool SetPreset(int32_t preset, bool keep);
    // A length below -2, or any length without the tether, becomes -1 (none).
    void Set(bool tether, int32_t length, bool first, bool abort);
};
