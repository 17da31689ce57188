// CIngameGui: toolbar buttons, their commands and the building placement.
#include "hud/IngameGui.h"

#include "behaviours/walls/SiegeEngineTower.h"

#include "core/Fixed.h"
#include "core/Logger.h"
#include "core/ValueArray.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/object3d/3DObject.h"
#include "game/GameEngine.h"
#include "game/WorkerPool.h"
#include "gui/ControlQuery.h"
#include "gui/GuiDraw.h"
#include "hud/BuildMenuPanel.h"
#include "hud/BuildingPlacementLayer.h"
#include "hud/GameViewLayer.h"
#include "gui/MousePointer.h"
#include "hud/PatternButtons.h"
#include "hud/PatternPlacementLayer.h"
#include "hud/TargetLayers.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarPanel.h"
#include "hud/PriorityPanel.h"
#include "hud/WorkerPoolPanel.h"
#include "input/KeyMap.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleType.h"
#include "objects/PlayerCommandIds.h"
#include "objects/ProjectCatalog.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "objects/HandleManagerCastle.h"
#include "render/effects/GroundDecal.h"
#include "render/handles/RenderContext.h"
#include "render/world/GameView.h"

#include <algorithm>

namespace {

constexpr int32_t kReleaseWorkers = 311;
constexpr int32_t kHoldButtons[] = {407, 529, 531};
constexpr int32_t kToolbarCommandWord = 38;
constexpr int32_t kPatternBuildings[] = {1770, 2770, 3770};
// The button kind sits in the top byte of a flags word, so this is kind 6 with empty low bits.
constexpr uint32_t kCancelKind = 0x06000000u;
constexpr const char* kFootprintTexture = "data/Textures/Selektion/gebaeude_kreis.tga";
// The building's placement flags: its building entry's value, and a bit for a second kind.
constexpr uint32_t kPlacementFlagsValue = 40003;
constexpr int32_t kPlacementExtraProperty = 5;
// The section mask without a selection: info, economy and minimap.
constexpr int32_t kEconomySections = 0x141;
constexpr int32_t kPlacementExtraBit = 0x400;
// Rotations travel in the messages as whole numbers with 4096 for 1.0, so 6144 becomes a direction
// of 1.5.
constexpr float kPlacementFixedOne = 4096.0f;
constexpr float kPlacementGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kPlacementRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
// The count word of the building click block: the number of values after the id and the count
// itself. It has to change together with the list in PlaceBuilding.
constexpr int32_t kBuildingClickWords = 11;
constexpr int32_t kTargetPickMessage = 330;
// The pattern section's plan buttons: throw the plan away, build the plan.
constexpr int32_t kDiscardPlanButton = 331;
constexpr int32_t kBuildPlanButton = 6801;
// The section mask of a tax building: its slider sets the tax.
constexpr int32_t kTaxSections = 0x507;

// Builds the record that HandleGuiCommand takes; fields not set here keep the defaults of
// ButtonDef.
ButtonDef GuiRecord(int32_t word, int32_t message, uint32_t flags)
{
    ButtonDef def;
    def.buttonId = word;
    def.buttonMsg = message;
    def.flags = flags;
    return def;
}

bool IsPatternBuilding(int32_t m)
{
    return std::find(std::begin(kPatternBuildings), std::end(kPatternBuildings), m) != std::end(kPatternBuildings);
}

// A siege engine's preview stands on the top of the tower it may be placed on.
bool TestSiegeEngineSite(CHandleManager& hm, int32_t player, const Vector3& world, GUID guid, float direction)
{
    // World units become tile numbers by division and truncation: 250 at a tile size of 100 is
    // tile 2. The lower limit of 1 keeps a tile size of 0 from dividing by zero.
    const int32_t x = int32_t(world.x / float(std::max(hm.GetTileSize(0), 1)));
    const int32_t z = int32_t(world.z / float(std::max(hm.GetTileSize(2), 1)));
    // A type that is no siege engine finds no tower and is refused.
    CHandle* tower = IsSiegeEngineType(hm, guid) ? FindSiegeEngineTower(hm, player, x, z) : nullptr;
    if (!tower)
        return false;
    const CPoint3D top = SiegeEngineTowerTop(hm, *tower);
    CMousePointer& pointer = MousePointer();
    // The tower top is in fixed-point tiles and is scaled to world units here. The preview moves
    // before fog and cost are tested, so a refused siege engine is still drawn on the tower.
    pointer.SetWorldPosition(FixedToFloat(top.m_x) * float(hm.GetTileSize(0)), FixedToFloat(top.m_y) * float(hm.GetTileSize(1)),
                             FixedToFloat(top.m_z) * float(hm.GetTileSize(2)), direction);
    const Vector3 at(FixedToFloat(top.m_x) * float(hm.GetTileSize(0)), 0.0f, FixedToFloat(top.m_z) * float(hm.GetTileSize(2)));
    return hm.FogQueries().IsPositionVisible(at, player, false) && hm.Costs().CanAfford(player, guid, true, -1);
}

}  // namespace

