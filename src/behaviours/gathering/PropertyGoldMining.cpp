/*
 * Runs the miner's part of the gather cycle, at a mine of his own player or directly at a gold
 * deposit. An order is checked with GivesGold, reported to the worker behaviour and turned into a
 * walk; on arrival MiningStep repeats by timer while the unit is quartered in the mine. When a
 * step yields nothing, the miner comes out and either delivers through the base class, moves on to
 * another vein or aborts. m_ResourceHID names the place being worked and changes when a vein is
 * spent. FindWork is a separate entrance that offers a nearby mine and later accepts the job.
 */
#include "behaviours/gathering/PropertyGoldMining.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

namespace {
constexpr GatherIds kMiningIds = {PMSG_MINING_DEST_REACHED, PMSG_MINING_ABORT, PMSG_MINING_DELIVER,
                                  PMSG_MINING_DELIVER_DONE, 0x0C03, STATUS_MINING, 3};
// A value of m_Status next to the base's EGatherStatus, not a status bit of the handle.
constexpr int32_t STATUS_MINING_INSIDE = 300;
// Shared by the step, sound and exit timers and equal to the base's delivery group, so one
// ClearEvents stops them all.
constexpr int32_t kMiningGroup = 128;
constexpr int32_t kSoundIntervalMs = 1000;
constexpr int32_t kGoldYieldValue = 33;
constexpr int32_t kGoldPerStep = 1;
constexpr int32_t kVeinGoldValue = 26;
// How far from a spent vein its miner looks for the next one.
constexpr Fixed kNextVeinRange = 9 * 4096;
constexpr int32_t kMiningCapacityValue = 17;
constexpr int32_t kMiningWorkerBusy = 0x1000;
constexpr int32_t kMineMatch = 0x0103;
constexpr int32_t kGoldDepositMatch = 0x0106;
constexpr Fixed kMineSearchRange = 3 * 4096;
constexpr int32_t kMiningSoundAction = 108;
constexpr int32_t kMiningSoundFlags = 17;
constexpr float kMiningAnimSpeed = 128.0f;
const char* const kExitDummy = "ausgang";
} // namespace

CPropertyGoldMining::CPropertyGoldMining(CHandle* owner) : CPropertyGetResource(owner, kMiningIds) {}

bool CPropertyGoldMining::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyGoldMining::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    m_MiningWalkAnim = values->GetInt(80001);
    m_MatchInt = values->GetInt(80004);
    m_MiningStandAnim.Parse(values->GetString(80005));
    m_DeliverAnim = values->GetInt(80006);
    // The second entry is the one played on leaving the mine; with fewer than two the miner sets
    // off for the headquarters at once.
    m_MiningAnim.Parse(values->GetString(80007));
}

int32_t CPropertyGoldMining::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_MINING_GET_STAND_ANIM:
        LogDebug("Nachricht PMSG_MINING_STAND_ANIM empfangen....!\n");
        return m_MiningStandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) >= 0 ? msg.Param(0) : 0);
    case PMSG_MINING_GET_WALK_ANIM:
        LogDebug("Nachricht PMSG_MINING_WALK_ANIM empfangen....!\n");
        return m_MiningWalkAnim;
    case PMSG_MINING_STEP:
        MiningStep();
        return 1;
    case PMSG_MINING_SOUND:
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->GetEconomy().Feedback().PlayActionSound3D(kMiningSoundAction, kMiningSoundFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                          m_Handle->GetPlayerTypeGUID(), -1);
        return 1;
    case PMSG_MINING_FIND_WORK:
        return FindWork(msg);
    default:
        return CPropertyGetResource::HandleMessage(msg);
    }
}

bool CPropertyGoldMining::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_MINING)
        return CPropertyGetResource::OnOrder(order);
    LogDebug("Nachricht PMSG_MINING empfangen....!\n");
    // Stored before the target is checked, because a refusal already answers with the fault
    // message.
    SetSuccessMessage(order);
    SetFaultMessage(order);
    const HID target = order.m_Msg.Count() > 0 ? order.m_Msg.Param(0) : HID_INVALID;
    // A target that gives no gold is refused before the worker hears of a job: reported idle,
    // the pool would put him to work, so a stale or forged order would set him mining after all.
    if (!GivesGold(GetHandleByHID(target))) {
        LogDebug("Mine ist ung\xfcltig.\n");
        SendFaultMessage();
        return false;
    }
    m_ResourceHID = target;
    m_Handle->SetStatus(STATUS_MINING, true);
    LogDebug("Befehl zum Mining erhalten.\n");
    // Comes before GoToResource: if that fails, its Abort reports the worker idle, and this
    // message sent afterwards would overwrite the report.
    TellWorker(PMSG_BONDSLAVE_SETSTATUS, {3, 1, -1});
    return GoToResource();
}

