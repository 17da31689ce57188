/*
 * Turns pointer events into message blocks for the listeners and draws the castle plan with the
 * current tool over the 3D view. The block of a pointer move also carries the answer back, which
 * places and colours the marker until the next move. m_PatternMsg chooses between the marker and
 * the preview model of the shared mouse pointer, so SetPattern changes both together. The plan is
 * read from the castle lots on each draw and is not stored here.
 */
#include "hud/PatternPlacementLayer.h"

#include "engine/object3d/3DObject.h"
#include "game/GameEngine.h"
#include "hud/HudPicking.h"
#include "gui/MousePointer.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/ProjectCatalog.h"
#include "render/effects/GroundDecal.h"
#include "render/handles/RenderContext.h"
#include "render/world/GameView.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternRecords.h"
#include "world/WallLineTools.h"

namespace {
constexpr float kPatternWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kPatternRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
// The plan's squares leave a gap between neighbouring cells.
constexpr float kPlanHalfShare = 0.4f;
}  // namespace

CPatternPlacementLayer::CPatternPlacementLayer(CGameEngine* engine, std::unique_ptr<CGroundDecal> marker)
    : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1), m_Marker(std::move(marker)), m_Engine(engine)
{
    m_Name = "PatternPlacementLayer";
}

CPatternPlacementLayer::~CPatternPlacementLayer()
{
    // The preview belongs to the shared pointer, which outlives this layer, so a chosen tool's
    // model would stay visible if it were not hidden here.
    if (m_PatternMsg != -1)
        MousePointer().SetPreviewVisible(false);
}

bool CPatternPlacementLayer::OnLClick(const GuiPoint& pos)
{
    // Listeners get screen coordinates, while widget events arrive in design units.
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    int32_t block[] = {PATTERN_CLICK, 3, p.x, p.y, m_PatternMsg};
    NotifyListeners(block);
    return true;
}

bool CPatternPlacementLayer::OnRClick(const GuiPoint&)
{
    int32_t block[] = {PATTERN_RIGHT_CLICK, 1, m_PatternMsg};
    NotifyListeners(block);
    return true;
}

bool CPatternPlacementLayer::OnMouseMove(const GuiPoint& pos)
{
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    int32_t block[] = {PATTERN_MOVED, 4, p.x, p.y, 0, m_PatternMsg};
    NotifyListeners(block);
    // Read only after the listeners ran: entries 2 and 3 went out as the screen position and come
    // back as the marker's x and z. Entry 4 goes out as 0, so the cell counts as refused unless a
    // listener allows it.
    m_MarkerPos[0] = float(block[2]);
    m_MarkerPos[1] = 0.0f;
    m_MarkerPos[2] = float(block[3]);
    m_Allowed = block[4] != 0;
    return true;
}

void CPatternPlacementLayer::SetPattern(int32_t message, CGameEngine* engine)
{
    m_PatternMsg = message;
    CMousePointer& pointer = MousePointer();
    if (message == -1) {
        pointer.SetPreviewVisible(false);
        pointer.SetPreviewTint(kPatternWhite[0], kPatternWhite[1], kPatternWhite[2], kPatternWhite[3]);
        return;
    }
    const ProjectObjectEntry* type = engine ? engine->FindObjectType(message) : nullptr;
    if (!type)
        return;
    CRenderContext* render = CGameView(*engine).GetRenderContext();
    C3DObject* model = render ? render->LoadSharedModel(type->m_FileName) : nullptr;
    if (!model) {
        // A model that can't be loaded is reported as a right click. m_PatternMsg is already set,
        // so the block names the failed tool; the position is ignored.
        OnRClick(GuiPoint{0, 0});
        return;
    }
    // The model is shared through the render context, so the pointer only borrows it. This call
    // turns the tint white, so the red tint has to be set after it.
    pointer.SetPreviewObject(CModelRef::Borrowed(model));
    pointer.SetPreviewVisible(true);
    pointer.SetPreviewTint(kPatternRed[0], kPatternRed[1], kPatternRed[2], kPatternRed[3]);
    const Vector3& at = pointer.GetWorldPosition();
    // The heading goes back to 0, so the turn of an earlier preview does not carry over.
    pointer.SetWorldPosition(at.x, at.y, at.z, 0.0f);
    SetVisible(1);
}

