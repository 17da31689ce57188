/*
 * Hosts the minimap in a HUD panel and turns mouse input on it into messages. Update creates the
 * CMinimap once the terrain is there and keeps its fog passes going; DrawContent places the map
 * and adds dots and camera outline. Clicks and drags are converted to map cells through the
 * transform of the last drawing, and listeners receive them as a message block.
 */
#include "hud/MinimapWidget.h"

#include "core/Fixed.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/LevelServices.h"
#include "gui/GuiClock.h"
#include "gui/GuiDraw.h"
#include "hud/HudPicking.h"
#include "hud/Minimap.h"
#include "hud/MinimapDots.h"
#include "objects/HandleManager.h"
#include "render/terrain/Terrain.h"
#include "render/world/GameView.h"

#include <cmath>

CMinimapWidget::CMinimapWidget(int left, int top, int right, int bottom, CGameEngine* engine, int visible)
    : CHudPanel(GuiRect{left, top, right, bottom}, visible), m_GameEngine(engine)
{
}

CMinimapWidget::~CMinimapWidget() = default;

void CMinimapWidget::Update()
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    // Tried again at each update until a terrain with cells exists and the level allows a minimap.
    // RefreshAll puts the fog in before the first drawing, as the new textures start unfogged.
    if (!m_Minimap) {
        const CTerrain* terrain = CGameView(*m_GameEngine).GetTerrain();
        ILevelServices* services = m_GameEngine->GetLevelServices();
        if (!terrain || terrain->GetDimX() <= 0 || (services && !services->IsMinimapEnabled()))
            return;
        m_Minimap = std::make_unique<CMinimap>(GuiDevice(), *terrain, &m_GameEngine->GetProjectCatalog(), *hm);
        m_Minimap->RefreshAll();
    }
    m_Minimap->Advance(m_GameEngine->GetTimeElapsed() / GAME_STEP_MS);
}

float CMinimapWidget::CameraHeading() const
{
    const IGameCamera* camera = m_GameEngine ? m_GameEngine->GetCamera() : nullptr;
    if (!camera)
        return 0.0f;
    const Vector3 eye = camera->GetEye(), at = camera->GetLookAt();
    const float dx = at.x - eye.x, dz = at.z - eye.z;
    // A camera looking straight down has no direction on the map, so the heading falls back to 0.
    if (dx == 0.0f && dz == 0.0f)
        return 0.0f;
    // Looking east (+x) the east lies at the top of the map.
    return -std::atan2(dx, dz);
}

void CMinimapWidget::LayOut()
{
    if (!m_Minimap)
        return;
    const GuiRect r = GetScreenClientRect();
    const GuiPoint size = DesignToScreenPoint(MAP_DESIGN_SIZE, MAP_DESIGN_SIZE);
    const float cx = float(r.left + (r.right - r.left) / 2), cy = float(r.top + (r.bottom - r.top) / 2);
    // The map fills the same design size whatever its cell count: 200 pixels over 100 cells give 2
    // pixels per cell.
    m_Minimap->DrawMap(cx, cy, float(size.x) / float(m_Minimap->GetWidth()),
                       float(size.y) / float(m_Minimap->GetHeight()), CameraHeading());
}

void CMinimapWidget::DrawContent(const GuiRect& clip)
{
    (void)clip;
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm || !m_Minimap)
        return;
    // Must come first: dots and outline read the transform it stores.
    LayOut();
    const uint32_t now = GuiTickCount();
    // The first drawing ages nothing. Unsigned subtraction stays right when the tick count wraps:
    // from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const int32_t elapsed = m_LastDrawMs == 0 ? 0 : int32_t(now - m_LastDrawMs);
    m_LastDrawMs = now;
    DrawMinimapDots(*hm, *m_Minimap, elapsed);
    CMinimap& map = *m_Minimap;
    WithCameraTransforms(m_GameEngine, [&map] { map.DrawCameraOutline(); });
}

// Takes design coordinates and gives cells in fixed point; off the map x and z stay untouched.
bool CMinimapWidget::MapCellAt(const GuiPoint& pos, int32_t& x, int32_t& z) const
{
    if (!m_Minimap)
        return false;
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    float cellX = 0.0f, cellZ = 0.0f;
    if (!m_Minimap->ScreenToMap(float(p.x), float(p.y), cellX, cellZ))
        return false;
    x = FloatToFixed(cellX);
    z = FloatToFixed(cellZ);
    return true;
}

bool CMinimapWidget::NotifyCentre(const GuiPoint& pos)
{
    // A click beside the turned map sends nothing but still returns true.
    int32_t x = 0, z = 0;
    if (MapCellAt(pos, x, z)) {
        int32_t block[] = {MINIMAP_CENTER, 2, x, z};
        NotifyListeners(block);
    }
    return true;
}

bool CMinimapWidget::NotifyOrder(int32_t id, const GuiPoint& pos)
{
    int32_t x = 0, z = 0;
    if (MapCellAt(pos, x, z)) {
        // The second entry counts the parameters that follow it, here three.
        int32_t block[] = {id, 3, x, z, 1};
        NotifyListeners(block);
    }
    return true;
}

bool CMinimapWidget::OnLClick(const GuiPoint& pos) { return NotifyCentre(pos); }

bool CMinimapWidget::OnMouseMove(const GuiPoint& pos)
{
    // Dragging with the left button held sends a new centre at each move over the map.
    if (IsLButtonPressed())
        NotifyCentre(pos);
    return true;
}

bool CMinimapWidget::OnRClick(const GuiPoint& pos) { return NotifyOrder(MINIMAP_ORDER, pos); }

bool CMinimapWidget::OnRButtonDblClk(const GuiPoint& pos) { return NotifyOrder(MINIMAP_ORDER_DIRECT, pos); }
