// CPropertyPatternWalking: the orders onto, along and off the walls, and climbing.
#include "behaviours/walls/PropertyPattern.h"
#include "behaviours/walls/PropertyPatternWalking.h"

#include "core/Point3D.h"
#include "core/WorldCellSizes.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerTick.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PathMsg.h"
#include "objects/PropertyIds.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternWalkPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int32_t kPlayers = 8;
constexpr int32_t kWaitLevels = 8;
// Budget of DeferToNextTick: so many route calculations may begin per player and game tick, and
// the units beyond it wait for a later tick.
constexpr int32_t kCalculationsPerTick = 4;
constexpr int32_t kTimerGroup = 128;
// Climbing time up and down, in the unit of AddTimer. OnClimbUp replaces it with the animation's
// length when the entrance is a siege tower that has one.
constexpr int32_t kClimbMs = 2000;
constexpr Fixed kCell = 4096;
// Serves twice and has to stay the same in both places: OnGotoWall lets the unit stop this near to
// the entrance, and OnClimbUp refuses to climb from farther away.
constexpr Fixed kEntranceReach = 2 * kCell;
// Start value for the searches for the lowest cost, so a real cost has to stay below it. OnRetry
// also passes it where ReservePosition passes an arrival tick.
constexpr Fixed kNoCost = 100000000;
// Each further pattern of a route costs three cells; a reservation's arrival estimate 40 ticks.
constexpr Fixed kPatternCost = 3 * kCell;
constexpr int32_t kTicksPerPattern = 40;
constexpr int32_t kWallWalkFlags = 0x10;
constexpr int32_t kGroundWalkFlags = 0x90;
constexpr Fixed kNoDirection = -200 * 4096;
constexpr float kSideOffsetCells = 1.5f;
constexpr int32_t kSiegeTowerKind = 0;
constexpr float kClimbAnimSpeed = 128.0f;
constexpr int32_t kAnimEndLabel = 1;
// Cleared in one go when a climb ends, whichever of these bits the way up or down had set.
constexpr uint32_t kClimbBits = 0x1000 | STATUS_DONTCHANGEANIM | STATUS_QUARTERED;

// The calculations started in the current tick and the units waiting for theirs, of every game;
// a behaviour leaves both lists when it goes, so that nothing of a finished game stays behind.
// Not saved: a loaded game starts with nobody waiting.
struct StartedThisTick {
    // The manager and the tick together say which moment the list belongs to; DeferToNextTick
    // empties it as soon as either differs. The manager pointer is only compared, never followed.
    const CHandleManager* manager = nullptr;
    int32_t tick = -1;
    std::vector<const CPropertyPatternWalking*> units;
};
StartedThisTick g_Started;
// Raw pointers without ownership, which is why the destructor has to take the behaviour out. A
// unit stands here at most once; how long it has waited is in its m_RetryCounter.
std::vector<const CPropertyPatternWalking*> g_Waiting;

// A handle list outside 0 to 7 counts as player 0, so such units share that player's calculation
// budget and, in OnFindTo, that player's entrances.
int32_t PlayerOf(const CHandle& handle)
{
    const int32_t list = handle.GetHandleList();
    return list >= 0 && list < kPlayers ? list : 0;
}

// Map coordinates are fixed-point cells, world coordinates are scaled by the cell size: 6144 is
// 1.5 cells and becomes 1.5 times cells.x. The height is dropped and comes out as 0.
Vector3 MapToWorld(const CPoint2D& p)
{
    const WorldCellSizes& cells = GetWorldCellSizes();
    return Vector3{FixedToFloat(p.m_x) * static_cast<float>(cells.x), 0.0f, FixedToFloat(p.m_z) * static_cast<float>(cells.z)};
}

CPoint2D WorldToMap(const Vector3& w)
{
    CPoint3D p;
    p.SetFromWorld(w);
    return CPoint2D(p.m_x, p.m_z);
}
} // namespace

// ---- lookups ----

CPattern* CPropertyPatternWalking::FindPlaced(int32_t pid) const
{
    // Pattern id 0 stands for "none" and is answered without asking the engine. Callers have to
    // expect nullptr for an id they stored earlier, since the pattern may be gone by now.
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    return manager && pid != 0 ? manager->Castle().PatternEngine().FindPattern(pid) : nullptr;
}

// Goes through the castle lots and takes the first one that contains the cell and names a pattern
// there. planner is written only on success, so a caller can preset it with a fallback, as
// OnGotoWall does for the entrance's lot.
int32_t CPropertyPatternWalking::GetPIDAt(const CPoint2D& p, bool secondTry, int32_t* planner) const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!manager)
        return 0;
    CHandleManagerCastle& castle = manager->Castle();
    const int32_t x = FixedToInt(p.m_x), z = FixedToInt(p.m_z);
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot* lot = castle.Lots().GetLot(slot);
        if (!lot || !lot->planner || !castle.Lots().LotContains(slot, x, z))
            continue;
        int32_t row = 0, column = 0;
        lot->planner->MapCellToCastleCell(x, z, row, column);
        // The planner's grid can name an id that the engine no longer knows. Such a cell counts as
        // empty and the search goes on with the next lot.
        if (const int32_t pid = lot->planner->GetBackupCell(row, column); pid != 0 && castle.PatternEngine().FindPattern(pid)) {
            if (planner)
                *planner = slot;
            return pid;
        }
    }
    // One fixed-point unit (1/4096 cell) less on both axes, so a point exactly on a cell's lower
    // edge can still find the wall before it. The repeat passes false, which ends the recursion
    // after one step.
    if (secondTry)
        return GetPIDAt(CPoint2D(p.m_x - 1, p.m_z - 1), false, planner);
    return 0;
}

CPattern* CPropertyPatternWalking::PlannerPattern(int32_t planner, int32_t row, int32_t column) const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    const CastleLot* lot = manager ? manager->Castle().Lots().GetLot(planner) : nullptr;
    // Row and column come out of messages, where -1 means "not given", so they are checked against
    // the planner's present size before the grid is read.
    if (!lot || !lot->planner || row < 0 || column < 0 || row >= lot->planner->GetRows() || column >= lot->planner->GetColumns())
        return nullptr;
    return FindPlaced(lot->planner->GetBackupCell(row, column));
}

