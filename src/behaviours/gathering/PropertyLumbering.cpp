/*
 * Runs a cutter's work as a state machine over m_Status. An order stores a tree, GoToResource
 * searches near m_TargetTreePos and sets out, OnDestReached starts the chopping, and one-shot
 * timers drive the chop steps until a full load sends him to GoToHeadquarters. The timers share
 * kLumberGroup, which has to be cleared before he moves on, because ChopStep does not test the
 * state itself. Once GoToResource has picked a tree, m_ResourceHID names the one he is registered
 * at, so the paths that end the work also unregister him there. Inside the wood, where his own
 * cell has no path region, the four neighbouring cells stand in for it.
 */
#include "behaviours/gathering/PropertyLumbering.h"

#include "core/Common.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"

#include <cstdio>

namespace {
constexpr GatherIds kLumberingIds = {PMSG_LUMBERING_DEST_REACHED, PMSG_LUMBERING_ABORT, PMSG_LUMBERING_DELIVER,
                                     PMSG_LUMBERING_DELIVER_DONE, 0x1403, STATUS_LUMBERING, 1};
constexpr int32_t STATUS_CHOPPING = 200;
constexpr int32_t STATUS_WAITING = 201;
constexpr int32_t kLumberGroup = 128;
constexpr int32_t kWoodYieldValue = 32;
constexpr int32_t kTreeWoodValue = 25;
constexpr int32_t kLumberCapacityValue = 17;
constexpr uint32_t kLumberWorkerBusy = 0x1000;
constexpr int32_t kFreeTreeMatch = 0x0104;
constexpr int32_t kLumberNoRegion = 0xFFFF;
constexpr int32_t kHumanPlayer = 1;
// A lumber camp: building match bit 0x10.
constexpr int32_t kLumberCampMatch = 0x1003;
// Added to a cell's corner so that a walk ends in the middle of the cell.
constexpr Fixed kCellCentre = 2048;
constexpr int32_t kStepOutFlags = 32;
// The four cells beside a cell, in the order the buildings' region answers count them.
constexpr int32_t kBeside[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

// The index of the first of the four regions one of the building's approach points lies in, or -1.
int32_t SideReachedFrom(CHandle& building, int32_t plane, const int32_t (&regions)[4])
{
    // The building answers with an index into the regions it was sent. Anything outside 0 to 3
    // becomes -1, so callers may use a result of 0 or more directly as an index into regions or
    // kBeside.
    const int32_t i = building.SendMessage(
        CMessageBlock(PMSG_BUILDING_FINDLOTREGION, {plane, regions[0], regions[1], regions[2], regions[3]}));
    return i >= 0 && i < 4 ? i : -1;
}
constexpr Fixed kTreeSearchRange = 4096;
constexpr int32_t kChopSoundAction = 105;
constexpr int32_t kChopSoundFlags = 17;
constexpr float kLumberAnimSpeed = 128.0f;

// A centre may vanish between two searches, so a null handle is accepted here and counts the same
// as a dead one.
bool CountsAsCentre(const CHandle* h) { return h && !h->HasStatus(STATUS_DIED); }
} // namespace

CPropertyLumbering::CPropertyLumbering(CHandle* owner) : CPropertyGetResource(owner, kLumberingIds) {}

bool CPropertyLumbering::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyLumbering::ReadTypeValues(const CValueArray* values)
{
    // Without type values the animation members keep what they had.
    if (!values)
        return;
    m_LumberWalkAnim = values->GetInt(90001);
    m_LumberStandAnim.Parse(values->GetString(90002));
    m_LumberAnim = values->GetInt(90006);
    m_DeliverAnim = values->GetInt(90007);
}

std::string CPropertyLumbering::toString()
{
    char text[48];
    std::snprintf(text, sizeof text, "CPropertyLumbering %d", m_Status);
    return text;
}

int32_t CPropertyLumbering::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_LUMBERING_GET_STAND_ANIM:
        LogDebug("Nachricht PMSG_LUMBERING_STAND_ANIM empfangen....!\n");
        // A missing or negative index asks for entry 0; larger ones are left to GetWrapped.
        return m_LumberStandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) >= 0 ? msg.Param(0) : 0);
    case PMSG_LUMBERING_GET_WALK_ANIM:
        LogDebug("Nachricht PMSG_LUMBERING_WALK_ANIM empfangen....!\n");
        return m_LumberWalkAnim;
    case PMSG_LUMBERING_SOUND:
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->GetEconomy().Feedback().PlayActionSound3D(kChopSoundAction, kChopSoundFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                          m_Handle->GetPlayerTypeGUID(), -1);
        return 1;
    case PMSG_LUMBERING_ANIM_LOOP:
        ChopLoop();
        return 1;
    case PMSG_LUMBERING_STEP:
        ChopStep();
        return 1;
    case PMSG_LUMBERING_FIND_WORK:
        return FindWork(msg);
    default:
        return CPropertyGetResource::HandleMessage(msg);
    }
}

