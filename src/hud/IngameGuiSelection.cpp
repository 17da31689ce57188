// CIngameGui: selection by clicks and frames, the pointer over targets and right-click orders.
#include "hud/IngameGui.h"
#include "hud/PatternPlacementLayer.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "gui/MousePointer.h"
#include "hud/ToolbarPanel.h"
#include "hud/ToolbarSections.h"
#include "input/KeyMap.h"
#include "objects/ButtonMouseMode.h"
#include "objects/GuidGroups.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "render/handles/HandleView.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A frame narrower or lower than this is a click.
constexpr int32_t kClickSize = 2;
constexpr int32_t kMixedBindingGroup = 5;
constexpr int32_t kAttackCommand = 411;
constexpr int32_t kMoveCommand = 448;
// The attack pointer by the fighter's answer 0..3.
constexpr int32_t kAttackPointers[] = {13, 12, 6, 20};
// Drag distances are in world units, the scale being 1/256 per unit. A drag of 64 gives a spread
// of 1 + 64/256 = 1.25, and from 256 on the cap of 2.0 holds.
constexpr float kDragMinimum = 16.0f;
constexpr float kDragScalePerUnit = 0.00390625f;
constexpr float kDragScaleMax = 2.0f;
constexpr float kDragQuarterTurn = 1.5707964f;
constexpr int32_t kPointerColourDefault = 0;
const char* const kControlKey = "KD_CONTROL_BUTTON";
const char* const kAltKey = "KD_ALT_BUTTON";

// One short side is enough: a frame 40 wide and 1 high still counts as a click. A rectangle whose
// right or bottom lies before its left or top gives a negative size and is a click too.
bool IsClick(const GuiRect& r) { return r.right - r.left < kClickSize || r.bottom - r.top < kClickSize; }

}  // namespace

// Brings the toolbar in line with the current selection and remembers that selection's HIDs in
// m_LastSelection. The selecting methods TestPic, SelectOnly and SelectSimilarAt call it last,
// once the selection has its final content.
void CIngameGui::RefreshToolbarMode()
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    // Stands before the early return below, so the active targets are updated even while the
    // pattern layer is visible.
    hm->Services().UpdateActiveTargets();
    // The build mode's sections stay while its tool is out.
    if (m_PatternLayer && m_PatternLayer->IsVisible())
        return;
    const std::vector<CHandle*>& selected = hm->GetSelection().GetSelected();
    // While the hold is on, the key context stays as it was, whatever is selected now. Otherwise
    // the first selected object decides it.
    if (!selected.empty() && !m_ToolbarHold)
        m_CommandController->UpdateKeyContext(selected.front());
    // An empty selection ends the toolbar hold.
    if (selected.empty())
        m_ToolbarHold = false;
    m_ToolbarSectionMask = ChooseToolbarSections(*hm, selected, Player());
    if (m_ToolbarSectionMask == TOOLBAR_SECTIONS_MIXED && m_CommandController->m_KeyMap)
        m_CommandController->m_KeyMap->SelectBindingGroup(kMixedBindingGroup);
    if (m_Toolbar)
        m_Toolbar->SetMode(m_ToolbarSectionMask);
    // After the toolbar: its list may move the shown type's first object to the front.
    m_LastSelection.clear();
    // The selection is fetched again and stored in the order the toolbar left it, so a later
    // comparison with m_LastSelection must expect that order.
    for (const CHandle* h : hm->GetSelection().GetSelected())
        m_LastSelection.push_back(h->GetHID());
}

// Selects by frame without refreshing the toolbar, unlike TestPic. A click-sized frame selects
// nothing here, but a foreign selection is dropped even then, because that check comes first.
void CIngameGui::OnDragSelect(const GuiRect& rect)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    if (SelectionIsForeign())
        hm->GetSelection().ClearSelection();
    if (IsClick(rect))
        return;
    // Without the group key the frame replaces the old selection. With it, the framed objects join
    // what is there.
    if (!KeyHeld(ADD_TO_GROUP_KEY))
        hm->GetSelection().ClearSelection();
    m_Picking->SelectInScreenRect(rect, Player());
}

