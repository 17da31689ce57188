/*
 * Runs a farm worker through walking, harvesting and delivering, driven by messages and by
 * m_Status. OnOrder picks the farm and GoToResource walks there; OnDestReached hands over to
 * StartHarvesting, which enters the worker at the farm and arms the timers. From then on
 * HarvestStep re-arms itself for as long as food comes in, and passes a load on to the delivery of
 * the base class. m_ResourceHID names the farm and m_HarvestingPos the place, with -1 for none;
 * the methods share these two, so they must be set before the walk begins.
 */
#include "behaviours/gathering/PropertyHarvesting.h"
#include "behaviours/gathering/GatheringValues.h"

#include "core/Logger.h"
#include "core/Point2D.h"
#include "core/Point3D.h"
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
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr GatherIds kHarvestingIds = {PMSG_HARVESTING_DEST_REACHED, PMSG_HARVESTING_ABORT, PMSG_HARVESTING_DELIVER,
                                      PMSG_HARVESTING_DELIVER_DONE, 0x2403, STATUS_HARVESTING, 2};
constexpr int32_t kHarvestJob = 2;
// Sound and step timers share this group, so one ClearEvents stops both.
constexpr int32_t kHarvestGroup = 128;
// A slot in the unit's values, not an amount: the yield itself is read with GetCurrent(31).
constexpr int32_t kFoodPerMinuteValue = 31;
constexpr int32_t kHarvestSightValue = 18;
// Building match code of a farm.
constexpr int32_t kFarmMatch = 0x0203;
// The walk to a farm place ends anywhere this near it; the farmer then steps onto it.
constexpr Fixed kFarmPlaceRadius = 13312;
constexpr int32_t kHarvestSoundAction = 107;
constexpr int32_t kHarvestSoundFlags = 17;
constexpr float kHarvestAnimSpeed = 128.0f;
} // namespace

CPropertyHarvesting::CPropertyHarvesting(CHandle* owner) : CPropertyGetResource(owner, kHarvestingIds) {}

bool CPropertyHarvesting::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyHarvesting::ReadTypeValues(const CValueArray* values)
{
    // Without values the animations keep what they had.
    if (!values)
        return;
    m_HarvestWalkAnim.Parse(values->GetString(130001));
    m_HarvestStandAnim.Parse(values->GetString(130002));
    m_DeliverAnim = values->GetInt(130003);
    m_HarvestAnim = values->GetInt(130006);
}

int32_t CPropertyHarvesting::HandleMessage(CMessageBlock& msg)
{
    // A missing or negative index counts as 0, so the animation lists are not asked for a negative
    // entry.
    const int32_t index = msg.Count() > 0 && msg.Param(0) >= 0 ? msg.Param(0) : 0;
    switch (msg.Id()) {
    case PMSG_HARVESTING_GET_STAND_ANIM:
        LogDebug("Nachricht PMSG_HARVESTING_STAND_ANIM empfangen....!\n");
        return m_HarvestStandAnim.GetWrapped(index);
    case PMSG_HARVESTING_GET_WALK_ANIM:
        LogDebug("Nachricht PMSG_HARVESTING_WALK_ANIM empfangen....!\n");
        return m_HarvestWalkAnim.GetWrapped(index);
    // Unlike the cases that return, this one goes on to the base class after the step.
    case PMSG_HARVESTING_STEP:
        HarvestStep();
        break;
    case PMSG_HARVESTING_FIND_WORK:
        return FindWork(msg);
    case PMSG_HARVESTING_SET_FARM:
        // Only the stored id changes here: no walk starts, and the worker is neither entered at
        // the new farm nor taken off the old one.
        m_ResourceHID = msg.Count() > 0 ? msg.Param(0) : HID_INVALID;
        return 1;
    case PMSG_HARVESTING_SOUND:
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->GetEconomy().Feedback().PlayActionSound3D(kHarvestSoundAction, kHarvestSoundFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                                          m_Handle->GetPlayerTypeGUID(), -1);
        return 1;
    default:
        break;
    }
    return CPropertyGetResource::HandleMessage(msg);
}

