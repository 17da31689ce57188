#pragma once
// The console's root group, whose commands reach the main control, the settings, the
// logger and the render device.
//
// TODO(input): its commands ("makeavi", "run", "Exit", "ScreenResolution", "saveinifile", ...).
#include "input/CommandGroup.h"

class CMainControl;

class CGeneralCommandGroup : public CCommandGroup {
public:
    explicit CGeneralCommandGroup(CMainControl* control) : CCommandGroup("general"), m_pMainControl(control) {}
    CMainControl* GetMainControl() const { return m_pMainControl; }

private:
    CMainControl* m_pMainControl;
};