// Asks the wall itself for an entrance and unpacks its answer. point and entrance are written only
// when true is returned. Callers in this code pass either a region with index -1, or region -1
// with index 0.
bool CPropertyPatternWalking::GetEntrancePos(const CPattern* pattern, CPoint3D& point, int32_t& entrance, int32_t region,
                                             int32_t index)
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    CHandle* wall = pattern && manager ? manager->GetHandle(HID(pattern->m_HID), false) : nullptr;
    if (!wall)
        return false;
    // The block is question and answer in one: the wall overwrites the first four parameters with
    // x, height, z and the entrance's handle id. An answer of 0 means there is no entrance.
    CMessageBlock ask(PMSG_PATTERN_GET_EXIT, {0, 0, 0, 0, static_cast<int32_t>(m_Handle->GetHID()), region, index});
    if (wall->SendMessage(ask) == 0) {
        LogDebug("Pattern hat keinen Eingang!?!\n");
        return false;
    }
    point = CPoint3D(CPoint2D(ask.Param(0), ask.Param(2)), ask.Param(1));
    entrance = ask.Param(3);
    return true;
}

// Tells whether a unit in the given path region can get to the pattern's exit. Region 0xFFFF never
// matches, so ChooseEntrance finds nothing for a unit standing on such a cell.
bool CPropertyPatternWalking::IsExitInRegion(const CPattern* pattern, int32_t region)
{
    CPoint3D exit;
    int32_t entrance = 0;
    if (region == 0xFFFF || !GetEntrancePos(pattern, exit, entrance, -1, 0))
        return false;
    const int32_t x = FixedToInt(exit.m_x), z = FixedToInt(exit.m_z);
    // The exit's own cell and its four direct neighbours; one of them in the region is enough, so
    // an exit whose own cell belongs to another region still counts.
    const int32_t around[5][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto& d : around)
        if (m_Handle->GetPathRegion(-1, x + d[0], z + d[1]) == region)
            return true;
    return false;
}

// Rebuilds m_Entrances from the lots of owners a and b. Passing -1 for b means "one owner only",
// because lots with a negative owner are skipped. Handle ids are kept rather than pointers, so the
// users of the list look up each wall anew and skip those that are gone.
void CPropertyPatternWalking::FillEntranceList(int32_t a, int32_t b)
{
    LogDebugFor(m_Handle->GetHID(), "Patternwalk: FillEntranceList start\n");
    m_Entrances.clear();
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!manager)
        return;
    CHandleManagerCastle& castle = manager->Castle();
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot* lot = castle.Lots().GetLot(slot);
        if (!lot || !lot->planner || (lot->owner != a && lot->owner != b) || lot->owner < 0)
            continue;
        for (int32_t row = 0; row < lot->planner->GetRows(); ++row)
            for (int32_t column = 0; column < lot->planner->GetColumns(); ++column) {
                const CPattern* pattern = castle.PatternEngine().FindPattern(lot->planner->GetBackupCell(row, column));
                CHandle* wall = pattern ? manager->GetHandle(HID(pattern->m_HID), false) : nullptr;
                if (wall && wall->SendMessage(CMessageBlock(PMSG_PATTERN_HAS_ENTRANCE, {})) != 0)
                    m_Entrances.push_back(pattern->m_HID);
            }
    }
    LogDebug("Patternwalk: FillEntranceList end\n");
}

// Picks the entrance with the lowest sum of ground path and wall route. With a ground path of 5
// cells and a route of 4 patterns, the cost is 5 + 3 * 3 = 14 cells. Returns nullptr if no
// entrance in the unit's region leads to the target.
CPattern* CPropertyPatternWalking::ChooseEntrance(const CPoint2D& unit, CPattern* target, const CPoint2D& t)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const int32_t region = m_Handle->GetPathRegion(-1, FixedToInt(unit.m_x), FixedToInt(unit.m_z));
    Fixed best = kNoCost;
    CPattern* result = nullptr;
    for (int32_t hid : m_Entrances) {
        CHandle* wall = manager->GetHandle(HID(hid), false);
        CPattern* entrance = wall ? FindPlaced(wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PID, {}))) : nullptr;
        if (!entrance || !IsExitInRegion(entrance, region))
            continue;
        // Over the walls from the entrance to the target: the route's patterns cost.
        WallRoute route;
        if (!FindShortestPath(target->m_PID, entrance->m_PID, t, route))
            continue;
        // The route holds both its first and its last pattern, so its length less one is the
        // number of steps; an entrance in the target pattern itself costs nothing here.
        const Fixed walls = kPatternCost * static_cast<Fixed>(route.pids.size() - 1);
        CPoint3D point;
        int32_t entranceHID = 0;
        // The straight distance comes first as a cheap filter: an entrance that already fails to
        // beat the best with it is dropped before the wall is asked and GetPathLength is called.
        if (PointDistance(CPoint2D(wall->GetPos()), unit) + walls >= best ||
            !GetEntrancePos(entrance, point, entranceHID, region, -1))
            continue;
        const Fixed cost = WrapAdd(m_Handle->GetPathLength(CPoint2D(point)), walls);
        if (cost < best) {
            best = cost;
            result = entrance;
        }
    }
    return result;
}

// ---- the orders ----

bool CPropertyPatternWalking::OnOrder(const COrder& order)
{
    // Takes over everything a later repeat needs before it asks for a calculation slot. If the
    // order is put off, it still counts as accepted, and DoGameTick issues it again from the
    // stored blocks.
    if (!order.m_SuccessMsg) {
        m_FinalTarget.reset();
    } else if (!m_FinalTarget || &*m_FinalTarget != &*order.m_SuccessMsg) {
        // The tests compare addresses, not contents: an order that carries the stored block itself
        // must not be assigned onto itself.
        m_FinalTarget = order.m_SuccessMsg;
        m_FinalTargetHID = order.m_SuccessMsgTargetHID;
    }
    if (!m_FindToTarget || &*m_FindToTarget != &order.m_Msg)
        m_FindToTarget = order.m_Msg;
    // Has to happen before the deferral below, because the repeat in DoGameTick reads the fault
    // message back from here.
    SetFaultMessage(order);
    SetSuccessMessage(order);
    m_Checkpos = false;
    // The ids of m_FindToTarget are changed only after this point. A deferred order therefore
    // comes back with its wall id and reaches the same case again.
    if (DeferToNextTick(false))
        return true;
    switch (order.m_Msg.Id()) {
    case PMSG_PATTERNWALKING_FINDTO:
        m_Run = false;
        // From here on the stored order carries the id of the ground order. OnClimbDown issues it
        // at the foot of the wall, where the way continues without the walls.
        m_FindToTarget->SetId(PMSG_PTTOPT_FINDTO);
        OnFindTo(order.m_Msg);
        return true;
    case PMSG_PATTERNWALKING_RUNTO:
        m_Run = true;
        m_FindToTarget->SetId(PMSG_PTTOPT_FINDTO_RUN);
        OnFindTo(order.m_Msg);
        return true;
    case PMSG_PATTERNWALKING_GOTO_WALL:
        OnGotoWall(order.m_Msg);
        return true;
    case PMSG_PATTERNWALKING_FINDTO_UNIT:
        m_FindToTarget->SetId(PMSG_PTTOPT_FINDTO_UNIT);
        // Only this case passes a failure on to the caller; the ones above report the order as
        // handled whatever their calculation returned.
        return OnFindToUnit(order.m_Msg) != -1;
    default:
        return false;
    }
}