// Handles both a click and a frame: a click picks the object at the frame's left top corner, a
// frame takes what lies inside for the player. Either way the toolbar is refreshed at the end,
// also when nothing was hit.
void CIngameGui::TestPic(const GuiRect& rect)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const CHandle* first = FirstSelected();
    // Read before the selection can be cleared below, since afterwards the first object's list
    // could no longer be found out. With nothing selected the player's own list stands in.
    const int32_t list = first ? first->GetHandleList() : Player();
    if (SelectionIsForeign())
        hm->GetSelection().ClearSelection();
    const bool add = KeyHeld(ADD_TO_GROUP_KEY);
    if (IsClick(rect)) {
        if (add)
            hm->GetSelection().RemoveNonWalkersFromSelection(PROPERTY_WALKING);
        else
            hm->GetSelection().ClearSelection();
        CHandle* picked = m_Picking->PickHandleAt(rect.left, rect.top, true);
        if (picked) {
            Logger().Info("TestPic returned HID %#X (HandleList %d, GUID %d)\n", unsigned(picked->GetHID()),
                          picked->GetHandleList(), int(picked->GetTypeGUID()));
            // Keeps a group-key click from mixing owners: if the first selected object was in list
            // 1 and the picked one is in list 3, the old selection goes and the picked object
            // stands alone.
            if (picked->GetHandleList() != list)
                hm->GetSelection().ClearSelection();
            hm->GetSelection().SelectHandle(picked, add);
        }
    } else {
        if (!add)
            hm->GetSelection().ClearSelection();
        m_Picking->SelectInScreenRect(rect, Player());
    }
    if (hm->GetSelection().GetSelectionCount() == 1) {
        CHandle* only = hm->GetSelection().GetSelected().front();
        // Own objects answer, and so do those in lists from HANDLE_LIST_PLAYER_COUNT up, which
        // belong to no player. A single selected object of another player stays silent.
        if (only->GetHandleList() == Player() || only->GetHandleList() >= HANDLE_LIST_PLAYER_COUNT)
            m_CommandController->PlaySelectionResponse(only);
    }
    RefreshToolbarMode();
}

void CIngameGui::SelectOnly(HID hid)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    hm->GetSelection().ClearSelection();
    hm->GetSelection().SelectHandleByHID(hid);
    RefreshToolbarMode();
}

// Returns the HIDs of the local player's living heroes, ordered by hero index. Without an engine
// or handle manager the list is empty.
std::vector<HID> CIngameGui::HeroList() const
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return {};
    std::vector<std::pair<int32_t, HID>> heroes;
    hm->Registry().ForEachInList(hm->GetLocalPlayer(), [&](const CHandle& h) {
        const int32_t rank = hm->GetGuidGroups().GetHeroIndex(h.GetTypeGUID());
        // A negative index marks a type that is not a hero.
        if (rank >= 0 && !(h.GetStatus() & STATUS_DIED))
            heroes.push_back({rank, h.GetHID()});
    });
    // The stable sort keeps heroes of equal index in registry order, so the list does not shuffle
    // between calls. Indices 2, 0, 2 come out as 0, then the two 2s as they were found.
    std::stable_sort(heroes.begin(), heroes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HID> out;
    for (const auto& hero : heroes)
        out.push_back(hero.second);
    return out;
}

void CIngameGui::SelectSimilarAt(int32_t x, int32_t y)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    // A click that hits nothing leaves both selection and toolbar untouched.
    if (CHandle* picked = m_Picking->PickHandleAt(x, y, false)) {
        CHandleView(*hm).SelectSimilarHandles(picked, KeyHeld(ADD_TO_GROUP_KEY));
        RefreshToolbarMode();
    }
}

// Copies a found target into m_OrderTarget, the state that hovering fills and a right click reads.
// World point, facing and spread are not touched, so the start of a running drag survives.
void CIngameGui::ApplyMouseTarget(const MouseTarget& target)
{
    TargetOrder& o = m_OrderTarget;
    // A plain assignment, not an OR: it also drops TARGET_DIRECTION, which UpdateHoverTarget must
    // set anew on each update while the drag lasts.
    o.m_Flags = TargetOrder::TARGET_MATCHED | TargetOrder::TARGET_POINTER;
    o.m_TargetHID = HID_NONE;
    o.m_RememberedTarget = target.snapshot;
    if (target.kind == MOUSE_TARGET_OBJECT || target.kind == MOUSE_TARGET_PAIR) {
        o.m_Flags |= TargetOrder::TARGET_OBJECT;
        o.m_TargetHID = target.hid;
    } else {
        o.m_Flags |= TargetOrder::TARGET_POINT;
    }
    o.m_PointerID = target.pointerId;
    o.m_GuiCommand = target.buttonMsg;
    o.m_MouseMode = target.definition;
    if (target.definition)
        o.m_Flags |= TargetOrder::TARGET_MOUSEMODE;
}

