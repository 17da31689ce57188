/*
 * Drives a worker through a building job in stages. An order stores the target; after that each
 * stage sends the unit an order whose success or failure reply comes back here as a message:
 * position check, walk, second position check, start. Replies mostly just set m_Status, and
 * DoGameTick acts on it in a later tick. m_BuildingHID is the shared link to the target and is
 * looked up again at each stage, because the building can vanish in between. EndJob closes a job
 * whose build steps are over, while Abort closes the others, including a throw that worked.
 */
#include "behaviours/buildings/PropertyConstructBuilding.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameFeedback.h"
#include "game/WorkerPool.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerGuids.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

namespace {
constexpr int32_t kNeutralMorale = 50;
constexpr int32_t kTriggerJobDone = 5;
// The throw timer and the hammer timer share this group, so one ClearEvents call in EndJob or
// Abort stops both.
constexpr int32_t kConstructTimerGroup = 128;
constexpr int32_t kJobEnded = 4;
constexpr int32_t kFinishedBuilding = 0x403;
// A pioneer's behaviour; an object it scatters with one throw (caltrops).
constexpr int32_t kPioneerMatch = 0x0101;
constexpr int32_t kScatteredObject = 0x2000003;
constexpr float kConstructAnimSpeed = 128.0f;
constexpr int32_t kHammerSound = 103, kHammerSoundFlags = 18;
} // namespace

bool CPropertyConstructBuilding::Init(const CValueArray* values, int32_t, bool)
{
    m_ConstructAnim = values ? values->GetInt(20001) : 0;
    // The low byte is cut off: 0x1234 is kept as 0x1200.
    m_MatchInt = values ? (values->GetInt(20002) & ~0xFF) : 0;
    m_ThrowAnim = values ? values->GetInt(20003) : 0;
    return true;
}

// Resolves the stored HID on each call instead of keeping a pointer, so callers must expect null.
// Both 0 (after a throw) and -1 (after an abort) count as no target.
CHandle* CPropertyConstructBuilding::Target() const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    return hm && m_BuildingHID > 0 ? hm->GetHandle(m_BuildingHID, false) : nullptr;
}

int32_t CPropertyConstructBuilding::HandleMessage(CMessageBlock& msg)
{
    // Replies of the walking behaviour and the worker system arrive as messages; they are
    // orders without replies of their own.
    switch (msg.Id()) {
    case PMSG_CONSTRUCT_BUILDING_SOUND:
        OnHammerSound();
        return 0;
    case PMSG_CONSTRUCT_BUILDING_FINDSITE:
        // The search writes its answer into the caller's block.
        return FindSite(msg);
    default:
        return OnOrder(COrder(msg)) ? 1 : -1;
    }
}

bool CPropertyConstructBuilding::OnOrder(const COrder& order)
{
    const CMessageBlock& msg = order.m_Msg;
    switch (msg.Id()) {
    case PMSG_CONSTRUCT_BUILDING:
        Logger().InfoObject(m_Handle->GetHID(), "CPropertyConstructBuilding: Nachricht PMSG_CONSTRUCT_BUILDING empfangen....!\n");
        return OnConstructBuilding(order);
    case PMSG_CONSTRUCT_BUILDING_START:
        OnStartBuilding();
        return true;
    case PMSG_CONSTRUCT_BUILDING_ABORT:
        return Abort();
    case PMSG_CONSTRUCT_BUILDING_CHECKPOS:
        // An idle worker ignores this reply, so a walk that ends after an abort cannot revive the
        // job.
        if (m_Status != STATUS_IDLE)
            m_Status = STATUS_CHECK_POS;
        return true;
    case PMSG_CONSTRUCT_BUILDING_GOTO:
        m_Status = STATUS_GOTO_BUILDING;
        // From here until EndJob or Abort this flag marks the job as under way: the waiting branch
        // of DoGameTick and the repeating hammer sound both depend on it.
        m_Handle->SetStatus(STATUS_CONSTRUCT, true);
        return true;
    case PMSG_CONSTRUCT_BUILDING_SETSPEED:
        // Without a parameter the message is refused and the old speed stays.
        if (msg.Count() < 1)
            return false;
        m_ConstructSpeed = msg.Param(0);
        return true;
    case PMSG_CONSTRUCT_BUILDING_FINDSITE: {
        // The order is const, so the search writes into a copy. Its answer is dropped with the
        // copy, and just success or failure is returned.
        CMessageBlock copy = msg;
        return FindSite(copy) == 1;
    }
    case PMSG_CONSTRUCT_BUILDING_THROWN:
        return OnThrown();
    case PMSG_CONSTRUCT_BUILDING_SOUND:
        OnHammerSound();
        return true;
    default:
        return false;
    }
}

