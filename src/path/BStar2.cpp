/*
 * Searches a way for one unit at a time over a square lattice of positions and turns it into a
 * list of simulated steps. Units queue through RequestTurn, NewTick ranks the queue, and
 * StartSearch fills the shared node pool breadth first; a long search is spread over calls of
 * ContinueSearch. Once the search ends, ExtractPath follows the parents back to the start and
 * Smooth replaces the zigzag with walks between nodes as far apart as it can connect. GetWaypoints
 * hands over the trajectory and gives up the turn. A search can be saved and loaded half done.
 */
#include "path/BStar2.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "objects/SavedMembers.h"
#include "objects/SavegameChecks.h"
#include "path/SectorGridStepCosts.h"
#include "path/WalkingTuning.h"

namespace {

constexpr uint32_t STATUS_HEADING_RELATIVE = STATUS_ISCREW;
using walk_tuning::COST_OCCUPIED;
constexpr int32_t COST_OUTSIDE = 0x3FFFFFFF;
// One below COST_OUTSIDE, so a test for less than COST_OUTSIDE still lets blocked positions
// through, while a test for less than COST_BLOCKED refuses both. Expand tells the two escape modes
// apart this way.
constexpr int32_t COST_BLOCKED = 0x3FFFFFFE;
using walk_tuning::BEST_MARGIN;
using walk_tuning::COARSE_STRIDE;
using walk_tuning::ESCAPE_FACTOR;
using walk_tuning::CONNECT_STEP_CEILING;

Fixed UnitFacing(const CHandle& unit)
{
    return (unit.GetStatus() & STATUS_HEADING_RELATIVE) != 0 ? FixedNormalizeAngle(unit.GetDirection())
                                                               : unit.GetDirection();
}

void ScaleSpeeds(CSpeedInfo& speed, int32_t factor, bool divide)
{
    // Multiplying before the search and dividing after it gives the old values back as long as no
    // product wraps: with factor 4 a speed of 3 becomes 12 and then 3 again.
    for (Fixed* value : {&speed.m_CruisingSpeed, &speed.m_DefaultSpeed, &speed.m_CurSpeed, &speed.m_TurnSpeed})
        *value = divide ? *value / factor : WrapMul(*value, factor);
    // The radius held before belongs to the old speeds, so it is marked as not computed.
    speed.m_TurnRadiusFwd = CSpeedInfo::NOT_COMPUTED;
}

}  // namespace

BStarSpec BStarSpec::ForEscape(const CHandle& unit, int32_t plane, bool fromUnit)
{
    BStarSpec spec;
    spec.m_start = COrientedPoint(unit.GetPos(), UnitFacing(unit));
    // An escape has no destination. Its own position serves as target, and GoalTest ends the
    // search by cost: at the first node that costs no more than m_costLimit, here 0.
    spec.m_target = unit.GetPos();
    spec.m_mode = fromUnit ? BSTAR_MODE_ESCAPE_UNITS : BSTAR_MODE_ESCAPE;
    spec.m_goalRadius = -1;
    spec.m_costLimit = 0;
    spec.m_barging = false;
    spec.m_plane = plane;
    spec.m_unit = unit.GetHID();
    spec.m_factor = fromUnit ? ESCAPE_FACTOR : 1;
    return spec;
}

BStarSpec BStarSpec::ForTarget(const CHandle& unit, int32_t plane, const CPoint2D& target, bool limited,
                               Fixed goalRadius, bool barging)
{
    BStarSpec spec;
    spec.m_start = COrientedPoint(unit.GetPos(), UnitFacing(unit));
    spec.m_target = target;
    spec.m_mode = limited ? BSTAR_MODE_TARGET_LIMITED : BSTAR_MODE_TARGET;
    spec.m_goalRadius = goalRadius;
    // GoalTest compares costs with this limit in the escape modes only; a target search ends by
    // distance or by its number of checks.
    spec.m_costLimit = COST_BLOCKED;
    spec.m_barging = barging;
    spec.m_plane = plane;
    spec.m_unit = unit.GetHID();
    spec.m_factor = 1;
    return spec;
}

bool BStarNode::Serialize(CTextArchive& archive)
{
    // m_targetDist is not saved. GoalTest works the distance out again when it finds a negative
    // value there.
    archive.MemberInt("m_id", m_id, 0);
    archive.MemberInt("m_parent", m_parent, 0);
    archive.MemberBool("m_isSmoothedEndpoint", m_isSmoothedEndpoint, 0);
    archive.MemberInt("m_hDist", m_hDist, 0);
    archive.MemberInt("m_hColl", m_hColl, 0);
    return COrientedPoint::Serialize(archive);
}

BStar2::BStar2() = default;
BStar2::~BStar2() = default;

void BStar2::Init(int32_t capacity, CSectorGrid* grid, CHandleManager* manager)
{
    // This object owns the cost source made here, while one passed to InitWithCosts is only
    // borrowed and has to outlive its use.
    m_OwnCosts = std::make_unique<CSectorGridStepCosts>(grid);
    InitWithCosts(capacity, m_OwnCosts.get(), manager);
}