bool CPropertyGoldMining::GivesGold(const CHandle* mine) const
{
    // Gold comes out of a mine of the miner's own player, or straight from a deposit; another
    // player's mine, or an object that is none, gives nothing.
    const bool ownMine = mine && mine->GetHandleList() == m_Handle->GetHandleList() && mine->CheckMatchBits(kMineMatch);
    return mine && (ownMine || mine->CheckMatchBits(kGoldDepositMatch));
}

// The range is measured from the spent vein, not from the miner. Null means there is no grid or no
// other deposit with gold in range.
CHandle* CPropertyGoldMining::NextVein(CHandle& spent) const
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return nullptr;
    MatchRule rule;
    rule.m_Mode = MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_RESOURCE;
    rule.m_MatchCode = kGoldDepositMatch;
    HandlePtrList veins;
    grid->CollectInRange(veins, CPoint2D(spent.GetPosX(), spent.GetPosZ()), rule, kNextVeinRange,
                         HANDLE_LIST_RESOURCES, false);
    CHandle* best = nullptr;
    Fixed bestDistance = 0;
    for (CHandle* vein : veins) {
        // The spent vein has to be skipped by name, as its distance of 0 would beat the others.
        if (vein == &spent || vein->GetValues().GetCurrent(kVeinGoldValue) <= 0)
            continue;
        const Fixed d = spent.GetDistanceToHandle(*vein);
        if (!best || d < bestDistance) {
            best = vein;
            bestDistance = d;
        }
    }
    return best;
}

bool CPropertyGoldMining::GoToResource()
{
    // Runs for a new order, after each delivery and when a vein gives out, so the target is looked
    // up and checked afresh each time.
    CHandle* mine = GetMine();
    // A miner sent to a vein goes on at the nearest one nearby that holds gold once it is spent;
    // with none left there, the job ends.
    if (mine && mine->CheckMatchBits(kGoldDepositMatch) && mine->GetValues().GetCurrent(kVeinGoldValue) <= 0) {
        mine = NextVein(*mine);
        if (!mine) {
            LogDebug("Mine ist ersch\xf6pft.\n");
            Abort();
            return false;
        }
        // Later trips return to the new vein, since the cycle keeps only this id.
        m_ResourceHID = mine->GetHID();
    }
    // A mine that is gone or no longer belongs to the miner's player ends the job here, even
    // though it was valid when the order came.
    if (!GivesGold(mine)) {
        LogDebug("Mine ist ung\xfcltig.\n");
        Abort();
        return false;
    }
    m_Status = GATHER_TO_RESOURCE;
    m_Handle->SetStatus(STATUS_MINING, true);
    LogDebug("Auf zur Mine....!\n");
    CPoint3D exit;
    // A mine with an exit point is approached at that point, the same one the miner is put on when
    // he comes out; others are walked to as objects.
    if (mine->GetDummyPoint(kExitDummy, exit))
        return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {exit.m_x, exit.m_z, 4096, DIRECTION_NONE, -1, 1}));
    return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {mine->GetHID(), -1, 1}));
}

bool CPropertyGoldMining::OnDestReached(const COrder& order)
{
    if (m_Status != GATHER_TO_RESOURCE)
        return CPropertyGetResource::OnDestReached(order);
    MiningStep();
    return true;
}

void CPropertyGoldMining::MiningStep()
{
    // True only on the first step after an arrival, so the repeating sound timer is started once
    // per stay.
    if (m_Status != STATUS_MINING_INSIDE) {
        m_Status = STATUS_MINING_INSIDE;
        AddTimer(kSoundIntervalMs, CMessageBlock(PMSG_MINING_SOUND, {}), true, kMiningGroup);
    }
    CHandle* mine = GetMine();
    if (!mine || mine->HasStatus(STATUS_DIED)) {
        Abort();
        return;
    }
    const int32_t load = CarriedLoadOf(LOAD_GOLD);
    const int32_t capacity = m_Handle->GetValues().GetMax(kMiningCapacityValue);
    // A full miner takes nothing, which leads him out the same way as an empty mine. With a
    // capacity of 5 and one gold a step, five steps fill the load and the sixth brings him out.
    const int32_t taken = capacity - load > 0 ? TakeGold(*mine) : 0;
    if (taken > 0) {
        m_Handle->SetLoad(load + taken, LOAD_GOLD);
        const int32_t rate = m_Handle->GetValues().GetCurrent(kGoldYieldValue);
        AddTimer(GatherStepInterval(rate, GetOwnerMorale(), m_lastTimeLeak), CMessageBlock(PMSG_MINING_STEP, {}), false,
                 kMiningGroup);
        // Abort compares this id with m_ResourceHID to know that the unit is housed in the mine it
        // works.
        m_Handle->SetQuarterParentHID(mine->GetHID());
        m_Handle->SetStatus(STATUS_QUARTERED, true);
        return;
    }
    // Stops the repeating sound. It has to come before the exit timer below is added, because that
    // one is in the same group.
    ClearEvents(kMiningGroup);
    m_AnimCount = 0;
    m_Handle->SetStatus(STATUS_QUARTERED, false);
    CPoint3D exit;
    if (mine->GetDummyPoint(kExitDummy, exit))
        m_Handle->SetPosition(exit, true, false);
    if (load == 0) {
        // Spent, with nothing to carry: on to the next vein, or the job ends here and the
        // worker is free for another.
        if (mine->CheckMatchBits(kGoldDepositMatch)) {
            // GoToResource sees that the vein holds no gold, picks the next one, and aborts if
            // there is none.
            GoToResource();
            return;
        }
        LogDebug("Mine ist ersch\xf6pft.\n");
        Abort();
        return;
    }
    if (m_MiningAnim.GetCount() < 2) {
        GoToHeadquarters(HID_INVALID);
        return;
    }
    const int32_t anim = m_MiningAnim.Get(1);
    m_Handle->SetAnimation(anim, kMiningAnimSpeed, false, false, false);
    // m_Status stays at STATUS_MINING_INSIDE until this message arrives, so BaseTick keeps out
    // while the animation runs. The single parameter makes DeliverOrder leave the worker on the
    // job.
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_MINING_DELIVER, {HID_INVALID}), false,
             kMiningGroup);
}