CPropertyPatternWalking::~CPropertyPatternWalking()
{
    std::erase(g_Waiting, this);
    std::erase(g_Started.units, this);
}

// Counts the waiting units of the same game and the same player at exactly this level, including
// this unit if it waits there itself.
int32_t CPropertyPatternWalking::CountWaiting(int32_t level) const
{
    const CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    const int32_t p = m_Handle ? PlayerOf(*m_Handle) : 0;
    int32_t n = 0;
    for (const CPropertyPatternWalking* unit : g_Waiting)
        if (unit->m_RetryCounter == level && unit->m_Handle && unit->m_Handle->GetHandleManager() == manager &&
            PlayerOf(*unit->m_Handle) == p)
            ++n;
    return n;
}

void CPropertyPatternWalking::StopWaiting()
{
    std::erase(g_Waiting, this);
    m_RetryCounter = 0;
}

// Hands out the calculation slots of a tick. False means that the caller may calculate now; true
// means that the unit is queued and DoGameTick will repeat its order. With force the unit is
// queued without looking at the budget.
bool CPropertyPatternWalking::DeferToNextTick(bool force)
{
    const CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    const int32_t p = m_Handle ? PlayerOf(*m_Handle) : 0;
    if (!force) {
        const int32_t tick = manager ? manager->Tick().GetGameTickCounter() : 0;
        // A new tick or another game opens a fresh budget. The list is shared by all games, so the
        // manager has to be compared along with the tick.
        if (g_Started.manager != manager || g_Started.tick != tick) {
            g_Started.manager = manager;
            g_Started.tick = tick;
            g_Started.units.clear();
        }
        int32_t budget = kCalculationsPerTick;
        for (const CPropertyPatternWalking* unit : g_Started.units)
            if (unit->m_Handle && PlayerOf(*unit->m_Handle) == p)
                --budget;
        // Longest waiting first: going down from level 7, the units waiting above this one use up
        // the budget before its own level is reached. With one calculation started 3 slots are
        // left; two units at level 5 leave 1, and a newcomer at level 0 may start. Three units
        // there would leave 0, and it waits.
        for (int32_t level = kWaitLevels - 1; level >= 0 && budget >= 1; --level) {
            if (m_RetryCounter >= level) {
                // Its turn has come.
                StopWaiting();
                g_Started.units.push_back(this);
                return false;
            }
            budget -= CountWaiting(level);
        }
    }
    // A unit put off again is already in the list; a second entry would make CountWaiting charge
    // it twice.
    if (std::find(g_Waiting.begin(), g_Waiting.end(), this) == g_Waiting.end())
        g_Waiting.push_back(this);
    m_Retry = true;
    // Stops at level 7, the highest the loop above looks at. A unit there goes ahead as soon as
    // any budget is left.
    m_RetryCounter = std::min(m_RetryCounter + 1, kWaitLevels - 1);
    LogDebug("PW-Berechnung wird auf n\xe4" "chsten GameTick verschoben, warte schon %d Ticks, mit mir warten %d\n", m_RetryCounter,
             CountWaiting(m_RetryCounter));
    return true;
}

void CPropertyPatternWalking::DoGameTick(int32_t ms)
{
    // Timers that are due, such as the second half of a climb, run before the checks below, which
    // thus see the state they leave behind.
    ProcessEvents(ms);
    if (!m_Handle || m_Handle->HasStatus(STATUS_DIED))
        return;
    if (m_Retry) {
        // Cleared before the order goes out, because OnOrder may put it off once more and set the
        // flag again; clearing it afterwards would lose that repeat.
        m_Retry = false;
        m_Checkpos = true;
        if (m_FindToTarget)
            m_Handle->IssueOrder(COrder(*m_FindToTarget, m_FinalTarget, m_FinalTargetHID, GetFaultMessage(), GetFaultMessageTarget()));
    }
    if (m_Checkpos && !m_Handle->HasStatus(STATUS_DIED)) {
        m_Checkpos = false;
        // A climbing unit is left out, since its place is settled when the climb ends.
        if (m_Handle->HasStatus(STATUS_ONWALL) && !m_isBusy) {
            const CPattern* pattern = FindPlaced(GetPIDAt(CPoint2D(m_Handle->GetPos()), true, nullptr));
            CHandleManager* manager = m_Handle->GetHandleManager();
            // The wall under the unit is gone altogether: the unit is set on the ground, and a
            // siege engine is destroyed with it.
            if (!pattern || !manager || !manager->GetHandle(HID(pattern->m_HID), false)) {
                PutOnGround();
                if (m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, false))
                    manager->KillHandle(m_Handle->GetHID());
                return;
            }
            if (IsUnsupported(m_Handle->GetWorldPos(m_Handle->GetPos())))
                FallDown();
        }
    }
    // The fall gets faster with each pass: FallDown starts it at 500, and 250 is added before each
    // drop. From a height of 8192 the steps 750, 1000, 1250, 1500 and 1750 lead to 1942; the next
    // one, 2000, passes below zero, which is cut to 0 and ends the fall.
    if (m_FallDown >= 1 && m_IsOnWall >= 1) {
        m_FallDown = WrapAdd(m_FallDown, 250);
        m_IsOnWall = WrapSub(m_IsOnWall, m_FallDown);
        if (m_IsOnWall < 0) {
            m_IsOnWall = 0;
            m_FallDown = 0;
            m_Handle->SetStatus(STATUS_ONWALL, false);
        }
        m_Handle->SetPosition(m_Handle->GetPos(), true, false);
    }
}

// Gives back the reserved place and stops a climb that is under way. A quartered unit keeps its
// busy state and its timer, so its climb runs on to the end.
bool CPropertyPatternWalking::Abort()
{
    // Unregister has to stand first in the condition, because it must run for units on the ground
    // too. A unit on the wall that lost its reservation has its footing checked in the next tick.
    if (Unregister() && m_IsOnWall != 0)
        m_Checkpos = true;
    if (m_isBusy && !m_Handle->HasStatus(STATUS_QUARTERED)) {
        m_isBusy = false;
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        // The timer holds the message for the second half of the climb; left running, it would
        // still move the unit after the order was dropped.
        ClearEvents(kTimerGroup);
    }
    return true;
}