void BStar2::InitWithCosts(int32_t capacity, const IStepCosts* costs, CHandleManager* manager)
{
    m_Costs = costs;
    m_Manager = manager;
    // The pool is rebuilt only when the capacity changes. With the same capacity the nodes and a
    // search in progress stay as they are.
    if (capacity != m_Capacity) {
        m_Capacity = std::max(capacity, 0);
        m_Nodes.assign(static_cast<size_t>(m_Capacity), BStarNode{});
        m_NodeCount = 0;
    }
}

CHandle* BStar2::FindUnit(HID unit) const
{
    return m_Manager != nullptr ? m_Manager->GetHandle(unit, false) : nullptr;
}

void BStar2::NewTick()
{
    m_SearchesThisTick = 0;
    int32_t highest = 0;
    // The highest count is taken among units that asked since the last call, so a unit that
    // stopped asking cannot hold up the others.
    for (const auto& [unit, asked] : m_Askers) {
        const auto counter = m_WaitCounters.find(unit);
        if (counter != m_WaitCounters.end())
            highest = std::max(highest, counter->second);
    }
    m_HighestWait = highest;
    // A unit that did not ask loses its count and starts from zero the next time. This needs
    // m_Askers, which is why that map is cleared last.
    for (auto it = m_WaitCounters.begin(); it != m_WaitCounters.end();)
        it = m_Askers.count(it->first) != 0 ? std::next(it) : m_WaitCounters.erase(it);
    m_Askers.clear();
}

bool BStar2::RequestTurn(HID unit)
{
    m_Askers[unit] = true;
    int32_t& count = m_WaitCounters[unit];
    // The count must pass the highest one of the tick before, so the longest waiting unit wins.
    // With counts of 3 and 2 the mark is 3: the first unit reaches 4 and may search, the second
    // reaches 3 and waits on.
    count = WrapAdd(count, 1);
    // A true answer reserves nothing. The turn is taken when StartSearch raises
    // m_SearchesThisTick.
    return count > m_HighestWait && m_SearchesThisTick == 0;
}

// Dropping the count also ends the unit's claim on a running search: ContinueSearch then answers
// BSTAR_GONE.
bool BStar2::Release(HID unit) { return m_WaitCounters.erase(unit) != 0; }

int32_t BStar2::PositionCost(const CPoint2D& position) const
{
    // Uses m_Unit and m_Request, so both have to be set before a position is scored. Without a
    // cost source every position counts as outside and no way opens.
    return m_Costs != nullptr ? m_Costs->GetPositionCost(position.m_x, position.m_z, m_Unit, m_Request.m_plane,
                                                          m_Request.m_barging)
                              : COST_OUTSIDE;
}

int32_t BStar2::StartSearch(const CSpeedInfo& speed, const BStarSpec& request)
{
    // The turn is not checked here; callers are expected to have got it from RequestTurn. A unit
    // that no longer exists gives up its place in the queue.
    m_Unit = FindUnit(request.m_unit);
    if (m_Unit == nullptr) {
        m_WaitCounters.erase(request.m_unit);
        return BSTAR_GONE;
    }
    m_Stopwatch.Start();
    SetupSearch(speed, request);
    ++m_SearchesThisTick;
    const int32_t result = RunSearch();
    m_Stopwatch.Stop();
    m_TotalTime += static_cast<float>(m_Stopwatch.GetLastMs());
    m_FrameTime += static_cast<float>(m_Stopwatch.GetLastMs());
    return result;
}

int32_t BStar2::ContinueSearch(HID unit)
{
    // The pointer is looked up again on each call, because the unit may have disappeared since the
    // last one.
    m_Unit = FindUnit(m_Request.m_unit);
    if (m_Unit == nullptr) {
        m_WaitCounters.erase(m_Request.m_unit);
        return BSTAR_GONE;
    }
    // Only the owner of the running search may go on with it (and take its trajectory).
    const auto counter = m_WaitCounters.find(unit);
    if (unit != m_Request.m_unit || counter == m_WaitCounters.end() || counter->second != WAIT_RUNNING)
        return BSTAR_GONE;
    m_Stopwatch.Start();
    // Counts as asking: without it NewTick would drop the owner's WAIT_RUNNING mark and the search
    // could not go on in the next tick.
    m_Askers[unit] = true;
    ++m_SearchesThisTick;
    int32_t result;
    // m_Continue says that the path is already extracted and only its smoothing was interrupted;
    // otherwise the node search goes on.
    if (m_Continue) {
        result = Smooth();
        m_Continue = result == BSTAR_SMOOTHING;
    } else {
        result = RunSearch();
    }
    m_Stopwatch.Stop();
    m_TotalTime += static_cast<float>(m_Stopwatch.GetLastMs());
    m_FrameTime += static_cast<float>(m_Stopwatch.GetLastMs());
    return result;
}

int32_t BStar2::Finish()
{
    if (m_NodeCount == 0)
        return BSTAR_GONE;
    // Ends the search early with the best node found so far. A path of one node means that nothing
    // better than the start was found. The answer can be BSTAR_SMOOTHING, and then ContinueSearch
    // has to complete the work.
    m_Result = BSTAR_BEST;
    const int32_t result = ExtractPath(true);
    if (m_PathBuffer.size() <= 1)
        return BSTAR_GONE;
    return result;
}

