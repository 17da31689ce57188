#pragma once
// The console group "sound": the sound manager's drivers, output and music within reach of
// the console. It lives below the root as long as the root.
#include "input/CommandGroup.h"

class CSoundCommandGroup : public CCommandGroup {
public:
    CSoundCommandGroup();

protected:
    std::string Execute(int32_t commandId) override;
};
