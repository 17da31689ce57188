/*
 * Builds the in-game HUD's widget tree and routes the int32 message blocks that the view, toolbar,
 * minimap and game send to it. The constructor makes the view layer, hangs the toolbar widgets
 * below it and registers this object as its listener, so input comes back through OnMessage, which
 * acts at once or hands unknown ids to OnToolbarMessage. Refreshes are only noted as bits by
 * RequestUpdate; Update, run once per frame, carries them out through ProcessUpdates. The widget
 * members are plain pointers into the layer's tree and are valid only as long as the layer lives.
 */
#include "hud/IngameGui.h"

#include "core/Common.h"
#include "game/GameEngine.h"
#include "game/ToolbarPermissions.h"
#include "gui/GuiClock.h"
#include "gui/GuiDraw.h"
#include "gui/Widget.h"
#include "hud/BuildMenuPanel.h"
#include "hud/BuildingPlacementLayer.h"
#include "hud/GameViewLayer.h"
#include "hud/HudInfo.h"
#include "hud/HuntTargets.h"
#include "hud/MinimapWidget.h"
#include "gui/MousePointer.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarPanel.h"
#include "input/DIEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/Banners.h"
#include "render/effects/GroundDecal.h"
#include "render/handles/HandleListDrawing.h"
#include "render/world/GameView.h"
#include "render/world/RangeCircles.h"
#include "sound/SoundManager.h"

#include <algorithm>

namespace {

// Least number of argument words, not counting the id and count words at the front of a block.
constexpr int32_t kPointWords = 2;
constexpr int32_t kRectWords = 4;
// With exactly this many words a right click carries map cells and a flag instead of a screen
// point.
constexpr int32_t kCellPointWords = 3;

// Reads block[5], so callers first check that the count is at least kRectWords.
GuiRect RectOf(const int32_t* block) { return GuiRect{block[2], block[3], block[4], block[5]}; }

constexpr const char* kSlotsFile = "data/gifcon/GUISlots.ini";
constexpr const char* kIconsFile = "data/gifcon/icons.ini";
constexpr int32_t kBuildMenuFrameSlot = 100001;
// The same sections as the initial value of m_ToolbarSectionMask; change both together.
constexpr int32_t kStartSections = 0x141;
constexpr int32_t kBuildMenuRefreshMs = 500;
constexpr int32_t kTaxSoundFlags = 18;
constexpr int32_t kTaxSoundGroup = 1;
constexpr const char* kOrderMarkerTexture = "data/Textures/Selektion/zielpunkt.tga";

// The world's passes, whose hover marker and overhead display follow the pointer; none while
// nothing is drawn.
CHandleListDrawing* WorldDrawing(CGameEngine* game)
{
    // Null without a game or handle manager as well, so callers test the result before using it.
    const CHandleManager* hm = game ? game->GetHandleManager() : nullptr;
    return hm ? HandleListDrawingOf(*hm) : nullptr;
}

}  // namespace

CIngameGui::CIngameGui(CGameEngine* engine, CWidget* root)
    : m_GameEngine(engine), m_CommandController(std::make_unique<CCommandController>(engine, this)), m_Root(root),
      m_Picking(std::make_unique<CGameHudPicking>(engine))
{
    m_PlayEventSound = [](const std::string& name) { SoundManager().PlayEventSound(name, kTaxSoundFlags, kTaxSoundGroup, false); };
    // Loaded before BuildToolbar, which takes every widget's rectangle from this table.
    m_IconTable.LoadSlots(kSlotsFile);
    m_IconTable.LoadIcons(kIconsFile);
    auto layer = std::make_unique<CGameViewLayer>(1);
    layer->AddListener(this);
    layer->SetWorldOverlay([this]() { DrawRangeCircles(); });
    // The camera scope is a local of this lambda, so it stays in force until the draw has
    // returned. Without a device nothing is drawn.
    layer->SetWorldDraw([this](const std::function<void(CRenderDevice&)>& draw) {
        const CHudCameraScope camera(m_GameEngine);
        if (camera.Device())
            draw(*camera.Device());
    });
    // The plain pointer is taken while the layer is still held locally: BuildToolbar needs it, and
    // the unique_ptr is empty once it has been moved into the root or m_OwnedLayer.
    m_GameViewLayer = layer.get();
    BuildToolbar();
    if (m_Root) {
        if (m_Root->GetScreenWidth() > 0)
            layer->SetScreenSize(m_Root->GetScreenWidth(), m_Root->GetScreenHeight());
        // Behind every other widget (the root as sibling puts it first): the menus stay in
        // front of the view and take their clicks.
        m_Root->AddChild(std::move(layer), m_Root);
        // Made last because it is handed the layer and the icon table. Without a root it stays
        // null, which is why its users test it.
        m_HudInfo = std::make_unique<CHudInfo>(engine, *m_Root, m_GameViewLayer, this, &m_IconTable);
    } else {
        m_OwnedLayer = std::move(layer);
    }
}