void BStar2::SetupSearch(const CSpeedInfo& speed, const BStarSpec& request)
{
    // Marks the unit as owner of the running search; ContinueSearch accepts no other count.
    m_WaitCounters[request.m_unit] = WAIT_RUNNING;
    m_Request = request;
    // The factor is used as a divisor later, so it is kept at 1 or more.
    m_Request.m_factor = std::max(request.m_factor, 1);
    m_Request.m_start.m_diroriented = FixedNormalizeAngle(request.m_start.m_diroriented);
    m_UnitSpeed = speed;
    m_Speed = speed;
    if (m_Request.m_mode == BSTAR_MODE_ESCAPE) {
        m_Speed.m_CruisingSpeed = m_Speed.m_DefaultSpeed = m_Speed.m_CurSpeed = IntToFixed(1);
        m_Speed.m_TurnSpeed = IntToFixed(180);
        m_Speed.m_MinSpeed = 0;
        m_Speed.m_TurnRadiusFwd = CSpeedInfo::NOT_COMPUTED;
        // An escape runs to its end within one call. It still stops when a node passes the test,
        // the queue empties or the pool is full.
        m_IterationsPerCall = -1;  // unlimited
    } else {
        // A larger factor widens the lattice: at a speed of 0.5 and factor 4 neighbouring nodes
        // lie 2 apart. ExtractPath scales the speeds back before the steps are simulated.
        ScaleSpeeds(m_Speed, m_Request.m_factor, false);
        m_Speed.m_MinSpeed = speed.m_MinSpeed != 0 ? CSpeedInfo::SPEED_FLOOR : 0;
        m_IterationsPerCall = ITERATIONS_PER_CALL;
    }
    const Fixed s = m_Speed.m_CurSpeed;
    // m_Offsets and m_Facings belong together by index: facing 0 goes with a move along positive
    // x, 90 with one along positive z.
    m_Offsets[0] = CPoint2D(WrapNeg(s), 0);
    m_Offsets[1] = CPoint2D(0, s);
    m_Offsets[2] = CPoint2D(s, 0);
    m_Offsets[3] = CPoint2D(0, WrapNeg(s));
    m_Facings[0] = IntToFixed(-180);
    m_Facings[1] = IntToFixed(90);
    m_Facings[2] = 0;
    m_Facings[3] = IntToFixed(-90);
    m_Open.clear();
    m_NodeMap.Clear();
    m_PathBuffer.clear();
    m_Trajectory.clear();
    // A radius of half a step or less could fall between the lattice positions, so it is raised to
    // two thirds of a step. In raw numbers, s = 600 and a radius of 250 give 400.
    if (s / 2 >= m_Request.m_goalRadius)
        m_Request.m_goalRadius = 2 * s / 3;
    const Fixed distance = PointDistance(m_Request.m_start, m_Request.m_target);
    // A limited search may test about three times as many nodes as the straight way has steps,
    // plus 23. For 10 steps that makes 53, and the 53rd test ends the search. The other modes get
    // a number too large to matter.
    m_GoalChecks = m_Request.m_mode == BSTAR_MODE_TARGET_LIMITED ? FixedToInt(FixedDiv(distance, s)) * 3 + 23
                                                                 : 0x7FFFFFFF;
    // With a capacity of 0 the pool is empty, yet the start still needs a slot, so one is added.
    BStarNode& start = m_Nodes.empty() ? m_Nodes.emplace_back() : m_Nodes[0];
    start = BStarNode{};
    start.m_x = m_Request.m_start.m_x;
    start.m_z = m_Request.m_start.m_z;
    start.m_diroriented = m_Request.m_start.m_diroriented;
    start.m_id = 0;
    start.m_parent = -1;
    start.m_hDist = FixedDiv(distance, s);
    start.m_targetDist = distance;
    // Works only because m_Unit and m_Request are already set for this search.
    start.m_hColl = PositionCost(start);
    m_Open.push_back(0);
    m_NodeMap.Insert(start.m_x, start.m_z);
    m_NodeCount = 1;
    m_Best = 0;
    m_Current = 0;
    // The smoothing indexes of the search before would not fit this search's empty path (and
    // a savegame's check of them).
    m_FromIndex = 0;
    m_TryIndex = 0;
    m_Result = BSTAR_MORE_TIME;
    m_Continue = false;
    m_Extracted = false;
    m_UseBest = false;
    m_SmoothBarging = false;
}