bool CPropertyLumbering::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_LUMBERING)
        return CPropertyGetResource::OnOrder(order);
    LogDebug("Nachricht PMSG_LUMBERING empfangen....!\n");
    SetSuccessMessage(order);
    SetFaultMessage(order);
    m_Handle->SetStatus(STATUS_LUMBERING, true);
    const HID tree = order.m_Msg.Count() > 0 ? order.m_Msg.Param(0) : HID_INVALID;
    // The ordered tree is both target and first search centre. GoToResource still searches for the
    // nearest free tree, so he may end up at a neighbour when this one is taken.
    m_ResourceHID = m_SearchCenterHID = tree;
    const CHandle* object = GetHandleByHID(tree);
    // If the tree is already gone, the search starts from where the cutter stands.
    m_TargetTreePos = object ? object->GetPos() : m_Handle->GetPos();
    TellWorker(PMSG_BONDSLAVE_SETSTATUS, {1, 1, -1});
    return GoToResource();
}

// Chooses what the next search is centred on. With a living camp, a living centre that is not a
// building is kept, otherwise the camp takes over; without a camp, any living centre is kept.
// Example: the ordered tree is felled and gone while a camp stands, so the camp becomes the centre
// and its position the new starting point.
void CPropertyLumbering::UpdateSearchCenter()
{
    CHandle* camp = GetHandleByHID(TellWorker(PMSG_BONDSLAVE_FINDLUMBERPLACE, {}));
    CHandle* centre = GetHandleByHID(m_SearchCenterHID);
    CHandle* next = nullptr;
    if (CountsAsCentre(camp))
        next = CountsAsCentre(centre) && !centre->HasProperty(PROPERTY_BUILDING, false) ? centre : camp;
    else if (CountsAsCentre(centre))
        next = centre;
    // The position moves only when the centre changes. If no centre is left, the old position
    // stays and the search goes on from there.
    if (next && next != centre)
        m_TargetTreePos = next->GetPos();
    m_SearchCenterHID = next ? next->GetHID() : 0;
}

bool CPropertyLumbering::MakeTreeRule(MatchRule& rule, int32_t plane)
{
    // All conditions must hold together: in the tree list, with the tree property, and of the free
    // tree type.
    rule.m_Mode = MM_HL_TREELIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_TREE;
    rule.m_MatchCode = kFreeTreeMatch;
    int32_t region = m_Handle->GetPathRegion(plane, -1, -1);
    // Inside the wood the cutter stands where no region is: he takes the side of his tree
    // that his camp is reached from.
    if (region == kLumberNoRegion)
        region = RegionTowards(GetTree(), plane);
    rule.m_Mode2 |= MM2_CHECKATTACKPOSITION;
    rule.m_Target.m_PlaneIndex = plane;
    rule.m_Target.m_Region = region;
    const CPlayer* player = m_Handle->GetPlayer();
    // Only a human player's cutters are held to trees in discovered land.
    if (player && player->GetType() == kHumanPlayer)
        rule.m_Mode2 |= MM2_CHECKFOGDISCOVERED;
    return true;
}