// Finds what lies under the pointer, stores it as the next order's target and picks the pointer
// shape. During a right drag over ground it also works out the formation's facing and spread.
void CIngameGui::UpdateHoverTarget(int32_t x, int32_t y)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm)
        return;
    MouseTarget target;
    // Another player's selected soldiers, under the developer switch, aim at their own enemies.
    const CHandle* chosen = FirstSelected();
    const int32_t aimer = chosen && OrdersForeignUnits() ? chosen->GetHandleList() : Player();
    if (!m_Picking->FindMouseTarget(target, x, y, aimer)) {
        // With the flags at zero TARGET_MATCHED is gone, so IssueRightClickOrder returns without
        // giving an order.
        m_OrderTarget.m_Flags = 0;
        MousePointer().SetPointer(POINTER_NORMAL, 1);
        return;
    }
    ApplyMouseTarget(target);
    if (m_OrderTarget.m_Flags & TargetOrder::TARGET_POINTER) {
        MousePointer().SetPointer(m_OrderTarget.m_PointerID, 0);
        MousePointer().SetColor(kPointerColourDefault);
    }
    CHandle* first = FirstSelected();
    // Only the player's own fighter is asked, and only the first selected one; its answer sets the
    // pointer for the whole selection. In other cases the target's own pointer from above stays.
    if (m_OrderTarget.m_GuiCommand == kAttackCommand && first && first->GetHandleList() == Player() &&
        (first->HasProperty(PROPERTY_FIGHT_FAR, true) || first->HasProperty(PROPERTY_FIGHT_NEAR, true))) {
        CMessageBlock ask(PMSG_PTTOPT_CANATTACKUNIT, {m_OrderTarget.m_TargetHID});
        const int32_t answer = first->SendMessage(ask);
        // The answer is an index into kAttackPointers, so it is checked first: 1 shows pointer 12,
        // while -1 or 4 falls back to the normal pointer.
        const bool known = answer >= 0 && answer < int32_t(std::size(kAttackPointers));
        MousePointer().SetPointer(known ? kAttackPointers[answer] : POINTER_NORMAL, 0);
        MousePointer().SetColor(kPointerColourDefault);
        return;
    }
    if (!(m_OrderTarget.m_Flags & TargetOrder::TARGET_POINT) || m_OrderTarget.m_GuiCommand != kMoveCommand)
        return;
    // A right drag on the ground turns the formation towards the drag and widens it.
    Vector3 here;
    if (!m_RightButtonHeld || !m_Picking->GroundPointAt(x, y, here))
        return;
    // Measured from the point kept in m_OrderTarget, which StoreGroundPoint sets, not from the
    // previous pointer position.
    const float dx = here.x - m_OrderTarget.m_WorldX;
    const float dz = here.z - m_OrderTarget.m_WorldZ;
    const float d = std::sqrt(dx * dx + dz * dz);
    // At 16 units or less the direction flag stays off, so a slight slip of the hand, or a drag
    // taken back to its start, remains a plain move order.
    if (d > kDragMinimum) {
        // The quarter turn makes a drag along +z facing 0; one along +x gives atan2(0, dx) = 0 and
        // so a facing of about -1.57.
        m_OrderTarget.m_Facing = std::atan2(dz, dx) - kDragQuarterTurn;
        m_OrderTarget.m_Spread = std::min(1.0f + d * kDragScalePerUnit, kDragScaleMax);
        m_OrderTarget.m_Flags |= TargetOrder::TARGET_DIRECTION;
        const TargetOrder& o = m_OrderTarget;
        m_GameEngine->SetDragPreview(Vector3(o.m_WorldX, o.m_WorldY, o.m_WorldZ), o.m_Facing, o.m_Spread);
    }
}

// Ends the hold and removes the preview but leaves facing, spread and direction flag in
// m_OrderTarget, so an order issued before the next hover update still carries them.
void CIngameGui::EndRightDrag()
{
    m_RightButtonHeld = false;
    if (m_GameEngine)
        m_GameEngine->ClearDragPreview();
}

// Sets the point a drag is measured from and clears an earlier drag's direction. If no ground is
// hit, the old point and direction both stay.
void CIngameGui::StoreGroundPoint(int32_t x, int32_t y)
{
    Vector3 world;
    if (!m_Picking->GroundPointAt(x, y, world))
        return;
    m_OrderTarget.m_WorldX = world.x;
    m_OrderTarget.m_WorldY = world.y;
    m_OrderTarget.m_WorldZ = world.z;
    m_OrderTarget.m_Flags &= uint8_t(~TargetOrder::TARGET_DIRECTION);
}

// Fills the order's map cell from its world point, and the world point from the screen position
// unless the order was dragged. Returns false with the order unchanged when no ground lies under
// the pointer, even for a dragged order.
bool CIngameGui::AimAtGround(TargetOrder& order, int32_t x, int32_t y)
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    Vector3 world;
    if (!hm || !m_Picking->GroundPointAt(x, y, world))
        return false;
    const bool dragged = (order.m_Flags & TargetOrder::TARGET_DIRECTION) != 0;
    // A dragged order keeps the point where the drag began.
    if (!dragged) {
        order.m_WorldX = world.x;
        order.m_WorldY = world.y;
        order.m_WorldZ = world.z;
    }
    const float cellX = float(hm->GetTileSize(0));
    const float cellZ = float(hm->GetTileSize(2));
    // The cell is a fixed-point number and keeps its fraction: world x 112 with a tile size of 32
    // gives 3.5. A tile size of zero is replaced by 1 to avoid dividing by it.
    order.m_MapX = FloatToFixed(order.m_WorldX / (cellX > 0.0f ? cellX : 1.0f));
    order.m_MapZ = FloatToFixed(order.m_WorldZ / (cellZ > 0.0f ? cellZ : 1.0f));
    return true;
}

