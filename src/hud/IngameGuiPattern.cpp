// CIngameGui: the castle build mode. The build menu's wall button switches the mode on for the
// player's lot and lays the pattern layer over the view; the layer's clicks go out as steps of
// the wall tool, the pattern section's buttons choose a tool, build the plan or throw it away.
// Every step is a player command; only the build mode itself is this machine's.
#include "hud/IngameGui.h"

#include "game/GameEngine.h"
#include "gui/GuiDraw.h"
#include "hud/GameViewLayer.h"
#include "gui/MousePointer.h"
#include "hud/PatternPlacementLayer.h"
#include "hud/ToolbarPanel.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/PlayerCommandIds.h"
#include "render/effects/GroundDecal.h"
#include "render/world/GameView.h"
#include "world/CastleLots.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr const char* kPatternMarkerTexture = "data/Textures/Selektion/PatternSelection.tga";
// The tool buttons of the pattern section; the corner variants also choose a template.
constexpr int32_t kPatternToolButtons[] = {6610, 6670, 6690, 6700, 6802, 6803, 6804};
constexpr int32_t kCornerButtons[] = {6610, 6690, 6700};
constexpr int32_t kGateButton = 6670;
constexpr int32_t kTowerButtons[] = {6802, 6803, 6804};
constexpr float kToolAllowed[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kToolRefused[4] = {1.0f, 0.0f, 0.0f, 1.0f};

bool IsIn(const int32_t* first, const int32_t* last, int32_t m)
{
    return std::find(first, last, m) != last;
}
}  // namespace

int32_t CIngameGui::CurrentPatternSlot() const
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    return hm ? std::max(hm->Castle().Lots().GetLineToolMode(), -1) : -1;
}

void CIngameGui::EnterPatternMode(bool execute)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const int32_t slot = execute ? hm->Castle().FindNthPlayerSlot(Player(), m_PatternSlotCounter) : CurrentPatternSlot();
    hm->Castle().SetBuildMode(slot, execute);
    if (!m_PatternLayer && m_GameViewLayer) {
        auto marker = std::make_unique<CGroundDecal>(CGameView(*m_GameEngine).GetTerrain());
        if (CRenderDevice* device = GuiDevice())
            marker->SetTexture(device, kPatternMarkerTexture);
        // First among the view's children, behind the toolbar: the pattern section's buttons
        // stay in reach while the layer takes every other click on the view.
        m_PatternLayer = m_GameViewLayer->Add(std::make_unique<CPatternPlacementLayer>(m_GameEngine, std::move(marker)),
                                              m_GameViewLayer);
        m_PatternLayer->SetVisible(0);
    }
    if (execute && m_PatternLayer)
        m_PatternLayer->SetVisible(1);
}

void CIngameGui::LeavePatternMode()
{
    if (CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr)
        hm->Castle().SetBuildMode(CurrentPatternSlot(), false);
    if (m_PatternLayer)
        m_PatternLayer->ParkMarker();
}

void CIngameGui::ReleasePatternButtons(int32_t keep)
{
    for (int32_t m : kPatternToolButtons)
        if (m != keep)
            ReleaseButton(m_Toolbar, m);
    if (m_PatternLayer)
        m_PatternLayer->SetPattern(-1, m_GameEngine);
    LeaveTargetPick();
}

void CIngameGui::PostPatternChoice(int32_t message)
{
    Post({PCMD_LOAD_CASTLE_TEMPLATE, 2, CurrentPatternSlot(), message});
}

void CIngameGui::OnPatternToolClick(int32_t message)
{
    // The section's tool buttons: a corner template, the gate or a tower kind on the wall.
    if (!m_PatternLayer)
        return;
    if (IsIn(std::begin(kCornerButtons), std::end(kCornerButtons), message) || message == kGateButton ||
        IsIn(std::begin(kTowerButtons), std::end(kTowerButtons), message))
        m_PatternLayer->SetPattern(message, m_GameEngine);
    if (IsIn(std::begin(kCornerButtons), std::end(kCornerButtons), message))
        PostPatternChoice(message);
}

void CIngameGui::PostPatternClick(int32_t x, int32_t y, int32_t tool)
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    Vector3 world;
    if (!hm || !m_InputEnabled || CurrentPatternSlot() < 0 || !m_PatternLayer || !m_Picking->GroundPointAt(x, y, world))
        return;
    const int32_t wx = int32_t(world.x), wz = int32_t(world.z);
    Post({PCMD_LINE_TOOL, 6, CurrentPatternSlot(), wx / std::max(hm->GetTileSize(0), 1),
          wz / std::max(hm->GetTileSize(2), 1), tool, wx, wz});
    ++m_PendingPatternClicks;
}

void CIngameGui::TrackPatternTool(int32_t* block)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    // Until the game has done the last click the tool shows nothing it could take.
    if (!hm || m_PendingPatternClicks > 0) {
        block[4] = 0;
        return;
    }
    Vector3 world;
    if (!m_Picking->GroundPointAt(block[2], block[3], world)) {
        // Off the map the marker waits off the map too, not at the screen point as a world one.
        block[2] = block[3] = int32_t(CPatternPlacementLayer::PARKED);
        block[4] = 0;
        return;
    }
    int32_t x = int32_t(world.x), z = int32_t(world.z);
    const bool allowed = hm->Castle().TrackTool(CurrentPatternSlot(), x, z, block[5]);
    block[4] = allowed ? 1 : 0;
    block[2] = x;
    block[3] = z;
    if (block[5] == -1)
        return;
    // A chosen tool object stands on the cell's middle, green where the tool may put it.
    CMousePointer& pointer = MousePointer();
    pointer.SetWorldPosition(float(x), world.y, float(z), 0.0f);
    const float* tint = allowed ? kToolAllowed : kToolRefused;
    pointer.SetPreviewTint(tint[0], tint[1], tint[2], tint[3]);
}

void CIngameGui::OnPatternRightClick(int32_t message, int32_t x, int32_t y)
{
    if (message != -1) {
        if (m_PatternLayer)
            m_PatternLayer->SetPattern(-1, m_GameEngine);
        ReleaseButton(m_Toolbar, message);
        return;
    }
    Vector3 world;
    if (!m_Picking->GroundPointAt(x, y, world))
        world = Vector3();
    Post({PCMD_LINE_TOOL_CANCEL, 3, CurrentPatternSlot(), int32_t(world.x), int32_t(world.z)});
}
