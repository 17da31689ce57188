/*
 * Gives a worker its job and carries the news of job changes between him and his player's worker
 * pool. A request from the pool or a player is checked, the old job is stopped, and for the pool a
 * workplace is looked up before the behaviour of the job gets its start message; the work itself
 * is done there. Reports from those behaviours come back by the same message and make the worker
 * idle. The current job, its workplace, the player's mark and the alarm flag are shared by these
 * steps, and the order in which they change decides which reports still count.
 */
#include "behaviours/gathering/PropertyBondSlave.h"
#include "behaviours/gathering/GatheringValues.h"

#include "core/TextArchive.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <cstdio>

namespace {
// The answer of a refused change. It has the same number as kNoJobGiven below, which marks a
// parameter the message left out.
constexpr int32_t kJobRefused = -1;
constexpr int32_t kNoJobGiven = -1;
// A worker at a job carries the ignore-region bit; with no ignore object set that holds
// wherever he is, so on his rounds he takes no part in the collisions of the crowd.
constexpr uint32_t kWorkerBusyStatus = STATUS_IGNOREREGION;
// A worker of a type whose number ends in 0 may wear the look of the type 5 above it.
constexpr GUID kWorkerLookStep = 5;
constexpr int32_t kQuarterCapacityValue = 23;
// Match codes of the workplace searches (building match bits, property 3).
constexpr int32_t kLumberCampFirst = 0x9003, kLumberCampSecond = 0x1003;
// The codes come in pairs: a First code is its Second code plus bit 0x8000 (0xA003 and 0x2003).
// The First is tried in and-mode, the Second with the plain type test.
constexpr int32_t kFarmCentreFirst = 0xA003, kFarmCentreSecond = 0x2003, kFarmDeposit = 0x203;
constexpr int32_t kMineCentreFirst = 0x8803, kMineCentreSecond = 0x803, kMineDeposit = 0x103;
constexpr int32_t kWorkerWellMatch = 0x20000003;
constexpr int32_t kTakesWorkersMatch = 0x117;
constexpr int32_t kStandAnimFromWork = 1;

// Worker pools belong to players, so a worker on another list, or on a negative one, must not be
// registered.
bool IsPlayerList(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
bool IsJob(int32_t job) { return job >= JOB_LUMBERING && job <= JOB_COOKING; }

// What the owner is told to start and stop a job with.
struct JobMessages {
    int32_t start;
    int32_t stop;
};
// Jobs without a message pair, such as idle and cooking, give zeros. SendStopMessage takes 0 as
// nothing to send, and GoToWork deals with both jobs before it asks for a start message.
JobMessages MessagesOf(int32_t job)
{
    switch (job) {
    case JOB_LUMBERING: return {PMSG_LUMBERING, PMSG_LUMBERING_ABORT};
    case JOB_STONE_CUTTING: return {PMSG_HARVESTING, PMSG_HARVESTING_ABORT};
    case JOB_ORE_MINING: return {PMSG_MINING, PMSG_MINING_ABORT};
    case JOB_FIRE_FIGHTING: return {PMSG_FIREGUARDING, PMSG_FIREGUARDING_ABORT};
    case JOB_REPAIRING:
    case JOB_CONSTRUCTING: return {PMSG_CONSTRUCT_BUILDING, PMSG_CONSTRUCT_BUILDING_ABORT};
    default: return {0, 0};
    }
}

// A search node for the own list's buildings: every bit of the code (and-mode) or, for the
// second choice, the plain type test.
MatchRule OwnBuildingRule(int32_t code, bool andMode)
{
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | (andMode ? MM_CHECKHANDLETYPE_ANDMODE : MM_CHECKHANDLETYPE);
    rule.m_MatchCode = code;
    return rule;
}

// The bit is or-ed into m_Mode2, so a caller that assigns m_Mode2 must do so before this call, or
// the region limit is lost.
void LimitToRegion(MatchRule& rule, int32_t plane, int32_t region)
{
    rule.m_Mode2 |= MM2_CHECKATTACKPOSITION;
    rule.m_Target.m_PlaneIndex = plane;
    rule.m_Target.m_Region = region;
}
} // namespace

// m_Registered guards the removal: a worker who was never entered, for instance one on a list that
// is no player's, has no pool to leave.
CPropertyBondSlave::~CPropertyBondSlave()
{
    CHandle* h = GetHandle();
    if (m_Registered && h && h->GetHandleManager())
        h->GetHandleManager()->GetEconomy().WorkerPool().RemoveWorker(h->GetHID(), h->GetHandleList());
}

bool CPropertyBondSlave::Init(const CValueArray* values, int32_t handleList, bool flag)
{
    CHandle* h = GetHandle();
    if (h && h->GetHandleManager() && IsPlayerList(handleList)) {
        h->GetHandleManager()->GetEconomy().WorkerPool().AddWorker(h->GetHID(), handleList);
        m_Registered = true;
    }
    // The order of the tests matters: the random number is drawn before the type is looked at, so
    // a worker of any type uses one up. Testing the type first would shift the game's sequence for
    // everything drawn later. Half of the workers of a type such as 120 get the look of 125.
    if (h && !flag && m_GameEngine && m_GameEngine->NextRandom() % 2 == 0 && h->GetTypeGUID() % 10 == 0) {
        h->CreateRenderHandle(h->GetTypeGUID() + kWorkerLookStep, nullptr, false);
        h->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {kStandAnimFromWork}));
    }
    return InitFromValues(values);
}

