/*
 * Drives the part of gathering that does not depend on the resource: finding a drop point, walking
 * there, unloading after a timed delivery and going back to work. The unit sends itself the
 * messages listed in m_Ids, and m_Status decides what an arriving one means. GoToHeadquarters
 * leads over Walk and OnDestReached to StartDelivery, whose timer brings EndDelivery; that calls
 * the subclass's GoToResource or leaves the unit idle. Abort ends the job from whatever state it
 * is in, and BaseTick handles what no message reports, such as a headquarters lost on the way.
 */
#include "behaviours/gathering/PropertyGetResource.h"
#include "behaviours/gathering/GatheringValues.h"

#include "core/TextArchive.h"
#include "game/Accounting.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

namespace {
constexpr int32_t kGatherWorkerIdle = 4;
constexpr int32_t kWorkerByReport = 2;
// The subclasses shown with step timers use this same group number, so clearing it in Abort stops
// their work as well as a delivery.
constexpr int32_t kDeliverGroup = 128;
constexpr int32_t kShortestDeliveryMs = 100;
constexpr float kDeliverAnimSpeed = 128.0f;
constexpr int32_t kFireGuardMatch = 0x4000FF;
// Buildings with match bit 0x1000 take no fire guard's delivery.
constexpr int32_t kNotForFireGuards = 0x100003;
// Fire settings by record index.
constexpr int32_t kFireGuardEfficiency = 1;
constexpr int32_t kDouseability = 2;
constexpr uint32_t kReachableInRegion = MM2_CHECKATTACKPOSITION;
constexpr uint32_t kAllGatherBits = STATUS_LUMBERING | STATUS_MINING | STATUS_HARVESTING | 0x200 | 0x8;

// Accounting kind by load kind (index), -1 where a kind books nothing.
constexpr int32_t kAccountingKind[] = {-1, ACCOUNT_WOOD_DELIVERED, ACCOUNT_STONE_DELIVERED, ACCOUNT_ORE_DELIVERED, -1};
// Colour of the number a delivery shows, by load kind (index); any other kind shows blue.
constexpr uint32_t kDeliveryColour[] = {0x0000FF, 0x00FF00, 0xF694C0, 0xFFFF00, 0x00FFFF};
constexpr uint32_t kOtherDeliveryColour = 0x0000FF;
// The number rises from above the unit's head.
constexpr float kDeliveryNumberHeight = 120.0f;
} // namespace

// Morale 50 leaves the yield as it is, 0 halves it and 100 adds half. A yield of 20 at morale 80
// gives a rate of 20 + 20 * 30 / 100 = 26 and 60000 / 26 = 2307 ms: the step lasts 2300 and leak
// keeps 7. The next one starts from 2314, lasts 2300 again and leaves 14.
int32_t GatherStepInterval(int32_t yieldPerMinute, int32_t morale, int32_t& leak)
{
    int32_t rate = yieldPerMinute + yieldPerMinute * (morale - 50) / 100;
    // Keeps the division below from meeting zero; the slowest pace is one step a minute.
    if (rate <= 0)
        rate = 1;
    const int32_t d = 60000 / rate + leak;
    leak = d % 100;
    return d / 100 * 100;
}

int32_t GatherDeliveryAmount(int32_t load, int32_t resourceFactor)
{
    // Whole units only, the rest is dropped: a load of 7 at 150 percent books 10.
    return load * resourceFactor / 100;
}

// Null when the id is none or the object or the manager is missing, so callers test the result
// each time they look an id up.
CHandle* CPropertyGetResource::GetHandleByHID(HID hid) const
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    return hm && !IsNoHID(hid) ? hm->GetHandle(hid, false) : nullptr;
}

// The -1 for a unit without worker behaviour differs from kGatherWorkerIdle, so EndDelivery sends
// such a unit back to its resource.
int32_t CPropertyGetResource::TellWorker(int32_t id, std::initializer_list<int32_t> params)
{
    CProperty* worker = m_Handle->GetProperty(PROPERTY_BOND_SLAVE);
    if (!worker)
        return -1;
    CMessageBlock msg(id, params);
    return worker->HandleMessage(msg);
}