int32_t BStar2::GoalTest(const BStarNode& node)
{
    // The escape modes leave here, before the check counter and the distance come into play.
    if (m_Request.m_mode == BSTAR_MODE_ESCAPE || m_Request.m_mode == BSTAR_MODE_ESCAPE_UNITS)
        return node.m_hColl <= m_Request.m_costLimit ? BSTAR_COST_REACHED : BSTAR_MORE_TIME;
    // Counts down before the distance is looked at, so the last check ends the search even on a
    // node that lies at the goal.
    if (--m_GoalChecks == 0)
        return BSTAR_CHECKS_USED;
    const Fixed distance = node.m_targetDist >= 0 ? node.m_targetDist : PointDistance(node, m_Request.m_target);
    if (distance > m_Request.m_goalRadius)
        return BSTAR_MORE_TIME;
    // At normal step width an occupied position is no place to stop, so the search goes on for a
    // free one within the radius.
    if (m_Request.m_factor == 1 && PositionCost(node) >= COST_OCCUPIED)
        return BSTAR_MORE_TIME;
    // With wide steps the real goal is a smaller circle. For a radius of 8 and factor 4, a node at
    // distance 2 is the goal, while one at distance 5 only counts as the best.
    if (m_Request.m_factor > 1 && distance > m_Request.m_goalRadius / m_Request.m_factor)
        return BSTAR_BEST;
    return BSTAR_GOAL;
}

void BStar2::Expand(const CPoint2D& position, Fixed facing, int32_t parent)
{
    // The id is the index in the pool and is handed out in rising order, so a parent has a smaller
    // number than its children. The caller makes sure that a slot is free.
    const int32_t id = m_NodeCount;
    BStarNode& node = m_Nodes[static_cast<size_t>(id)];
    node = BStarNode{};
    node.m_x = position.m_x;
    node.m_z = position.m_z;
    node.m_diroriented = facing;
    node.m_id = id;
    node.m_parent = parent;
    node.m_hColl = PositionCost(position);
    node.m_targetDist = PointDistance(position, m_Request.m_target);
    node.m_hDist = FixedDiv(node.m_targetDist, m_Speed.m_CurSpeed);
    bool open;
    switch (m_Request.m_mode) {
    // A unit that stands inside an obstacle has to cross blocked positions to get out, so only
    // those outside are refused here.
    case BSTAR_MODE_ESCAPE: open = node.m_hColl < COST_OUTSIDE; break;
    // This escape leads past other units, so occupied positions are open but blocked ones are not.
    case BSTAR_MODE_ESCAPE_UNITS: open = node.m_hColl < COST_BLOCKED; break;
    default: open = node.m_hColl < COST_OCCUPIED || (m_Request.m_barging && node.m_hColl < COST_BLOCKED); break;
    }
    if (open) {
        m_Open.push_back(id);
        // The escape modes leave m_Best at the start; closeness to a target means nothing to them.
        const bool targetMode =
            m_Request.m_mode == BSTAR_MODE_TARGET || m_Request.m_mode == BSTAR_MODE_TARGET_LIMITED;
        // A node has to be nearer by more than BEST_MARGIN to replace the best one, so tiny gains
        // do not move it.
        if (targetMode && node.m_hDist + BEST_MARGIN < m_Nodes[static_cast<size_t>(m_Best)].m_hDist &&
            (m_Request.m_factor > 1 || node.m_hColl < COST_OCCUPIED))
            m_Best = id;
    }
    // A refused position keeps its slot too. It is just not queued, so nothing is expanded from
    // it.
    ++m_NodeCount;
}

int32_t BStar2::RunSearch()
{
    if (m_Extracted)
        return m_Result;  // finished earlier; GetWaypoints has the trajectory
    int32_t iterations = 0;
    // The budget is per call. Queue, nodes and result live in members, so the next call goes on at
    // the same place.
    while (m_Result == BSTAR_MORE_TIME && (m_IterationsPerCall < 0 || iterations < m_IterationsPerCall)) {
        ++iterations;
        if (m_Open.empty()) {
            m_Result = BSTAR_NO_PROGRESS;
            m_UseBest = true;
            break;
        }
        // First in, first out: nodes are expanded in the order they were found, which makes the
        // search breadth first. m_hDist does not steer it and serves only to pick m_Best.
        m_Current = m_Open.front();
        m_Open.pop_front();
        const int32_t tested = GoalTest(m_Nodes[static_cast<size_t>(m_Current)]);
        if (tested != BSTAR_MORE_TIME) {
            m_Result = tested;
            // A limited search may end on a node that happens to be next when the checks run out,
            // so its path leads to m_Best instead of that node.
            m_UseBest = m_Request.m_mode == BSTAR_MODE_TARGET_LIMITED;
            break;
        }
        // One expansion adds up to four nodes. The reserve keeps Expand within the pool; when it
        // is reached, the best node so far has to do.
        if (m_NodeCount < m_Capacity - 4) {
            const BStarNode& node = m_Nodes[static_cast<size_t>(m_Current)];
            const Fixed x = node.m_x, z = node.m_z;
            // The step back lands on the parent, scored already: passed over without the look-up.
            const bool hasParent = node.m_parent >= 0;
            // The start has no parent, so its own index stands in and keeps -1 from being used as
            // an index.
            const BStarNode& parent = m_Nodes[static_cast<size_t>(hasParent ? node.m_parent : m_Current)];
            const Fixed parentX = parent.m_x, parentZ = parent.m_z;
            for (int k = 0; k < 4; ++k) {
                // Plain coordinates until a position is new: most are known.
                const Fixed nextX = WrapAdd(x, m_Offsets[k].m_x), nextZ = WrapAdd(z, m_Offsets[k].m_z);
                if (hasParent && nextX == parentX && nextZ == parentZ)
                    continue;
                // Every position is scored once: the look-up before the call.
                if (m_NodeMap.Insert(nextX, nextZ))
                    Expand(CPoint2D(nextX, nextZ), m_Facings[k], m_Current);
            }
        } else {
            m_Result = BSTAR_BEST;
            m_UseBest = true;
        }
    }
    // Relies on the order of the result constants: those from BSTAR_GOAL upwards are final results
    // that get a path.
    if (m_Result >= BSTAR_GOAL)
        return ExtractPath(m_UseBest);
    return m_Result;
}