// Returns whether a reservation was held, not whether the wall heard of its end. If pattern or
// wall is gone there is nobody to tell, and the id is forgotten all the same.
bool CPropertyPatternWalking::Unregister()
{
    if (m_RegPatternID == 0)
        return false;
    if (const CPattern* pattern = FindPlaced(m_RegPatternID))
        if (CHandle* wall = m_Handle->GetHandleManager()->GetHandle(HID(pattern->m_HID), false))
            wall->SendMessage(CMessageBlock(PMSG_PATTERN_UNREGISTER, {static_cast<int32_t>(m_Handle->GetHID())}));
    m_RegPatternID = 0;
    return true;
}

// Status and height are reset before the position is set again, so SetPosition already meets a
// unit that is off the wall.
void CPropertyPatternWalking::PutOnGround()
{
    m_Handle->SetStatus(STATUS_ONWALL, false);
    m_IsOnWall = 0;
    m_Handle->SetPosition(m_Handle->GetPos(), true, false);
}

// Queues the last order for the next tick in any case. If the unit also held a reservation, it is
// given up, and a unit whose wall is going is moved to another one first.
int32_t CPropertyPatternWalking::OnRetry()
{
    LogDebugFor(m_Handle->GetHID(), "Patternwalk: OnRetry start\n");
    DeferToNextTick(true);
    if (Unregister()) {
        CPattern* pattern = FindPlaced(GetPIDAt(CPoint2D(m_Handle->GetPos()), true, nullptr));
        CHandleManager* manager = m_Handle->GetHandleManager();
        CHandle* wall = pattern ? manager->GetHandle(HID(pattern->m_HID), false) : nullptr;
        if (!wall)
            return -1;
        if (wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) != 0) {
            // The wall under the unit is going: the nearest intact wall takes it, else the ground.
            std::vector<int32_t> open{pattern->m_PID}, seen{pattern->m_PID};
            // Breadth-first search over the neighbours: open grows while it is walked, so walls
            // one step away come before those two steps away. The index stays valid when the
            // vector grows, and seen keeps a closed ring of walls from being searched forever.
            for (size_t i = 0; i < open.size(); ++i) {
                const CPattern* at = FindPlaced(open[i]);
                for (int32_t side = 0; at && side < CPattern::NEIGHBOUR_COUNT; ++side) {
                    CPattern* next = FindPlaced(at->GetNeighbourPID(side));
                    if (!next || std::find(seen.begin(), seen.end(), next->m_PID) != seen.end())
                        continue;
                    seen.push_back(next->m_PID);
                    open.push_back(next->m_PID);
                    CHandle* other = manager->GetHandle(HID(next->m_HID), false);
                    // A rise of 0 marks an intact wall here. The unit is set on it at once and
                    // registers there, while m_Retry stays set, so the order is repeated from the
                    // new place.
                    if (other && other->SendMessage(CMessageBlock(PMSG_PATTERN_GET_RISE, {})) == 0 &&
                        other->CheckMatchBits(0x429)) {
                        m_Handle->SetPosition(other->GetPos(), true, false);
                        const CPoint3D& at2 = m_Handle->GetPos();
                        other->SendMessage(CMessageBlock(PMSG_PATTERN_REGISTER, {static_cast<int32_t>(m_Handle->GetHID()), kNoCost,
                                                                               at2.m_x, at2.m_z, m_Handle->GetColRadius()}));
                        m_RegPatternID = next->m_PID;
                        LogDebug("Patternwalk: OnRetry end\n");
                        return 0;
                    }
                }
            }
            // No intact wall is connected with this one. The repeat queued at the top is cancelled
            // as well, and the unit stays on the ground without its order.
            PutOnGround();
            m_Retry = false;
            StopWaiting();
        }
    }
    LogDebug("Patternwalk: OnRetry end\n");
    return 0;
}

// Issues the stored order with the id OnOrder last gave it. Unlike the repeat in DoGameTick, it
// names no target for the fault message.
void CPropertyPatternWalking::Reissue()
{
    if (m_FindToTarget)
        m_Handle->IssueOrder(COrder(*m_FindToTarget, m_FinalTarget, m_FinalTargetHID, GetFaultMessage(), HID_INVALID));
}

void CPropertyPatternWalking::FallDown()
{
    m_Handle->SendMessage(CMessageBlock(PMSG_DIE, {1, static_cast<int32_t>(m_Handle->GetHID())}));
    // Any value from 1 on makes DoGameTick lower the unit; as that adds 250 before subtracting,
    // the first drop is 750.
    m_FallDown = 500;
}

// True if there is no pattern at the place, or if the piece of wall nearest to it reports a stage
// of 0 or more; a negative stage means the piece still carries. A missing wall handle gives false
// here, and DoGameTick tests for that case beforehand.
bool CPropertyPatternWalking::IsUnsupported(const Vector3& world) const
{
    const CPattern* pattern = FindPlaced(GetPIDAt(WorldToMap(world), true, nullptr));
    if (!pattern)
        return true;
    CHandle* wall = m_Handle->GetHandleManager()->GetHandle(HID(pattern->m_HID), false);
    if (!wall)
        return false;
    int32_t nearest = -1;
    int32_t best = 0;
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i) {
        const Vector3 centre = CPropertyPattern::PieceCentre(*pattern, i);
        // Distance along both axes added up, each cut to whole world units: 3.7 and 2.2 give 3 + 2
        // = 5. On a tie the piece with the lower index stays.
        const int32_t d = std::abs(static_cast<int32_t>(centre.x - world.x)) + std::abs(static_cast<int32_t>(centre.z - world.z));
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    return nearest >= 0 && wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PIECE_STAGE, {nearest})) >= 0;
}

// Common way out of both climbing directions when the pattern or its entrance cannot be found:
// reports the failure, undoes every state a climb sets and puts the unit on the ground.
void CPropertyPatternWalking::OnTowerMissing()
{
    LogDebugFor(m_Handle->GetHID(), "Patternwalk: Turm existiert nicht (mehr)\n");
    SendFaultMessage();
    m_Handle->SetStatus(STATUS_QUARTERED | STATUS_ONWALL | 0x1000 | STATUS_DONTCHANGEANIM, false);
    m_isBusy = false;
    m_IsOnWall = 0;
    m_Handle->SetPosition(m_Handle->GetPos(), true, false);
}

CMessageBlock CPropertyPatternWalking::WalkTo(const CPoint2D& p, int32_t flags) const
{
    return *CPathMsg(0, p.m_x, p.m_z, -1, kNoDirection, -1, flags, m_Run).GetBlock();
}

// The success block is what the unit receives on arrival, which is how a walk is chained to the
// climb after it. The fault message of the running order is handed on, so a failing walk is still
// reported to whoever gave the order.
void CPropertyPatternWalking::IssueWalk(const CMessageBlock& walk, const OptionalBlock& success, HID successTarget)
{
    m_Handle->IssueOrder(COrder(walk, success, successTarget, GetFaultMessage(), GetFaultMessageTarget()));
}