// The callers build the whole block: command id, number of values, then the values. Without an
// engine or a network the command is dropped silently.
void CIngameGui::Post(const std::vector<int32_t>& block)
{
    if (IGameNetwork* network = m_GameEngine ? m_GameEngine->GetNetwork() : nullptr)
        network->PostCommand(block);
}

// Switches a button off by sending its message number down a widget tree; the last value, 0, is
// the new toggle state. The caller need not know whether the tree holds that button.
void CIngameGui::ReleaseButton(CWidget* tree, int32_t message)
{
    if (!tree)
        return;
    int32_t off[] = {BUTTON_SET_TOGGLED, 2, message, 0};
    tree->HandleMessage(off);
}

// Takes one object out of the selection. Banner members and banner leaders are left in it, and so
// the toolbar is not refreshed for them.
void CIngameGui::Deselect(HID hid)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    CHandle* h = hm ? hm->GetHandle(hid, false) : nullptr;
    if (!h || hm->GetBanners().IsInBanner(hid) || hm->GetBanners().IsBannerLeader(hid))
        return;
    hm->GetSelection().RemoveFromSelection(h);
    RefreshToolbarMode();
}

// Takes the messages of the toolbar, the build menu and the view's layers. block[0] is the id,
// block[1] the number of arguments, and the arguments follow. An unknown id or a click with too
// few arguments returns -1; the query for the build menu returns its answer.
int CIngameGui::OnToolbarMessage(int32_t* block)
{
    const int32_t id = block[0];
    const int32_t count = block[1];
    // A missing argument reads as 0, so cases where 0 would be a real value test count first.
    auto p = [&](int i) { return count > i ? block[2 + i] : 0; };
    switch (id) {
    case CToolbarPanel::NOTIFY_DESELECT:
        if (count >= 1)
            Deselect(HID(p(0)));
        return 0;
    case TOOLBAR_CLICK:
    case TOOLBAR_RIGHT_CLICK: {
        if (count < 2)
            return -1;
        const uint32_t flags = uint32_t(p(1));
        const int32_t kind = ButtonKind(flags);
        if (kind == KIND_LIST_ENTRY) {
            // The top byte of the flags is the kind; the low 24 bits are passed on as a number of
            // their own.
            m_Toolbar->ClickListEntry(p(0), int32_t(flags & 0xFFFFFF), kind, id == TOOLBAR_RIGHT_CLICK);
        } else if (kind == KIND_SLOT) {
            CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
            if (CHandle* h = hm ? hm->GetHandle(HID(p(0)), false) : nullptr) {
                // Whether the object was selected has to be read before the selection is cleared.
                // A click on one already selected also moves the camera, if FocusNextGroup
                // supplies a place.
                const bool was = hm->GetSelection().IsSelected(h);
                hm->GetSelection().ClearSelection();
                hm->GetSelection().SelectHandle(h, false);
                float x = 0.0f, z = 0.0f;
                if (was && hm->GetSelection().FocusNextGroup(x, z))
                    m_GameEngine->CenterCamera(x, z, false);
                m_CommandController->PlaySelectionResponse(h);
                RefreshToolbarMode();
            }
        } else {
            OnToolbarClick(p(0), flags);
        }
        return 0;
    }
    case TOOLBAR_CANCEL:
        if (count >= 2)
            CancelProduction(p(0), uint32_t(p(1)));
        return 0;
    case TOOLBAR_TOGGLE_ON:
    case TOOLBAR_TOGGLE_OFF:
        if (count >= 2)
            OnButtonCommand(p(0), id == TOOLBAR_TOGGLE_ON, uint32_t(p(1)));
        return 0;
    case PLACEMENT_MOVED:
        if (count >= 4)
            TestBuildingPlacement(p(0), p(1), p(2), p(3));
        return 0;
    case PLACEMENT_ROTATE:
        if (m_BuildingLayer)
            m_BuildingLayer->HandleMessage(block);
        return 1;
    case PLACEMENT_CLICKED:
        if (count >= 4)
            PlaceBuilding(p(0), p(1), p(2), p(3));
        return 0;
    case PLACEMENT_CANCELLED: LeavePlacementMode(); return 0;
    case PATTERN_CLICK:
        if (count >= 3)
            PostPatternClick(p(0), p(1), p(2));
        return 0;
    case PATTERN_CLICK_DONE:
        // Counts down the clicks still under way; the limit keeps a surplus notice from making the
        // count negative.
        m_PendingPatternClicks = std::max(m_PendingPatternClicks - 1, 0);
        return 0;
    case PATTERN_RIGHT_CLICK: {
        const PointerPos at = MousePointer().GetPosition();
        if (count >= 1)
            OnPatternRightClick(p(0), at.x, at.y);
        return 0;
    }
    case PATTERN_MOVED:
        if (count >= 4)
            TrackPatternTool(block);
        return 0;
    case GUINOTIFY_PANEL:
        if (m_Toolbar && count >= 1)
            m_Toolbar->SetOverlayMode(p(0));
        return 0;
    case TARGET_CHOSEN: OnTargetChosen(block); return 0;
    case TARGET_CANCELLED: EndTargetOrder(); return 0;
    case TARGET_PICKED: PostTargetPick(); return 0;
    case TARGET_PICK_CANCELLED: LeaveTargetPick(); return 0;
    case MSG_MENU_OPEN:
        if (!m_BuildMenuFrame)
            return 0;
        // Closing works at all times, but opening is ignored while the build menu is disabled. A
        // message without an argument reads as 0 and closes the menu.
        if (p(0) < 1) {
            m_BuildMenuFrame->SetVisible(0);
        } else if (m_BuildMenuEnabled) {
            m_BuildMenuFrame->SetVisible(1);
        }
        return 0;
    // This is a question: the return value is the answer, 1 for visible and 0 for hidden or no
    // menu.
    case MSG_BUILD_MENU_VISIBLE: return m_BuildMenuFrame && m_BuildMenuFrame->IsVisible() ? 1 : 0;
    case MSG_TO_BUILD_MENU:
        if (m_BuildMenuFrame)
            m_BuildMenuFrame->HandleMessage(block);
        return 0;
    case CToolbarPanel::MSG_SET_MODE:
    case CToolbarPanel::MSG_PORTRAIT_NUMBER:
        if (m_Toolbar)
            m_Toolbar->OnMessage(block);
        return 0;
    case MSG_NEXT_LIST_TYPE:
        if (m_Toolbar)
            m_Toolbar->SelectNextListType();
        return 0;
    case CWorkerPoolPanel::MSG_SHARES:
        // Here the player comes last, after the three shares, while the priorities below send the
        // player first.
        if (count >= 3)
            Post({PCMD_SET_WORKER_RATES, 4, p(0), p(1), p(2), Player()});
        return 0;
    case CPriorityPanel::MSG_PRIORITIES:
        // The five priorities are listed by hand, so ITEMS has to be 5 for the count word to match
        // the values sent.
        if (count >= CPriorityPanel::ITEMS)
            Post({PCMD_SET_WORKER_PRIORITIES, 1 + CPriorityPanel::ITEMS, Player(), p(0), p(1), p(2), p(3), p(4)});
        return 0;
    case GUIMSG_SLIDER_DIRECT:
        // The worker slider of the economy section or the tax slider of a tax building.
        if (count >= 1 && m_ToolbarSectionMask == kEconomySections)
            Post({PCMD_SET_WORKER_RATIO, 2, std::clamp(p(0), 0, 100), Player()});
        else if (count >= 1 && m_ToolbarSectionMask == kTaxSections)
            SetTaxRate(std::clamp(p(0), 0, 100));
        return 0;
    case GUIMSG_SLIDER_STEP:
        // An arrow of the worker slider moves it by one worker's share: the slider takes the
        // step back from the block.
        if (count >= 1 && m_ToolbarSectionMask == kEconomySections) {
            CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
            const int32_t workers = hm ? hm->GetEconomy().WorkerPool().GetWorkerCount(Player()) : 0;
            // With 8 workers 100 / 8 gives 12, so a step of -1 becomes -12. Without workers the
            // step stays as it is, which also avoids a division by zero.
            if (workers > 0)
                block[2] *= 100 / workers;
        }
        return 0;
    default: return -1;
    }
}