CIngameGui::~CIngameGui()
{
    // The HUD info was given the root and the layer, so it goes while both still exist. Only a
    // layer under a root is deleted by hand; one without a root belongs to m_OwnedLayer.
    m_HudInfo.reset();
    if (m_Root && m_GameViewLayer)
        m_Root->DeleteChild(m_GameViewLayer);
    // The preview's model belongs to this level's model manager.
    MousePointer().SetPreviewVisible(false);
    // An empty reference replaces the pointer's hold on the preview model, since the mouse pointer
    // is reached globally and outlives this object.
    MousePointer().SetPreviewObject(CModelRef());
}

void CIngameGui::CreateOrderMarker()
{
    // Called for each order marker, so it returns early once a decal is there. Before the terrain
    // exists it does nothing, and a later call tries again.
    if (!m_GameViewLayer || m_GameViewLayer->HasMarker() || !m_GameEngine || !CGameView(*m_GameEngine).GetTerrain())
        return;
    auto decal = std::make_unique<CGroundDecal>(CGameView(*m_GameEngine).GetTerrain());
    if (CRenderDevice* device = GuiDevice())
        decal->SetTexture(device, kOrderMarkerTexture);
    m_GameViewLayer->SetMarker(std::move(decal));
}

void CIngameGui::BuildToolbar()
{
    // The frame first, so that the toolbar panel (and the tabs on it) lie in front of it.
    m_BuildMenuFrame = m_GameViewLayer->Add(std::make_unique<CWidget>(m_IconTable.GetSlotRect(kBuildMenuFrameSlot), 0));
    m_BuildMenuFrame->SetName("BuildMenuFrame");
    m_Toolbar = m_GameViewLayer->Add(std::make_unique<CToolbarPanel>(
        m_IconTable.GetSlotRect(CToolbarPanel::PANEL_SLOT), &m_IconTable, m_GameEngine, 1));
    // Asked through a callback, so the panel sees the current m_ToolbarHold and not the value at
    // construction.
    m_Toolbar->SetToolbarHoldQuery([this]() { return m_ToolbarHold; });
    // The menu's widgets have to exist before RefreshBuildMenu can update them. The nation is -1
    // while there is no current player.
    LoadBuildMenu(LocalNation());
    RefreshBuildMenu();
    m_Toolbar->SetMode(kStartSections);
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    const ButtonDef empty{};
    m_ExtraButton = m_GameViewLayer->Add(
        std::make_unique<CToolbarButton>(m_IconTable.GetSlotRect(EXTRA_BUTTON_SLOT), &m_IconTable, &empty, 0, false, hm));
    // The slots follow one another: index 0 uses 100601 and index 3 uses 100604.
    for (int32_t i = 0; i < SLOT_BUTTON_COUNT; ++i)
        m_SlotButtons[i] = m_GameViewLayer->Add(std::make_unique<CToolbarButton>(
            m_IconTable.GetSlotRect(SLOT_BUTTON_FIRST_SLOT + i), &m_IconTable, &empty, 0, false, hm));
}

void CIngameGui::ShowExtraButton(bool show)
{
    if (!m_ExtraButton)
        return;
    if (show) {
        ButtonDef def{};
        def.buttonMsg = EXTRA_BUTTON_MESSAGE;
        // The button's kind sits in the top byte of the flags word, the same layout as
        // SHORTCUT_FLAGS.
        def.flags = uint32_t(KIND_DO) << 24;
        m_ExtraButton->SetDef(&def);
    }
    m_ExtraButton->SetVisible(show ? 1 : 0);
}