// Parameters 0 and 2 hold the place, 3 the running, 4 to 6 row, column and planner of the pattern.
// A unit on the ground only gets as far as the climb here; the repeat after it enters again and
// takes the way over the walls.
int32_t CPropertyPatternWalking::OnGotoWall(const CMessageBlock& msg)
{
    m_Run = msg.Param(3) != 0;
    int32_t planner = msg.Param(6);
    const int32_t row = msg.Param(4), column = msg.Param(5);
    LogDebugFor(m_Handle->GetHID(), "Patternwalk: OnGotoWall LineToolID %d  row %d col %d\n", planner, row, column);
    const CPoint2D t(msg.Param(0), msg.Param(2));
    // With row -1 the pattern is looked up by place, which also fills in the planner, needed below
    // as the fallback for the entrance.
    CPattern* target = row != -1 ? PlannerPattern(planner, row, column) : FindPlaced(GetPIDAt(t, true, &planner));
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!target || !manager->GetHandle(HID(target->m_HID), false)) {
        m_Checkpos = true;
        return -1;
    }
    const CPoint2D own(m_Handle->GetPos());
    if (!m_Handle->HasStatus(STATUS_ONWALL)) {
        // From the ground: to the entrance of the target's walls from which they lead there.
        CHandle* targetWall = manager->GetHandle(HID(target->m_HID), false);
        // The entrances searched are those of the target wall's owner, not those of the unit's own
        // player.
        FillEntranceList(targetWall->GetHandleList(), -1);
        CPattern* entrance = ChooseEntrance(own, target, t);
        CPoint3D point;
        int32_t entranceHID = 0;
        const int32_t region = m_Handle->GetPathRegion(-1, -1, -1);
        if (!entrance) {
            if (region == 0xFFFF) {
                // On a blocked cell: off it first, then plan again.
                m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {}), msg, HID_INVALID, GetFaultMessage(),
                                            GetFaultMessageTarget()));
                return 0;
            }
            LogDebug("Patternwalk: keine Aufstiegsm\xf6glichkeit gefunden\n");
            SendFaultMessage();
            return -1;
        }
        if (!GetEntrancePos(entrance, point, entranceHID, region, -1)) {
            LogDebug("Patternwalk: kein Aufgang frei\n");
            SendFaultMessage();
            return -1;
        }
        // The entrance can lie in another lot than the target, and its row and column count only
        // within its own planner. If the lookup finds nothing, the target's planner stays.
        int32_t entrancePlanner = planner;
        GetPIDAt(CPoint2D(FloatToFixed(entrance->m_Pos.x / static_cast<float>(GetWorldCellSizes().x)),
                          FloatToFixed(entrance->m_Pos.z / static_cast<float>(GetWorldCellSizes().z))),
                 true, &entrancePlanner);
        // Parameter 3 = 1 asks for the first half of the climb; the 0 after it is the place where
        // OnClimbUp enters the entrance's handle.
        CMessageBlock climb(PMSG_PATTERNWALKING_CLIMB_UP, {entrance->m_row, entrance->m_col, entrancePlanner, 1, 0});
        if (PointDistance(CPoint2D(point), own) <= kEntranceReach)
            return OnClimbUp(climb);
        // If the way up leads through a siege engine, the unit has to come right up to it, so the
        // walk is told to ignore that handle.
        if (CHandle* engine = manager->GetHandle(HID(entranceHID), false); engine && engine->HasProperty(PROPERTY_SIEGE_ENGINE, false)) {
            m_Handle->SetIgnoreHID(engine->GetHID());
            m_Handle->SetStatus(0x1000, true);
        }
        const CPoint2D p(point);
        // The climb travels as success message. OnClimbUp asks for the entrance and measures the
        // distance again on arrival, since both can have changed on the way.
        IssueWalk(*CFindToMsg(p.m_x, p.m_z, kEntranceReach, kNoDirection, -1, m_Run, kWallWalkFlags).GetBlock(), climb, HID_INVALID);
        return 0;
    }
    CPattern* ownPattern = FindPlaced(GetPIDAt(own, true, nullptr));
    if (!ownPattern) {
        m_Checkpos = true;
        return -1;
    }
    WallRoute route;
    if (!FindShortestPath(target->m_PID, ownPattern->m_PID, t, route)) {
        LogDebug("Patternwalk: Kein Weg \xfc" "ber die Mauern zum Ziel\n");
        SendFaultMessage();
        return -1;
    }
    // m_RegPatternID holds a single reservation and is overwritten by ReservePosition; the wall of
    // the old one has to be told before that.
    Unregister();
    CPoint2D place = t;
    if (!ReservePosition(route, ownPattern, place, t))
        return -1;
    OptionalBlock path;
    // On false BuildWalkPath has already sent the success or fault message itself, so nothing more
    // is reported here.
    if (!BuildWalkPath(route, false, place, path))
        return 0;
    // The place reserved is the one the unit stands on: the order is finished without a walk.
    if (GetSuccessMessage() && place == own) {
        SendSuccessMessage();
        return 0;
    }
    IssueWalk(*path, GetSuccessMessage(), GetSuccessMessageTarget());
    return 0;
}

// Leads a unit on the wall down to the ground. It walks to the best exit and climbs down there;
// the ground order itself follows from OnClimbDown, which issues m_FindToTarget again.
int32_t CPropertyPatternWalking::OnFindTo(const CMessageBlock& msg)
{
    CMessageBlock copy = msg;
    CFindToMsg findTo(&copy);
    CPoint2D t = findTo.GetTargetPos();
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (findTo.IsUnitTarget()) {
        const CHandle* target = manager->GetHandle(findTo.GetTargetHID(), false);
        if (!target) {
            SendFaultMessage();
            return -1;
        }
        // The target's place at this moment decides which exit is best; it is not followed while
        // the unit walks.
        t = CPoint2D(target->GetPos());
    }
    CPattern* ownPattern = FindPlaced(GetPIDAt(CPoint2D(m_Handle->GetPos()), true, nullptr));
    if (!ownPattern || m_IsOnWall == 0)
        return -1;
    // Down at the entrance that costs least: the walls to it, then the ground to the goal.
    FillEntranceList(PlayerOf(*m_Handle), -1);
    Fixed best = kNoCost;
    CPattern* exit = nullptr;
    WallRoute bestRoute;
    for (int32_t hid : m_Entrances) {
        CHandle* wall = manager->GetHandle(HID(hid), false);
        CPattern* candidate = wall ? FindPlaced(wall->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PID, {}))) : nullptr;
        CPoint3D point;
        int32_t entrance = 0;
        if (!candidate || !GetEntrancePos(candidate, point, entrance, -1, 0))
            continue;
        WallRoute route;
        if (!FindShortestPath(candidate->m_PID, ownPattern->m_PID, WorldToMap(candidate->m_Pos), route))
            continue;
        // Steps on the wall plus the straight line from the exit to the goal, not the ground path
        // ChooseEntrance measures. Two steps and 10 cells make 16 and beat five steps and 2 cells,
        // which make 17.
        const Fixed cost = WrapAdd(kPatternCost * static_cast<Fixed>(route.pids.size() - 1), PointDistance(t, CPoint2D(point)));
        if (cost < best) {
            best = cost;
            exit = candidate;
            bestRoute = route;
        }
    }
    if (!exit) {
        LogDebug("Patternwalk: Kein Abstieg erreichbar\n");
        SendFaultMessage();
        m_Checkpos = true;
        return -1;
    }
    Unregister();
    const CMessageBlock climb(PMSG_PATTERNWALKING_CLIMB_DOWN, {exit->m_PID, 1});
    OptionalBlock path;
    // The walk below carries the climb as its success message, so the order's own one is kept here
    // until OnClimbDown passes it on with the ground order.
    m_FinalTarget = GetSuccessMessage();
    m_FinalTargetHID = GetSuccessMessageTarget();
    if (!BuildWalkPath(bestRoute, true, WorldToMap(exit->m_Pos), path)) {
        CMessageBlock now = climb;
        return OnClimbDown(now);
    }
    IssueWalk(*path, climb, HID_INVALID);
    return 0;
}