void CIngameGui::SetTaxRate(int32_t value)
{
    // A negative last rate means there is nothing to compare with, so no sound is played. The rate
    // is remembered and posted even when it has not changed.
    if (m_LastTaxRate >= 0 && value != m_LastTaxRate && m_PlayEventSound)
        m_PlayEventSound(value > m_LastTaxRate ? "SFX_STEUERSCHRAUBEHOCH" : "SFX_STEUERSCHRAUBERUNTER");
    m_LastTaxRate = value;
    Post({PCMD_SET_TAX, 2, Player(), value});
}

// Handles the buttons that have an effect of their own first, each with an early return. What is
// left goes to the command controller as a toolbar command. The order matters: the production test
// and the mapping to the base type apply only to clicks not taken before.
void CIngameGui::OnToolbarClick(int32_t message, uint32_t flags)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const int32_t kind = ButtonKind(flags);
    if (kind == KIND_INFO_FRAME) {
        // The low bits name the frame's text. The frames' own close buttons report to their
        // closer (CHudInfo) instead; this is every other button of the kind.
        if (m_GameEngine)
            m_GameEngine->RemoveInfoFrame(int32_t(flags & 0xFFFFFFu));
        return;
    }
    const bool hold = std::find(std::begin(kHoldButtons), std::end(kHoldButtons), message) != std::end(kHoldButtons);
    if (message == kReleaseWorkers || hold) {
        if (message == kReleaseWorkers)
            Post({PCMD_RELEASE_WORKERS, 1, Player()});
        if (hold) {
            // The hold flag is set before the refresh, so that the command section is rebuilt with
            // the flag already in force.
            m_ToolbarHold = true;
            if (m_Toolbar)
                m_Toolbar->Refresh(CToolbarPanel::SECTION_COMMANDS);
        }
        if (m_CommandController->m_KeyMap)
            m_CommandController->m_KeyMap->SetGuidContext(message);
        return;
    }
    if (message == kDiscardPlanButton || message == kNextPlotButton || message == kBuildPlanButton) {
        if (message == kDiscardPlanButton) {
            // The pattern tool is let go before the plan is thrown away; building the plan below
            // does the same.
            ReleasePatternButtons(0);
            Post({PCMD_CANCEL_CASTLE_PLAN, 1, CurrentPatternSlot()});
        } else if (message == kNextPlotButton) {
            // Each click goes on to the player's next plot. With three plots, numbers 0 to 2, the
            // counter reaches 3, the search gives -1, and the round starts again at plot 0.
            int32_t slot = hm->Castle().FindNthPlayerSlot(Player(), ++m_PatternSlotCounter);
            if (slot == -1) {
                m_PatternSlotCounter = 0;
                slot = hm->Castle().FindNthPlayerSlot(Player(), 0);
            }
            hm->Castle().SetBuildMode(slot, true);
            if (m_PatternLayer)
                m_PatternLayer->SetVisible(1);
        } else {
            ReleasePatternButtons(0);
            Post({PCMD_BUILD_CASTLE_PLAN, 1, Player()});
            if (m_PatternLayer)
                m_PatternLayer->ParkMarker();
        }
        if (m_CommandController->m_KeyMap)
            m_CommandController->m_KeyMap->SetGuidContext(message);
        return;
    }
    // While the type is already being made, a further click orders no second one: an upgrade is
    // cancelled, and a make-once button does nothing.
    if ((kind == KIND_UPGRADE || kind == KIND_MAKEONLY_ONCE) && hm->GetGuidGroups().GetMakingGuidCount(Player(), message) > 0) {
        if (kind == KIND_UPGRADE)
            CancelProduction(message, flags);
        return;
    }
    // Build menu buttons name the upgraded type they show, so the order is mapped back to the base
    // building.
    if (kind == KIND_MAKE)
        message = CHandleManagerGuids::GetBaseBuildingGuid(message);
    // Set only while the command runs. An exit added between these lines would leave it on for
    // later commands.
    m_AskingHuntTargets = kind == KIND_HUNTED_COLOUR;
    m_CommandController->HandleGuiCommand(GuiRecord(kToolbarCommandWord, message, flags), true);
    m_AskingHuntTargets = false;
}