// Moves the worker from the old owner's pool to the new one's. Both lists are read out of the
// HIDs, so it does not matter which of the two the handle carries at this moment.
void CPropertyBondSlave::OnOwnerChange(HID oldHID, HID newHID)
{
    CHandle* h = GetHandle();
    CHandleManager* hm = h ? h->GetHandleManager() : nullptr;
    if (!hm)
        return;
    CWorkerPool& pool = hm->GetEconomy().WorkerPool();
    if (m_Registered)
        pool.RemoveWorker(oldHID, HIDList(oldHID));
    const int32_t player = HIDList(newHID);
    // Must be set before the return below: a worker who passes to a list that is no player's is
    // then out of the pool, and the destructor will not try to remove him again.
    m_Registered = IsPlayerList(player);
    if (!m_Registered)
        return;
    pool.AddWorker(newHID, player);
    // Counted for the log line alone; idle workers are included in the resource number.
    const size_t mining = pool.GetResourcePool(JOB_LUMBERING, player).size() +
                          pool.GetResourcePool(JOB_STONE_CUTTING, player).size() +
                          pool.GetResourcePool(JOB_ORE_MINING, player).size() + pool.GetIdleResourcePool(player).size();
    LogDebug("Workerpool[%d]: constructing: %d  resourcemining: %d\n", player,
             static_cast<int32_t>(pool.GetConstructingPool(player).size()), static_cast<int32_t>(mining));
}

std::string CPropertyBondSlave::toString()
{
    int32_t load = 0, kind = -1;
    // Without an owner the text still comes out, with a load of 0.
    if (m_Handle)
        m_Handle->GetLoad(load, kind);
    char text[96];
    std::snprintf(text, sizeof text, "CPropertyBondSlave: Status: %d %s, Load: %d", m_Status,
                  m_UserAction ? "as Useraction" : "", load);
    return text;
}