bool CPropertyLumbering::GoToResource()
{
    m_Status = GATHER_TO_RESOURCE;
    m_Handle->SetStatus(STATUS_LUMBERING, true);
    LogDebug("Gehe zu Baum TreePos: %d %d...\n", FixedToInt(m_TargetTreePos.m_x), FixedToInt(m_TargetTreePos.m_z));
    // Chop timers left from the last tree would otherwise fire during the walk and take wood from
    // afar.
    ClearEvents(kLumberGroup);
    // Must come before the search, since it may move m_TargetTreePos.
    UpdateSearchCenter();
    const int32_t plane = GetPathPlane();
    if (plane < 0 || plane > 3) {
        Abort();
        return false;
    }
    MatchRule rule;
    MakeTreeRule(rule, plane);
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    CHandle* tree = grid ? grid->FindNearest(m_TargetTreePos, rule, -1, m_Handle->GetHandleList(), -1) : nullptr;
    if (!tree) {
        LogDebug("Keinen Baum gefunden.\n");
        m_ResourceHID = HID_INVALID;
        int32_t load = 0, kind = -1;
        m_Handle->GetLoad(load, kind);
        // With no tree left, a partial load is still brought home; only a cutter with nothing to
        // deliver gives up the job.
        if (load != 0 && kind != -1)
            return GoToHeadquarters(HID_INVALID);
        Abort();
        return false;
    }
    m_ResourceHID = tree->GetHID();
    // He registers before he walks, not on arrival. LeaveTree, ChopStep and Abort take the
    // registration back.
    CMessageBlock reg(PMSG_TREE_REGPOS, {0, m_Handle->GetHID()});
    tree->SendMessage(reg);
    const CPoint2D goal = ChooseWorkCell(*tree);
    return Walk(CMessageBlock(PMSG_PTTOPT_FINDTOTREE, {goal.m_x, goal.m_z, -1, tree->GetPosX(), tree->GetPosZ(), -1, 1}));
}

void CPropertyLumbering::RegionsBeside(int32_t x, int32_t z, int32_t plane, int32_t (&regions)[4]) const
{
    for (int32_t i = 0; i < 4; ++i)
        regions[i] = m_Handle->GetPathRegion(plane, x + kBeside[i][0], z + kBeside[i][1]);
}

// Finds which neighbouring cell's region leads to a camp. The nearest camp is asked first; if it
// is reached from none of the four sides, the other camps are tried and the first one that fits
// decides.
int32_t CPropertyLumbering::RegionTowards(const CHandle* object, int32_t plane)
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!object || !grid)
        return kLumberNoRegion;
    int32_t regions[4];
    RegionsBeside(FixedToInt(object->GetPosX()), FixedToInt(object->GetPosZ()), plane, regions);
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKHANDLETYPE;
    rule.m_MatchCode = kLumberCampMatch;
    const CPoint2D at(m_Handle->GetPosX(), m_Handle->GetPosZ());
    if (CHandle* nearest = grid->FindNearest(at, rule, -1, m_Handle->GetHandleList(), 0))
        if (const int32_t i = SideReachedFrom(*nearest, plane, regions); i >= 0)
            return regions[i];
    HandlePtrList camps;
    grid->CollectInRange(camps, at, rule, -1, m_Handle->GetHandleList(), true);
    for (CHandle* camp : camps)
        if (const int32_t i = SideReachedFrom(*camp, plane, regions); i >= 0)
            return regions[i];
    return kLumberNoRegion;
}

