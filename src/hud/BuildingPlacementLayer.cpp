/*
 * Turns mouse and key input into placement notifications that carry the current type and rotation,
 * and draws the preview for them. SetBuilding starts a placement by resetting the rotation,
 * loading the model and deciding whether a footprint is drawn; Leave ends it. The preview object
 * is handed to the shared mouse pointer, and m_Model is only a plain pointer that tells whether
 * that object is still this layer's own. DrawContent therefore goes through LoadPreview on each
 * draw before it uses m_Model.
 */
#include "hud/BuildingPlacementLayer.h"

#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"
#include "game/GameEngine.h"
#include "hud/HudPicking.h"
#include "gui/MousePointer.h"
#include "gui/KeyChord.h"
#include "objects/HandleManager.h"
#include "objects/HandleType.h"
#include "objects/ProjectCatalog.h"
#include "objects/PropertyIds.h"
#include "path/StepHelpers.h"
#include "render/effects/GroundDecal.h"
#include "render/handles/RenderContext.h"
#include "engine/models/ModelManager.h"
#include "render/world/GameView.h"

namespace {

constexpr float kLayerFixedOne = 4096.0f;
constexpr float kLayerRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr uint32_t kEscapeKey = 0x1B;
constexpr int32_t kAnimatedPreviewAnimation = 60;
constexpr float kAnimatedPreviewSpeed = 128.0f;

}  // namespace

CBuildingPlacementLayer::CBuildingPlacementLayer(CGameEngine* engine, std::unique_ptr<CGroundDecal> footprint)
    : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 0), m_Footprint(std::move(footprint)),
      m_Engine(engine)
{
    m_Name = "BuildingPlacementLayer";
}

CBuildingPlacementLayer::~CBuildingPlacementLayer()
{
    MousePointer().SetPreviewVisible(false);
    // The pointer is shared, so its object is cleared only while it is still the one this layer
    // set.
    if (m_Model && MousePointer().GetPreviewObject() == m_Model)
        MousePointer().SetPreviewObject(CModelRef());
}

int CBuildingPlacementLayer::Notify4(int32_t id, int32_t x, int32_t y)
{
    // The four parameters are x, y, the type and the rotation in 20.12 fixed point. Mouse events
    // pass screen coordinates, already converted from design coordinates.
    int32_t block[] = {id, 4, x, y, m_Guid, m_Rotation};
    return NotifyListeners(block);
}

bool CBuildingPlacementLayer::OnLClick(const GuiPoint& pos)
{
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    Notify4(PLACEMENT_CLICKED, p.x, p.y);
    return true;
}

bool CBuildingPlacementLayer::OnRClick(const GuiPoint&)
{
    int32_t block[] = {PLACEMENT_CANCELLED, 0};
    NotifyListeners(block);
    return true;
}

bool CBuildingPlacementLayer::OnRButtonDblClk(const GuiPoint& pos)
{
    return OnRClick(pos);
}

bool CBuildingPlacementLayer::OnMouseMove(const GuiPoint& pos)
{
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    Notify4(PLACEMENT_MOVED, p.x, p.y);
    return true;
}

bool CBuildingPlacementLayer::OnKey(const CKeyChord* chord, char16_t character)
{
    // Escape leaves the placement as a right click does.
    if (IsVisible() && (character == kEscapeKey || (chord && chord->GetText() == "Escape"))) {
        OnRClick(GuiPoint{0, 0});
        return true;
    }
    return false;
}

bool CBuildingPlacementLayer::OnMessage(int32_t* block)
{
    if (!block || block[0] != PLACEMENT_ROTATE)
        return false;
    // A hidden layer does not turn anything, yet the message still counts as handled.
    if (IsVisible())
        Rotate();
    return true;
}

void CBuildingPlacementLayer::Rotate()
{
    m_Rotation = (m_Rotation + QUARTER_TURN) % WHOLE_TURN;
    // The 0, 0 is no pointer position; this block is sent so that listeners learn the new rotation
    // without waiting for a mouse move.
    Notify4(PLACEMENT_MOVED, 0, 0);
}

