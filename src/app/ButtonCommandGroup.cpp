/*
 * Declares four console commands and carries them out on the in-game GUI. The constructor
 * registers them with their parameters, and Execute switches on the command's number. The enum
 * lists the commands in the order of the AddCommand calls, so a new one belongs at the same place
 * in both.
 */
#include "app/ButtonCommandGroup.h"

#include "hud/BuildingPlacementLayer.h"
#include "hud/IngameGui.h"
#include "hud/ToolbarPanel.h"

namespace {
namespace toolbar_group {
enum ButtonCommand : int32_t { kButton, kStatusButton, kBuildButton, kRotateBuilding };
}  // namespace toolbar_group
}  // namespace

CButtonCommandGroup::CButtonCommandGroup(const std::string& name, CIngameGui* gui) : CCommandGroup(name), m_Gui(gui)
{
    // The number matches the AddParam calls that follow: 1 with a buttonguid, 0 for
    // rotatebuilding.
    AddCommand("button", 1);
    AddParam("buttonguid", PARAM_INT);
    AddCommand("statusbutton", 1);
    AddParam("buttonguid", PARAM_INT);
    AddCommand("buildbutton", 1);
    AddParam("buttonguid", PARAM_INT);
    AddCommand("rotatebuilding", 0);
}

std::string CButtonCommandGroup::Execute(int32_t commandId)
{
    using namespace toolbar_group;
    int32_t guid = 0;
    // Read ahead of the switch for every command, though the rotatebuilding case makes no use of
    // it.
    GetIntParam(0, guid);
    switch (commandId) {
    // As if the player clicked the button of that message on the toolbar.
    case kButton:
        if (CToolbarPanel* toolbar = m_Gui->GetToolbarPanel())
            toolbar->ClickButtonByMsg(guid);
        return "ok";
    case kStatusButton:
        if (CToolbarPanel* toolbar = m_Gui->GetToolbarPanel())
            toolbar->ClickStatusButton(guid);
        return "ok";
    case kBuildButton:
        m_Gui->SelectBuildButton(guid);
        return "ok";
    case kRotateBuilding:
        // Only while a building is being placed; otherwise there is nothing to turn.
        if (CBuildingPlacementLayer* layer = m_Gui->GetBuildingPlacementLayer()) {
            int32_t block[] = {PLACEMENT_ROTATE, 0};
            layer->OnMessage(block);
        }
        return "ok";
    default:
        // An unknown number gives an empty reply instead of "ok".
        return std::string();
    }
}
