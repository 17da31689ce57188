#pragma once
// CGameView: the running game as the presentation draws it. The game engine is the simulation
// and names no class of the renderer; this reads it, finds its drawn world view
// (render/world/GameWorldView) and its camera, and hands out the drawn terrain, the world
// render and the render context. It holds nothing of its own, so one is made where it is
// needed: CGameView(game).GetTerrain(). A headless game has no drawn view: every answer is
// then none and drawing does nothing.
//
// Threads: main thread only.
class CGameEngine;
class CGameWorldView;
class CRenderContext;
class CRenderDevice;
class CTerrain;
class CWorldRender;

class CGameView {
public:
    explicit CGameView(const CGameEngine& game);

    // None when the game is headless.
    CGameWorldView* GetWorldView() const { return m_View; }
    CTerrain* GetTerrain() const;
    CRenderContext* GetRenderContext() const;
    CWorldRender* GetWorldRender() const;
    // One frame of the 3D world on the device, from the camera's eye and look-at.
    static void Render(CGameEngine& game, CRenderDevice& device);

private:
    CGameWorldView* m_View = nullptr;
};