bool CPropertyConstructBuilding::OnConstructBuilding(const COrder& order)
{
    // Stored before the target is checked, so that a refusal, which goes through Abort, already
    // answers with this order's fault message.
    SetFaultMessage(order);
    SetSuccessMessage(order);
    m_BuildingHID = order.m_Msg.Param(0);
    CHandle* target = Target();
    // A worker builds and repairs only for its own player: an order naming another player's
    // site or building (a forged or stale command) is refused.
    if (!target || !target->HasProperty(PROPERTY_BUILDING, false) ||
        target->GetHandleList() != m_Handle->GetHandleList()) {
        LogWarning("CPropertyConstructBuilding: Ziel 0x%08X ist kein eigenes Geb\xe4ude, abgewiesen.\n",
                   static_cast<uint32_t>(m_BuildingHID));
        Abort();
        return false;
    }
    // Cleared at the start of a job and set again in EndJob.
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->Players().SetTriggerFlag(m_Handle->GetHID(), kTriggerJobDone, false);
    m_Status = STATUS_WAITING;
    // The job kind is fixed here once. EndJob later uses it to pick the worker pool list from
    // which the order is removed.
    m_Auftrag = target->CheckMatchBits(kFinishedBuilding) ? JOB_REPAIR : JOB_CONSTRUCT;
    // Only an order with the building as its single parameter reports the new job; a longer one
    // skips this message.
    if (order.m_Msg.Count() == 1)
        m_Handle->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {m_Auftrag, 1, -1}));
    const HID self = m_Handle->GetHID();
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {}), CMessageBlock(PMSG_CONSTRUCT_BUILDING_GOTO, {}),
                                self, CMessageBlock(PMSG_CONSTRUCT_BUILDING_ABORT, {}), self));
    return true;
}

void CPropertyConstructBuilding::OnGotoBuilding()
{
    if (!Target()) {
        LogDebug("CPropertyConstructBuilding::OnGotoBuilding: Zielgeb\xe4ude ist nicht vorhanden.\n");
        Abort();
        return;
    }
    // Set before the walk is ordered: in STATUS_GOTO_BUILDING the next tick would order it again,
    // and a reply arriving during IssueOrder must not be overwritten.
    m_Status = STATUS_WAITING;
    const HID self = m_Handle->GetHID();
    CFindToMsg walk(m_BuildingHID, -1, false, 1);
    m_Handle->IssueOrder(COrder(*walk.GetBlock(), CMessageBlock(PMSG_CONSTRUCT_BUILDING_CHECKPOS, {}), self,
                                CMessageBlock(PMSG_CONSTRUCT_BUILDING_ABORT, {}), self));
}

void CPropertyConstructBuilding::CheckPosition()
{
    // OnStartBuilding accepts the start message in this status alone, so it has to be set before
    // the check is ordered.
    m_Status = STATUS_GOTO_BUILDING;
    const HID self = m_Handle->GetHID();
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {}), CMessageBlock(PMSG_CONSTRUCT_BUILDING_START, {}),
                                self, CMessageBlock(PMSG_CONSTRUCT_BUILDING_ABORT, {}), self));
}