void CPatternPlacementLayer::ParkMarker()
{
    m_MarkerPos[0] = PARKED;
    m_MarkerPos[1] = 0.0f;
    m_MarkerPos[2] = PARKED;
}

void CPatternPlacementLayer::DrawContent(const GuiRect&)
{
    // Stays in scope to the end of the function, because DrawPreview expects the camera's
    // transforms on the device.
    CHudCameraScope camera(m_Engine);
    // DrawPlan uses the marker without testing it and relies on this check.
    if (!camera.Device() || !m_Marker)
        return;
    DrawPlan();
    if (m_PatternMsg == -1)
        m_Marker->DrawProjected(m_MarkerPos[0], 0.0f, m_MarkerPos[2], 0.0f, m_Allowed ? ALLOWED_COLOUR : REFUSED_COLOUR,
                                MARKER_HALF_SIZE, MARKER_HALF_SIZE, false);
    else
        MousePointer().DrawPreview(*camera.Device());
}

void CPatternPlacementLayer::DrawPlan()
{
    const CHandleManager* hm = m_Engine ? m_Engine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const CCastleLots& lots = hm->Castle().Lots();
    const int32_t slot = lots.GetLineToolMode();
    const CastleLot* lot = lots.GetLot(slot);
    // The accesses by slot and owner further down rely on a lot having been found here.
    if (!lot || !lot->planner)
        return;
    const CCastlePlanner& planner = *lot->planner;
    const float side = float(CASTLE_CELL_SIDE);
    const float tileX = float(hm->GetTileSize(0)), tileZ = float(hm->GetTileSize(2));
    // Draws one cell as a flat square around its middle. Columns run towards larger x, rows
    // towards smaller z. With a side of 4 tiles of 10 units, left 20 and bottom 40, row 1, column
    // 2 has its middle at x = (20 + 8 + 2) * 10 = 300 and z = (40 - 4 - 2) * 10 = 340; the half
    // size is 16, so 32 of the cell's 40 units are filled.
    auto square = [&](const CastleCell& c, uint32_t colour) {
        const float x = (float(planner.GetBuildingArea().left) + side * float(c.column) + side / 2.0f) * tileX;
        const float z = (float(planner.GetBuildingArea().bottom) - side * float(c.row) - side / 2.0f) * tileZ;
        m_Marker->DrawProjected(x, 0.0f, z, 0.0f, colour, side * tileX * kPlanHalfShare, side * tileZ * kPlanHalfShare,
                                false);
    };
    for (int32_t row = 0; row < planner.GetRows(); ++row)
        for (int32_t column = 0; column < planner.GetColumns(); ++column)
            if (planner.IsPlanned(row, column) && !planner.IsBuilt(row, column))
                square({row, column}, PLANNED_COLOUR);
    // Corners planned anew and planned towers and stairs on standing walls.
    if (lot->owner >= 0) {
        // An entry is drawn only while its pattern exists and the planner's matrix still holds its
        // id at that cell. The cell is validated before the matrix is read.
        for (int32_t pid : lots.AddPatternLists()[lot->owner])
            if (const CPattern* pattern = hm->Castle().PatternEngine().FindPattern(pid))
                if (planner.IsValidCell(pattern->m_row, pattern->m_col) && planner.GetMatrixCell(pattern->m_row, pattern->m_col) == pid)
                    square({pattern->m_row, pattern->m_col}, PLANNED_COLOUR);
        // The list belongs to the owner and can hold requests of other lots, so they are filtered
        // by slot.
        for (const AddTowerRequest& r : lots.AddTowerLists()[lot->owner])
            if (r.LineToolID == slot)
                square({r.row, r.col}, PLANNED_COLOUR);
    }
    // The line from its last click to the cell under the pointer, where the tool may lay it.
    const IntXY& last = lots.LineToolLastClicks()[slot];
    CastleCell at;
    // The line needs the line tool, an earlier click (a negative x means none) and a cell under
    // the pointer, which GetToolCell writes into at.
    if (m_PatternMsg != -1 || last.x < 0 || !hm->Castle().GetToolCell(at.row, at.column))
        return;
    // A CastleCell starts with its row, so last.x is the row and last.y the column. Cells are
    // tested one by one: a forbidden cell leaves a gap and the rest of the line still shows.
    for (const CastleCell& c : WallLineCells({last.x, last.y}, at))
        if (MayPlanWallCell(*hm, slot, c))
            square(c, LINE_COLOUR);
}
