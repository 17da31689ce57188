// The in-game GUI's answers to clicks on the minimap: the camera goes to the cell, and the
// selection is ordered there as a right click on that ground would order it.
#include "hud/IngameGui.h"

#include "core/Fixed.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/TargetDefinitions.h"

void CIngameGui::CenterOnMapCell(int32_t x, int32_t z)
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    m_GameEngine->CenterCamera(FixedToFloat(x) * float(hm->GetTileSize(0)),
                               FixedToFloat(z) * float(hm->GetTileSize(2)), false);
}

void CIngameGui::OrderAtMapCell(int32_t x, int32_t z, bool doubleClick)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm || !m_InputEnabled)
        return;
    // Whatever the pointer hovered over in the view before, the map names bare ground.
    MouseTarget target;
    if (!hm->GetTargets().GetDefaultTarget(target))
        return;
    target.kind += MOUSE_TARGET_NO_OBJECT_BIT;
    ApplyMouseTarget(target);
    m_OrderTarget.m_WorldX = FixedToFloat(x) * float(hm->GetTileSize(0));
    m_OrderTarget.m_WorldY = 0.0f;
    m_OrderTarget.m_WorldZ = FixedToFloat(z) * float(hm->GetTileSize(2));
    IssueRightClickOrder(x, z, true, doubleClick);
}