// Turns the unit into a place once, when the order is worked out. A target on a wall leads to the
// wall order with row -1, so its pattern is found by place; for one on the ground, the stored
// order is replaced by one to that place.
int32_t CPropertyPatternWalking::OnFindToUnit(const CMessageBlock& msg)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const CHandle* target = manager->GetHandle(HID(msg.Param(0)), false);
    if (!target) {
        SendFaultMessage();
        return -1;
    }
    const CPoint2D at(target->GetPos());
    if (target->HasStatus(STATUS_ONWALL)) {
        const CMessageBlock wall(PMSG_PATTERNWALKING_GOTO_WALL, {at.m_x, 0, at.m_z, m_Run ? 1 : 0, -1, -1, -1});
        return OnGotoWall(wall);
    }
    const CMessageBlock ground = *CFindToMsg(at.m_x, at.m_z, -1, kNoDirection, -1, false, kWallWalkFlags).GetBlock();
    m_FindToTarget = ground;
    return OnFindTo(ground);
}

// ---- climbing ----

int32_t CPropertyPatternWalking::OnClimbUp(CMessageBlock& msg)
{
    CPattern* pattern = PlannerPattern(msg.Param(2), msg.Param(0), msg.Param(1));
    if (!pattern) {
        OnTowerMissing();
        return -1;
    }
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (msg.Param(3) == 1) {
        CPoint3D point;
        int32_t entrance = 0;
        const int32_t region = m_Handle->GetPathRegion(-1, -1, -1);
        if (!GetEntrancePos(pattern, point, entrance, region, -1)) {
            LogDebug("Patternwalk: Kein Aufstieg m\xf6glich, Eingang zu falscher AvailableArea, brauche id %d\n", region);
            SendFaultMessage();
            return -1;
        }
        if (PointDistance(CPoint2D(point), CPoint2D(m_Handle->GetPos())) > kEntranceReach) {
            LogDebug("Patternwalk: Komme nicht dicht genug an Eingang ran\n");
            SendFaultMessage();
            return -1;
        }
        if (!manager->GetHandle(HID(entrance), false)) {
            LogDebug("Patternwalk: Eingang nicht mehr da\n");
            SendFaultMessage();
            return -1;
        }
        // Entered before the timer takes the message, because the second half signs the unit off
        // at this very entrance.
        msg.SetParam(4, entrance);
        msg.SetParam(3, 0);
        m_isBusy = true;
        int32_t delay = kClimbMs;
        CHandle* engine = manager->GetHandle(HID(entrance), false);
        if (engine->HasProperty(PROPERTY_SIEGE_ENGINE, false)) {
            // Pairs with the removal in the second half; the engine counts the unit as a user for
            // as long as it climbs.
            engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_ADD_USER, {static_cast<int32_t>(m_Handle->GetHID())}));
            if (engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_KIND, {})) == kSiegeTowerKind) {
                // Up inside the siege tower, as long as its climbing takes.
                m_Handle->SetYRot(engine->GetYRot());
                m_Handle->SetPosition(point, false, false);
                m_Handle->SetIgnoreHID(engine->GetHID());
                m_Handle->SetStatus(0x1000 | STATUS_DONTCHANGEANIM, true);
                const int32_t anim = engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_LOOP_ANIM, {1}));
                if (anim >= 0) {
                    m_Handle->SetAnimation(anim, kClimbAnimSpeed, true, true, false);
                    // A length of 0 or less leaves the usual climbing time, so the timer does not
                    // fire at once.
                    if (const int32_t length = m_Handle->GetAnimationLabelTime(anim, kAnimEndLabel); length > 0)
                        delay = length;
                }
            }
        }
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        // The group number lets Abort find and delete this timer.
        AddTimer(delay, msg, false, kTimerGroup);
        return 1;
    }
    // Read before the status is set two lines below; the end of the method needs to know whether
    // the unit came from the ground.
    const bool wasOnWall = m_Handle->HasStatus(STATUS_ONWALL);
    m_Handle->SetStatus(kClimbBits, false);
    m_Handle->SetStatus(STATUS_ONWALL, true);
    m_isBusy = false;
    if (CHandle* engine = manager->GetHandle(HID(msg.Param(4)), false); engine && engine->HasProperty(PROPERTY_SIEGE_ENGINE, false))
        engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_REMOVE_USER, {static_cast<int32_t>(m_Handle->GetHID())}));
    if (const int32_t stand = m_Handle->SendMessage(CMessageBlock(PMSG_STAND_GET_ANIM, {})); stand >= 0)
        m_Handle->SetAnimation(stand, kClimbAnimSpeed, true, true, false);
    // World height to fixed-point cells: 2.5 cell heights become 10240. The lower bound of 1 keeps
    // a cell height of 0 from dividing by zero.
    m_IsOnWall = FloatToFixed(GetWalkPathHeight(*pattern) / static_cast<float>(std::max(GetWorldCellSizes().y, 1)));
    const Vector3 here = m_Handle->GetWorldPos(m_Handle->GetPos());
    // Start and aim are the same point, so the first point of the result is where the pattern's
    // walk path is entered. If there is none, the pattern's own position is used.
    const std::vector<WalkPathPoint> nearest = FindWalkPath(*pattern, here, here);
    Vector3 point = pattern->m_Pos;
    if (!nearest.empty())
        point = Vector3{nearest.front().x, nearest.front().y, nearest.front().z};
    // Coming from the ground, the unit is set on the path at once and its order repeated in a
    // later tick, now planned over the walls. A unit already on a wall walks to the point and asks
    // for the repeat on arrival.
    if (!wasOnWall) {
        m_Handle->SetWorldPosition(point, true);
        DeferToNextTick(true);
        return 0;
    }
    IssueWalk(WalkTo(WorldToMap(point), kWallWalkFlags), CMessageBlock(PMSG_PATTERNWALKING_RETRY, {}), HID_INVALID);
    return 0;
}

