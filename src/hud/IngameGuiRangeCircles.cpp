// The in-game GUI draws the range of the first selected object every frame, turned and moved
// by a facing the player drags for it.
#include "hud/IngameGui.h"

#include "game/GameEngine.h"
#include "hud/HudPicking.h"
#include "hud/RangeDrag.h"
#include "objects/HandleManager.h"
#include "render/world/GameView.h"

void CIngameGui::DrawRangeCircles()
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    CHandle* first = FirstSelected();
    if (!hm || !first)
        return;
    CHudCameraScope camera(m_GameEngine);
    CRenderDevice* device = camera.Device();
    if (!device)
        return;
    if (!m_RangeCircles)
        m_RangeCircles = std::make_unique<CRangeCircles>(CGameView(*m_GameEngine).GetTerrain(), float(hm->GetTileSize(0)),
                                                         float(hm->GetTileSize(2)));
    DrawRangeFor(*m_RangeCircles, *device, m_OrderTarget, first);
}