int32_t BStar2::ExtractPath(bool useBest)
{
    m_Trajectory.clear();
    m_PathBuffer.clear();
    m_Extracted = true;
    m_Continue = false;
    if (m_Request.m_mode == BSTAR_MODE_ESCAPE) {
        // The path runs from the far end to the start. An escape keeps just these two nodes, so
        // smoothing tries a straight way out and ignores the detour of the search.
        if (m_Nodes[static_cast<size_t>(m_Current)].m_parent != -1)
            m_PathBuffer.push_back(m_Current);
        m_PathBuffer.push_back(0);
        // The escape searched with made-up speeds; the walk is simulated with the unit's own.
        m_Speed = m_UnitSpeed;
    } else {
        // The queue ran empty, but a node nearer to the target than the start was found, so there
        // is still somewhere to go.
        if (useBest && m_Result == BSTAR_NO_PROGRESS && m_Best != 0)
            m_Result = BSTAR_BEST;
        // The parents always have smaller numbers, so the walk ends at the start.
        for (int32_t node = useBest ? m_Best : m_Current; node != -1; node = m_Nodes[static_cast<size_t>(node)].m_parent)
            m_PathBuffer.push_back(node);
    }
    // Smoothing begins at the last index, which is the start, and works down to index 0, the far
    // end.
    m_FromIndex = static_cast<int32_t>(m_PathBuffer.size()) - 1;
    m_TryIndex = 0;
    // With the start alone there is nothing to connect; the trajectory stays empty and
    // GetWaypoints returns false.
    if (m_PathBuffer.size() <= 1)
        return m_Result;
    // A way out between units would fail at once if they blocked it, so later connections do not
    // use the default step mode.
    if (m_Request.m_mode == BSTAR_MODE_ESCAPE_UNITS)
        m_SmoothBarging = true;
    if (m_Request.m_factor > 1)
        ScaleSpeeds(m_Speed, m_Request.m_factor, true);  // the walk itself runs at the real speeds
    const int32_t result = Smooth();
    m_Continue = result == BSTAR_SMOOTHING;
    return result;
}

void BStar2::AcceptConnection(int32_t reached)
{
    m_Nodes[static_cast<size_t>(m_PathBuffer[static_cast<size_t>(reached)])].m_isSmoothedEndpoint = true;
    // Removes the nodes strictly between the two ends. With m_FromIndex = 12 and reached = 3,
    // indexes 4 to 11 go and the old 12 becomes 4. Indexes up to reached do not move, so 3 is the
    // right place to go on from.
    m_PathBuffer.erase(m_PathBuffer.begin() + reached + 1, m_PathBuffer.begin() + m_FromIndex);
    m_FromIndex = reached;
    m_TryIndex = 0;
}

int32_t BStar2::EndSmoothing()
{
    // Runs over the whole trajectory, so it waits until no more steps will be added.
    if (!m_Trajectory.empty() && m_Speed.m_InstantTurn)
        for (size_t position = 0; position < m_Trajectory.size(); ++position)
            SpreadTurn(m_Trajectory, position, m_Speed.m_TurnSpeed);
    m_Continue = false;
    return m_Result;
}

int32_t BStar2::Smooth()
{
    int32_t attempts = 0;
    while (m_FromIndex > 0) {
        const int32_t from = m_PathBuffer[static_cast<size_t>(m_FromIndex)];
        bool connected = false;
        // Tries the far end first and then comes closer in strides, so the longest connection
        // among the coarse tries wins.
        while (m_TryIndex < m_FromIndex) {
            if (attempts >= SMOOTHING_ATTEMPTS_PER_CALL)
                return BSTAR_SMOOTHING;  // the next call goes on with the same indexes
            ++attempts;
            if (ConnectNodes(from, m_PathBuffer[static_cast<size_t>(m_TryIndex)])) {
                AcceptConnection(m_TryIndex);
                connected = true;
                break;
            }
            m_TryIndex += COARSE_STRIDE;
        }
        if (connected)
            continue;
        // Every tenth node failed: the nodes after the last coarse try, one by one.
        for (int32_t i = m_TryIndex - COARSE_STRIDE + 1; i < m_FromIndex && !connected; ++i) {
            // These attempts are counted but do not interrupt the loop, since its index is not
            // kept between calls. With a stride of 10 and m_FromIndex = 35, the coarse tries are
            // 0, 10, 20 and 30, and this loop takes 31 to 34.
            ++attempts;
            if (ConnectNodes(from, m_PathBuffer[static_cast<size_t>(i)])) {
                AcceptConnection(i);
                connected = true;
            }
        }
        // Not even the neighbouring node could be reached. The trajectory stays as far as it was
        // built, and because it stops short, a goal is lowered to the best result.
        if (!connected) {
            if (m_Result == BSTAR_GOAL)
                m_Result = BSTAR_BEST;
            return EndSmoothing();
        }
    }
    return EndSmoothing();
}