// Two halves like OnClimbUp, told apart by parameter 1: 1 starts the timer, 0 sets the unit down.
// The entrance is asked for in both, so one that vanished during the climb ends in OnTowerMissing.
int32_t CPropertyPatternWalking::OnClimbDown(CMessageBlock& msg)
{
    const CPattern* pattern = FindPlaced(msg.Param(0));
    CPoint3D point;
    int32_t entrance = 0;
    if (!pattern || !GetEntrancePos(pattern, point, entrance, -1, 0)) {
        OnTowerMissing();
        return -1;
    }
    if (msg.Param(1) == 0) {
        m_Handle->SetStatus(kClimbBits, false);
        m_Handle->SetStatus(STATUS_ONWALL, false);
        m_IsOnWall = 0;
        m_isBusy = false;
        // The reservation on the wall ends here, before the ground order is issued.
        Unregister();
        m_Handle->SetPosition(CPoint3D(CPoint2D(point), 0), true, false);
        if (m_FindToTarget)
            m_Handle->IssueOrder(COrder(*m_FindToTarget, m_FinalTarget, m_FinalTargetHID, GetFaultMessage(), HID_INVALID));
        return 0;
    }
    if (!m_Handle->GetHandleManager()->GetHandle(HID(entrance), false)) {
        LogDebug("Patternwalk: Eingang nicht mehr da\n");
        SendFaultMessage();
        m_isBusy = false;
        return -1;
    }
    m_isBusy = true;
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    msg.SetParam(1, 0);
    AddTimer(kClimbMs, msg, false, kTimerGroup);
    return 1;
}

// ---- the walk on the wall ----

bool CPropertyPatternWalking::ReservePosition(WallRoute& route, CPattern* own, CPoint2D& place, const CPoint2D& wanted)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const int32_t tick = manager->Tick().GetGameTickCounter();
    const int32_t hid = static_cast<int32_t>(m_Handle->GetHID());
    const Fixed radius = m_Handle->GetColRadius();
    const auto ask = [&](CPattern* pattern, const CPoint2D& at, int32_t timelabel, bool exact, CPoint2D& found) {
        CHandle* wall = pattern ? manager->GetHandle(HID(pattern->m_HID), false) : nullptr;
        if (!wall)
            return false;
        CMessageBlock q(PMSG_PATTERN_GETREGPOS, {hid, timelabel, at.m_x, at.m_z, radius, -1, exact ? 1 : 0});
        // Here 0 means that a place was found, the reverse of the entrance question. The wall
        // writes the place over the one asked for.
        if (wall->SendMessage(q) != 0)
            return false;
        found = CPoint2D(q.Param(2), q.Param(3));
        return true;
    };
    // Estimated arrival: at tick 1000 a route of 3 patterns gives 1000 + 3 * 40 = 1120.
    const auto timelabelOf = [&](size_t patterns) { return tick + kTicksPerPattern * static_cast<int32_t>(patterns); };
    CPattern* target = FindPlaced(route.pids.back());
    CPattern* chosen = nullptr;
    CPoint2D found;
    const CPoint2D unit(m_Handle->GetPos());
    const Fixed dU = PointDistance(unit, wanted);
    Fixed dF = kNoCost;
    // A free place does not suffice; it also has to be reachable on the pattern from the wanted
    // point, or it is passed over.
    if (ask(target, wanted, timelabelOf(route.pids.size()), false, found) &&
        CanCross(target, MapToWorld(wanted), MapToWorld(found))) {
        chosen = target;
        dF = PointDistance(found, wanted);
    }
    bool stay = false;
    // If the target offers nothing nearer to the wanted point than the unit already is, walking
    // there gains nothing and the unit keeps its place, provided its own wall grants exactly that
    // one.
    if (!chosen || dF >= dU) {
        CPoint2D here;
        if (ask(own, unit, tick, true, here)) {
            chosen = own;
            found = unit;
            dF = dU;
            stay = true;
        }
    }
    // Staying put is accepted without a further search only within one cell of the wanted point.
    if (!chosen || (stay && dF > kCell)) {
        // Along the route back toward the unit.
        for (size_t i = route.pids.size() - 1; i-- > 1;) {
            CPattern* pattern = FindPlaced(route.pids[i]);
            CPoint2D other;
            if (ask(pattern, wanted, timelabelOf(i + 1), false, other) && (!chosen || PointDistance(other, wanted) < dF)) {
                chosen = pattern;
                found = other;
                dF = PointDistance(other, wanted);
                stay = false;
                // A route has one side fewer than patterns, the side by which each pattern but the
                // last is left. Both lists have to be cut together, as BuildWalkPath reads them by
                // the same index.
                route.pids.resize(i + 1);
                route.sides.resize(i);
                break;
            }
        }
    }
    if (!chosen) {
        LogDebugFor(m_Handle->GetHID(), "Patternwalk: kann keine Position beim Pattern reservieren\n");
        SendFaultMessage();
        m_Checkpos = true;
        return false;
    }
    if (stay) {
        route.pids.assign(1, own->m_PID);
        route.sides.clear();
    }
    place = found;
    CHandle* wall = manager->GetHandle(HID(chosen->m_HID), false);
    // The arrival is worked out anew from the route as it is now, which may be shorter than the
    // one the wall was first asked with. The handle was resolved when this pattern granted the
    // place.
    wall->SendMessage(CMessageBlock(PMSG_PATTERN_REGISTER, {hid, stay ? tick : timelabelOf(route.pids.size()), place.m_x, place.m_z, radius}));
    m_RegPatternID = chosen->m_PID;
    return true;
}

// Turns the direction by 90 degrees without changing its length. For (10, 0, 0) nation 1, or a
// missing player, gets (0, 0, 10), the others (0, 0, -10), so they keep to opposite sides of the
// walk path.
Vector3 CPropertyPatternWalking::GetSideNormal(const Vector3& d) const
{
    IGameContext* game = GameContextOf(m_Handle);
    const CPlayer* player = game ? game->GetPlayer(m_Handle->GetHandleList()) : nullptr;
    if (!player || player->GetNationID() == 1)
        return Vector3{-d.z, 0.0f, d.x};
    return Vector3{d.z, 0.0f, -d.x};
}