int32_t CPropertyBondSlave::HandleMessage(CMessageBlock& msg)
{
    // Parameters the message lacks fall back to no job, the pool as source and no expected job, so
    // a short message never reads past its end.
    const auto param = [&](int32_t i, int32_t otherwise) { return msg.Count() > i ? msg.Param(i) : otherwise; };
    switch (msg.Id()) {
    case PMSG_BONDSLAVE_SETSTATUS:
        return SetJob(param(0, kNoJobGiven), param(1, SOURCE_POOL), param(2, kNoJobGiven));
    // Two answers in one: the job is returned and the workplace is written into parameter 0 if the
    // asker supplied one. FindInsideWork needs both.
    case PMSG_BONDSLAVE_GETSTATUS:
        if (msg.Count() > 0)
            msg.SetParam(0, m_Target);
        return m_Status;
    case PMSG_BONDSLAVE_ALARM:
        // Job and workplace are kept. While the flag stands, reports are refused and a new pool
        // job is noted but not started; PMSG_BONDSLAVE_RESUME then takes the noted job up through
        // GoToWork.
        m_Alarm = true;
        return 0;
    case PMSG_BONDSLAVE_RESUME:
        return m_Alarm ? GoToWork() : kJobRefused;
    case PMSG_BONDSLAVE_ISUSERACTION:
        return m_UserAction ? 1 : 0;
    case PMSG_BONDSLAVE_FINDLUMBERPLACE:
        return FindWorkplace(JOB_LUMBERING);
    default:
        return CProperty::HandleMessage(msg);
    }
}

// Returns 0 when the change is accepted and kJobRefused when it is not. The expected job matters
// for reports alone.
int32_t CPropertyBondSlave::SetJob(int32_t job, int32_t source, int32_t expected)
{
    // Without an owner nothing can change; a dead worker takes every job without doing it.
    if (!m_Handle)
        return kJobRefused;
    if (m_Handle->HasStatus(STATUS_DIED))
        return 0;
    if (source == SOURCE_REPORT)
        return ReportJob(job, expected);
    // A pool, a player's order or a script names one of the jobs; anything else changes nothing.
    if (m_Changing || !IsJob(job) || (source != SOURCE_POOL && source != SOURCE_PLAYER) ||
        (m_UserAction && source == SOURCE_POOL && job > JOB_ORE_MINING))
        return kJobRefused;
    // A player's job counts as user action from JOB_IDLE upwards. While the mark stands, the
    // pool's jobs above JOB_ORE_MINING are refused; its jobs up to that number still get through
    // and clear the mark here.
    m_UserAction = source == SOURCE_PLAYER && job >= JOB_IDLE;
    if (source == SOURCE_PLAYER)
        m_Alarm = false;
    // The same job again is accepted without restarting the work, though the mark and the alarm
    // flag above have been updated by then. Idle goes on, so its clearing up is repeated.
    if (job == m_Status && job != JOB_IDLE)
        return 0;
    m_Changing = true;
    m_Target = HID_INVALID;
    // The pool's job needs a workplace before the old job is touched. If there is none, m_Status
    // and the running work stay as they were, but m_Target is empty and GoToWork would have to
    // search again.
    if (source == SOURCE_POOL && job != JOB_IDLE) {
        m_Target = FindWorkplace(job);
        if (IsNoHID(m_Target)) {
            m_Target = HID_INVALID;
            m_Changing = false;
            return kJobRefused;
        }
    }
    // The new job is entered before the old one is told to stop. An idle report set off by the
    // stop message names the old job as expected, no longer matches m_Status and is refused by
    // ReportJob.
    const int32_t old = m_Status;
    m_Status = job;
    SendStopMessage(old);
    if (source == SOURCE_POOL && job == JOB_IDLE)
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
    // Cleared before the busy bit is set: with an ignore object left over, the bit would not hold
    // wherever the worker goes.
    m_Handle->SetIgnoreHID(HID_INVALID);
    m_Handle->SetStatus(kWorkerBusyStatus, job != JOB_IDLE);
    int32_t answer = 0;
    // A player's order is already being carried out by the behaviour that received it, so no
    // workplace is sought and no start message sent; the pool just has to learn of the change. A
    // job from the pool needs no such notice.
    if (source == SOURCE_PLAYER) {
        MoveInPool(job, source);
    } else if (!m_Alarm) {
        GoToWork();
        // The start message may fail at once and report back idle, which empties m_Target. Reading
        // m_Target afterwards catches that as well as a failed search, and the pool gets a
        // refusal.
        answer = IsNoHID(m_Target) && job != JOB_IDLE ? kJobRefused : 0;
    }
    m_Changing = false;
    return answer;
}

