/*
 * Finds the drawn side of a running game by dynamic_cast and passes null on where there is none.
 * For a frame the camera applies itself to the device first, the game is told if it moved by
 * itself, and only then is the pending terrain flag taken and the world drawn.
 */
#include "render/world/GameView.h"

#include <cstdint>

#include "game/GameEngine.h"
#include "render/world/DrawnCamera.h"
#include "render/world/GameWorldView.h"

CGameView::CGameView(const CGameEngine& game) : m_View(dynamic_cast<CGameWorldView*>(game.GetWorldView())) {}

CTerrain* CGameView::GetTerrain() const
{
    return m_View ? m_View->GetTerrain() : nullptr;
}

CRenderContext* CGameView::GetRenderContext() const
{
    return m_View ? m_View->GetRenderContext() : nullptr;
}

CWorldRender* CGameView::GetWorldRender() const
{
    return m_View ? m_View->GetWorldRender() : nullptr;
}

void CGameView::Render(CGameEngine& game, CRenderDevice& device)
{
    CGameWorldView* view = CGameView(game).GetWorldView();
    if (!view || !view->GetWorldRender())
        return;
    IGameCamera* camera = game.GetCamera();
    if (auto* drawn = dynamic_cast<IDrawnCamera*>(camera); drawn && drawn->Apply(device))
        game.SetNewCamera();
    view->Render(device, camera, game.TakeUpdateTerrain(), uint32_t(game.GetTimeElapsed()));
}