bool CPropertyLumbering::GoToHeadquarters(HID hq)
{
    const int32_t plane = GetPathPlane();
    const bool planeKnown = plane >= 0 && plane <= 3;
    // The base class does the job when a building is named or when the cutter stands in a region.
    // The rest handles a cutter inside the wood who must find a building himself.
    if (!IsNoHID(hq) || (planeKnown && m_Handle->GetPathRegion(plane, -1, -1) != kLumberNoRegion))
        return CPropertyGetResource::GoToHeadquarters(hq);
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_CHECKHANDLETYPE_ANDMODE | MM_ANDALL;
    rule.m_MatchCode = m_Ids.hqMatchWord;
    HandlePtrList found;
    if (grid)
        grid->CollectInRange(found, CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, -1,
                             m_Handle->GetHandleList(), true);
    if (!planeKnown) {
        Abort();
        return false;
    }
    const int32_t x = FixedToInt(m_Handle->GetPosX()), z = FixedToInt(m_Handle->GetPosZ());
    int32_t regions[4];
    RegionsBeside(x, z, plane, regions);
    CHandle* best = nullptr;
    Fixed bestDistance = 0;
    int32_t side = -1;
    for (CHandle* building : found) {
        const Fixed d = building->GetDistanceToHandle(*m_Handle);
        // Farther buildings are dropped before the region question is asked, and at equal distance
        // the one found first stays. A near building that no side reaches never becomes best, so a
        // farther reachable one can still win.
        if (best && d >= bestDistance)
            continue;
        if (const int32_t i = SideReachedFrom(*building, plane, regions); i >= 0) {
            best = building;
            bestDistance = d;
            side = i;
        }
    }
    if (!best) {
        Abort();
        return false;
    }
    // One step out of the wood on that side; the deliver order then takes him to the building.
    const Fixed goalX = IntToFixed(x + kBeside[side][0]) + kCellCentre;
    const Fixed goalZ = IntToFixed(z + kBeside[side][1]) + kCellCentre;
    // The step goes out as an order with the delivery to the chosen building attached, so the HID
    // found here is the one he delivers to. The attached abort message covers the walk that fails.
    CFindToMsg out(goalX, goalZ, -1, DIRECTION_NONE, -1, false, kStepOutFlags);
    return m_Handle->IssueOrder(COrder(*out.GetBlock(), CMessageBlock(PMSG_LUMBERING_DELIVER, {best->GetHID()}),
                                       HID_INVALID, CMessageBlock(PMSG_LUMBERING_ABORT, {}), HID_INVALID));
}

// The work positions lie inside the tree's blocked cell, where no walk ends: the cutter stops on
// the centre of the neighbouring cell on its side. In a wood that cell may hold the next tree,
// and a walk to it gives up beside it, ending the job; the cutter then takes the open cell round
// the tree nearest to him.
CPoint2D CPropertyLumbering::ChooseWorkCell(CHandle& tree)
{
    // The message carries the cutter's position to the tree and brings the work position back in
    // the same two parameters.
    CMessageBlock side(PMSG_TREE_GETNEARESTPOS, {m_Handle->GetPosX(), m_Handle->GetPosZ()});
    tree.SendMessage(side);
    const CPoint2D towards(side.Param(0), side.Param(1));
    const CSectorGrid* grid = m_Handle->GetSectorGrid();
    const int32_t plane = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
    // Dereferences grid, so it may be called only after the null test below; the order of the
    // conditions there matters.
    const auto open = [&](const CPoint2D& p) { return grid->GetStaticCost(p.m_x, p.m_z, plane) == PATH_COST_FREE; };
    if (!grid || plane < 0 || open(towards))
        return towards;
    CPoint2D best = towards;
    // A negative distance means no open cell has been found yet. If all eight are blocked, the
    // tree's own answer is returned after all.
    int64_t bestDistance = -1;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const CPoint2D cell(tree.GetPosX() + dx * FIXED_ONE, tree.GetPosZ() + dz * FIXED_ONE);
            if ((dx == 0 && dz == 0) || !open(cell))
                continue;
            // Squares need 64 bits: a difference of 50000 gives 2500000000, above the largest
            // 32-bit signed value.
            const int64_t x = static_cast<int64_t>(cell.m_x) - m_Handle->GetPosX();
            const int64_t z = static_cast<int64_t>(cell.m_z) - m_Handle->GetPosZ();
            if (bestDistance < 0 || x * x + z * z < bestDistance) {
                bestDistance = x * x + z * z;
                best = cell;
            }
        }
    return best;
}

bool CPropertyLumbering::OnDestReached(const COrder& order)
{
    // Arrivals in other states, such as at a headquarters, belong to the base class.
    if (m_Status != GATHER_TO_RESOURCE)
        return CPropertyGetResource::OnDestReached(order);
    StartChopping();
    return true;
}

