#pragma once
// The root of the console's command tree: the commands that drive the program as a whole
// (levels, camera recording, logging, display mode, fades, the console's own bindings,
// scripts and log file, whole-state saves). Every other group hangs below it.
#include "input/CommandGroup.h"

class CMainControl;

class CGeneralCommandGroup : public CCommandGroup {
public:
    explicit CGeneralCommandGroup(CMainControl* control);
    CMainControl* GetMainControl() const { return m_pMainControl; }

    // The reply of a command whose subsystem does not exist yet.
    static std::string NotAvailable(const char* command);

    using Command = CommandTableRow<CGeneralCommandGroup>;
    // The group's commands in the order of their numbers.
    static std::span<const Command> Commands();

protected:
    std::string Execute(int32_t commandId) override;

private:
    static std::string Quit(CGeneralCommandGroup& group, const Command& row);
    std::string LoadMultiplayer();
    std::string SerializeState();
    std::string ListTextures();

    CMainControl* m_pMainControl;
};
