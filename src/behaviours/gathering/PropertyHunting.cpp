/*
 * Drives a hunter from prey to carcass to headquarters, with m_Status as the state and m_TargetHID
 * as the animal in hand. Hunt picks an animal and either attacks it or, if it is already dead,
 * leaves the walk to the next tick. A kill comes back as a message to TargetKilled, after which
 * DoGameTick calls GoToResource; arrival triggers Extract, which repeats by timer. An empty
 * carcass leads back to Hunt, and a full load goes to the base class for delivery.
 */
#include "behaviours/gathering/PropertyHunting.h"
#include "behaviours/gathering/GatheringValues.h"

#include "behaviours/gathering/PropertyEdibleAnimal.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

namespace {
constexpr GatherIds kHuntingIds = {PMSG_HUNTING_DEST_REACHED, PMSG_HUNTING_ABORT, PMSG_HUNTING_DELIVER,
                                   PMSG_HUNTING_DELIVER_DONE, 0x2003, 0x200, -1};
// Holds the extraction timer, so that Abort can stop the cutting.
constexpr int32_t kHuntGroup = 128;
// A slot in the unit's values, not an amount of food.
constexpr int32_t kFoodYieldValue = 31;
// The extraction runs at the yield alone: the morale that leaves a rate as it is.
constexpr int32_t kNeutralMorale = 50;
constexpr float kExtractAnimSpeed = 128.0f;
constexpr Fixed kHalfCell = 2048;
constexpr int32_t kCanAttack = 0x100011;
} // namespace

CPropertyHunting::CPropertyHunting(CHandle* owner) : CPropertyGetResource(owner, kHuntingIds) {}

bool CPropertyHunting::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

void CPropertyHunting::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    m_ExtractAnim = values->GetInt(230001);
    m_WalkAnim = values->GetInt(230002);
    m_StandAnim.Parse(values->GetString(230003));
    m_DeliverAnim = values->GetInt(230004);
}

// A mounted hunter cannot cut meat: TargetKilled sends it on to another search, while Extract and
// DoGameTick end its job.
bool CPropertyHunting::IsMounted() const
{
    return m_Handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT);
}

int32_t CPropertyHunting::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_HUNTING_EXTRACT:
        // Without a parameter no carcass is found, and Extract falls through to a new search.
        Extract(msg.Count() > 0 ? msg.Param(0) : HID_INVALID);
        return 0;
    case PMSG_HUNTING_HUNT:
        // An animal is named only by exactly one parameter. The message GoToResource leaves for a
        // failed walk has none, so the hunter then searches afresh.
        return Hunt(msg.Count() == 1 ? msg.Param(0) : HID_INVALID);
    case PMSG_HUNTING_GETWALKANIM:
        return m_WalkAnim;
    case PMSG_HUNTING_GETSTANDANIM:
        return m_StandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) >= 0 ? msg.Param(0) : 0);
    case PMSG_HUNTING_TARGET_KILLED:
        TargetKilled(msg.Count() > 0 ? msg.Param(0) : HID_INVALID);
        return 0;
    case PMSG_HUNTING_TARGET_LOST:
        return 0;
    default:
        return CPropertyGetResource::HandleMessage(msg);
    }
}