void CPropertyConstructBuilding::OnStartBuilding()
{
    if (m_Status != STATUS_GOTO_BUILDING) {
        LogDebug("CPropertyConstructBuilding::OnMsgStartBuilding(): Unerwarteter Befehl.\n");
        return;
    }
    CHandle* target = Target();
    // Scattered objects take no build steps over time: the worker plays one throw, and the timer
    // set to label 1 of that animation calls OnThrown. The status stays waiting until then, so
    // BuildStep does not run.
    if (target && HasMatchBits(kPioneerMatch) && target->HasProperty(PROPERTY_BUILDING, false) &&
        target->CheckMatchBits(kScatteredObject)) {
        LogDebug("Kr\xe4henf\xfc\xdf" "e streuen\n");
        m_Status = STATUS_WAITING;
        m_Handle->SetAnimation(m_ThrowAnim, kConstructAnimSpeed, false, false, false);
        AddTimer(m_Handle->GetAnimationLabelTime(m_ThrowAnim, 1), CMessageBlock(PMSG_CONSTRUCT_BUILDING_THROWN, {}), false,
                 kConstructTimerGroup);
        return;
    }
    // A target that has vanished also lands in the construct branch; the next tick finds it
    // missing and aborts.
    if (target && target->CheckMatchBits(kFinishedBuilding)) {
        m_Status = STATUS_REPAIRING;
        LogDebug("Jetzt wird repariert...\n");
    } else {
        m_Status = STATUS_CONSTRUCTING;
        LogDebug("Jetzt wird konstruiert...\n");
    }
    // BuildStep compares the building with this position and ends the job when it has moved.
    if (target)
        m_BuildingPos = target->GetPos();
    m_Handle->SetAnimation(m_ConstructAnim, kConstructAnimSpeed, false, true, false);
    // Label 1 gives the length of one hammer cycle, label 2 the moment of the first blow. With
    // 1000 and 400 the sound messages come at 400, 1400, 2400 and so on, each one setting the
    // timer for the next.
    m_TotalAnimTime = m_Handle->GetAnimationLabelTime(m_ConstructAnim, 1);
    AddTimer(m_Handle->GetAnimationLabelTime(m_ConstructAnim, 2), CMessageBlock(PMSG_CONSTRUCT_BUILDING_SOUND, {}), false,
             kConstructTimerGroup);
}

// Works in two ways. If parameter 0 is not -1, parameter 1 names a building and an order for it is
// queued. If it is -1, the nearest site is searched, and its distance and HID replace parameters 0
// and 1. Returns 1 on success and -1 otherwise, leaving the block untouched when nothing is found.
int32_t CPropertyConstructBuilding::FindSite(CMessageBlock& msg)
{
    if (msg.Count() < 2)
        return -1;
    if (msg.Param(0) != -1) {
        // An order for the named building, ahead of what the unit does; its replies go to the
        // unit's own message that nothing answers.
        const bool queued = m_Handle->QueueOrder(COrder(CMessageBlock(PMSG_CONSTRUCT_BUILDING, {msg.Param(1)}),
                                                       CMessageBlock(PMSG_HANDLE_CONSTRUCT_DONE, {}), m_Handle->GetHID(),
                                                       CMessageBlock(PMSG_HANDLE_CONSTRUCT_DONE, {}), m_Handle->GetHID()),
                                                true);
        return queued ? 1 : -1;
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return -1;
    // All conditions must hold together: own player's list, the building property, and not the
    // match code of a finished building.
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKNOTHANDLETYPE;
    rule.m_PropertyId = PROPERTY_BUILDING;
    rule.m_MatchCode = kFinishedBuilding;
    // A sight of 8 gives 8 * 4096 / 4 = 8192, to which the unit's own radius is added.
    const Fixed radius = WrapAdd(m_Handle->GetValues().GetCurrent(VALUE_SIGHT) * 4096 / 4, m_Handle->GetColRadius());
    CHandle* site = grid->FindNearest(m_Handle->GetPos(), rule, radius, m_Handle->GetHandleList(), -1);
    if (!site)
        return -1;
    msg.SetParam(0, m_Handle->GetDistanceToHandle(*site));
    msg.SetParam(1, site->GetHID());
    return 1;
}

bool CPropertyConstructBuilding::OnThrown()
{
    CHandle* target = Target();
    if (!target) {
        Abort();
        return false;
    }
    // One build tick at plain m_ConstructSpeed, without the morale share that BuildStep adds.
    target->SendMessage(CMessageBlock(PMSG_BUILDING_BUILDTICK, {m_ConstructSpeed, 0}));
    // Scattered: the abort leaves it standing.
    m_BuildingHID = 0;
    Abort();
    return true;
}

void CPropertyConstructBuilding::OnHammerSound()
{
    // A moving worker makes no sound but keeps the timer running, so the rhythm goes on once it
    // stands again. A standing worker without STATUS_CONSTRUCT lets the timer run out.
    const bool moving = m_Handle->HasStatus(STATUS_MOVE);
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!moving && hm)
        hm->GetEconomy().Feedback().PlayActionSound3D(kHammerSound, kHammerSoundFlags,
                                                      m_Handle->GetWorldPos(m_Handle->GetPos()), m_Handle->GetDisplayGUID(), -1);
    // Without a construct animation there is no rhythm to keep (a period of 0 would come round
    // again within the same tick, for ever).
    if ((!moving && !m_Handle->HasStatus(STATUS_CONSTRUCT)) || m_TotalAnimTime <= 0)
        return;
    AddTimer(m_TotalAnimTime, CMessageBlock(PMSG_CONSTRUCT_BUILDING_SOUND, {}), false, kConstructTimerGroup);
}