// The handle travels in the button's buttonMsg, where GetSlotButtonHID reads it back. Hiding
// leaves the def untouched, so that HID does not tell whether the button is shown. An index out of
// range is ignored.
void CIngameGui::ShowSlotButton(int32_t index, HID handle, bool show)
{
    CToolbarButton* button = GetSlotButton(index);
    if (!button)
        return;
    if (show && handle != 0) {
        ButtonDef def{};
        def.buttonMsg = int32_t(handle);
        def.flags = uint32_t(KIND_SLOT) << 24;
        button->SetDef(&def);
        button->SetVisible(1);
    } else {
        button->SetVisible(0);
    }
}

HID CIngameGui::GetSlotButtonHID(int32_t index) const
{
    const CToolbarButton* button = GetSlotButton(index);
    return button ? HID(button->GetDef()->buttonMsg) : 0;
}

void CIngameGui::AllowToolbarSection(bool on)
{
    if (m_Toolbar)
        m_Toolbar->SetMinimapAllowed(on);
}

void CIngameGui::SelectBuildButton(int32_t message)
{
    int32_t block[] = {CBuildMenuPanel::MSG_PRESS_OPEN, 1, message};
    if (m_Toolbar)
        m_Toolbar->HandleMessage(block);
}

int32_t CIngameGui::LocalNation() const
{
    const CPlayer* player = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    return player ? player->GetNationID() : -1;
}

void CIngameGui::SetKeyQuery(std::function<bool(const char*)> query)
{
    // Copy first, move second: the other way round this object would keep an empty query and fall
    // back to the input engine.
    m_KeyQuery = query;
    m_CommandController->m_IsKeyActive = std::move(query);
}

bool CIngameGui::KeyHeld(const char* binding) const
{
    if (m_KeyQuery)
        return m_KeyQuery(binding);
    return DIEngine().IsKeyActive(binding, false);
}

int32_t CIngameGui::Player() const
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    return hm ? hm->GetLocalPlayer() : 0;
}

CHandle* CIngameGui::FirstSelected() const
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    // The count is tested because front() on an empty selection is undefined.
    if (!hm || hm->GetSelection().GetSelectionCount() == 0)
        return nullptr;
    return hm->GetSelection().GetSelected().front();
}

bool CIngameGui::SelectionIsForeign() const
{
    const CHandle* first = FirstSelected();
    // Only the first selected object decides; an empty selection is not foreign.
    return first && first->GetHandleList() != Player();
}

bool CIngameGui::OrdersForeignUnits() const
{
    return m_CommandAll || (m_GameEngine && m_GameEngine->IsControlOtherUnits());
}

void CIngameGui::SetHudVisible(bool visible)
{
    if (m_GameViewLayer)
        m_GameViewLayer->SetVisible(visible ? 1 : 0);
    if (m_HudInfo)
        m_HudInfo->SetVisible(visible);
    // Showing the HUD again must not override the player's setting: with the switch off the
    // toolbar stays hidden although the layer returns.
    if (m_Toolbar && visible)
        m_Toolbar->SetVisible(m_ToolbarSwitch ? 1 : 0);
}

void CIngameGui::SetToolbarSwitch(bool on)
{
    m_ToolbarSwitch = on;
    if (!on) {
        if (m_Toolbar)
            m_Toolbar->SetVisible(0);
        if (m_BuildMenuFrame)
            m_BuildMenuFrame->SetVisible(0);
    } else if (m_Toolbar && m_GameViewLayer && m_GameViewLayer->IsVisible()) {
        // Only while the layer is visible; otherwise SetHudVisible(true) shows the toolbar later,
        // as it reads the switch.
        m_Toolbar->SetVisible(1);
    }
}

void CIngameGui::Update()
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const bool paused = m_GameEngine->IsPaused() || m_GameEngine->IsGUIPaused();
    // m_InputEnabled is the opposite of paused, so equal values mean the two disagree. Paused and
    // enabled both true sends the message once; it clears m_InputEnabled, and the next frame finds
    // them different. A MSG_PAUSE from elsewhere that contradicts the game's state is undone here.
    if (paused == m_InputEnabled) {
        int32_t pause[] = {MSG_PAUSE, paused ? 1 : 0};
        OnMessage(pause);
    }
    ProcessUpdates();
    std::vector<HID> now;
    // HIDs are compared, not pointers, so an object that has died since the last frame is never
    // touched. The order counts too: the same objects in another order are a change.
    for (const CHandle* h : hm->GetSelection().GetSelected())
        now.push_back(h->GetHID());
    if (now != m_LastSelection)
        RefreshToolbarMode();
    // What may be built follows the player's objects and resources.
    const uint32_t tick = GuiTickCount();
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 it is
    // 0x200, 512 ms, and the menu refreshes.
    if (int32_t(tick - m_LastBuildMenuRefresh) >= kBuildMenuRefreshMs) {
        m_LastBuildMenuRefresh = tick;
        RefreshBuildMenu();
    }
}