// Returns 1 when there is an animal to go for and 0 when there is none. A named animal that is
// refused does not start a search for another; it is handled as if nothing had been found.
int32_t CPropertyHunting::Hunt(HID hid)
{
    CHandle* target = nullptr;
    if (!IsNoHID(hid)) {
        target = GetHandleByHID(hid);
        // Only an animal with meat is hunted: an order naming anything else finds nothing.
        if (target && !target->CheckMatchBits(CPropertyEdibleAnimal::kHasMeat, 0, true)) {
            LogDebug("Jagd auf %X abgelehnt: kein Wild\n", static_cast<uint32_t>(hid));
            target = nullptr;
        }
    } else {
        const int32_t plane = GetPathPlane();
        CSectorGrid* grid = m_Handle->GetSectorGrid();
        if (grid && plane >= gather::kFirstPlane && plane <= gather::kLastPlane) {
            MatchRule rule;
            // Dead animals are let in too, so a carcass with meat left can be the nearest find;
            // the STATUS_DIED branch below handles it.
            rule.m_Mode = MM_RETURN_DIED | MM_CHECKFOG | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
            rule.m_Mode2 = MM2_CHECKATTACKPOSITION;
            rule.m_PropertyId = PROPERTY_EDIBLE_ANIMAL;
            rule.m_MatchCode = CPropertyEdibleAnimal::kHasMeat;
            rule.m_QuestionerHID = m_Handle->GetHID();
            rule.m_Target.m_PlaneIndex = plane;
            // Ties the search to the region the hunter stands in on its path plane. Without a
            // region there is no search at all, and target stays null.
            rule.m_Target.m_Region = m_Handle->GetPathRegion(plane, -1, -1);
            rule.m_Target.m_MinRange = 0;
            rule.m_Target.m_MaxRange = m_Handle->GetColRadius() + kHalfCell;
            rule.m_Target.m_SearchPosition = m_Handle->CheckMatchBits(kCanAttack) ? 1 : 0;
            if (rule.m_Target.m_Region != gather::kNoRegion)
                target = grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, -1,
                                           m_Handle->GetHandleList(), 0);
        }
    }
    if (!target) {
        // With nothing to hunt, a load of any size is brought home first; the job ends at once
        // only when the hunter carries nothing.
        int32_t load = 0, kind = -1;
        m_Handle->GetLoad(load, kind);
        if (load != 0)
            GoToHeadquarters(HID_INVALID);
        else
            Abort();
        return 0;
    }
    // DoGameTick looks at this bit to end the job of a hunter that mounts.
    m_Handle->SetStatus(m_Ids.workStatusBit, true);
    m_TargetHID = target->GetHID();
    // A carcass needs neither an attack nor a death listener, so the next tick goes straight to
    // the walk.
    if (target->HasStatus(STATUS_DIED)) {
        m_Status = TO_CARCASS_NEXT;
        return 1;
    }
    LogDebug("Jage Tier %X\n", static_cast<uint32_t>(m_TargetHID));
    // The listener is set before the attack is ordered, so that the death cannot come unnoticed.
    // While ATTACKING the tick does nothing of its own and waits for this message.
    target->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {m_Handle->GetHID()}),
                              CMessageBlock(PMSG_HUNTING_TARGET_KILLED, {0}), m_Handle->GetHID(), std::nullopt,
                              HID_INVALID));
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {m_TargetHID, 0})));
    m_Status = ATTACKING;
    return 1;
}

// Stops both kinds of attack first, then only sets the state; the walk or the next search starts
// from DoGameTick.
void CPropertyHunting::TargetKilled(HID hid)
{
    m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_ABORT, {}));
    m_Handle->SendMessage(CMessageBlock(PMSG_SHOOTPROJECTILE_ABORT, {}));
    if (GetHandleByHID(hid) && !IsMounted()) {
        m_Status = TO_CARCASS_NEXT;
        m_TargetHID = hid;
    } else {
        m_Status = SEARCH_NEXT;
    }
}

// Orders the walk to the carcass, with Extract as its success and a new search as its failure. If
// the carcass is gone, it returns false and the next tick searches.
bool CPropertyHunting::GoToResource()
{
    CHandle* carcass = GetHandleByHID(m_TargetHID);
    if (!carcass) {
        m_Status = SEARCH_NEXT;
        return false;
    }
    // Leaving TO_CARCASS_NEXT here keeps DoGameTick from ordering the same walk again on the next
    // tick.
    m_Status = GATHER_TO_RESOURCE;
    const Fixed x = carcass->GetPosX(), z = carcass->GetPosZ();
    // A wild animal's carcass still takes up its place (only a tamed one's is left open to
    // walkers): no spot within half a cell of its centre is free, so the walk ends within half
    // a cell of its edge, as a walk to a quarry does.
    Fixed reach = kHalfCell;
    // Both collision distances are added to the half cell: with 1000 and 1500 the reach grows from
    // 2048 to 4548.
    if (!carcass->IsInIgnoreRegion())
        reach = WrapAdd(reach, WrapAdd(m_Handle->GetCollisionDistance(*carcass), carcass->GetCollisionDistance(*m_Handle)));
    return m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {x, z, reach, x, z, 0, 0}),
                                       CMessageBlock(PMSG_HUNTING_EXTRACT, {m_TargetHID}), HID_INVALID,
                                       CMessageBlock(PMSG_HUNTING_HUNT, {}), HID_INVALID));
}

