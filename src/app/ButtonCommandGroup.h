#pragma once
// The console group "TOOLBAR" below "Game": the in-game GUI's build menu and building
// placement within reach of the console.
#include "input/CommandGroup.h"

class CIngameGui;

class CButtonCommandGroup : public CCommandGroup {
public:
    CButtonCommandGroup(const std::string& name, CIngameGui* gui);

protected:
    std::string Execute(int32_t commandId) override;

private:
    CIngameGui* m_Gui;
};
