/*
 * Ties console commands to the menu manager. RegisterMenuCommands builds the group tree and hands
 * its ownership to the parent; a command then reaches Execute by its number, which passes the
 * dialog name on to the manager.
 */
#include "app/MenuCommandGroups.h"

#include "gui/MenuManager.h"

namespace {
// The values are the command ids Execute gets, so they must keep the order of the AddCommand calls
// in the constructor.
enum DialogCommand : int32_t { kShow, kHide };
constexpr const char* kMenuGroupName = "MENU";
}  // namespace

void RegisterMenuCommands(CCommandGroup& parent, CMenuManager& manager)
{
    auto menu = std::make_unique<CDialogCommandGroup>(kMenuGroupName, &manager);
    menu->AddSubGroup(std::make_unique<CListenerCommandGroup>("LISTENER"));
    parent.AddSubGroup(std::move(menu));
}

void UnregisterMenuCommands(CCommandGroup& parent)
{
    parent.RemoveSubGroup(kMenuGroupName);
}

CDialogCommandGroup::CDialogCommandGroup(const std::string& name, CMenuManager* manager)
    : CCommandGroup(name), m_Manager(manager)
{
    AddCommand("Show", 1);
    AddParam("Dialogname", PARAM_STRING);
    AddCommand("Hide", 1);
    AddParam("Dialogname", PARAM_STRING);
}

std::string CDialogCommandGroup::Execute(int32_t commandId)
{
    std::string dialog;
    GetStringParam(0, dialog);
    switch (commandId) {
    case kShow:
        m_Manager->OpenDialog(dialog, true);
        return "ok";
    case kHide:
        m_Manager->CloseDialog(dialog, true);
        return "ok";
    default:
        return "unknown command";
    }
}