// A behaviour reports its job failed or finished: the worker goes idle. The working bit goes
// with the job: left set, the idle worker would still walk through everyone.
int32_t CPropertyBondSlave::ReportJob(int32_t job, int32_t expected)
{
    // During an alarm the job must survive for the resume, so a report that work has stopped may
    // not make the worker idle.
    if (m_Alarm)
        return kJobRefused;
    if (job == JOB_IDLE) {
        // The report must name the job he has now. A late one from an earlier job, say JOB_COOKING
        // when he is already at JOB_ORE_MINING, is refused and leaves the new job alone.
        if (expected != m_Status)
            return kJobRefused;
        if (m_Status != JOB_IDLE) {
            m_Target = HID_INVALID;
            m_Status = JOB_IDLE;
            m_UserAction = false;
            m_Handle->SetStatus(kWorkerBusyStatus, false);
            MoveInPool(JOB_IDLE, SOURCE_REPORT);
        }
        return 0;
    }
    // A report with another job number is not compared with m_Status: the worker goes idle
    // whatever he was doing. The pool hears of it when an expected job was given.
    m_Status = JOB_IDLE;
    m_UserAction = false;
    m_Handle->SetStatus(kWorkerBusyStatus, false);
    if (expected != kNoJobGiven)
        MoveInPool(JOB_IDLE, SOURCE_REPORT);
    return 0;
}

// Starts the job in m_Status, for a fresh change as well as after an alarm. Ends the alarm even
// when there is nothing to do.
int32_t CPropertyBondSlave::GoToWork()
{
    m_Alarm = false;
    if (m_Status == JOB_IDLE)
        return 0;
    CHandleManager* hm = m_Handle->GetHandleManager();
    // The workplace may have vanished since it was chosen, above all during an alarm, so it is
    // looked up again and replaced by a new search if gone.
    if (IsNoHID(m_Target) || !hm || !hm->GetHandle(m_Target, false)) {
        m_Target = FindWorkplace(m_Status);
        if (IsNoHID(m_Target)) {
            m_Target = HID_INVALID;
            m_Status = JOB_IDLE;
            m_Handle->SetStatus(kWorkerBusyStatus, false);
            return kJobRefused;
        }
    }
    // Cooking has no behaviour to hand over to and is done by an order below. The other jobs get
    // the workplace as the first parameter of their start message.
    if (m_Status != JOB_COOKING) {
        const JobMessages messages = MessagesOf(m_Status);
        if (messages.start == PMSG_CONSTRUCT_BUILDING)
            m_Handle->SendMessage(CMessageBlock(messages.start, {m_Target, 1}));
        else
            m_Handle->SendMessage(CMessageBlock(messages.start, {m_Target}));
        return 0;
    }
    const HID self = m_Handle->GetHID();
    // The order holds the walk to the building, the message with which the building takes him in,
    // and a report to himself. The report expects JOB_COOKING, so it has no effect once he has
    // another job.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Target, -1, 1}),
                                CMessageBlock(PMSG_QUARTER_QUARTER, {self}), m_Target,
                                CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {JOB_IDLE, SOURCE_REPORT, JOB_COOKING}), self));
    return 0;
}

// Takes the old job as a parameter because m_Status already holds the new one.
void CPropertyBondSlave::SendStopMessage(int32_t job)
{
    if (job == JOB_COOKING) {
        // A worker still on his way has no quarter parent, and nothing needs to be sent.
        if (CHandle* building = m_Handle->GetQuarterParent())
            building->SendMessage(CMessageBlock(PMSG_QUARTER_DISQUARTER, {m_Handle->GetHID()}));
        return;
    }
    if (const int32_t stop = MessagesOf(job).stop)
        m_Handle->SendMessage(CMessageBlock(stop, {}));
}