bool CPropertyHarvesting::OnOrder(const COrder& order)
{
    if (order.m_Msg.Id() != PMSG_HARVESTING)
        return CPropertyGetResource::OnOrder(order);
    LogDebug("Nachricht PMSG_HARVESTING empfangen....!\n");
    SetSuccessMessage(order);
    SetFaultMessage(order);
    m_Handle->SetStatus(STATUS_HARVESTING, true);
    // With -1 CheckPosition asks for any free place; a number left from an earlier farm would ask
    // for that one instead.
    m_HarvestingPos = -1;
    m_ResourceHID = order.m_Msg.Count() > 0 ? order.m_Msg.Param(0) : HID_INVALID;
    // Only the player's own farms are worked: a farmer would otherwise hold a place on a
    // stranger's field and keep its owner's farmers off it.
    const CHandle* farm = GetFarm();
    // An id that finds no farm passes this test and is dealt with in GoToResource, which aborts.
    if (farm && (farm->GetHandleList() != m_Handle->GetHandleList() || !farm->CheckMatchBits(kFarmMatch))) {
        LogDebug("Keine eigene Farm: %X\n", static_cast<uint32_t>(m_ResourceHID));
        m_ResourceHID = HID_INVALID;
    }
    LogDebug("Suche/Gehe zu Farm)\n");
    // Sent before GoToResource, because that call may abort the job at once.
    TellWorker(PMSG_BONDSLAVE_SETSTATUS, {kHarvestJob, gather::kWorkerByPlayer, -1});
    return GoToResource();
}

bool CPropertyHarvesting::CheckPosition()
{
    // The place held so far is sent along, so a farmer coming back from a delivery asks for its
    // old place first.
    CHandle* farm = GetFarm();
    m_HarvestingPos = farm ? farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE,
                                                             {m_Handle->GetHID(), m_HarvestingPos}))
                           : -1;
    if (m_HarvestingPos == -1)
        return false;
    // A place the farm's model does not show cannot be stood on: the farmer works inside.
    CMessageBlock place(PMSG_BUILDING_GETHARVESTINGPOS, {m_HarvestingPos, -1, -1, -1});
    if (farm->SendMessage(place) == -1) {
        LogDebug("Farm ohne Platz %d\n", m_HarvestingPos);
        m_HarvestingPos = -1;
        return false;
    }
    return true;
}

bool CPropertyHarvesting::GoToResource()
{
    // OnDestReached takes an arrival for one at the farm only in this state; in others it leaves
    // it to the base class.
    m_Status = GATHER_TO_RESOURCE;
    m_Handle->SetStatus(STATUS_HARVESTING, true);
    LogDebug("Gehe zu Farm...\n");
    CHandle* farm = GetFarm();
    if (!farm) {
        LogDebug("Keine Farm gefunden.\n");
        m_ResourceHID = HID_INVALID;
        Abort();
        return false;
    }
    // With a place the walk aims at its coordinates, without one at the farm itself.
    // m_HarvestingPos then tells OnDestReached which of the two walks has ended.
    if (CheckPosition()) {
        CMessageBlock place(PMSG_BUILDING_GETHARVESTINGPOS, {m_HarvestingPos, -1, -1, -1});
        farm->SendMessage(place);
        // The radius of 13312 is three and a quarter cells of 4096, so the walk can end well short
        // of the place; StartHarvesting covers the rest by setting the position.
        return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {place.Param(1), place.Param(3), kFarmPlaceRadius, DIRECTION_NONE, -1, 1}));
    }
    return Walk(CMessageBlock(PMSG_PTTOPT_FINDTO, {farm->GetHID(), -1, 0}));
}

bool CPropertyHarvesting::OnDestReached(const COrder& order)
{
    if (m_Status != GATHER_TO_RESOURCE)
        return CPropertyGetResource::OnDestReached(order);
    // The walk went to the farm itself, so a place may have been freed on the way. If so, work
    // does not start yet, as the farmer still has to get to that place; if not, it goes inside.
    if (m_HarvestingPos == -1) {
        if (CheckPosition()) {
            LogDebug("In der Farm ist noch was freigeworden.\n");
            m_Status = GATHER_BACK_TO_WORK;
            return true;
        }
        if (CHandle* farm = GetFarm())
            QuarterInFarm(*farm);
    }
    StartHarvesting();
    return true;
}

void CPropertyHarvesting::QuarterInFarm(const CHandle& farm)
{
    m_Handle->SetQuarterParentHID(farm.GetHID());
    m_Handle->SetStatus(STATUS_QUARTERED, true);
}

// Being quartered in some other building does not count. This depends on m_ResourceHID, so it must
// be asked before that id is cleared or changed.
bool CPropertyHarvesting::IsQuarteredInFarm() const
{
    return m_Handle->HasStatus(STATUS_QUARTERED) && m_Handle->GetQuarterParentHID() == m_ResourceHID;
}