void CPropertyLumbering::LeaveTree(bool unregister)
{
    ClearEvents(kLumberGroup);
    // Looked up before m_ResourceHID is cleared, since GetTree works from that member. ChopStep
    // passes false when the tree no longer exists.
    CHandle* tree = GetTree();
    m_ResourceHID = 0;
    m_Status = GATHER_BACK_TO_WORK;
    if (unregister && tree)
        tree->SendMessage(CMessageBlock(PMSG_TREE_UNREGPOS, {m_Handle->GetHID()}));
}

void CPropertyLumbering::AddLoopTimers()
{
    // Both timers fire once, at labels of the chop animation, so ChopLoop has to set them again
    // for each round.
    AddTimer(m_Handle->GetAnimationLabelTime(m_LumberAnim, 2), CMessageBlock(PMSG_LUMBERING_SOUND, {}), false,
             kLumberGroup);
    AddTimer(m_Handle->GetAnimationLabelTime(m_LumberAnim, 1), CMessageBlock(PMSG_LUMBERING_ANIM_LOOP, {}), false,
             kLumberGroup);
}

void CPropertyLumbering::StartChopping()
{
    // A second arrival message must not start a second set of timers, which would double the
    // chopping speed.
    if (m_Status == STATUS_CHOPPING)
        return;
    CHandle* tree = GetTree();
    // The tree may have been felled or emptied by others during the walk.
    if (!tree || tree->GetValues().GetCurrent(kTreeWoodValue) <= 0) {
        LeaveTree(true);
        return;
    }
    m_Status = STATUS_CHOPPING;
    LogDebug("Hacke.....\n");
    m_Handle->SetAnimation(m_LumberAnim, kLumberAnimSpeed, false, false, false);
    AddLoopTimers();
    AddTimer(GatherStepInterval(m_Handle->GetValues().GetCurrent(kWoodYieldValue), GetOwnerMorale(), m_lastTimeLeak),
             CMessageBlock(PMSG_LUMBERING_STEP, {}), false, kLumberGroup);
}

void CPropertyLumbering::ChopLoop()
{
    // Returning without new timers is what ends the animation loop once the cutter stops chopping.
    if (m_Status != STATUS_CHOPPING || !m_Handle->HasStatus(STATUS_LUMBERING))
        return;
    AddLoopTimers();
    m_Handle->SetAnimation(m_LumberAnim, kLumberAnimSpeed, true, false, false);
}

// Takes one unit of wood per step and sets the timer for the next. With a capacity of 5, five
// steps fill the load from 0 to 5, and the sixth finds it full and starts the way home.
void CPropertyLumbering::ChopStep()
{
    CHandle* tree = GetTree();
    if (!tree) {
        LeaveTree(false);
        return;
    }
    const int32_t load = CarriedLoadOf(LOAD_WOOD);
    const int32_t capacity = m_Handle->GetValues().GetMax(kLumberCapacityValue);
    if (load < capacity) {
        const int32_t wood = tree->SendMessage(CMessageBlock(PMSG_TREE_GETWOOD, {1}));
        // An emptied tree ends the work here, but the load already carried is kept.
        if (wood <= 0) {
            LeaveTree(true);
            return;
        }
        m_Handle->SetLoad(load + wood, LOAD_WOOD);
        AddTimer(GatherStepInterval(m_Handle->GetValues().GetCurrent(kWoodYieldValue), GetOwnerMorale(), m_lastTimeLeak),
                 CMessageBlock(PMSG_LUMBERING_STEP, {}), false, kLumberGroup);
        return;
    }
    ClearEvents(kLumberGroup);
    // The HID is kept because GoToHeadquarters may abort the job and change the state. The tree is
    // then looked up afresh instead of using a pointer from before the call.
    const HID treeHID = tree->GetHID();
    GoToHeadquarters(HID_INVALID);
    if (CHandle* still = GetHandleByHID(treeHID))
        still->SendMessage(CMessageBlock(PMSG_TREE_UNREGPOS, {m_Handle->GetHID()}));
}