void CPropertyBondSlave::MoveInPool(int32_t job, int32_t source)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (m_Registered && hm)
        hm->GetEconomy().WorkerPool().ChangeJob(m_Handle->GetHID(), job, m_Handle->GetHandleList(),
                                      source == SOURCE_PLAYER ? JOB_CHANGE_BY_PLAYER : JOB_CHANGE_AUTOMATIC);
}

// Answers HID_INVALID when there is no workplace. The worker must stand on a valid path plane for
// any job, even for those whose search uses neither plane nor region.
HID CPropertyBondSlave::FindWorkplace(int32_t job) const
{
    if (!m_Handle)
        return HID_INVALID;
    const int32_t plane = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    if (plane < gather::kFirstPlane || plane > gather::kLastPlane)
        return HID_INVALID;
    const int32_t region = m_Handle->GetPathRegion(plane, -1, -1);
    switch (job) {
    case JOB_LUMBERING: return FindLumberPlace(plane, region);
    case JOB_STONE_CUTTING:
    case JOB_ORE_MINING: return FindDeposit(job, plane, region);
    case JOB_FIRE_FIGHTING: return FindWell(plane, region);
    case JOB_REPAIRING:
    case JOB_CONSTRUCTING: {
        CHandleManager* hm = m_Handle->GetHandleManager();
        return hm ? hm->GetEconomy().WorkerPool().FindNearestOrder(m_Handle->GetHID(),
                                                         job == JOB_REPAIRING ? ORDERS_REPAIRING : ORDERS_CONSTRUCTING)
                  : HID_INVALID;
    }
    case JOB_COOKING: return FindInsideWork();
    default: return HID_INVALID;
    }
}

HID CPropertyBondSlave::FindLumberPlace(int32_t plane, int32_t region) const
{
    const CSectorGrid* grid = m_Handle->GetSectorGrid();
    const CPoint2D at(m_Handle->GetPosX(), m_Handle->GetPosZ());
    for (const bool andMode : {true, false}) {
        MatchRule rule = OwnBuildingRule(andMode ? kLumberCampFirst : kLumberCampSecond, andMode);
        LimitToRegion(rule, plane, region);
        if (CHandle* camp = grid ? grid->FindNearest(at, rule, -1, m_Handle->GetHandleList(), -1) : nullptr)
            return camp->GetHID();
    }
    // Without a camp the worker himself is the workplace. Lumbering therefore finds a place
    // whenever his plane is valid.
    return m_Handle->GetHID();
}

// Searches in two steps: first the own farm or mine centre nearest to the worker, then the deposit
// nearest to that centre. With the worker at 0, the centre at 100 and deposits at 20 and 90, the
// one at 90 is taken, being 10 from the centre instead of 80. Without a centre the worker's own
// position counts.
HID CPropertyBondSlave::FindDeposit(int32_t job, int32_t plane, int32_t region) const
{
    const CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return HID_INVALID;
    const bool mine = job == JOB_ORE_MINING;
    const bool inRegion = region != gather::kNoRegion;
    const int32_t list = m_Handle->GetHandleList();
    CPoint2D centre(m_Handle->GetPosX(), m_Handle->GetPosZ());
    for (const bool andMode : {true, false}) {
        const int32_t code = andMode ? (mine ? kMineCentreFirst : kFarmCentreFirst)
                                     : (mine ? kMineCentreSecond : kFarmCentreSecond);
        MatchRule rule = OwnBuildingRule(code, andMode);
        if (inRegion)
            LimitToRegion(rule, plane, region);
        if (CHandle* found = grid->FindNearest(centre, rule, -1, list, -1)) {
            centre = CPoint2D(found->GetPosX(), found->GetPosZ());
            break;
        }
    }
    // Asked as the resource list: any player's farm or mine, whatever its hit points.
    MatchRule rule;
    rule.m_Mode = MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_BUILDING;
    rule.m_MatchCode = mine ? kMineDeposit : kFarmDeposit;
    rule.m_Mode2 = MM2_NOHITPOINTS;
    // Only human players are held to what they have discovered; for others the fog is not asked.
    const CPlayer* player = m_Handle->GetPlayer();
    if (player && player->GetType() == PLAYER_TYPE_HUMAN) {
        // What the owner has discovered, not the resource list's fog.
        rule.m_Mode2 |= MM2_CHECKFOGDISCOVERED;
        rule.m_Player = list;
    }
    if (inRegion)
        LimitToRegion(rule, plane, region);
    CHandle* deposit = grid->FindNearest(centre, rule, -1, HANDLE_LIST_RESOURCES, -1);
    return deposit ? deposit->GetHID() : HID_INVALID;
}