// Enters the worker at the farm, arms the timers and puts it on its place. A second call while it
// is already harvesting does nothing, which keeps the timers from being armed twice.
void CPropertyHarvesting::StartHarvesting()
{
    if (m_Status == HARVESTING)
        return;
    CHandle* farm = GetFarm();
    if (!farm) {
        Abort();
        return;
    }
    const int32_t registered =
        farm->SendMessage(CMessageBlock(PMSG_BUILDING_REG_HARVESTINGPOS_HANDLE, {m_Handle->GetHID(), m_HarvestingPos}));
    // Someone else may have taken the place during the walk. The farmer then drops its number,
    // looks for any other and walks there, or works inside if none is left. A worker already
    // inside needs no place, so -1 is no failure for it.
    if (registered == -1 && !IsQuarteredInFarm()) {
        m_HarvestingPos = -1;
        if (CheckPosition()) {
            GoToResource();
            return;
        }
        QuarterInFarm(*farm);
    }
    Logger().InfoObject(static_cast<int>(m_Handle->GetHID()), "Habe mich bei Farm %08X eingetragen.\n",
                        static_cast<uint32_t>(m_ResourceHID));
    // The farm takes up the fertile land it stands on before the first harvest.
    farm->SendMessage(CMessageBlock(PMSG_BUILDING_REFRESHFOOD, {}));
    m_Status = HARVESTING;
    m_Handle->SetAnimation(m_HarvestAnim, kHarvestAnimSpeed, false, false, false);
    AddTimer(m_Handle->GetAnimationLabelTime(m_HarvestAnim, 1), CMessageBlock(PMSG_HARVESTING_SOUND, {}), true,
             kHarvestGroup);
    // Cleared so that nothing left over from an earlier stint enters the first interval.
    m_lastTimeLeak = 0;
    // Added for a single step: HarvestStep arms the next one itself, so a change in the owner's
    // morale takes effect from the following interval.
    AddTimer(GatherStepInterval(m_Handle->GetValues().GetCurrent(kFoodPerMinuteValue), GetOwnerMorale(), m_lastTimeLeak),
             CMessageBlock(PMSG_HARVESTING_STEP, {}), false, kHarvestGroup);
    // A worker inside the farm has no place to stand on or direction to face.
    if (m_HarvestingPos == -1)
        return;
    // The farm writes the coordinates into this message: x in parameter 1, height in 2 and z in 3.
    CMessageBlock place(PMSG_BUILDING_GETHARVESTINGPOS, {m_HarvestingPos, -1, -1, -1});
    farm->SendMessage(place);
    const CPoint2D at(place.Param(1), place.Param(3));
    m_Handle->SetPosition(CPoint3D(at, place.Param(2)), false, false);
    m_Handle->SetDirection(at.AngleTo(CPoint2D(farm->GetPosX(), farm->GetPosZ())));
}

// Adds food to the load until the unit is full or the farm gives nothing, then starts the
// delivery. With a capacity of 10 and a load of 9, this step brings the load to 10 and arms
// another; that one finds no room, leaves the farm unasked and delivers.
void CPropertyHarvesting::HarvestStep()
{
    if (m_Status != HARVESTING)
        return;
    CHandle* farm = GetFarm();
    if (!farm || farm->HasStatus(STATUS_DIED)) {
        Abort();
        return;
    }
    const int32_t load = CarriedLoadOf(LOAD_FOOD);
    // The max turns a refusal of -1 into 0, so it cannot lower the load.
    const int32_t room = m_Handle->GetValues().GetMax(gather::kCapacityValue) - load;
    // The farm gives a unit from its fertile land, or a unit a step when it has none.
    const int32_t taken = room > 0 ? std::max(0, farm->SendMessage(CMessageBlock(PMSG_BUILDING_GETFOOD, {1}))) : 0;
    if (taken > 0) {
        // SetLoad takes the new total, not the gain; the min keeps it within the capacity.
        m_Handle->SetLoad(load + std::min(taken, room), LOAD_FOOD);
        AddTimer(GatherStepInterval(m_Handle->GetValues().GetCurrent(kFoodPerMinuteValue), GetOwnerMorale(), m_lastTimeLeak),
                 CMessageBlock(PMSG_HARVESTING_STEP, {}), false, kHarvestGroup);
        return;
    }
    // A partial load does not end the job here: with 4 units carried and the land spent, the
    // farmer still goes on to deliver them.
    if (room > 0 && load == 0) {
        // The land is spent and there is nothing to carry: the job ends, the worker is free.
        LogDebug("Farm ist ersch\xf6pft.\n");
        Abort();
        return;
    }
    // The worker has to come out before it can walk. Its entry at the farm and m_ResourceHID stay
    // as they are for the way back.
    if (IsQuarteredInFarm())
        m_Handle->SetStatus(STATUS_QUARTERED, false);
    m_AnimCount = 0;
    // Without this the harvest sound would go on during the walk to the headquarters.
    ClearEvents(kHarvestGroup);
    m_Handle->StoreIgnoreHID(0);
    // The delivery message comes only once the position check succeeds; if the check fails, the
    // job is aborted.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {}), CMessageBlock(PMSG_HARVESTING_DELIVER, {HID_INVALID}),
                                HID_INVALID, CMessageBlock(PMSG_HARVESTING_ABORT, {}), HID_INVALID));
    m_Handle->SetIgnoreHID(HID_INVALID);
}