// Requests are merged by OR, so asking twice in a frame refreshes once. A request of 1 stays 1, 9
// becomes 8, and -1 becomes -2, every bit except UPDATE_ALL. Bits asked for during ProcessUpdates
// are dropped, not kept for the next frame.
void CIngameGui::RequestUpdate(int32_t bits)
{
    // Only the whole refresh asked alone makes the build menu anew: the game's "everything
    // about the selection" (-1) refreshes what is shown, it must not rebuild the menu.
    if (bits != UPDATE_ALL)
        bits &= ~UPDATE_ALL;
    // The refreshes themselves ask for more (a list moves its shown type to the front): those
    // would refresh again every frame.
    if (!m_ProcessingUpdates)
        m_UpdateMask |= bits;
}

void CIngameGui::ProcessUpdates()
{
    // The tests below work on this copy in a fixed order, whatever order the bits were requested
    // in.
    const int32_t bits = m_UpdateMask;
    if (bits == 0)
        return;
    m_ProcessingUpdates = true;
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    auto refresh = [this](int32_t sections) {
        if (m_Toolbar)
            m_Toolbar->Refresh(sections);
    };
    // Runs first, so that the refreshes below already see the hold released and the list state
    // cleared.
    if (bits & UPDATE_SELECTION_CLEARED) {
        m_ToolbarHold = false;
        if (m_Toolbar)
            m_Toolbar->ClearListState();
    }
    if (bits & UPDATE_ALL)
        ReloadBuildMenu();
    if (bits & UPDATE_COUNTS) {
        RefreshBuildMenu();
        if (hm)
            hm->Services().UpdateActiveTargets();
        refresh(CToolbarPanel::SECTION_COMMANDS);
    }
    if (bits & UPDATE_SELECTION)
        RefreshToolbarMode();
    if (bits & UPDATE_BUILDINGS) {
        RefreshBuildMenu();
        refresh(CToolbarPanel::SECTION_VALUES | CToolbarPanel::SECTION_COMMANDS | CToolbarPanel::SECTION_PATTERN);
    }
    if (bits & UPDATE_VALUES)
        refresh(CToolbarPanel::SECTION_VALUES);
    if (bits & UPDATE_STATUS)
        refresh(CToolbarPanel::SECTION_STATUS);
    if (bits & UPDATE_ECONOMY)
        refresh(CToolbarPanel::SECTION_ECONOMY);
    if (bits & UPDATE_BANNER)
        refresh(CToolbarPanel::SECTION_BANNER);
    if (bits & UPDATE_COMMANDS)
        refresh(CToolbarPanel::SECTION_COMMANDS);
    // Clearing the whole mask loses nothing, because RequestUpdate adds no bits while
    // m_ProcessingUpdates is set.
    m_UpdateMask = 0;
    m_ProcessingUpdates = false;
}

