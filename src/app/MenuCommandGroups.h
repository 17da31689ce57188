#pragma once
// The console groups of the menus: "MENU" opens and closes pages by name, and below it the
// page listener's "LISTENER", which has no commands of its own. The application hangs them
// into its console tree, so that the GUI needs nothing of the console.
#include "input/CommandGroup.h"

class CMenuManager;

class CDialogCommandGroup : public CCommandGroup {
public:
    CDialogCommandGroup(const std::string& name, CMenuManager* manager);

protected:
    std::string Execute(int32_t commandId) override;

private:
    CMenuManager* m_Manager;
};

class CListenerCommandGroup : public CCommandGroup {
public:
    explicit CListenerCommandGroup(const std::string& name) : CCommandGroup(name) {}

protected:
    std::string Execute(int32_t) override { return std::string(); }
};

// Puts "MENU" (with "LISTENER" below it) under parent; take it away before the manager goes.
void RegisterMenuCommands(CCommandGroup& parent, CMenuManager& manager);
void UnregisterMenuCommands(CCommandGroup& parent);