// Sends a production click again as a cancel command, by default with the cancel kind. An upgrade
// keeps its own flags, and a made building is named by its base type. Both tests compare the whole
// flags word, so they match only when the low bits are empty.
void CIngameGui::CancelProduction(int32_t message, uint32_t flags)
{
    ButtonDef record = GuiRecord(0, message, kCancelKind);
    if (flags == uint32_t(KIND_UPGRADE) << 24)
        record.flags = flags;
    if (flags == uint32_t(KIND_MAKE) << 24)
        record.buttonMsg = CHandleManagerGuids::GetBaseBuildingGuid(message);
    m_CommandController->HandleGuiCommand(record, true);
}

// Takes both halves of a toggle, with execute telling on from off. Direct and target buttons leave
// a running placement alone; tools release the other pattern buttons; building buttons end
// whatever placement was running and may start a new one.
void CIngameGui::OnButtonCommand(int32_t message, bool execute, uint32_t flags)
{
    const int32_t kind = ButtonKind(flags);
    if (kind == KIND_DIRECT) {
        m_CommandController->HandleGuiCommand(GuiRecord(0, message, flags), true);
        return;
    }
    if (kind == KIND_TARGET) {
        StartTargetOrder(message, execute, flags);
        return;
    }
    if (kind != KIND_BUILD && kind != KIND_ONLYONCE) {
        ReleasePatternButtons(message);
        // The target pick has to hear of both on and off, while the other tools act only when
        // switched on.
        if (message == kTargetPickMessage)
            EnterTargetPick(execute);
        else if (execute)
            OnPatternToolClick(message);
        return;
    }
    // The old modes end before the new message is stored, because LeavePlacementMode uses the
    // stored one to release the old button and then resets it to -1.
    LeaveTargetPick();
    LeavePlacementMode();
    if (execute)
        m_PlacementMsg = message;
    // Pattern buildings use a mode of their own and never reach the building layer below.
    if (IsPatternBuilding(message)) {
        EnterPatternMode(execute);
        return;
    }
    // The layer is made at the first use and kept for later ones. The view owns it, and the member
    // is a plain pointer.
    if (!m_BuildingLayer && m_GameViewLayer) {
        CTerrain* terrain = m_GameEngine ? CGameView(*m_GameEngine).GetTerrain() : nullptr;
        auto decal = std::make_unique<CGroundDecal>(terrain);
        if (CRenderDevice* device = GuiDevice())
            decal->SetTexture(device, kFootprintTexture);
        auto layer = std::make_unique<CBuildingPlacementLayer>(m_GameEngine, std::move(decal));
        // In front of every other child of the view: it takes all mouse input while shown.
        m_BuildingLayer = m_GameViewLayer->Add(std::move(layer));
    }
    // Nothing is needed for switching off, as LeavePlacementMode has already told the layer to
    // leave.
    if (execute && m_BuildingLayer)
        m_BuildingLayer->SetBuilding(message);
}