void CPropertyLumbering::DoGameTick(int32_t ms)
{
    // While chopping, the base tick is left out and the timers do the work; losing
    // STATUS_LUMBERING ends the state.
    if (m_Status == STATUS_CHOPPING) {
        if (!m_Handle->HasStatus(STATUS_LUMBERING))
            m_Status = GATHER_BACK_TO_WORK;
    } else if (m_Status == STATUS_WAITING) {
        if (--m_WaitCounter <= 0)
            GoToResource();
    } else {
        BaseTick();
    }
    // Runs in every state, since the timers are delivered from here.
    ProcessEvents(ms);
}

bool CPropertyLumbering::Abort()
{
    if (m_Handle->HasStatus(STATUS_LUMBERING))
        m_Handle->SetStatus(kLumberWorkerBusy, false);
    // Done before the base class aborts, while m_ResourceHID still names the tree.
    if (CHandle* tree = GetTree())
        tree->SendMessage(CMessageBlock(PMSG_TREE_UNREGPOS, {m_Handle->GetHID()}));
    return CPropertyGetResource::Abort();
}

// Works in two rounds. With -1 in the first parameter it only looks, and writes the distance and
// the tree's HID into the message. With any other value it takes the job by posting itself an
// order for the tree in the second parameter, so the filled message can be sent back as it is.
int32_t CPropertyLumbering::FindWork(CMessageBlock& msg)
{
    if (msg.Count() < 2)
        return 0;
    if (msg.Param(0) != -1)
        return m_Handle->PostMessage(CMessageBlock(PMSG_LUMBERING, {msg.Param(1)}), true) ? 1 : 0;
    const int32_t plane = GetPathPlane();
    if (plane < 0 || plane > 3) {
        Abort();
        return -1;
    }
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return 0;
    MatchRule rule;
    MakeTreeRule(rule, plane);
    const CPoint2D at(m_Handle->GetPosX(), m_Handle->GetPosZ());
    // Looks round the cutter himself and within kTreeSearchRange, unlike GoToResource, which
    // starts from m_TargetTreePos.
    CHandle* tree = grid->FindNearest(at, rule, kTreeSearchRange, m_Handle->GetHandleList(), -1);
    MatchRule hqRule;
    hqRule.m_Mode = MM_HL_MYLIST | MM_CHECKHANDLETYPE_ANDMODE | MM_ANDALL;
    hqRule.m_MatchCode = m_Ids.hqMatchWord;
    // A tree alone is no work: without a headquarters for wood the load could not be delivered.
    if (!tree || !grid->FindNearest(at, hqRule, -1, m_Handle->GetHandleList(), -1))
        return 0;
    msg.SetParam(0, m_Handle->GetDistanceToPos(tree->GetPos()));
    msg.SetParam(1, tree->GetHID());
    return 1;
}

bool CPropertyLumbering::SerializeResourceMembers(CTextArchive& archive)
{
    archive.MemberInt("m_WaitCounter", m_WaitCounter, 0);
    archive.MemberInt("m_LumberWalkAnim", m_LumberWalkAnim, 0);
    archive.MemberObject("m_LumberStandAnim", m_LumberStandAnim, 0);
    archive.MemberInt("m_LumberAnim", m_LumberAnim, 0);
    archive.MemberInt("m_SearchRadius", m_SearchRadius, 0);
    // Has to be saved: it is set when the centre changes and cannot be derived from the centre
    // later.
    archive.MemberObject("m_TargetTreePos", m_TargetTreePos, 0);
    archive.MemberInt("m_lastTimeLeak", m_lastTimeLeak, 0);
    return archive.MemberInt("m_SearchCenterHID", m_SearchCenterHID, 0);
}

bool CPropertyLumbering::CheckLoaded(const CHandleManager& manager) const
{
    // Evaluated ahead of the return, so that this check runs even when the base class check fails.
    const bool centre =
        CheckLoadedHID(manager, m_Handle->GetHID(), "m_SearchCenterHID", m_SearchCenterHID, SavedKind::Any);
    return CPropertyGetResource::CheckLoaded(manager) && centre;
}
