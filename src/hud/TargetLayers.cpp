/*
 * Two invisible full-screen widgets turn pointer input into notifications about a chosen target.
 * The simple one reports a click or a cancel and leaves the place to the pointer, which it moves
 * along. The other is armed by Activate, works out the target again on every mouse move and keeps
 * the result, which a left click then sends. A click therefore acts on what the last move found
 * and does no picking of its own. Both take the keyboard focus when shown, so that Escape can
 * cancel.
 */
#include "hud/TargetLayers.h"

#include "core/Fixed.h"
#include "hud/HudPicking.h"
#include "gui/MousePointer.h"
#include "gui/KeyChord.h"
#include "objects/ButtonMouseMode.h"
#include "objects/HandleManager.h"
#include "objects/TargetDefinitions.h"

#include <algorithm>

namespace {

constexpr char16_t kTargetEscapeKey = 0x1B;
constexpr float kValidTint[4] = {0.5f, 1.0f, 0.5f, 0.8f};
constexpr float kInvalidTint[4] = {1.0f, 0.5f, 0.5f, 0.8f};
constexpr int32_t kPickColourRed = 1;

// Accepts either form in which the key may arrive, the character or the named chord. The chord may
// be null.
bool IsEscape(const CKeyChord* chord, char16_t character)
{
    return character == kTargetEscapeKey || (chord && chord->GetText() == "Escape");
}

}  // namespace

CTargetPickLayer::CTargetPickLayer() : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 0)
{
    m_Name = "TargetPickLayer";
}

// Sends no coordinates: OnMouseMove has already placed the pointer, and the block's count is 0.
bool CTargetPickLayer::OnLClick(const GuiPoint&)
{
    int32_t block[] = {TARGET_PICKED, 0};
    NotifyListeners(block);
    return true;
}

bool CTargetPickLayer::OnRClick(const GuiPoint&)
{
    int32_t block[] = {TARGET_PICK_CANCELLED, 0};
    NotifyListeners(block);
    return true;
}

bool CTargetPickLayer::OnMouseMove(const GuiPoint& pos)
{
    // The layer covers the view: the drawn pointer and the pick's place follow it here.
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    MousePointer().SetPosition(PointerPos{p.x, p.y}, false);
    return true;
}

// Returns false for other keys, which leaves them unhandled. Escape takes the right-click path, so
// both ways of cancelling send the same notification.
bool CTargetPickLayer::OnKey(const CKeyChord* chord, char16_t character)
{
    if (!IsVisible() || !IsEscape(chord, character))
        return false;
    return OnRClick(GuiPoint{0, 0});
}

// Has to be paired with Hide, which sets the pointer colour back to 0; otherwise the red pointer
// would outlast the pick.
void CTargetPickLayer::Show()
{
    SetVisible(1);
    SetKeyboardFocus();
    MousePointer().SetColor(kPickColourRed);
}

void CTargetPickLayer::Hide()
{
    SetVisible(0);
    MousePointer().SetColor(0);
}

CTargetOrderLayer::CTargetOrderLayer(CHandleManager* handles, std::function<IHudPicking*()> picking)
    : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 0), m_HandleManager(handles),
      m_Picking(std::move(picking))
{
    m_Name = "TargetOrderLayer";
}

// Copies the definition, so the caller's may go away afterwards. Clearing the result means that a
// click before the first mouse move cancels and does not send a target left from the previous
// button.
void CTargetOrderLayer::Activate(int32_t message, const ButtonDef* def)
{
    m_Def = def ? *def : ButtonDef{};
    m_Msg = message;
    m_Rule = m_HandleManager ? m_HandleManager->GetTargets().FindTargetDefinition(message) : nullptr;
    m_Result = RESULT_NONE;
    m_TargetHID = HID_INVALID;
    SetVisible(1);
    SetKeyboardFocus();
}