// Ends building and pattern placement alike. A message of -1 means that none is running, so
// callers may call this at any time.
void CIngameGui::LeavePlacementMode()
{
    if (m_PlacementMsg == -1)
        return;
    // The button may sit in either tree, so both are told to release it.
    ReleaseButton(m_BuildMenuFrame, m_PlacementMsg);
    ReleaseButton(m_Toolbar, m_PlacementMsg);
    if (m_PatternLayer) {
        m_PatternLayer->SetVisible(0);
        LeavePatternMode();
    }
    if (m_BuildingLayer)
        m_BuildingLayer->Leave();
    m_PlacementMsg = -1;
}

// Finds the tile under a screen point. The tile of an object under the pointer wins over the
// ground tile, while world still holds the ground point, so the two may differ. It fails when
// neither an object nor the ground is hit.
bool CIngameGui::PlacementCell(int32_t x, int32_t y, int32_t& cellX, int32_t& cellZ, Vector3& world)
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return false;
    const bool ground = m_Picking->GroundPointAt(x, y, world);
    MousePointer().SetWorldPoint(world, ground);
    // A tall object can hide the ground behind it; its own position gives the tile it stands on
    // instead of the one seen past it.
    if (CHandle* h = m_Picking->PickHandleAt(x, y, true)) {
        cellX = FixedToInt(h->GetPosX());
        cellZ = FixedToInt(h->GetPosZ());
        return true;
    }
    if (!ground)
        return false;
    cellX = int32_t(world.x / float(std::max(hm->GetTileSize(0), 1)));
    cellZ = int32_t(world.z / float(std::max(hm->GetTileSize(2), 1)));
    return true;
}