void CPropertyConstructBuilding::BuildStep()
{
    CHandle* target = Target();
    if (!target) {
        LogDebug("CPropertyConstructBuilding::DoGameTick: Zielgeb\xe4ude ist nicht vorhanden.\n");
        Abort();
        return;
    }
    const int32_t player = m_Handle->GetHandleList();
    CHandleManager* hm = m_Handle->GetHandleManager();
    // Morale exists for lists 0 to 7; any other list counts as 0 and so builds at half speed.
    const int32_t morale = player >= 0 && player < 8 && hm ? hm->GetEconomy().WorkerPool().GetMorale(player) : 0;
    // Morale shifts the speed by its distance from 50 in percent. With speed 100, morale 70 gives
    // 100 + 100 * 20 / 100 = 120, morale 50 gives 100 and morale 0 gives 50.
    const int32_t amount = m_ConstructSpeed + m_ConstructSpeed * (morale - kNeutralMorale) / 100;
    // Zero means the job is over. It stays zero when the building has moved or is no building, so
    // no step is sent and the job ends.
    int32_t answer = 0;
    const bool inPlace = target->GetPos().m_x == m_BuildingPos.m_x && target->GetPos().m_z == m_BuildingPos.m_z &&
                         target->GetPos().m_y == m_BuildingPos.m_y;
    if (inPlace && target->HasProperty(PROPERTY_BUILDING, false)) {
        CMessageBlock step(PMSG_BUILDING_BUILDTICK, {amount, 0});
        answer = target->SendMessage(step);
    }
    // Fire ends the job whatever the building answered, though this tick's step has already been
    // given.
    if (target->GetFireStatus() > 0)
        answer = 0;
    if (answer == 0)
        EndJob();
}

void CPropertyConstructBuilding::EndJob()
{
    m_Status = STATUS_IDLE;
    m_Handle->SetStatus(STATUS_CONSTRUCT, false);
    ClearEvents(kConstructTimerGroup);
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (hm)
        hm->Players().SetTriggerFlag(m_Handle->GetHID(), kTriggerJobDone, true);
    Logger().InfoObject(m_Handle->GetHID(), "ConstructBuilding: fertig mit bauen\n");
    m_Handle->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {kJobEnded, 2, m_Auftrag}));
    const int32_t player = m_Handle->GetHandleList();
    if (hm && player >= 0 && player < 8) {
        // Needs m_BuildingHID, which EndJob leaves set, so GetTarget still names the last building
        // afterwards.
        if (m_Auftrag == JOB_CONSTRUCT)
            hm->GetEconomy().WorkerPool().RemoveConstructingOrder(m_BuildingHID, player);
        else
            hm->GetEconomy().WorkerPool().RemoveRepairingOrder(m_BuildingHID, player);
    }
    // Sent last, when the worker is already idle and its timers are gone, so an order given in
    // answer is not reset by this method.
    SendSuccessMessage();
}