void CBuildingPlacementLayer::SetBuilding(int32_t guid)
{
    SetKeyboardFocus();
    m_Guid = guid;
    m_Rotation = 0;
    m_ShowFootprint = false;
    // A site without a model of its own must not bring back the last building's preview.
    m_ModelName.clear();
    CMousePointer& pointer = MousePointer();
    // These types get no preview: the model name stays empty, so LoadPreview fails and DrawContent
    // stops at once, while clicks and moves are still reported.
    if (CHandleManagerGuids::IsAreaBlockingPatternGuid(guid)) {
        m_Model = nullptr;
        pointer.SetPreviewVisible(false);
        pointer.SetPreviewTint(kLayerRed[0], kLayerRed[1], kLayerRed[2], kLayerRed[3]);
        SetVisible(1);
        return;
    }
    const ProjectObjectEntry* type = m_Engine ? m_Engine->FindObjectType(guid) : nullptr;
    if (!type)
        return;
    // Without this reset LoadPreview would find the previous building's model still on the pointer
    // and return early without loading the new one.
    m_Model = nullptr;
    m_ModelName = type->m_FileName;
    LoadPreview();
    pointer.SetPreviewTint(kLayerRed[0], kLayerRed[1], kLayerRed[2], kLayerRed[3]);
    const Vector3& at = pointer.GetWorldPosition();
    pointer.SetWorldPosition(at.x, at.y, at.z, 0.0f);
    const CHandleManager* hm = m_Engine->GetHandleManager();
    const CHandleType* handleType = hm ? hm->GetTypeCatalog().GetHandleType(guid) : nullptr;
    // The footprint is left out for pattern variants, the two GUID groups and types with the siege
    // engine property. A missing handle type counts as not having that property.
    if (hm && CHandleManagerGuids::GetPatternVariant(guid) == -1 && !CHandleManagerGuids::IsGuidGroup4900(guid) &&
        !CHandleManagerGuids::IsGuidGroup1810(guid) && !(handleType && handleType->FindProperty(PROPERTY_SIEGE_ENGINE, 0xFFFFFFFFu))) {
        m_ShowFootprint = true;
        m_HalfTileX = float(hm->GetTileSize(0)) / 2.0f;
        m_HalfTileZ = float(hm->GetTileSize(2)) / 2.0f;
    }
    SetVisible(1);
}

void CBuildingPlacementLayer::Leave()
{
    SetVisible(0);
    MousePointer().SetPreviewVisible(false);
}

bool CBuildingPlacementLayer::LoadPreview()
{
    CMousePointer& pointer = MousePointer();
    // If the pointer's preview has been replaced in the meantime, the comparison fails and a new
    // instance is loaded.
    if (m_Model && pointer.GetPreviewObject() == m_Model)
        return true;
    m_Model = nullptr;
    if (!m_Engine || m_ModelName.empty())
        return false;
    // An instance of its own from the models the world draws with.
    CRenderContext* render = CGameView(*m_Engine).GetRenderContext();
    CModelManager* models = render ? render->GetModelManager() : nullptr;
    CModelRef model = models ? CModelRef::Adopt(models->CreateObject(m_ModelName, 0, 0)) : CModelRef();
    if (!model)
        return false;
    if (CHandleManagerGuids::IsGuidGroup4900(m_Guid))
        model->StartAnimation(kAnimatedPreviewAnimation, kAnimatedPreviewSpeed, true, 0);
    // The plain pointer has to be taken before the move, which hands the reference to the mouse
    // pointer.
    m_Model = model.Get();
    pointer.SetPreviewObject(std::move(model));
    pointer.SetPreviewVisible(true);
    return true;
}

void CBuildingPlacementLayer::DrawContent(const GuiRect&)
{
    if (!LoadPreview())
        return;
    CHudCameraScope camera(m_Engine);
    CRenderDevice* device = camera.Device();
    const CHandleManager* hm = m_Engine ? m_Engine->GetHandleManager() : nullptr;
    if (!device || !hm)
        return;
    CMousePointer& pointer = MousePointer();
    // The snapped position is also used for the footprint, so that it lies under the drawn model.
    const Vector3 p = pointer.SnapPreviewToGrid(float(hm->GetTileSize(0)), float(hm->GetTileSize(2)));
    pointer.DrawPreview(*device);
    if (!m_Footprint || !m_ShowFootprint)
        return;
    Matrix4 turn, move, world;
    // The rotation comes before the translation, so the building turns about its own origin. One
    // quarter turn is 6433 / 4096, about 1.5706 radians.
    Mat4RotationY(turn, float(m_Rotation) / kLayerFixedOne);
    Mat4Translation(move, p.x, p.y, p.z);
    Mat4Multiply(world, turn, move);
    int32_t rect[4] = {};
    if (!GetHelperGridRect(m_Model, "blocking01", world, rect, hm->GetTileSize(0), hm->GetTileSize(2)))
        return;
    // The covered cells and one more on every side.
    const float cx = float(rect[0] + rect[2] + 1) * m_HalfTileX;
    const float cz = float(rect[1] + rect[3] + 1) * m_HalfTileZ;
    // The rectangle holds inclusive cell indices. For cells 10 to 12 the centre is 23 half tiles,
    // or 11.5 tiles, and the half extent is 5 half tiles: 5 tiles across, three covered and one on
    // either side.
    m_Footprint->DrawProjected(cx, p.y, cz, 0.0f, FOOTPRINT_COLOUR, float(rect[2] - rect[0] + 3) * m_HalfTileX,
                               float(rect[3] - rect[1] + 3) * m_HalfTileZ, false);
}