// Tests a site in turn for a known type, a loaded model, the placement rules, fog and cost; the
// first failure refuses it. Callers go through TestBuildingPlacement, which also uses the result
// to colour the preview.
bool CIngameGui::TestBuildingSite(int32_t player, const Vector3& world, int32_t guid, int32_t rotation)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    const ProjectObjectEntry* entry = m_GameEngine ? m_GameEngine->FindObjectType(guid) : nullptr;
    const CHandleType* type = hm ? hm->GetTypeCatalog().GetHandleType(guid) : nullptr;
    if (!entry || !type)
        return false;
    // A type without a building entry can only be placed as a siege engine on a tower, and needs
    // no model here.
    const HandleTypeEntry* building = type->FindProperty(PROPERTY_BUILDING, 0xFFFFFFFFu);
    if (!building)
        return TestSiegeEngineSite(*hm, player, world, guid, float(rotation) / kPlacementFixedOne);
    // The models the world draws with: the render context's manager.
    CRenderContext* render = CGameView(*m_GameEngine).GetRenderContext();
    C3DObject* model = render ? render->LoadSharedModel(entry->m_FileName) : nullptr;
    const ModelGeometry* geometry = model && model->GetModel() ? model->GetModel()->GetGeometry() : nullptr;
    if (!geometry)
        return false;
    // A building entry without values counts as flags 0; the extra property adds its bit on top.
    int32_t flags = building->values ? building->values->GetInt(kPlacementFlagsValue) : 0;
    if (type->FindProperty(kPlacementExtraProperty, 0xFFFFFFFFu))
        flags |= kPlacementExtraBit;
    const Vector3& c1 = geometry->m_Bounds.m_Corners[0];
    const Vector3& c7 = geometry->m_Bounds.m_Corners[7];
    const float direction = float(rotation) / kPlacementFixedOne;
    if (!hm->Costs().CheckBuildingPlacement(geometry, c1, c7, world, direction, flags, player, -1, -1))
        return false;
    return hm->FogQueries().IsPositionVisible(world, player, false) && hm->Costs().CanAfford(player, guid, true, -1);
}

