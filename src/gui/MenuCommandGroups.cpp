/*
 * Turns the console commands Show and Hide into opening and closing a named dialog through the
 * menu manager.
 */
#include "gui/MenuCommandGroups.h"

#include "gui/MenuManager.h"

namespace {
// Execute compares these with the command id, so their order has to follow the AddCommand calls in
// the constructor.
enum DialogCommand : int32_t { kShow, kHide };
}  // namespace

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