// Cuts one unit and arms a timer that calls it again for the same carcass, until the load is full
// or the meat runs out.
void CPropertyHunting::Extract(HID carcassHid)
{
    if (IsMounted()) {
        Abort();
        return;
    }
    const int32_t load = CarriedLoadOf(LOAD_FOOD);
    const int32_t capacity = m_Handle->GetValues().GetMax(gather::kCapacityValue);
    if (CHandle* carcass = GetHandleByHID(carcassHid)) {
        if (capacity - load <= 0) {
            GoToHeadquarters(HID_INVALID);
            return;
        }
        // The request and the answer share parameter 0: it goes out as the 1 unit wanted and is
        // read back as what the carcass gave.
        CMessageBlock ask(PMSG_EDIBLEANIMAL_GETMEAT, {1, 0});
        carcass->SendMessage(ask);
        const int32_t taken = ask.Param(0);
        if (taken > 0) {
            m_Handle->SetLoad(load + taken, LOAD_FOOD);
            const int32_t rate = m_Handle->GetValues().GetCurrent(kFoodYieldValue);
            // The meat is already in the load at this point; the interval is the wait before the
            // next cut.
            AddTimer(GatherStepInterval(rate, kNeutralMorale, m_lastTimeLeak),
                     CMessageBlock(PMSG_HUNTING_EXTRACT, {carcassHid}), false, kHuntGroup);
            m_Handle->SetAnimation(m_ExtractAnim, kExtractAnimSpeed, false, false, false);
            return;
        }
    }
    // Reached when the carcass is gone or empty. A hunter with 4 of 10 units does not go home yet
    // but fills up at the next animal, and delivers early only if Hunt finds none.
    Hunt(HID_INVALID);
}

void CPropertyHunting::DoGameTick(int32_t ms)
{
    // Abort clears the work bit, so this does not fire again on the following tick.
    if (m_Handle->HasStatus(m_Ids.workStatusBit) && IsMounted())
        Abort();
    // Events come before the switch because a due extraction can change m_Status, and the switch
    // should act on the new state.
    ProcessEvents(ms);
    switch (m_Status) {
    case TO_CARCASS_NEXT:
        GoToResource();
        break;
    case SEARCH_NEXT:
        Hunt(HID_INVALID);
        break;
    case ATTACKING:
        break;
    default:
        BaseTick();
        break;
    }
}

// The listener is taken off so that a later death of the animal no longer calls this hunter. The
// attack is stopped only if one is running, which is why m_Status is read before it is reset.
bool CPropertyHunting::Abort()
{
    if (CHandle* target = GetHandleByHID(m_TargetHID))
        target->SendMessage(CMessageBlock(PMSG_DIE_UNSETDEATHLISTENER, {m_Handle->GetHID()}));
    if (m_Status == ATTACKING)
        m_Handle->SendMessage(CMessageBlock(PMSG_ATTACK_ABORT, {}));
    m_Status = GATHER_IDLE;
    m_Handle->SetStatus(m_Ids.workStatusBit, false);
    ClearEvents(kHuntGroup);
    return CPropertyGetResource::Abort();
}

bool CPropertyHunting::SerializeResourceMembers(CTextArchive& archive)
{
    archive.MemberInt("m_WalkAnim", m_WalkAnim, 0);
    archive.MemberObject("m_StandAnim", m_StandAnim, 0);
    archive.MemberInt("m_ExtractAnim", m_ExtractAnim, 0);
    archive.MemberInt("m_TargetHID", m_TargetHID, 0);
    return archive.MemberInt("m_lastTimeLeak", m_lastTimeLeak, 0);
}

bool CPropertyHunting::CheckLoaded(const CHandleManager& manager) const
{
    bool ok = CPropertyGetResource::CheckLoaded(manager);
    // The target check stands before ok so that it runs even when the base class has already
    // failed.
    return CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::OnMap) && ok;
}