// Turns the stored target into an order for the selection. With positionGiven, x and y are
// fixed-point map cells, as OrderAtMapCell passes them; otherwise they are a screen position.
void CIngameGui::IssueRightClickOrder(int32_t x, int32_t y, bool positionGiven, bool doubleClick)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (!hm || !(m_OrderTarget.m_Flags & TargetOrder::TARGET_MATCHED))
        return;
    // A single foreign unit in the selection stops the order for all of them, unless foreign units
    // may be ordered.
    for (const CHandle* h : hm->GetSelection().GetSelected())
        if (h->GetHandleList() != Player() && !OrdersForeignUnits())
            return;
    if (m_OrderTarget.m_Flags & TargetOrder::TARGET_OBJECT)
        hm->GetSelection().SetHighlightedHandle(hm->GetHandle(m_OrderTarget.m_TargetHID, false), true);
    MousePointer().SetPointer(POINTER_NORMAL, 0);
    MousePointer().SetColor(kPointerColourDefault);
    if (positionGiven) {
        m_OrderTarget.m_MapX = x;
        // Only a ground target needs a ground point. An order on an object goes on even when
        // AimAtGround fails, as the object itself is the goal.
        m_OrderTarget.m_MapZ = y;
    } else if (!AimAtGround(m_OrderTarget, x, y) && (m_OrderTarget.m_Flags & TargetOrder::TARGET_POINT)) {
        // Sky or past the map's edge: there is no place to go to.
        return;
    }
    int32_t orderFlags = doubleClick ? CCommandController::ORDER_DIRECT : 0;
    if (KeyHeld(kControlKey) || KeyHeld(kAltKey))
        orderFlags |= CCommandController::ORDER_MODIFIER;
    if (m_OrderTarget.m_Flags & TargetOrder::TARGET_MOUSEMODE)
        OrderWithAlternatives(x, y, orderFlags);
}

// Splits the selection by ability: units matching the target's own rule get its command, the
// others an alternative one if they match it. Units that match neither get no order. The engine is
// used unchecked here, because IssueRightClickOrder has already tested it.
void CIngameGui::OrderWithAlternatives(int32_t x, int32_t y, int32_t orderFlags)
{
    CHandleManager* hm = m_GameEngine->GetHandleManager();
    const CButtonMouseMode* rule = m_OrderTarget.m_MouseMode;
    if (!rule)
        return;
    std::vector<const CButtonMouseMode*> alternatives;
    if (rule->m_AlternateMsg != 0)
        hm->GetTargets().CollectTargetDefinitions(rule->m_AlternateMsg, alternatives);
    CCommandController& controller = *m_CommandController;
    // This empties the controller's own list of receivers, not the player's selection, which is
    // read just below and stays as it is.
    controller.ClearSelection();
    std::vector<HID> others;
    const CButtonMouseMode* lastAlternative = nullptr;
    for (CHandle* h : hm->GetSelection().GetSelected()) {
        if (h->Match(rule->m_MyRules, -1, nullptr)) {
            controller.AddSelected(h->GetHID());
            continue;
        }
        for (const CButtonMouseMode* alternative : alternatives)
            if (h->Match(alternative->m_MyRules, -1, nullptr)) {
                // The first alternative that fits claims the unit, and the break keeps it from
                // being listed twice.
                others.push_back(h->GetHID());
                lastAlternative = alternative;
                break;
            }
    }
    controller.IssueOrder(m_OrderTarget, orderFlags);
    if (others.empty() || !lastAlternative)
        return;
    // Works on a copy so that m_OrderTarget keeps the main command.
    TargetOrder copy = m_OrderTarget;
    copy.m_GuiCommand = lastAlternative->m_ButtonMsg;
    AimAtGround(copy, x, y);
    const MatchRule& targetRules = lastAlternative->m_TargetRules;
    // An alternative that sets no target modes asks nothing of the object, so its order is also
    // marked as going to a point.
    if (targetRules.m_Mode == 0 && targetRules.m_Mode2 == 0)
        copy.m_Flags |= TargetOrder::TARGET_POINT;
    // The first group must leave the controller's list before the second order, or it would
    // receive both.
    controller.ClearSelection();
    for (HID hid : others)
        controller.AddSelected(hid);
    controller.IssueOrder(copy, orderFlags);
}