int32_t CPropertyGoldMining::TakeGold(CHandle& mine)
{
    // A vein gives its own gold; a mine gives what it draws from the vein beside it.
    const int32_t id = mine.CheckMatchBits(kGoldDepositMatch) ? PMSG_RESOURCE_GETGOLD : PMSG_BUILDING_GETGOLD;
    // The answer is the gold handed out; MiningStep treats 0 or less as nothing left to take.
    return mine.SendMessage(CMessageBlock(id, {kGoldPerStep}));
}

void CPropertyGoldMining::DoGameTick(int32_t ms)
{
    if (m_Status != STATUS_MINING_INSIDE)
        BaseTick();
    // Compares the whole status word: the bit is taken away only from an idle unit that has no
    // other status set.
    if (m_Status == GATHER_IDLE && m_Handle->GetStatus() == static_cast<uint32_t>(kMiningWorkerBusy))
        m_Handle->SetStatus(kMiningWorkerBusy, false);
    ProcessEvents(ms);
}

bool CPropertyGoldMining::Abort()
{
    ClearEvents(kMiningGroup);
    // A unit quartered anywhere but in its own resource stays quartered when the mining job is
    // aborted.
    if (m_Handle->HasStatus(STATUS_QUARTERED) && m_Handle->GetQuarterParentHID() == m_ResourceHID)
        m_Handle->SetStatus(STATUS_QUARTERED, false);
    return CPropertyGetResource::Abort();
}

// Works in two rounds on the same message. With -1 in the first parameter it is a question,
// answered by writing the distance and the id of a mine into the message; with anything else
// there, the second parameter names the mine to work. The result is 1 for an offer or an accepted
// order and 0 otherwise.
int32_t CPropertyGoldMining::FindWork(CMessageBlock& msg)
{
    if (msg.Count() < 2)
        return 0;
    if (msg.Param(0) != -1)
        return m_Handle->PostMessage(CMessageBlock(PMSG_MINING, {msg.Param(1)}), true) ? 1 : 0;
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return 0;
    const CPoint2D at(m_Handle->GetPosX(), m_Handle->GetPosZ());
    MatchRule mineRule;
    mineRule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKHANDLETYPE;
    mineRule.m_MatchCode = kMineMatch;
    CHandle* mine = grid->FindNearest(at, mineRule, kMineSearchRange, m_Handle->GetHandleList(), -1);
    if (!mine)
        return 0;
    MatchRule hqRule;
    hqRule.m_Mode = MM_HL_MYLIST | MM_CHECKHANDLETYPE_ANDMODE | MM_ANDALL;
    hqRule.m_MatchCode = m_Ids.hqMatchWord;
    // A mine is offered only if the player also has a headquarters that takes the gold; otherwise
    // the first full load would abort the job.
    if (!grid->FindNearest(at, hqRule, -1, m_Handle->GetHandleList(), 0))
        return 0;
    msg.SetParam(0, mine->GetDistanceToHandle(*m_Handle));
    msg.SetParam(1, mine->GetHID());
    return 1;
}

bool CPropertyGoldMining::SerializeResourceMembers(CTextArchive& archive)
{
    archive.MemberInt("m_MiningWalkAnim", m_MiningWalkAnim, 0);
    archive.MemberObject("m_MiningStandAnim", m_MiningStandAnim, 0);
    archive.MemberObject("m_MiningAnim", m_MiningAnim, 0);
    archive.MemberInt("m_AnimCount", m_AnimCount, 0);
    // The leak is saved so that the step times after loading continue as they would have without
    // it. The delivery animation is saved by the base.
    return archive.MemberInt("m_lastTimeLeak", m_lastTimeLeak, 0);
}