// Finds the well, not the fire: the fire guard's behaviour looks for the burning building itself.
HID CPropertyBondSlave::FindWell(int32_t plane, int32_t region) const
{
    const CSectorGrid* grid = m_Handle->GetSectorGrid();
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_BUILDING;
    rule.m_MatchCode = kWorkerWellMatch;
    rule.m_Mode2 = MM2_NOHITPOINTS;
    if (region != gather::kNoRegion)
        LimitToRegion(rule, plane, region);
    CHandle* well = grid ? grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, -1,
                                             m_Handle->GetHandleList(), -1)
                         : nullptr;
    return well ? well->GetHID() : HID_INVALID;
}

// A building that wants workers inside, when it has room beside the player's other builders
// who work there or are on their way.
HID CPropertyBondSlave::FindInsideWork() const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return HID_INVALID;
    CWorkerPool& pool = hm->GetEconomy().WorkerPool();
    // Only the nearest building with a cooking order is considered; if it is full the answer is
    // none.
    const HID building = pool.FindNearestOrder(m_Handle->GetHID(), ORDERS_COOKING);
    CHandle* b = IsNoHID(building) ? nullptr : hm->GetHandle(building, false);
    if (!b || !b->CheckMatchBits(kTakesWorkersMatch))
        return HID_INVALID;
    // Example: with a capacity of 3 and two others inside or on their way, room is 1 and the
    // building is taken; a third brings it to 0 and the worker is refused.
    int32_t room = b->GetValues().GetCurrent(kQuarterCapacityValue);
    for (const int32_t other : pool.GetConstructingPool(m_Handle->GetHandleList())) {
        CHandle* w = other == m_Handle->GetHID() ? nullptr : hm->GetHandle(other, false);
        if (!w)
            continue;
        // The parameter is a slot for the answer; without it the other worker could not hand back
        // his workplace.
        CMessageBlock ask(PMSG_BONDSLAVE_GETSTATUS, {0});
        const bool working = w->SendMessage(ask) == JOB_COOKING && ask.Param(0) == building;
        // One condition for both cases, so a worker who has the job and is already inside takes up
        // one place, not two.
        if (working || w->GetQuarterParent() == b)
            --room;
    }
    return room > 0 ? building : HID_INVALID;
}

bool CPropertyBondSlave::SerializeChecksumMembers(CTextArchive& archive)
{
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberBool("m_UserAction", m_UserAction, 0);
    return archive.MemberInt("m_Target", m_Target, 0);
}

bool CPropertyBondSlave::SerializeMembers(CTextArchive& archive)
{
    // m_Alarm is saved here but is not among the checksum members. m_Changing is not saved, as it
    // is set only while SetJob runs.
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberBool("m_UserAction", m_UserAction, 0);
    archive.MemberBool("m_Alarm", m_Alarm, 0);
    const bool ok = archive.MemberInt("m_Target", m_Target, 0);
    // The pool keeps its workers in its own element; a loaded worker is in it when its list is a player's.
    if (archive.IsLoading() && m_Handle)
        m_Registered = IsPlayerList(m_Handle->GetHandleList());
    return ok;
}