// Runs on each move of the pointer and again on the click. It does more than test: it moves the
// preview to the point and tints it green or red.
bool CIngameGui::TestBuildingPlacement(int32_t x, int32_t y, int32_t guid, int32_t rotation)
{
    int32_t cellX = 0, cellZ = 0;
    Vector3 world;
    CMousePointer& pointer = MousePointer();
    const bool onMap = PlacementCell(x, y, cellX, cellZ, world);
    // The position is set before the test, since the validity check reads it and
    // TestSiegeEngineSite may then move the preview onto the tower.
    pointer.SetWorldPosition(world.x, world.y, world.z, float(rotation) / kPlacementFixedOne);
    // A siege engine goes onto the tower under the pointer, not onto the ground behind it.
    Vector3 site = world;
    // The centre of the tile is used: tile 12 at a size of 100 gives 1250, which divides back to
    // 12. A point on the tile's edge could be rounded into the neighbouring tile.
    if (const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr; onMap && hm && IsSiegeEngineType(*hm, guid))
        site = Vector3((float(cellX) + 0.5f) * float(hm->GetTileSize(0)), world.y, (float(cellZ) + 0.5f) * float(hm->GetTileSize(2)));
    // The position has to be valid before either test runs. A site test that has been set replaces
    // the built-in one completely.
    const bool ok = onMap && pointer.IsWorldPositionValid() &&
                    (m_SiteTest ? m_SiteTest(Player(), site, guid, rotation) : TestBuildingSite(Player(), site, guid, rotation));
    const float* tint = ok ? kPlacementGreen : kPlacementRed;
    pointer.SetPreviewTint(tint[0], tint[1], tint[2], tint[3]);
    return ok;
}

void CIngameGui::PlaceBuilding(int32_t x, int32_t y, int32_t guid, int32_t rotation)
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    // A refused site keeps the placement running with the red preview; nothing is sent.
    if (!TestBuildingPlacement(x, y, guid, rotation))
        return;
    int32_t cellX = 0, cellZ = 0;
    Vector3 world;
    // The test does not hand out the tile or the ground point, so they are worked out again. The
    // result needs no check, as the test above has just passed for the same point.
    PlacementCell(x, y, cellX, cellZ, world);
    const float tileX = float(std::max(hm->GetTileSize(0), 1));
    const float tileZ = float(std::max(hm->GetTileSize(2), 1));
    // Snaps the preview position that the test has just set, so this has to follow the test. The
    // block below sends the snapped place in fixed-point tiles and the ground point in whole world
    // units.
    const Vector3 snapped = MousePointer().SnapPreviewToGrid(tileX, tileZ);
    // The hit point is the ground's under the pointer (an object's own hit point is not asked).
    std::vector<int32_t> click{PCMD_SET_BUILDING_CLICK,
                               kBuildingClickWords,
                               Player(),
                               cellX,
                               cellZ,
                               guid,
                               FloatToFixed(snapped.x / tileX),
                               FloatToFixed(snapped.z / tileZ),
                               int32_t(world.x),
                               int32_t(world.y),
                               int32_t(world.z),
                               rotation,
                               0};
    Post(click);
    // One click places one building: the mode ends and its button is released, so the player has
    // to choose the building again for another.
    LeavePlacementMode();
}