bool BStar2::ConnectNodes(int32_t fromId, int32_t toId)
{
    // Walks the unit in simulation from one node to the other. The steps are collected apart and
    // join m_Trajectory only on arrival, so a failed attempt leaves it unchanged.
    if (m_Costs == nullptr)
        return false;
    const BStarNode& from = m_Nodes[static_cast<size_t>(fromId)];
    BStarNode& to = m_Nodes[static_cast<size_t>(toId)];
    BStarStep step;
    step.m_pos = from;
    // The heading is the one with which the connection before arrived, so the pieces join without
    // a sudden turn.
    step.m_dir = from.m_diroriented;
    step.m_status = STEP_FRESH;
    step.m_speed = m_Speed.m_CurSpeed;
    step.m_insideObstancle = m_Request.m_mode == BSTAR_MODE_ESCAPE;
    int stepMode = STEP_MODE_DEFAULT;
    // A way out of a blocked place is judged by the map alone: a unit that left the obstacle
    // before, standing idle at its edge, would otherwise close the only line out, the way
    // would end where it starts, and the unit would stay inside for good. The walk out
    // passes such units (collisions are off while in an obstacle).
    if (m_Request.m_mode == BSTAR_MODE_ESCAPE_UNITS || m_Request.m_mode == BSTAR_MODE_ESCAPE)
        stepMode = STEP_MODE_STATIC;
    else if (m_Request.m_barging || m_SmoothBarging)
        stepMode = STEP_MODE_BARGING;
    // A walker that cannot reach the point (it keeps circling it) would step forever: allow
    // twice the straight walk plus two full turns, then count the connection as blocked.
    const int64_t speed = std::max<Fixed>(m_Speed.m_CurSpeed, 1);
    // The slower of the two turning speeds gives the more generous limit, and the minimum of 1
    // prevents a division by zero.
    const int64_t turn = std::max<Fixed>(std::min(m_Speed.m_TurnSpeed, m_Speed.m_SpinSpeed), 1);
    // For a distance of 20 at a speed of 0.5, with turns of 10 degrees a step, this allows 2 * 40
    // + 2 * 36 + 16 = 168 steps, unless the ceiling is lower.
    const int64_t limit = std::min<int64_t>(
        2 * (int64_t{PointDistance(from, to)} / speed) + 2 * (int64_t{IntToFixed(360)} / turn) + 16,
        CONNECT_STEP_CEILING);
    std::vector<BStarStep> steps;
    const IStepCosts& costs = *m_Costs;
    for (int64_t taken = 0;; ++taken) {
        if (taken >= limit) {
            ++m_CutConnections;
            return false;
        }
        // Stores the state before the step is taken, so the list begins with the starting point;
        // the arrival is added after the loop.
        steps.push_back(step);
        const int result = TakeOneStep(step, to, m_Unit, m_Request.m_plane, m_Speed, stepMode, costs);
        if (result == STEP_BLOCKED)
            return false;
        if (result == STEP_ARRIVED)
            break;
    }
    steps.push_back(step);
    // Replaces the lattice facing by the real heading on arrival, from which the next connection
    // starts.
    to.m_diroriented = step.m_dir;
    // The first step repeats the end of the trajectory built so far.
    const size_t first = m_Trajectory.empty() ? 0 : 1;
    m_Trajectory.insert(m_Trajectory.end(), steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
    return true;
}

bool BStar2::GetWaypoints(std::vector<BStarStep>& trajectory)
{
    // Together with the count, this takes the unit out of the queue, so NewTick no longer reckons
    // with it.
    m_Askers.erase(m_Request.m_unit);
    // The owner's count stood at WAIT_RUNNING; asking again in this tick would carry it past
    // that mark, ahead of every waiting unit, and keep the turn with the same unit for good.
    m_WaitCounters.erase(m_Request.m_unit);
    m_Continue = false;
    trajectory.clear();
    // Fewer than two steps make no walk. The caller still gets one step at the start position,
    // marked as the last, and false as the answer.
    if (m_Trajectory.size() < 2) {
        BStarStep step;
        step.m_pos = m_Request.m_start;
        step.m_dir = m_Request.m_start.m_diroriented;
        step.m_status = STEP_SEARCH_LAST;
        step.m_speed = m_Speed.m_CurSpeed;
        trajectory.push_back(step);
        return false;
    }
    trajectory = m_Trajectory;
    // Only the copy handed out gets the end mark; the stored trajectory keeps its own status.
    trajectory.back().m_status = STEP_SEARCH_LAST;
    return true;
}

// ---- saving ----

namespace {
// The speed record and the two turn settings it does not save itself.
void SerializeSpeed(CTextArchive& archive, const char* name, CSpeedInfo& speed)
{
    if (archive.BeginSection(name, 0)) {
        speed.Serialize(archive);
        archive.MemberInt("m_MaxWalkTurnAngle", speed.m_MaxWalkTurnAngle, 0);
        archive.MemberBool("m_InstantTurn", speed.m_InstantTurn, 0);
        archive.EndSection(name);
    }
}
} // namespace

bool BStar2::SerializeRequest(CTextArchive& archive)
{
    if (!archive.BeginSection("m_Request", 0))
        return false;
    archive.MemberObject("m_start", m_Request.m_start, 0);
    archive.MemberObject("m_target", m_Request.m_target, 0);
    archive.MemberInt("m_mode", m_Request.m_mode, 0);
    archive.MemberInt("m_goalRadius", m_Request.m_goalRadius, 0);
    archive.MemberInt("m_costLimit", m_Request.m_costLimit, 0);
    archive.MemberBool("m_barging", m_Request.m_barging, 0);
    archive.MemberInt("m_plane", m_Request.m_plane, 0);
    archive.MemberInt("m_unit", m_Request.m_unit, 0);
    archive.MemberInt("m_factor", m_Request.m_factor, 0);
    archive.EndSection("m_Request");
    return true;
}

bool BStar2::SerializeNodes(CTextArchive& archive)
{
    // Only the nodes of the search; the rest of the pool is scratch.
    std::vector<BStarNode> nodes;
    if (!archive.IsLoading())
        nodes.assign(m_Nodes.begin(), m_Nodes.begin() + std::clamp<std::ptrdiff_t>(m_NodeCount, 0, static_cast<std::ptrdiff_t>(m_Nodes.size())));
    // A failed read of the array is not reported here; the member check at the start of Serialize
    // covers absent nodes.
    if (!archive.MemberArray("m_Nodes", nodes, 0) || !archive.IsLoading())
        return true;
    // The pool must already have its size when a search is loaded, because it is not enlarged for
    // the saved nodes.
    if (nodes.size() > static_cast<size_t>(m_Capacity)) {
        Logger().Warning("BStar2: %zu gespeicherte Knoten, Platz ist f\xFCr %d.\n", nodes.size(), m_Capacity);
        return false;
    }
    std::copy(nodes.begin(), nodes.end(), m_Nodes.begin());
    m_NodeCount = static_cast<int32_t>(nodes.size());
    // Every scored position is in the map under its node.
    m_NodeMap.Clear();
    // The map is not saved. Without rebuilding it, a continued search would score known positions
    // a second time.
    for (int32_t id = 0; id < m_NodeCount; ++id)
        m_NodeMap.Insert(m_Nodes[static_cast<size_t>(id)].m_x, m_Nodes[static_cast<size_t>(id)].m_z);
    return true;
}

bool BStar2::LoadedIndexesFit() const
{
    // Later code uses these numbers as indexes without checking them, so a loaded search is
    // accepted only if they all lie within the loaded nodes.
    const auto node = [this](int32_t id) { return id >= 0 && id < m_NodeCount; };
    for (int32_t id = 0; id < m_NodeCount; ++id) {
        const int32_t parent = m_Nodes[static_cast<size_t>(id)].m_parent;
        if (parent < -1 || parent >= id)
            return false;  // parents have smaller numbers: every walk up ends at the start
    }
    // The smoothing indexes count only with a path: its extraction sets them afresh.
    const int32_t path = static_cast<int32_t>(m_PathBuffer.size());
    const bool smoothingFits =
        path == 0 ? !m_Continue : m_FromIndex >= -1 && m_FromIndex < path && m_TryIndex >= 0;
    return (m_NodeCount == 0 || (node(m_Best) && node(m_Current))) &&
           std::all_of(m_Open.begin(), m_Open.end(), node) && std::all_of(m_PathBuffer.begin(), m_PathBuffer.end(), node) &&
           smoothingFits;
}

void BStar2::ResetSearch()
{
    m_NodeCount = 0;
    m_NodeMap.Clear();
    m_Open.clear();
    m_PathBuffer.clear();
    m_Trajectory.clear();
    m_Best = m_Current = m_FromIndex = m_TryIndex = 0;
    // With this result RunSearch does not enter its loop, and with the counts cleared
    // ContinueSearch refuses as well. Units have to ask for a new turn.
    m_Result = BSTAR_GONE;
    m_Continue = m_Extracted = false;
    m_WaitCounters.clear();
    m_Askers.clear();
}

namespace {
// A running search is saved whole: one without its nodes or its path would walk a unit nowhere.
constexpr SavedMember kSearchMembers[] = {
    {"m_Speed", SavedForm::Element},      {"m_UnitSpeed", SavedForm::Element},
    {"m_Request", SavedForm::Element},    {"m_IterationsPerCall", SavedForm::Int},
    {"m_Offsets", SavedForm::Element},    {"m_Facings", SavedForm::Element},
    {"m_Nodes", SavedForm::Element},      {"m_Best", SavedForm::Int},
    {"m_Current", SavedForm::Int},        {"m_Open", SavedForm::Element},
    {"m_PathBuffer", SavedForm::Element}, {"m_WaitCounters", SavedForm::Element},
    {"m_Askers", SavedForm::Element},     {"m_HighestWait", SavedForm::Int},
    {"m_SearchesThisTick", SavedForm::Int}, {"m_Result", SavedForm::Int},
    {"m_Continue", SavedForm::Int},       {"m_Extracted", SavedForm::Int},
    {"m_UseBest", SavedForm::Int},        {"m_SmoothBarging", SavedForm::Int},
    {"m_GoalChecks", SavedForm::Int},     {"m_Trajectory", SavedForm::Element},
    {"m_FromIndex", SavedForm::Int},      {"m_TryIndex", SavedForm::Int},
};
} // namespace

bool BStar2::Serialize(CTextArchive& archive)
{
    // Kept until the end, so that all members are read before an incomplete search is dropped.
    bool whole = CheckSavedMembers(archive, "BStar2", kSearchMembers);
    SerializeSpeed(archive, "m_Speed", m_Speed);
    SerializeSpeed(archive, "m_UnitSpeed", m_UnitSpeed);
    SerializeRequest(archive);
    archive.MemberInt("m_IterationsPerCall", m_IterationsPerCall, 0);
    int32_t offsets[8];
    // The offsets are saved as eight plain numbers, x before z. The same lines serve both
    // directions: when saving, the values are written back unchanged.
    for (size_t k = 0; k < 4; ++k) {
        offsets[2 * k] = m_Offsets[k].m_x;
        offsets[2 * k + 1] = m_Offsets[k].m_z;
    }
    archive.MemberIntArray("m_Offsets", offsets, 8, 0);
    for (size_t k = 0; k < 4; ++k)
        m_Offsets[k] = CPoint2D(offsets[2 * k], offsets[2 * k + 1]);
    archive.MemberIntArray("m_Facings", m_Facings, 4, 0);
    bool ok = SerializeNodes(archive);
    archive.MemberInt("m_Best", m_Best, 0);
    archive.MemberInt("m_Current", m_Current, 0);
    if (archive.IsLoading())
        m_Open.clear();
    archive.MemberList("m_Open", m_Open, 0);
    archive.MemberArray("m_PathBuffer", m_PathBuffer, 0);
    // Both maps walk in HID order, so the order of the turns comes back as it was.
    if (archive.IsLoading()) {
        m_WaitCounters.clear();
        m_Askers.clear();
    }
    archive.MemberMap("m_WaitCounters", m_WaitCounters, 0);
    archive.MemberMap("m_Askers", m_Askers, 0);
    archive.MemberInt("m_HighestWait", m_HighestWait, 0);
    archive.MemberInt("m_SearchesThisTick", m_SearchesThisTick, 0);
    archive.MemberInt("m_Result", m_Result, 0);
    archive.MemberBool("m_Continue", m_Continue, 0);
    archive.MemberBool("m_Extracted", m_Extracted, 0);
    archive.MemberBool("m_UseBest", m_UseBest, 0);
    archive.MemberBool("m_SmoothBarging", m_SmoothBarging, 0);
    archive.MemberInt("m_GoalChecks", m_GoalChecks, 0);
    archive.MemberArray("m_Trajectory", m_Trajectory, 0);
    archive.MemberInt("m_FromIndex", m_FromIndex, 0);
    archive.MemberInt("m_TryIndex", m_TryIndex, 0);
    // Saving ends here. What follows checks a loaded search and drops it whole if a part does not
    // fit.
    if (!archive.IsLoading())
        return true;
    // An incomplete search is dropped without a call of SetLoadFailed here, unlike in the two
    // cases below.
    if (!whole) {
        ResetSearch();
        return false;
    }
    if (!ok || !LoadedIndexesFit()) {
        Logger().Warning("BStar2: gespeicherte Suche passt nicht zu ihren Knoten und wird verworfen.\n");
        ResetSearch();
        archive.SetLoadFailed();
        return false;
    }
    // The searcher and the units waiting for a turn walk, or are gone since.
    bool unitsWalk = true;
    const auto check = [&](HID unit) {
        const CHandle* object = FindUnit(unit);
        if (m_Manager == nullptr ||
            (IsPossibleHID(*m_Manager, unit) && (object == nullptr || object->HasProperty(PROPERTY_WALKING, true))))
            return;
        RefuseReference(HID_NONE, "m_PathSearches", unit);
        unitsWalk = false;
    };
    // Each reference is checked before anything is reset, so that one bad unit does not hide the
    // next.
    if (m_Request.m_unit != HID_NONE)
        check(m_Request.m_unit);
    for (const auto& [unit, count] : m_WaitCounters)
        check(unit);
    for (const auto& [unit, asked] : m_Askers)
        check(unit);
    if (!unitsWalk) {
        ResetSearch();
        archive.SetLoadFailed();
        return false;
    }
    // The pointer itself is not saved and is found again from the unit's id; without nodes there
    // is no search that needs it.
    m_Unit = m_NodeCount > 0 ? FindUnit(m_Request.m_unit) : nullptr;
    return true;
}