// Moves corner b sideways by half its width and meets both neighbouring stretches. For a (0, 0), b
// (10, 0), n (10, 10), width 4 and nation 1, the first stretch shifts to z = 2 and the second to x
// = 8; s is 80 / 100 = 0.8 and the corner becomes (8, 2).
CPoint2D CPropertyPatternWalking::OffsetCorner(const WalkPathPoint* a, const WalkPathPoint& b, const WalkPathPoint* n) const
{
    const auto moved = [&](const WalkPathPoint& u, const WalkPathPoint& v, Vector3& pu, Vector3& pv) {
        const Vector3 d{v.x - u.x, 0.0f, v.z - u.z};
        const Vector3 normal = GetSideNormal(d);
        const float length = std::sqrt(normal.x * normal.x + normal.z * normal.z);
        // Two points in the same place have no direction; they are not shifted, which avoids
        // dividing by zero.
        const float scale = length > 0.0f ? b.w / (2.0f * length) : 0.0f;
        pu = Vector3{u.x + normal.x * scale, u.y, u.z + normal.z * scale};
        pv = Vector3{v.x + normal.x * scale, v.y, v.z + normal.z * scale};
    };
    Vector3 result{b.x, b.y, b.z};
    if (a && n) {
        Vector3 a0, a1, b0, b1;
        moved(*a, b, a0, a1);
        moved(b, *n, b0, b1);
        const float d1x = a1.x - a0.x, d1z = a1.z - a0.z, d2x = b1.x - b0.x, d2z = b1.z - b0.z;
        const float cross = d1x * d2z - d1z * d2x;
        // Nearly parallel stretches have no usable intersection, and dividing by a tiny cross
        // product would throw the corner far away. The shifted end of the first stretch is taken
        // instead.
        if (std::abs(cross) >= 1.0f) {
            const float s = ((b0.x - a0.x) * d2z - (b0.z - a0.z) * d2x) / cross;
            result = Vector3{a0.x + d1x * s, b.y, a0.z + d1z * s};
        } else {
            result = a1;
        }
    } else if (a) {
        Vector3 u, v;
        moved(*a, b, u, v);
        result = v;
    } else if (n) {
        Vector3 u, v;
        moved(b, *n, u, v);
        result = u;
    }
    return WorldToMap(result);
}

// Appends the way across one pattern to m_WalkPoints and moves current to its end, where the next
// pattern goes on. Sides 0 to 3 aim 1.5 cells out toward -x, +z, +x and -z; any other side aims at
// target. Without a path, both stay as they were.
void CPropertyPatternWalking::AddPatternWalkPoints(Vector3& current, const CPattern& pattern, int32_t side, const Vector3& target)
{
    const WorldCellSizes& cells = GetWorldCellSizes();
    Vector3 aim = target;
    const float ox = kSideOffsetCells * static_cast<float>(cells.x), oz = kSideOffsetCells * static_cast<float>(cells.z);
    switch (side) {
    case 0: aim = Vector3{pattern.m_Pos.x - ox, 0.0f, pattern.m_Pos.z}; break;
    case 1: aim = Vector3{pattern.m_Pos.x, 0.0f, pattern.m_Pos.z + oz}; break;
    case 2: aim = Vector3{pattern.m_Pos.x + ox, 0.0f, pattern.m_Pos.z}; break;
    case 3: aim = Vector3{pattern.m_Pos.x, 0.0f, pattern.m_Pos.z - oz}; break;
    default: break;
    }
    const std::vector<WalkPathPoint> path = FindWalkPath(pattern, current, aim);
    if (path.empty()) {
        LogDebug("Patternwalk: Kein Weg auf Pattern m\xf6glich, sollte nicht vorkommen <<<<<<<<<<<<<<<<<<<<\n");
        return;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        const WalkPathPoint& p = path[i];
        if (!m_WalkPoints.empty()) {
            const WalkPathPoint& last = m_WalkPoints.back();
            if (i + 1 < path.size()) {
                const WalkPathPoint& next = path[i + 1];
                // Drops the middle one of three points on a line along x or z, as long as the
                // width stays the same: of z = 0, 5 and 9 at equal x, the 5 goes. A change of
                // width is kept, since OffsetCorner works with it.
                if (p.w == last.w && p.w == next.w && ((p.x == last.x && p.x == next.x) || (p.z == last.z && p.z == next.z)))
                    continue;
            }
            // Where two patterns meet, the end of one path and the start of the next can coincide;
            // a point within one world unit on both axes is not entered twice.
            if (std::abs(p.x - last.x) <= 1.0f && std::abs(p.z - last.z) <= 1.0f && p.w == last.w)
                continue;
        }
        m_WalkPoints.push_back(p);
    }
    current = Vector3{path.back().x, path.back().y, path.back().z};
}

// Strings the patterns of the route together and turns the points into one path message. Returns
// false when there is nothing to walk, after sending the fault message for an empty route or the
// success message for a way without points; path is then left untouched.
bool CPropertyPatternWalking::BuildWalkPath(const WallRoute& route, bool wallMode, const CPoint2D& target, OptionalBlock& path)
{
    m_WalkPoints.clear();
    if (route.pids.empty()) {
        SendFaultMessage();
        return false;
    }
    Vector3 current = m_Handle->GetWorldPos(m_Handle->GetPos());
    // Every pattern but the last is crossed toward the side where the next one lies, so the target
    // handed over here is not used. The last one gets the real target.
    for (size_t i = 0; i + 1 < route.pids.size(); ++i)
        if (const CPattern* pattern = FindPlaced(route.pids[i]))
            AddPatternWalkPoints(current, *pattern, route.sides[i], Vector3{});
    if (const CPattern* last = FindPlaced(route.pids.back()))
        AddPatternWalkPoints(current, *last, -1, MapToWorld(target));
    if (m_WalkPoints.empty()) {
        SendSuccessMessage();
        return false;
    }
    const int32_t flags = wallMode ? kWallWalkFlags : kGroundWalkFlags;
    const int32_t count = static_cast<int32_t>(m_WalkPoints.size());
    // The first point lies where the unit starts, and the last is replaced by the exact target;
    // only those between become waypoints, 3 of 5 points. With a single point count - 2 is
    // negative, hence the lower bound of 0.
    CPathMsg walk(std::max(count - 2, 0), target.m_x, target.m_z, -1, kNoDirection, -1, flags, m_Run);
    for (int32_t i = 1; i + 1 < count; ++i)
        walk.AddWaypoint(OffsetCorner(&m_WalkPoints[static_cast<size_t>(i - 1)], m_WalkPoints[static_cast<size_t>(i)],
                                      &m_WalkPoints[static_cast<size_t>(i + 1)]));
    path = *walk.GetBlock();
    return true;
}