bool CPropertyConstructBuilding::Abort()
{
    ClearEvents(kConstructTimerGroup);
    // Must run before the status is reset below, since waiting together with STATUS_CONSTRUCT is
    // what shows that a walk may still have to be stopped.
    if (m_Status == STATUS_WAITING && m_Handle->HasStatus(STATUS_CONSTRUCT))
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
    // An idle worker has no job to report as ended, so a repeated abort does not send this again.
    if (m_Status != STATUS_IDLE)
        m_Handle->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {kJobEnded, 2, m_Auftrag}));
    // Caltrops not yet thrown are taken away again.
    if (CHandle* target = Target(); target && target->HasProperty(PROPERTY_BUILDING, false) &&
                                    CHandleManagerGuids::IsGuidGroup4900(target->GetTypeGUID()) &&
                                    target->CheckMatchBits(kScatteredObject))
        target->SendMessage(CMessageBlock(PMSG_BUILDING_FINALLYDEATH, {}));
    // Cleared only now, because Target() above still needs it.
    m_BuildingHID = -1;
    m_Status = STATUS_IDLE;
    m_Handle->SetStatus(STATUS_CONSTRUCT, false);
    SendFaultMessage();
    return true;
}

void CPropertyConstructBuilding::DoGameTick(int32_t ms)
{
    switch (m_Status) {
    case STATUS_GOTO_BUILDING:
        OnGotoBuilding();
        break;
    case STATUS_CHECK_POS:
        CheckPosition();
        break;
    case STATUS_CONSTRUCTING:
    case STATUS_REPAIRING:
    case STATUS_REPAIR_DONE:
        // Returning here skips the timers as well; Abort has already cleared this behaviour's
        // group.
        if (!Target()) {
            LogDebug("CPropertyConstructBuilding::DoGameTick: Zielgeb\xe4ude ist nicht vorhanden.\n");
            Abort();
            return;
        }
        BuildStep();
        break;
    case STATUS_WAITING:
        // Watches the target during the walk. If it dies, the job is aborted; if it is finished
        // and at full hitpoints, STATUS_REPAIR_DONE hands over to BuildStep in the next tick.
        // Before the first position check succeeds, a fresh job has no flag set and nothing is
        // watched.
        if (m_Handle->HasStatus(STATUS_CONSTRUCT)) {
            CHandle* target = Target();
            if (!target || target->HasStatus(STATUS_DIED))
                Abort();
            else if (target->GetValues().IsFull(VALUE_HITPOINTS) && target->CheckMatchBits(kFinishedBuilding))
                m_Status = STATUS_REPAIR_DONE;
        }
        break;
    default:
        break;
    }
    // Runs after the status switch, so a job ended in this tick has lost its timers and makes no
    // further hammer sound.
    ProcessEvents(ms);
}

// Status and job are saved as plain numbers, so the values of EStatus and the JOB_ constants must
// not change while old saves are to load.
bool CPropertyConstructBuilding::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_BuildingHID", m_BuildingHID, 0);
    archive.MemberInt("m_ConstructAnim", m_ConstructAnim, 0);
    archive.MemberInt("m_ConstructSpeed", m_ConstructSpeed, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberInt("m_ThrowAnim", m_ThrowAnim, 0);
    archive.MemberPoint3D("m_BuildingPos", m_BuildingPos, 0);
    archive.MemberInt("m_SiegeengineParkinglot", m_SiegeengineParkinglot, 0);
    archive.MemberInt("m_TotalAnimTime", m_TotalAnimTime, 0);
    archive.MemberInt("m_Auftrag", m_Auftrag, 0);
    return true;
}

bool CPropertyConstructBuilding::CheckLoaded(const CHandleManager& manager) const
{
    // A site a player placed: never a tree or a resource.
    const bool site =
        CheckLoadedHID(manager, m_Handle->GetHID(), "m_BuildingHID", m_BuildingHID, SavedKind::OnMap);
    // The site check has already run above, so it takes place even when the base class check
    // fails.
    return CProperty::CheckLoaded(manager) && site;
}