// A block is {id, count, arguments...}, the arguments starting at block[2]; a few ids, such as
// MSG_PAUSE and MSG_STATUS_BAR, carry their value in the count word instead. Each case checks the
// count before reading arguments. Most blocks that are too short are dropped but still answered
// with 0; the formation and order marker cases answer -1.
int CIngameGui::OnMessage(int32_t* block)
{
    if (!block)
        return -1;
    const int32_t id = block[0];
    const int32_t count = block[1];
    // While the game is paused the view takes no input: no selection, no orders.
    const bool viewInput = id >= GAMEVIEW_DRAG && id <= GAMEVIEW_RIGHT_UP;
    if (viewInput && !m_InputEnabled)
        return 0;
    // The HUD info sees the block before the switch; what it claims goes no further.
    if (m_HudInfo && m_HudInfo->OnMessage(block))
        return 0;
    switch (id) {
    case MSG_REFRESH_TOOLBAR: RefreshToolbarMode(); return 0;
    case MSG_CUT_SCENE_TOOLBAR:
        // The value stands in the count word.
        if (m_Toolbar)
            m_Toolbar->SetVisible(count == 0 && m_ToolbarSwitch ? 1 : 0);
        if (count > 0) {
            if (m_BuildMenuFrame)
                m_BuildMenuFrame->SetVisible(0);
            int32_t hide[] = {CHudInfo::TOOLTIP_HIDE, 1, -1};
            if (m_HudInfo)
                m_HudInfo->OnMessage(hide);
        }
        return 0;
    case MSG_STATUS_BAR:
        if (m_HudInfo)
            m_HudInfo->ShowStatusBar(count != 0);
        return 0;
    case BUTTON_SET_PROGRESS:
        // From the game's production, through the HUD's feedback: a building's own count goes
        // to the shortcut buttons of its type.
        if (count >= 4 && uint32_t(block[5]) == SHORTCUT_FLAGS)
            SetProductionCounter(GUID(block[2]), block[3], block[4]);
        else if (count >= 3)
            SetButtonProgress(GUID(block[2]), block[3], block[4]);
        return 0;
    case MSG_REQUEST_UPDATE:
        if (count >= 1)
            RequestUpdate(block[2]);
        return 0;
    case TOOLBAR_PERMISSION_MESSAGE:
        // The level script's switches: the minimap section, or the slots with the economy.
        if (count >= TOOLBAR_PERMISSION_WORDS && block[2] == TOOLBAR_PERMISSION_MINIMAP)
            AllowToolbarSection(block[3] != 0);
        else if (count >= TOOLBAR_PERMISSION_WORDS && block[2] == TOOLBAR_PERMISSION_ECONOMY)
            SetBuildMenuEnabled(block[3] != 0);
        return 0;
    case MSG_SHOW_EXTRA_BUTTON:
        if (count >= 1)
            ShowExtraButton(block[2] != 0);
        return 0;
    case MSG_SHOW_SLOT_BUTTON:
        if (count >= 3)
            ShowSlotButton(block[2], HID(block[3]), block[4] != 0);
        return 0;
    case MSG_PAUSE:
        // The count word is the value: {25, 0} enables input, anything else disables it.
        m_InputEnabled = count == 0;
        // A drag the pause cuts off gives no order: its arrow must not stay on the ground.
        if (!m_InputEnabled)
            EndRightDrag();
        if (m_GameViewLayer)
            m_GameViewLayer->SetViewInputEnabled(m_InputEnabled);
        if (m_Toolbar)
            m_Toolbar->SetInputEnabled(m_InputEnabled);
        return 0;
    case GAMEVIEW_DRAG:
        if (count >= kRectWords)
            OnDragSelect(RectOf(block));
        return 0;
    case GAMEVIEW_LEFT_UP:
        if (count >= kRectWords)
            TestPic(RectOf(block));
        return 0;
    case MSG_SELECT_ONLY:
        if (count >= 1)
            SelectOnly(block[2]);
        return 0;
    case GAMEVIEW_RIGHT_CLICK:
    case GAMEVIEW_RIGHT_DBLCLK:
        // Exactly three words mean map cells in fixed point, turned into world units: 10240 is 2.5
        // cells, times the tile size. Any other count from two up is a screen point, so an extra
        // word on either form changes its meaning.
        if (count == kCellPointWords) {
            const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
            const float cellX = hm ? float(hm->GetTileSize(0)) : 1.0f;
            const float cellZ = hm ? float(hm->GetTileSize(2)) : 1.0f;
            m_OrderTarget.m_WorldX = FixedToFloat(block[2]) * cellX;
            m_OrderTarget.m_WorldY = 0.0f;
            m_OrderTarget.m_WorldZ = FixedToFloat(block[3]) * cellZ;
            IssueRightClickOrder(block[2], block[3], block[4] != 0, id == GAMEVIEW_RIGHT_DBLCLK);
        } else if (count >= kPointWords) {
            IssueRightClickOrder(block[2], block[3], false, id == GAMEVIEW_RIGHT_DBLCLK);
        }
        return 0;
    case MINIMAP_CENTER:
        if (count >= kPointWords)
            CenterOnMapCell(block[2], block[3]);
        return 0;
    case MINIMAP_ORDER:
    case MINIMAP_ORDER_DIRECT:
        if (count >= kPointWords)
            OrderAtMapCell(block[2], block[3], id == MINIMAP_ORDER_DIRECT);
        return 0;
    case GAMEVIEW_MOVE:
        if (count >= kPointWords) {
            // The toolbar asks the pointer's place when the shown type changes.
            if (m_GameViewLayer)
                MousePointer().SetPosition(PointerPos{block[2], block[3]}, false);
            if (CHandleListDrawing* drawing = WorldDrawing(m_GameEngine))
                drawing->SetPointerPosition(true, block[2], block[3]);
            UpdateHoverTarget(block[2], block[3]);
        }
        return 0;
    case GAMEVIEW_LEAVE:
        if (CHandleListDrawing* drawing = WorldDrawing(m_GameEngine))
            drawing->SetPointerPosition(false, drawing->GetPointerX(), drawing->GetPointerY());
        return 0;
    // Claimed without effect: selecting is done by the button's release, GAMEVIEW_LEFT_UP.
    case GAMEVIEW_LEFT_CLICK: return 0;
    case GAMEVIEW_LEFT_DBLCLK:
        if (count >= kPointWords)
            SelectSimilarAt(block[2], block[3]);
        return 0;
    case GAMEVIEW_RIGHT_DOWN:
        m_RightButtonHeld = true;
        if (count >= kPointWords)
            StoreGroundPoint(block[2], block[3]);
        return 0;
    case GAMEVIEW_RIGHT_UP: EndRightDrag(); return 0;
    // The controller's offered buttons (a trader's partners, a head hunter's choices) take the
    // command section until it closes them. Asked for a head hunter's targets, the four words
    // of the block become the types proposed.
    case GUINOTIFY_CLEAR_SLOTS:
        if (m_AskingHuntTargets && m_GameEngine && m_GameEngine->GetHandleManager()) {
            // Cleared before the answer, so one question gets one answer.
            m_AskingHuntTargets = false;
            const auto words = HuntTargetCandidates(*m_GameEngine->GetHandleManager(),
                                                    m_CommandController->m_HeadHunterTargetPlayer);
            // Written from block[0] on, over the id and count as well, so the sender's block must
            // have room for all the words. The switch no longer needs them: id and count were
            // copied at the top.
            std::copy(words.begin(), words.end(), block);
        }
        if (m_Toolbar)
            m_Toolbar->BeginOffer();
        return 0;
    case GUINOTIFY_OFFER_BUTTON:
        if (m_Toolbar && count >= 4)
            m_Toolbar->OfferButton(block[2], uint32_t(block[3]), block[5]);
        return 0;
    case GUINOTIFY_CLOSE_SUBMENU:
        if (m_Toolbar)
            m_Toolbar->EndOffer();
        return 0;
    case GUINOTIFY_FORMATION:
        if (count == 1 && block[2] >= 0 && m_GameEngine && m_GameEngine->GetHandleManager()) {
            m_GameEngine->GetHandleManager()->GetBanners().SetFormationID(block[2]);
            return 0;
        }
        return -1;
    case GUINOTIFY_ORDER_MARKER: {
        if (count != 3)
            return -1;
        // The unconverted words are kept even without a layer, for GetOrderMarker.
        m_OrderMarker[0] = block[2];
        m_OrderMarker[1] = block[3];
        m_OrderMarker[2] = block[4];
        m_HasOrderMarker = true;
        // The layer's marker wants world units; the point keeps its place within the cell.
        const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
        if (m_GameViewLayer && hm) {
            // The decal has to exist before the layer is told where to put it.
            CreateOrderMarker();
            auto world = [&](int32_t word, int axis) {
                // Multiplied in 64 bits before dividing: 2.5 cells (10240) with a tile size of 100
                // give 250, while rounding to whole cells first would give 200, and a 32-bit
                // product could overflow on large maps.
                return int32_t((int64_t(block[word]) * hm->GetTileSize(axis)) / FIXED_ONE);
            };
            // The height, unlike x and z, is cut to whole steps before it is scaled.
            int32_t marker[] = {GUINOTIFY_ORDER_MARKER, 3, world(2, 0), FixedToInt(block[3]) * hm->GetTileSize(1),
                                world(4, 2)};
            m_GameViewLayer->HandleMessage(marker);
        }
        return 0;
    }
    default: return OnToolbarMessage(block);
    }
}