int32_t CPropertyGetResource::GetOwnerMorale() const
{
    const int32_t list = m_Handle->GetHandleList();
    CHandleManager* hm = m_Handle->GetHandleManager();
    // Units outside the player lists have no morale; the 0 makes GatherStepInterval run them at
    // half their yield.
    if (!hm || list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return 0;
    return hm->GetEconomy().WorkerPool().GetMorale(list);
}

int32_t CPropertyGetResource::CarriedLoadOf(int32_t kind) const
{
    int32_t load = 0, carried = -1;
    m_Handle->GetLoad(load, carried);
    return carried == kind ? load : 0;
}

int32_t CPropertyGetResource::GetPathPlane()
{
    return m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
}

void CPropertyGetResource::UnregisterAt(HID hid)
{
    if (CHandle* object = GetHandleByHID(hid))
        object->SendMessage(CMessageBlock(PMSG_BUILDING_UNREGPOS, {m_Handle->GetHID()}));
}

// Set m_Status before calling this: the arrival message does not say which walk has ended, and
// OnDestReached goes by m_Status alone.
bool CPropertyGetResource::Walk(CMessageBlock walk)
{
    return m_Handle->IssueOrder(COrder(std::move(walk), CMessageBlock(m_Ids.destReachedMsg, {}), HID_INVALID,
                                       CMessageBlock(m_Ids.abortMsg, {}), HID_INVALID));
}

// Plain messages are wrapped as orders, so timer messages and issued orders take the same way
// through the virtual OnOrder, where a subclass gets its own ids first.
int32_t CPropertyGetResource::HandleMessage(CMessageBlock& msg)
{
    return OnOrder(COrder(msg)) ? 1 : -1;
}

bool CPropertyGetResource::OnOrder(const COrder& order)
{
    const int32_t id = order.m_Msg.Id();
    if (id == m_Ids.destReachedMsg)
        return OnDestReached(order);
    if (id == m_Ids.abortMsg)
        return Abort(), true;
    if (id == m_Ids.deliverMsg)
        return DeliverOrder(order.m_Msg), true;
    if (id == m_Ids.deliverDoneMsg) {
        // A delivery-done message that comes when the unit is no longer delivering is swallowed,
        // so that a load is not booked outside a delivery.
        if (m_Status == GATHER_DELIVERING)
            EndDelivery();
        return true;
    }
    return false;
}

// The one-word form, which the miner sends himself, leaves the worker on the job, and EndDelivery
// then sends him back to the resource. After the two-word form EndDelivery finds the worker idle
// and ends the cycle.
void CPropertyGetResource::DeliverOrder(const CMessageBlock& msg)
{
    // The player's deliver command (two words) first takes the unit off its job.
    if (msg.Count() == 2)
        TellWorker(PMSG_BONDSLAVE_SETSTATUS, {kGatherWorkerIdle, gather::kWorkerByPlayer, -1});
    m_Handle->SetStatus(m_Ids.workStatusBit, true);
    GoToHeadquarters(msg.Count() > 0 ? msg.Param(0) : HID_INVALID);
}

bool CPropertyGetResource::GoToHeadquarters(HID hq)
{
    LogDebug("Gehe zu Haupthaus...HQHID:%X m_HQ:%X\n", static_cast<uint32_t>(hq), static_cast<uint32_t>(m_HQHID));
    m_Status = GATHER_TO_HQ;
    CHandle* target = GetHandleByHID(hq);
    // A headquarters named in the order is taken only if it exists and matches this gatherer's
    // word; otherwise the search for the nearest one decides.
    if (!target || !target->CheckMatchBits(m_Ids.hqMatchWord)) {
        target = nullptr;
        MatchRule rule;
        rule.m_Mode = MM_HL_MYLIST | MM_CHECKHANDLETYPE_ANDMODE | MM_ANDALL;
        rule.m_MatchCode = m_Ids.hqMatchWord;
        const int32_t plane = GetPathPlane();
        const int32_t region = m_Handle->GetPathRegion(plane, -1, -1);
        // When the unit's region is unknown the search runs without the reachability condition
        // instead of finding nothing.
        if (region != gather::kNoRegion) {
            rule.m_Mode2 |= kReachableInRegion;
            rule.m_Target.m_PlaneIndex = plane;
            rule.m_Target.m_Region = region;
            LogDebug("ReachableWord: %d\n", region);
        }
        // Declared outside the branch because rule.m_Next keeps its address until FindNearest has
        // run.
        MatchRule notBurning;
        if (m_Ids.hqMatchWord == kFireGuardMatch) {
            notBurning.m_Mode = MM_CHECKNOTHANDLETYPE;
            notBurning.m_MatchCode = kNotForFireGuards;
            rule.m_Mode |= MM_ANDNEXTMATCH;
            rule.m_Next = &notBurning;
            LogDebug("Hier gibt es nichts zu suchen!\n");
        }
        if (CSectorGrid* grid = m_Handle->GetSectorGrid())
            target = grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, -1,
                                       m_Handle->GetHandleList(), m_Handle->GetColRadius());
    }
    if (!target) {
        LogDebug("Kein Haupthaus gefunden. HQHID:%X m_HQHID:%X\n", static_cast<uint32_t>(hq),
                 static_cast<uint32_t>(m_HQHID));
        // Cleared before Abort, which in GATHER_TO_HQ would otherwise unregister the unit at the
        // headquarters of an earlier trip.
        m_HQHID = HID_INVALID;
        Abort();
        return false;
    }
    m_HQHID = target->GetHID();
    return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_HQHID, -1, 1}));
}

