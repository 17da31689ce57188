#pragma once
// The console group "sound".
//
// TODO(sound): its commands (volumes, output, drivers, "revertchannels").
#include "input/CommandGroup.h"

class CSoundCommandGroup : public CCommandGroup {
public:
    CSoundCommandGroup() : CCommandGroup("sound") {}
};
