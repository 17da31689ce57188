#pragma once
// The console groups of the menus: "MENU" opens and closes pages by name, and below it the
// page listener's "LISTENER", which has no commands of its own.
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