bool CPropertyGetResource::OnDestReached(const COrder&)
{
    // Subclasses handle the arrival at their resource first, so only the walk to a drop point is
    // expected here.
    if (m_Status != GATHER_TO_HQ) {
        LogDebug("CPropertyGetResource: Unerwarterter Zustand bei eintreffen der Nachricht DEST_REACHED\n");
        return false;
    }
    StartDelivery();
    return true;
}

void CPropertyGetResource::StartDelivery()
{
    if (m_Status == GATHER_DELIVERING)
        return;
    LogDebug("Liefere Ladung ab....\n");
    m_Status = GATHER_DELIVERING;
    // Label 1 of the animation sets how long the delivery lasts. With no animation, or a label at
    // 100 ms or less, it takes 100 ms and nothing is played.
    int32_t t = m_DeliverAnim >= 0 ? m_Handle->GetAnimationLabelTime(m_DeliverAnim, 1) : 0;
    if (t < kShortestDeliveryMs)
        t = kShortestDeliveryMs;
    AddTimer(t, CMessageBlock(m_Ids.deliverDoneMsg, {}), false, kDeliverGroup);
    if (t > kShortestDeliveryMs)
        m_Handle->SetAnimation(m_DeliverAnim, kDeliverAnimSpeed, false, false, false);
    int32_t amount = 0, kind = -1;
    m_Handle->GetLoad(amount, kind);
    if (kind == LOAD_WATER && m_DeliverAnim >= 0) {
        // Label 2 marks the moment the water leaves the bucket; the timer shares the delivery's
        // group, so an abort cancels the throw too.
        const int32_t throwAt = m_Handle->GetAnimationLabelTime(m_DeliverAnim, 2);
        if (throwAt > kShortestDeliveryMs)
            AddTimer(throwAt, CMessageBlock(PMSG_FIREGUARDING_THROW_WATER, {}), false, kDeliverGroup);
    }
}

// The load is read first, then booked, emptied and only then is the next trip decided. If the
// headquarters is gone by now the resources are still credited; just the dousing and the
// unregistering fall away.
void CPropertyGetResource::EndDelivery()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const int32_t list = m_Handle->GetHandleList();
    int32_t load = 0, kind = -1;
    m_Handle->GetLoad(load, kind);
    int32_t amount = GatherDeliveryAmount(load, hm ? hm->PlayerFactors().GetResourceFactor(list) : 100);
    CHandle* hq = GetHandleByHID(m_HQHID);
    if (kind == LOAD_WATER && hq && hm) {
        int32_t efficiency = hm->Fire().GetFireSetting(list, kFireGuardEfficiency);
        if (efficiency == 0) {
            // fire.ini may say 0; the water then counts undivided.
            LogWarning("FIREGUARD_EFFICIENCY 0, Wasser ungeteilt\n");
            efficiency = 1;
        }
        // A water load of 50 at factor 100 and efficiency 2 counts as 25.
        amount /= efficiency;
    }
    // Only the local player sees what his own units bring.
    if (hm && list == hm->GetLocalPlayer()) {
        const uint32_t colour = kind >= LOAD_WOOD && kind <= LOAD_WATER ? kDeliveryColour[kind] : kOtherDeliveryColour;
        // From where the unit is drawn, its height on the ground included.
        Vector3 above = m_Handle->GetPosition();
        above.y += kDeliveryNumberHeight;
        hm->GetEconomy().Feedback().ShowWorldNumber(amount, colour, above);
    }
    // Water and an empty load end here without a booking; the range check also keeps the kind -1
    // from indexing the table.
    if (kind >= LOAD_WOOD && kind <= LOAD_GOLD && hm) {
        if (CPlayer* player = m_Handle->GetPlayer())
            player->AddResource(kind, amount);
        hm->GetEconomy().AddAccountingEvent(list, kAccountingKind[kind], amount);
    }
    // Must come before GoToResource, since the next work steps add to whatever load of their kind
    // is still carried.
    m_Handle->SetLoad(0, -1);
    if (hq) {
        if (kind == LOAD_WATER && hm) {
            const int32_t fire = hq->GetFireStatus();
            // With a douseability of 120, a fire of 40 and an amount of 25 this is 80 * 25 / 100 =
            // 20, and the fire drops to 20.
            const int32_t p = (hm->Fire().GetFireSetting(list, kDouseability) - fire) * amount / 100;
            LogDebug("Feuerwehr l\xf6scht %d%%\n", p);
            hq->SetFireStatus(fire - p);
        }
        UnregisterAt(m_HQHID);
    }
    // The worker is asked only now, so a job ended during the trip still gets its last load
    // booked.
    if (TellWorker(PMSG_BONDSLAVE_GETSTATUS, {-1}) != kGatherWorkerIdle) {
        GoToResource();
        return;
    }
    m_Status = GATHER_IDLE;
    m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
    TellWorker(PMSG_BONDSLAVE_SETSTATUS, {-1, kWorkerByReport, m_Ids.workerStatus});
}

