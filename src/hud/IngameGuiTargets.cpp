// CIngameGui: the target layers. A TARGET button of the toolbar opens the order layer, whose
// chosen target becomes the order of the selection; the target-pick tool's button opens the
// pick layer, whose click is posted as the pick.
#include "hud/IngameGui.h"
#include "hud/PatternPlacementLayer.h"

#include "core/Fixed.h"
#include "game/GameEngine.h"
#include "hud/GameViewLayer.h"
#include "gui/MousePointer.h"
#include "hud/TargetLayers.h"
#include "hud/ToolbarPanel.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PlayerCommandIds.h"

#include <algorithm>

namespace {

constexpr int32_t kTargetPickButton = 330;
constexpr int32_t kTargetPointerNormal = 7;
const char* const kTargetControlKey = "KD_CONTROL_BUTTON";
const char* const kTargetAltKey = "KD_ALT_BUTTON";

}  // namespace

void CIngameGui::StartTargetOrder(int32_t message, bool execute, uint32_t flags)
{
    if (!m_GameViewLayer)
        return;
    if (!m_TargetOrderLayer) {
        auto layer = std::make_unique<CTargetOrderLayer>(m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr,
                                                         [this]() { return m_Picking.get(); });
        m_TargetOrderLayer = m_GameViewLayer->Add(std::move(layer));
    } else if (m_TargetOrderLayer->GetMessage() != message) {
        ReleaseButton(m_Toolbar, m_TargetOrderLayer->GetMessage());
        m_TargetOrderLayer->Deactivate();
    } else if (!execute) {
        // The pressed button switched off again: the mode ends with it.
        m_TargetOrderLayer->Deactivate();
    }
    if (!execute)
        return;
    ButtonDef def;
    def.buttonMsg = message;
    def.flags = flags;
    m_TargetOrderLayer->Activate(message, &def);
}

void CIngameGui::EndTargetOrder()
{
    if (m_TargetOrderLayer)
        m_TargetOrderLayer->Deactivate();
    MousePointer().SetPointer(kTargetPointerNormal);
    MousePointer().SetColor(0);
    if (m_Toolbar)
        m_Toolbar->Refresh(CToolbarPanel::SECTION_COMMANDS);
}

void CIngameGui::OnTargetChosen(const int32_t* block)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    const int32_t count = block[1];
    // An order for one named unit comes from the game itself (a new unit sent on from its
    // meeting point), not from the player's hand: it leaves a target mode he has open alone.
    const bool single = count >= 6 && (uint8_t(block[2]) & TargetOrder::TARGET_SINGLE) != 0;
    // A paused game gives no orders; a short block is no target.
    if (!hm || count < 6 || (!single && !m_InputEnabled)) {
        EndTargetOrder();
        return;
    }
    TargetOrder& o = m_OrderTarget;
    o.m_Flags = uint8_t(block[2]);
    o.m_GuiCommand = block[3];
    o.m_TargetHID = block[4];
    o.m_MapX = block[5];
    o.m_MapZ = block[6];
    o.m_SingleHID = block[7];
    o.m_RememberedTarget = false;
    o.m_MouseMode = m_TargetOrderLayer ? m_TargetOrderLayer->GetRule() : nullptr;
    // A walk goes to the cell's world point.
    o.m_WorldX = FixedToFloat(o.m_MapX) * float(std::max(hm->GetTileSize(0), 1));
    o.m_WorldY = 0.0f;
    o.m_WorldZ = FixedToFloat(o.m_MapZ) * float(std::max(hm->GetTileSize(2), 1));
    MousePointer().SetPointer(kTargetPointerNormal);
    CCommandController& controller = *m_CommandController;
    controller.ClearSelection();
    if (single) {
        controller.AddSelected(o.m_SingleHID);
        controller.IssueOrder(o, 0);
        return;
    }
    bool foreign = false;
    for (CHandle* h : hm->GetSelection().GetSelected()) {
        foreign = foreign || (h->GetHandleList() != Player() && !OrdersForeignUnits());
        controller.AddSelected(h->GetHID());
    }
    const int32_t orderFlags = KeyHeld(kTargetControlKey) || KeyHeld(kTargetAltKey) ? CCommandController::ORDER_MODIFIER : 0;
    // Another player's objects take no orders from here.
    if (!foreign && hm->GetSelection().GetSelectionCount() > 0)
        controller.IssueOrder(o, orderFlags);
    EndTargetOrder();
}

void CIngameGui::EnterTargetPick(bool on)
{
    if (!on) {
        LeaveTargetPick();
        return;
    }
    if (m_PatternLayer)
        m_PatternLayer->ParkMarker();
    if (!m_TargetPickLayer && m_GameViewLayer)
        m_TargetPickLayer = m_GameViewLayer->Add(std::make_unique<CTargetPickLayer>());
    if (m_TargetPickLayer)
        m_TargetPickLayer->Show();
}

void CIngameGui::LeaveTargetPick()
{
    if (!m_TargetPickLayer || !m_TargetPickLayer->IsVisible())
        return;
    m_TargetPickLayer->Hide();
    ReleaseButton(m_GameViewLayer, kTargetPickButton);
}

void CIngameGui::PostTargetPick()
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm || !m_InputEnabled)
        return;
    const PointerPos at = MousePointer().GetPosition();
    Vector3 world;
    // Past the map's edge there is nothing to pick.
    if (!m_Picking->GroundPointAt(at.x, at.y, world))
        return;
    CHandle* h = m_Picking->PickHandleAt(at.x, at.y, true);
    Post({PCMD_TOGGLE_PLANNED_REMOVAL, 4, int32_t(world.x), int32_t(world.z), h ? int32_t(h->GetHID()) : -1, Player()});
}