void CPropertyHarvesting::DoGameTick(int32_t ms)
{
    // While harvesting, the timers alone drive the work, so the tick of the gather cycle is left
    // out.
    if (m_Status != HARVESTING)
        BaseTick();
    ProcessEvents(ms);
}

// Leaves the farm and gives up the place before the base class ends the job. The order matters:
// both the quarter check and the farm lookup need m_ResourceHID, which is cleared last.
bool CPropertyHarvesting::Abort()
{
    ClearEvents(kHarvestGroup);
    if (IsQuarteredInFarm())
        m_Handle->SetStatus(STATUS_QUARTERED, false);
    if (CHandle* farm = GetFarm()) {
        if (farm->SendMessage(CMessageBlock(PMSG_BUILDING_UNREG_HARVESTINGPOS_HANDLE, {m_Handle->GetHID()})) != -1)
            LogDebug("Habe mich bei Farm %d ausgetragen.\n", m_ResourceHID);
        m_HarvestingPos = -1;
        m_ResourceHID = HID_INVALID;
    }
    return CPropertyGetResource::Abort();
}

// The farm keeps its workers by id, so the entry has to move to the new one; otherwise the place
// would stay taken under an id the farmer no longer has.
void CPropertyHarvesting::OnOwnerChange(HID oldHID, HID newHID)
{
    CHandle* farm = GetFarm();
    if (farm && farm->SendMessage(CMessageBlock(PMSG_BUILDING_REPLACEHARVESTER, {static_cast<int32_t>(oldHID),
                                                                                 static_cast<int32_t>(newHID)})) != -1)
        LogDebug("Habe mich bei Farm %X umgetragen.\n", static_cast<uint32_t>(m_ResourceHID));
}

// Serves two calls. With -1 in parameter 0 it looks for work and writes the distance and the
// farm's id into the message; with another value there it takes parameter 1 as the farm and posts
// the order for it. A result of 0 means no work.
int32_t CPropertyHarvesting::FindWork(CMessageBlock& msg)
{
    if (msg.Count() < 2)
        return 0;
    if (msg.Param(0) != -1)
        return m_Handle->PostMessage(CMessageBlock(PMSG_HARVESTING, {msg.Param(1)}), true) ? 1 : 0;
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!grid)
        return 0;
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKHANDLETYPE;
    rule.m_MatchCode = kFarmMatch;
    // The sight range in cells, a quarter of it.
    const Fixed radius = m_Handle->GetValues().GetCurrent(kHarvestSightValue) * (4096 / 4);
    // A sight value of 8 gives a radius of 8 * 1024 = 8192, which is two cells.
    CHandle* farm = grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, radius,
                                      m_Handle->GetHandleList(), -1);
    // An offer needs a free place, whereas a direct order may end with the farmer working inside.
    // Only the nearest farm is asked.
    if (!farm || farm->SendMessage(CMessageBlock(PMSG_BUILDING_IS_HARVESTINGPOS_FREE, {m_Handle->GetHID(), -1})) == -1)
        return 0;
    msg.SetParam(0, farm->GetDistanceToHandle(*m_Handle));
    msg.SetParam(1, farm->GetHID());
    return 1;
}

bool CPropertyHarvesting::SerializeResourceMembers(CTextArchive& archive)
{
    archive.MemberObject("m_HarvestWalkAnim", m_HarvestWalkAnim, 0);
    archive.MemberObject("m_HarvestStandAnim", m_HarvestStandAnim, 0);
    archive.MemberInt("m_HarvestingPos", m_HarvestingPos, 0);
    archive.MemberInt("m_HarvestAnim", m_HarvestAnim, 0);
    archive.MemberInt("m_SearchRadius", m_SearchRadius, 0);
    archive.MemberInt("m_AnimCount", m_AnimCount, 0);
    return archive.MemberInt("m_lastTimeLeak", m_lastTimeLeak, 0);
}