bool CPropertyGetResource::Abort()
{
    // The registration to give up depends on where the unit was heading, so this has to run before
    // m_Status is reset. The carried load is left with the unit.
    if (m_Status == GATHER_TO_HQ)
        UnregisterAt(m_HQHID);
    else if (m_Status == GATHER_TO_RESOURCE)
        UnregisterAt(m_ResourceHID);
    TellWorker(PMSG_BONDSLAVE_SETSTATUS, {kGatherWorkerIdle, kWorkerByReport, m_Ids.workerStatus});
    SendFaultMessage();
    m_Status = GATHER_IDLE;
    m_Handle->SetStatus(kAllGatherBits, false);
    m_TimedStatus = -1;
    ClearEvents(kDeliverGroup);
    return true;
}

void CPropertyGetResource::BaseTick()
{
    // A timed status takes effect only while the unit stays idle; any other state cancels it. With
    // m_Timer at 2 the change comes on the third tick.
    if (m_TimedStatus >= 0) {
        if (m_Status != GATHER_IDLE) {
            m_TimedStatus = -1;
        } else if (--m_Timer < 0) {
            m_Status = m_TimedStatus;
            m_TimedStatus = -1;
        }
    }
    if (m_Status == GATHER_BACK_TO_WORK) {
        GoToResource();
    } else if (m_Status == GATHER_TO_HQ && m_HQHID != HID_INVALID) {
        // A drop point that vanished or died during the walk is replaced by the nearest other one;
        // if there is none, GoToHeadquarters aborts the job.
        CHandle* hq = GetHandleByHID(m_HQHID);
        if (!hq || hq->HasStatus(STATUS_DIED))
            GoToHeadquarters(HID_INVALID);
    }
}

// The checksum runs through this method as well, so a field added here or in
// SerializeResourceMembers becomes part of it.
bool CPropertyGetResource::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_ResourceHID", m_ResourceHID, 0);
    archive.MemberInt("m_HQHID", m_HQHID, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberInt("m_DeliverAnim", m_DeliverAnim, 0);
    archive.MemberInt("m_TimedStatus", m_TimedStatus, 0);
    archive.MemberInt("m_Timer", m_Timer, 0);
    return SerializeResourceMembers(archive);
}

bool CPropertyGetResource::CheckLoaded(const CHandleManager& manager) const
{
    // The resource worked is a tree, a vein or a field; the load goes to a drop point on the map.
    const HID own = m_Handle->GetHID();
    bool ok = CProperty::CheckLoaded(manager);
    // The check stands left of the && so that it runs even when an earlier one has failed.
    ok = CheckLoadedHID(manager, own, "m_ResourceHID", m_ResourceHID, SavedKind::Any) && ok;
    ok = CheckLoadedHID(manager, own, "m_HQHID", m_HQHID, SavedKind::OnMap) && ok;
    return ok;
}