// Only hides the layer; the message, the rule and the last result can still be read through the
// getters.
void CTargetOrderLayer::Deactivate()
{
    SetVisible(0);
}

// Starts from "no target" on each call, so a failed pick cannot leave the previous target
// standing. The rule's first mode decides the path: non-zero accepts objects only, zero allows the
// ground, and then a non-zero second mode tries an object before it.
void CTargetOrderLayer::TrackScreenPoint(int32_t x, int32_t y)
{
    IHudPicking* picking = m_Picking ? m_Picking() : nullptr;
    const int32_t player = m_HandleManager ? m_HandleManager->GetLocalPlayer() : 0;
    m_Result = RESULT_NONE;
    m_TargetHID = HID_INVALID;
    // A button without a definition has no valid target anywhere.
    if (m_Rule && picking) {
        const MatchRule& head = m_Rule->m_TargetRules;
        if (head.m_Mode != 0) {
            m_TargetHID = picking->PickTargetForDefinition(*m_Rule, x, y, player);
            if (m_TargetHID != HID_INVALID)
                m_Result = RESULT_OBJECT;
        } else {
            if (head.m_Mode2 != 0)
                m_TargetHID = picking->PickTargetForDefinition(*m_Rule, x, y, player);
            if (m_TargetHID != HID_INVALID) {
                m_Result = RESULT_OBJECT;
            } else {
                Vector3 world;
                const bool ground = picking->GroundPointAt(x, y, world);
                MousePointer().SetWorldPoint(world, ground);
                // Past the map's edge or over the sky there is no cell to go to.
                if (ground && m_HandleManager) {
                    m_Result = RESULT_GROUND;
                    // The cell is a fixed-point number that keeps the fraction: at world x 25 with
                    // tiles 10 wide it stands for 2.5. The lower limit of 1 prevents a division by
                    // zero when the tile size is 0.
                    m_CellX = FloatToFixed(world.x / float(std::max(m_HandleManager->GetTileSize(0), 1)));
                    m_CellZ = FloatToFixed(world.z / float(std::max(m_HandleManager->GetTileSize(2), 1)));
                }
            }
        }
    }
    // Runs whatever the outcome, so a missing rule or picking still turns the pointer red. The
    // pointer's shape changes only when there is a rule to name it.
    CMousePointer& pointer = MousePointer();
    if (m_Rule)
        pointer.SetPointer(m_Rule->m_PointerId);
    const float* tint = m_Result != RESULT_NONE ? kValidTint : kInvalidTint;
    pointer.SetPreviewTint(tint[0], tint[1], tint[2], tint[3]);
    pointer.SetColor(m_Result != RESULT_NONE ? COLOUR_GREEN : COLOUR_RED);
}

bool CTargetOrderLayer::OnMouseMove(const GuiPoint& pos)
{
    const GuiPoint p = DesignToScreenPoint(pos.x, pos.y);
    MousePointer().SetPosition(PointerPos{p.x, p.y}, false);
    TrackScreenPoint(p.x, p.y);
    return true;
}

// A click without a valid target counts as a cancel. The result comes first in the values sent,
// because it tells the receiver whether the object id or the cell applies; the cell is set for a
// ground result only.
bool CTargetOrderLayer::OnLClick(const GuiPoint& pos)
{
    if (m_Result == RESULT_NONE)
        return OnRClick(pos);
    int32_t block[] = {TARGET_CHOSEN, 6, m_Result, m_Msg, m_TargetHID, m_CellX, m_CellZ, 0};
    NotifyListeners(block);
    return true;
}

bool CTargetOrderLayer::OnRClick(const GuiPoint&)
{
    int32_t block[] = {TARGET_CANCELLED, 0};
    NotifyListeners(block);
    return true;
}

bool CTargetOrderLayer::OnKey(const CKeyChord* chord, char16_t character)
{
    if (!IsVisible() || !IsEscape(chord, character))
        return false;
    return OnRClick(GuiPoint{0, 0});
}
