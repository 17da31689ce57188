/*
 * Takes units into an object, keeps them off the map and brings them out again, driven by messages
 * and by the game tick. Quarter sorts out delayed entries, tunnels and carriers that are not
 * loading yet, then hands over to Enter, which splits the owner's units (m_QuarterList, and
 * m_Garison for those who shoot) from stormers (m_EnemyQuarterList). Disquarter, DisquarterAll and
 * Empty undo this. m_CurQuarterCount must match m_QuarterList, and the match bits follow both.
 * DoGameTick decides the fate of stormers and cooks pitch. The travel and retry timers send this
 * object its own quarter messages again.
 */
#include "behaviours/buildings/PropertyQuarter.h"

#include "core/Common.h"
#include "core/Logger.h"
#include "core/Point2D.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "game/WorkerPool.h"
#include "objects/AttackModeMsg.h"
#include "objects/BehaviourSettingsMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/SectorGrid.h"

#include <cstdio>
#include <utility>

namespace {
constexpr int32_t kQuarterMatchValue = 240001;
constexpr int32_t kQuarterTimerGroup = 128;
// Time between two deaths among the stormers inside, while the headquarters is not taken.
constexpr int32_t kEnemyDeathMs = 5000;
constexpr int32_t kTunnelRetryMs = 1000;
constexpr int32_t kBuildingFinishedBit = 0x0403;
// A headquarters can be stormed at this fill of its hit points (thousandths of the fill).
constexpr int32_t kStormFill = 20;
// With this many stormers inside, the headquarters falls whatever its hit points are.
constexpr int32_t kCaptureCrowd = 10;
constexpr int32_t kHudSelectedFlag = 4;
constexpr int32_t kHudPlayerFlag = 512;
constexpr GUID kQuarterPitchGuid = 914;
constexpr GUID kTunnelGuids[] = {1620, 2620, 3620, 4602};
// The worker's job message of a unit that found no place.
constexpr int32_t kNoPlaceJob[3] = {4, 2, 8};
constexpr int32_t kTunnelExitMatch = 0x10003803;
constexpr int32_t kNatureFinishedMatch = 0x0403;

// The division drops the remainder, so a whole band of fractions gives one result: 20000 to 20999
// all give 20. Callers compare with kStormFill for equality and depend on that band.
int32_t FillThousandths(const CHandle& h)
{
    return h.GetValues().GetFraction(VALUE_HITPOINTS) / 1000;
}

// Straight-line distance in ms of travel: 256 ms per map cell.
int32_t TravelMs(const CHandle& a, const CHandle& b)
{
    // At 256 ms per cell the divisor 16 means 4096 distance units to a cell; three cells are 12288
    // / 16 = 768 ms.
    return int32_t(PointDistance(CPoint2D(a.GetPosX(), a.GetPosZ()), CPoint2D(b.GetPosX(), b.GetPosZ())) / 16);
}
} // namespace

// The type values come first, since they bring the match bits that the pitch kitchen test below
// reads.
bool CPropertyQuarter::Init(const CValueArray* values, int32_t handleList, bool flag)
{
    ReadTypeValues(values);
    if (IsTunnel()) {
        if (!flag)
            m_Handle->SetShowStatus(4);
        // A tunnel has a free place whatever its capacity says, and UpdateFreeBit leaves this bit
        // alone for tunnels.
        SetMatchBits(kFreeForQuarter);
    }
    // Only the player lists 0 to 7 have cooking orders. Empty and OnOwnerChange take the order
    // back under the same bounds.
    if (HasMatchBits(kPitchKitchen) && handleList >= 0 && handleList < 8)
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            hm->GetEconomy().WorkerPool().AddCookingOrder(m_Handle->GetHID(), handleList);
    return true;
}

// Reads capacity and match bits from the object's type. The assignment to m_MatchInt wipes the
// bits set at run time, so both kQuartered and the free bit have to be worked out again
// afterwards.
void CPropertyQuarter::ReadTypeValues(const CValueArray* values)
{
    if (!m_Handle)
        return;
    m_Handle->GetValues().Fill(VALUE_QUARTER_CAPACITY);
    m_MaxQuarterCount = m_Handle->GetValues().GetCurrent(VALUE_QUARTER_CAPACITY);
    m_MatchInt = values ? values->GetInt(kQuarterMatchValue) : 0;
    // The type's bits replace the old ones, but units still inside keep the building marked.
    if (m_CurQuarterCount > 0 || !m_EnemyQuarterList.IsEmpty())
        SetMatchBits(kQuartered);
    UpdateFreeBit();
}

// The upgrade list itself is not used; the capacity is read again from the object's values. Should
// it drop below the number of units inside, nobody is put out: the free bit goes and new entries
// are refused.
void CPropertyQuarter::ApplyUpgrades(const std::vector<GUID>&)
{
    m_MaxQuarterCount = m_Handle->GetValues().GetCurrent(VALUE_QUARTER_CAPACITY);
    UpdateFreeBit();
}

bool CPropertyQuarter::IsTunnel() const
{
    for (GUID g : kTunnelGuids)
        if (m_Handle && m_Handle->GetTypeGUID() == g)
            return true;
    return false;
}

bool CPropertyQuarter::OwnerIsBuilding() const
{
    return m_Handle && m_Handle->HasProperty(PROPERTY_BUILDING, true);
}

// An object that is no building counts as finished, so for a carrier the free bit depends on
// capacity alone.
bool CPropertyQuarter::OwnerFinished() const
{
    if (!OwnerIsBuilding())
        return true;
    const CProperty* building = m_Handle->GetProperty(PROPERTY_BUILDING);
    return building && building->HasMatchBits(kBuildingFinishedBit);
}

// Call this after each change of the count or the capacity. With capacity 5, the fifth unit clears
// the bit and the first to leave sets it again; an unfinished building has it cleared even when
// empty.
void CPropertyQuarter::UpdateFreeBit()
{
    if (m_CurQuarterCount < m_MaxQuarterCount && OwnerFinished())
        SetMatchBits(kFreeForQuarter);
    else if (!IsTunnel())
        ClearMatchBits(kFreeForQuarter);
}

// Enter passes true, as a unit walking in matters only to the display of a selected object; the
// ways out pass false and refresh it in any case.
void CPropertyQuarter::RefreshHud(bool onlySelected)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (hm && (!onlySelected || m_Handle->IsSelected()))
        hm->GetEconomy().RefreshHud(m_Handle->GetHandleList(), kHudSelectedFlag);
}

// Gives null for a HID of 0 or less and when there is no manager. The lists hold HIDs and not
// pointers, so a unit may be gone by the time it is looked up: test the result at each use.
CHandle* CPropertyQuarter::Unit(HID hid) const
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    return hm && hid > 0 ? hm->GetHandle(hid, false) : nullptr;
}

// The count goes down only if the HID really was in the list, so dropping a unit twice does no
// harm.
void CPropertyQuarter::DropFromLists(HID hid)
{
    if (m_QuarterList.RemoveValue(hid))
        --m_CurQuarterCount;
    m_Garison.RemoveValue(hid);
}

int32_t CPropertyQuarter::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_QUARTER_QUARTER: return Quarter(msg);
    case PMSG_QUARTER_DISQUARTER: return Disquarter(msg, false);
    // The caller's parameters serve as the buffer: their number is the room, and units beyond it
    // are left out. The second word of the block then tells how many were written.
    case PMSG_QUARTER_GETQUARTERLIST: {
        const int32_t room = msg.Count();
        int32_t n = 0;
        for (HID hid : m_QuarterList) {
            if (n >= room)
                break;
            msg.SetParam(n++, hid);
        }
        msg.Words()[1] = n;
        return 0;
    }
    case PMSG_QUARTER_DISQUARTERALL: return DisquarterAll(msg.Count() > 0 ? msg.Param(0) : 0);
    case PMSG_QUARTER_OPEN:
        if (m_MaxQuarterCount > 0)
            SetMatchBits(kFreeForQuarter);
        return 0;
    case PMSG_QUARTER_GARRISON_ATTACK: {
        if (m_Garison.IsEmpty())
            return 0;
        // Works on a copy, so that a unit which leaves because of the message cannot change the
        // list under the loop.
        const CIntList garrison = m_Garison;
        for (HID hid : garrison)
            if (CHandle* unit = Unit(hid))
                unit->SendMessage(CMessageBlock(PMSG_ATTACK, {msg.Param(0), 0}));
        return 1;
    }
    case PMSG_QUARTER_HAS_GARRISON: return m_Garison.IsEmpty() ? 0 : 1;
    // Passes the mode on to the ranged fighters inside, both as attack mode and as behaviour
    // preset; units without PROPERTY_FIGHT_FAR are skipped.
    case PMSG_QUARTER_SET_ATTACKMODE: {
        const CIntList inside = m_QuarterList;
        for (HID hid : inside) {
            CHandle* unit = Unit(hid);
            if (!unit || !unit->HasProperty(PROPERTY_FIGHT_FAR, true))
                continue;
            CAttackModeMsg mode;
            mode.SetAttackMode(msg.Param(0), true);
            unit->SendMessage(*mode.GetBlock());
            CBehaviourSettingsMsg settings;
            settings.SetPreset(msg.Param(0), true);
            unit->SendMessage(*settings.GetBlock());
        }
        return 1;
    }
    // Parameters 0 and 1 are the gathering point, the rest are HIDs, added to those already
    // waiting. Status 1 means units are gathering, 2 that loading has begun, 0 neither.
    case PMSG_QUARTER_SET_WAITINGLIST:
        m_GatherPos = CPoint2D(msg.Param(0), msg.Param(1));
        for (int32_t i = 2; i < msg.Count(); ++i)
            m_WaitingList.AddTail(msg.Param(i));
        m_Status = 1;
        return 0;
    case PMSG_QUARTER_LOAD_WAITING: return LoadWaiting();
    // Answers 1 and fills in the point only while units are gathering.
    case PMSG_QUARTER_GET_GATHERPOS:
        if (m_Status != 1)
            return 0;
        msg.SetParam(0, m_GatherPos.m_x);
        msg.SetParam(1, m_GatherPos.m_z);
        return 1;
    case PMSG_QUARTER_EMPTY: return Empty();
    case PMSG_QUARTER_GETCOUNT: return m_CurQuarterCount;
    case PMSG_QUARTER_ARRIVED: return Arrived(msg.Param(0));
    // The garrison is done first because the loop over m_QuarterList returns at its first hit. The
    // answer is 1 only if the unit was found in m_QuarterList.
    case PMSG_QUARTER_REPLACE_HID: {
        const HID from = msg.Param(0), to = msg.Param(1);
        for (auto* list : {&m_Garison})
            for (auto it = list->begin(); it != list->end(); ++it)
                if (*it == from)
                    *it = to;
        for (auto it = m_QuarterList.begin(); it != m_QuarterList.end(); ++it)
            if (*it == from) {
                *it = to;
                return 1;
            }
        return 0;
    }
    case PMSG_QUARTER_SET_SECRET_EXIT:
        m_SpecialSecretExit = msg.Param(0);
        m_SpecialSecretQuarterTime = msg.Param(1);
        return 1;
    default: return -1;
    }
}

// Entry point for a unit that wants in. Only the last line leads to Enter; the branches before it
// put the entry off, send the unit through a tunnel or make it wait for a carrier.
int32_t CPropertyQuarter::Quarter(CMessageBlock& msg)
{
    CHandle* unit = Unit(msg.Param(0));
    if (!unit)
        return 0;
    // A second parameter is a delay in ms. The message is repeated without it, so {7, 768} comes
    // back after 768 ms as {7} and then takes the normal way.
    if (msg.Count() > 1) {
        const int32_t delay = msg.Param(1);
        CMessageBlock later(PMSG_QUARTER_QUARTER, {msg.Param(0)});
        AddTimer(delay, later, false, kQuarterTimerGroup);
        return 0;
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    // A tunnel keeps no list of its own. Without a set exit, the unit is moved at once to the
    // nearest matching object of the same player, marked as quartered, and that object gets the
    // entry message with the travel time as delay. If the search finds nothing but this tunnel,
    // the unit stays as it is.
    if (IsTunnel()) {
        if (m_SpecialSecretExit == -1) {
            CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
            MatchRule rule;
            rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKHANDLETYPE | MM_CHECKHANDLETYPE_ANDMODE;
            rule.m_MatchCode = kTunnelExitMatch;
            rule.m_QuestionerHID = 0;
            CHandle* exit = grid ? grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, Fixed(-1),
                                                     m_Handle->GetHandleList(), Fixed(-1))
                                 : nullptr;
            if (exit && exit != m_Handle) {
                unit->SetStatus(STATUS_QUARTERED, true);
                unit->SetPosition(exit->GetPos(), true, false);
                unit->SendMessage(CMessageBlock(PMSG_HANDLE_SETQUARTERPARENT, {exit->GetHID()}));
                // A unit under way in the tunnel must not stay in the selection.
                if (hm)
                    hm->GetSelection().RemoveFromSelection(unit);
                exit->SendMessage(CMessageBlock(PMSG_QUARTER_QUARTER, {unit->GetHID(), TravelMs(*exit, *m_Handle)}));
            }
            return 0;
        }
        CHandle* exit = Unit(m_SpecialSecretExit);
        if (exit && exit->HasProperty(PROPERTY_QUARTER, true)) {
            unit->EnterQuarter(*exit);
            // A set time above 0 replaces the travel time. The timer runs on this tunnel, and the
            // second parameter of its message leads Disquarter into the arrival branch, which
            // needs no entry in m_QuarterList.
            const int32_t ms = m_SpecialSecretQuarterTime > 0 ? m_SpecialSecretQuarterTime : TravelMs(*exit, *m_Handle);
            AddTimer(ms, CMessageBlock(PMSG_QUARTER_DISQUARTER, {unit->GetHID(), 1}), false, kQuarterTimerGroup);
        }
        return 0;
    }
    // A carrier that can walk takes nobody aboard before LoadWaiting has set status 2; until then
    // the unit is told to hold, which LoadWaiting later asks about.
    if (m_Status != 2 && m_Handle->HasProperty(PROPERTY_WALKING, true)) {
        unit->SendMessage(CMessageBlock(PMSG_PTTOPT_HOLD, {}));
        return 0;
    }
    return Enter(*unit);
}

// Decides on one unit and books it in. Refusals come before any list is touched, so a refused unit
// leaves no trace in the lists or the count.
int32_t CPropertyQuarter::Enter(CHandle& unit)
{
    // A unit on a boat has to dismount for any object, another mounted unit only for a building.
    // If the order is not accepted, entry is refused.
    if (unit.HasStatus(STATUS_ISMOUNTEDONBOAT) || (unit.HasStatus(STATUS_ISMOUNTED) && OwnerIsBuilding()))
        if (!unit.IssueOrder(COrder(CMessageBlock(PMSG_RIDING_DISMOUNT, {}))))
            return kRefused;
    if (unit.HasProperty(PROPERTY_SIEGE_ENGINE, true))
        return kRefused;
    const HID hid = unit.GetHID();
    if (unit.GetHandleList() == m_Handle->GetHandleList()) {
        // Full means no place for one more: with capacity 5 and 5 inside, 5 + 1 > 5 refuses.
        if (m_CurQuarterCount + 1 > m_MaxQuarterCount) {
            // A unit already marked as quartered, as after a tunnel, would remain off the map when
            // refused. It loses the mark and is set down at the exit, whose parameters come as x,
            // height, z.
            if (unit.HasStatus(STATUS_QUARTERED)) {
                unit.SetStatus(STATUS_QUARTERED, false);
                CMessageBlock exit(PMSG_BUILDING_GETEXITPOS, {0, 0, 0});
                if (m_Handle->SendMessage(exit) >= 0)
                    unit.SetPosition(CPoint3D(CPoint2D(exit.Param(0), exit.Param(2)), exit.Param(1)), true, false);
            }
            if (unit.HasProperty(PROPERTY_BOND_SLAVE, true))
                unit.SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {kNoPlaceJob[0], kNoPlaceJob[1], kNoPlaceJob[2]}));
            return kRefused;
        }
        // A unit already listed is answered as taken in but not added again, which keeps the count
        // equal to the list.
        if (m_QuarterList.Contains(hid))
            return kTakenIn;
        m_QuarterList.AddTail(hid);
        ++m_CurQuarterCount;
        // Ranged fighters shoot from buildings only; aboard a carrier they are plain guests. Each
        // HID in m_Garison is also in m_QuarterList, so both must be cleaned together.
        if (unit.HasProperty(PROPERTY_FIGHT_FAR, true) && OwnerIsBuilding())
            m_Garison.AddTail(hid);
        unit.EnterQuarter(*m_Handle);
        SetMatchBits(kQuartered);
        UpdateFreeBit();
        RefreshHud(true);
        Logger().InfoObject(m_Handle->GetHID(), "CPropertyQuarter: Einheit %d einquartiert (%d von %d)\n", unit.GetTypeGUID(),
                            m_CurQuarterCount, m_MaxQuarterCount);
        return kTakenIn;
    }
    // From here on the unit belongs to another handle list. It gets into a headquarters only while
    // the fill stands exactly at kStormFill.
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm || !CHandleManagerGuids::IsHeadquartersGuid(m_Handle->GetTypeGUID()) || FillThousandths(*m_Handle) != kStormFill)
        return kRefused;
    if (m_EnemyQuarterList.Contains(hid))
        return kTakenIn;
    // Stormers take no place: neither m_CurQuarterCount nor the free bit changes for them.
    m_EnemyQuarterList.AddTail(hid);
    unit.EnterQuarter(*m_Handle);
    SetMatchBits(kQuartered);
    return kTakenIn;
}

// Brings one unit out. With searchExit the unit first tries to travel to a distant exit; the
// message from outside passes false, DisquarterAll(1) passes true.
int32_t CPropertyQuarter::Disquarter(CMessageBlock& msg, bool searchExit)
{
    const HID hid = msg.Param(0);
    CHandle* unit = Unit(hid);
    if (msg.Count() > 1) {
        // The arrival at a tunnel's exit: out when there is room, else later again.
        if (unit && !unit->LeaveQuarter())
            AddTimer(kTunnelRetryMs, CMessageBlock(PMSG_QUARTER_DISQUARTER, {hid, 1}), false, kQuarterTimerGroup);
        return 0;
    }
    if (!m_QuarterList.Contains(hid))
        return 0;
    bool exitFound = false;
    if (unit && searchExit) {
        CHandleManager* hm = m_Handle->GetHandleManager();
        CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
        // Looks for the nearest object of the same player that has PROPERTY_NATUR and the match
        // code, to serve as the distant exit.
        MatchRule rule;
        rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
        rule.m_Mode2 = MM2_NOHITPOINTS;
        rule.m_PropertyId = PROPERTY_NATUR;
        rule.m_MatchCode = kNatureFinishedMatch;
        rule.m_QuestionerHID = 0;
        CHandle* exit = grid ? grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, Fixed(-1),
                                                 m_Handle->GetHandleList(), Fixed(-1))
                             : nullptr;
        if (exit && exit != m_Handle) {
            exitFound = true;
            unit->SetPosition(exit->GetPos(), true, false);
            unit->SendMessage(CMessageBlock(PMSG_HANDLE_SETQUARTERPARENT, {exit->GetHID()}));
            // The unit appears at the exit only when this timer fires. It is dropped from the
            // lists right away all the same, as the arrival branch works without them.
            AddTimer(TravelMs(*exit, *m_Handle), CMessageBlock(PMSG_QUARTER_DISQUARTER, {hid, 1}), false,
                     kQuarterTimerGroup);
        }
    }
    // The unit no longer exists, yet its HID still takes up a place; dropping it frees that place.
    if (!unit) {
        Logger().Error("Einheit wurde einquatiert entfernt!\n");
        DropFromLists(hid);
    } else if (exitFound || unit->LeaveQuarter()) {
        DropFromLists(hid);
    } else {
        // The unit could not get out, so it is put back inside and keeps its place in the lists.
        unit->EnterQuarter(*m_Handle);
    }
    if (m_CurQuarterCount == 0)
        ClearMatchBits(kQuartered);
    UpdateFreeBit();
    RefreshHud(false);
    return 0;
}

// Flag 1 sends each unit through Disquarter with the search for a distant exit; any other value
// lets them out at the object itself. The loop runs over a copy because units leave m_QuarterList
// on the way.
int32_t CPropertyQuarter::DisquarterAll(int32_t flag)
{
    const CIntList inside = m_QuarterList;
    for (HID hid : inside) {
        CHandle* unit = Unit(hid);
        if (!unit)
            continue;
        if (flag == 1) {
            CMessageBlock one(PMSG_QUARTER_DISQUARTER, {hid});
            Disquarter(one, true);
        } else if (unit->LeaveQuarter()) {
            m_QuarterList.RemoveValue(hid);
            m_Garison.RemoveValue(hid);
        } else {
            // No way out for this one: it stays in the list and is marked as quartered again.
            unit->SetStatus(STATUS_QUARTERED, true);
        }
    }
    // Counted afresh from the list, not reckoned down. Capture depends on this, as it swaps the
    // whole list without touching the count.
    m_CurQuarterCount = m_QuarterList.GetCount();
    UpdateFreeBit();
    if (m_CurQuarterCount == 0)
        ClearMatchBits(kQuartered);
    RefreshHud(false);
    Logger().InfoObject(m_Handle->GetHID(), "CPropertyQuarter: ausquartiert, %d bleiben drin\n", m_CurQuarterCount);
    return 0;
}

bool CPropertyQuarter::StandsAtGatherPos(const CHandle& unit) const
{
    // A unit that waited at the gathering point is no longer held once a collision (the ship
    // coming alongside) has moved it a step: it still belongs aboard, not left on the shore.
    // Measured from the ship, which has just reached its own point beside it (the gathering
    // point is not kept in a savegame).
    constexpr Fixed kGatherReach = 3 * FIXED_ONE;
    // A walking unit does not count as waiting, however near it is.
    if (unit.HasStatus(STATUS_MOVE))
        return false;
    return PointDistance(CPoint2D(unit.GetPos().m_x, unit.GetPos().m_z),
                         CPoint2D(m_Handle->GetPos().m_x, m_Handle->GetPos().m_z)) <= kGatherReach;
}

// Takes the waiting units aboard once the carrier has arrived. Status 2 must be set before the
// loop, or Quarter would only tell each unit to hold again.
int32_t CPropertyQuarter::LoadWaiting()
{
    m_Status = 2;
    const CIntList waiting = m_WaitingList;
    // The list is emptied before boarding starts. Units that neither hold nor stand near are left
    // ashore and forgotten.
    m_WaitingList.RemoveAll();
    for (HID hid : waiting) {
        CHandle* unit = Unit(hid);
        if (unit && (unit->SendMessage(CMessageBlock(PMSG_PTTOPT_ISHELD, {})) > 0 || StandsAtGatherPos(*unit))) {
            CMessageBlock quarter(PMSG_QUARTER_QUARTER, {hid});
            Quarter(quarter);
        }
    }
    return 0;
}

// A unit reports at the door. One from the waiting list enters directly, past the status test in
// Quarter; another gets in only if it confirms that it is on its way to this very object. The
// answer turns Enter's around: 1 for taken in, 0 for refused.
int32_t CPropertyQuarter::Arrived(HID hid)
{
    CHandle* unit = Unit(hid);
    if (!unit)
        return 0;
    if (m_WaitingList.Contains(hid)) {
        const int32_t answer = Enter(*unit);
        // The unit is struck off even when Enter refused it. When the last one is gone, Abort sets
        // the status back to 0.
        m_WaitingList.RemoveValue(hid);
        if (m_WaitingList.IsEmpty())
            Abort();
        return answer == kTakenIn ? 1 : 0;
    }
    if (unit->SendMessage(CMessageBlock(PMSG_PTTOPT_ISGOINGTOQUARTER, {m_Handle->GetHID()})) > 0)
        return Enter(*unit) == kTakenIn ? 1 : 0;
    return 0;
}

// Clears the object of everyone inside. Guests of a building get a chance to escape, guests of any
// other object die, and stormers die in either case.
int32_t CPropertyQuarter::Empty()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    IGameContext* engine = hm ? GameContextOf(hm) : nullptr;
    const HID attacker = m_Handle->GetLastAttackerHID();
    if (OwnerIsBuilding()) {
        const CIntList inside = m_QuarterList;
        for (HID hid : inside) {
            CHandle* unit = Unit(hid);
            if (!unit)
                continue;
            if (unit->LeaveQuarter()) {
                // One random number is drawn for each unit that gets out, and it costs 0 to 49
                // percent: a draw of 137 gives 137 % 50 = 37, sent as -37. The last attacker goes
                // along in the message.
                const int32_t r = engine ? engine->NextRandom() : 0;
                unit->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {-(r % 50), attacker}));
            } else {
                unit->SendMessage(CMessageBlock(PMSG_DIE, {}));
            }
        }
        m_QuarterList.RemoveAll();
        m_Garison.RemoveAll();
        m_CurQuarterCount = 0;
        if (m_MaxQuarterCount > 0)
            SetMatchBits(kFreeForQuarter);
        ClearMatchBits(kQuartered);
        RefreshHud(false);
    }
    // For a building the list is already empty here, so this loop reaches only the guests of other
    // objects.
    for (HID hid : m_QuarterList)
        if (CHandle* unit = Unit(hid))
            unit->PostMessage(CMessageBlock(PMSG_DIE, {}), true);
    // Copied and emptied before the deaths, so nothing set off by them finds the stormers still
    // listed.
    const CIntList enemies = m_EnemyQuarterList;
    m_EnemyQuarterList.RemoveAll();
    for (HID hid : enemies)
        if (CHandle* unit = Unit(hid)) {
            unit->LeaveQuarter();
            unit->PostMessage(CMessageBlock(PMSG_DIE, {}), true);
        }
    const int32_t list = m_Handle->GetHandleList();
    if (HasMatchBits(kPitchKitchen) && hm && list >= 0 && list < 8)
        hm->GetEconomy().WorkerPool().RemoveCookingOrder(m_Handle->GetHID(), list);
    return 1;
}

// Hands the headquarters to the stormers. m_EnemyQuarterList must not be empty, since its last
// entry is read at once; DoGameTick checks this before the call.
void CPropertyQuarter::Capture()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    IGameContext* engine = hm ? GameContextOf(hm) : nullptr;
    // The last stormer to enter decides who takes it. If that unit is gone, its list is read from
    // the HID itself.
    const CHandle* last = Unit(*std::prev(m_EnemyQuarterList.end()));
    const int32_t capturer = last ? last->GetHandleList() : HIDList(*std::prev(m_EnemyQuarterList.end()));
    for (HID hid : m_QuarterList)
        if (CHandle* unit = Unit(hid))
            unit->PostMessage(CMessageBlock(PMSG_DIE, {}), true);
    // The stormers become the guests, so that DisquarterAll can let them out the usual way and set
    // the count right.
    m_QuarterList = m_EnemyQuarterList;
    m_Garison.RemoveAll();
    m_EnemyQuarterList.RemoveAll();
    DisquarterAll(0);
    if (!hm || capturer < 0 || capturer >= 8)
        return;
    const CPlayer* player = engine ? engine->GetPlayer(capturer) : nullptr;
    const int32_t nation = player ? player->GetNationID() : 0;
    const GUID old = m_Handle->GetTypeGUID();
    // Keeps the last three digits of the type and puts the capturer's nation in front: type 1005
    // taken by nation 1 becomes 5 + 1000 * 2 = 2005.
    const GUID taken = old % 1000 + 1000 * (nation + 1);
    const HID hid = m_Handle->GetHID();
    const int32_t oldList = m_Handle->GetHandleList();
    // The capturer receives the headquarters only if he has none of that type yet. Otherwise it
    // keeps its type and goes to list 8, outside the player lists 0 to 7.
    if (hm->GetGuidGroups().GetGuidCount(capturer, taken) == 0) {
        hm->ChangeHandleList(hid, capturer);
        if (taken != old) {
            hm->Guids().AddGuidCount(oldList, old, -1);
            m_Handle->SetGUID(taken);
        }
    } else {
        hm->ChangeHandleList(hid, 8);
    }
    hm->Castle().AssimilateLotAt(FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()), capturer);
}

// m_Pech holds pitch in thousandths and moves towards 1000 for each worker inside, once per tick
// whatever the tick's length. Whole thousands are mirrored in the player's count of
// kQuarterPitchGuid.
void CPropertyQuarter::PitchStep()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const int32_t list = m_Handle->GetHandleList();
    if (!hm || list < 0 || list >= 8)
        return;
    int32_t workers = 0;
    for (HID hid : m_QuarterList)
        if (CHandle* unit = Unit(hid))
            if (unit->HasProperty(PROPERTY_BOND_SLAVE, true))
                ++workers;
    const int32_t pitch = hm->GetGuidGroups().GetGuidCount(list, kQuarterPitchGuid);
    // If the player's count is below the whole units in m_Pech, m_Pech gives way: with count 1,
    // 3400 falls to 2400 and then 1400, the part below a thousand being kept.
    while (pitch < m_Pech / 1000)
        m_Pech -= 1000;
    // Cooking is five times as quick as loss: one worker needs 200 steps from 0 to 1000, and
    // without him it takes 1000 steps back to 0.
    if (workers * 1000 > m_Pech)
        m_Pech += 5;
    else if (workers * 1000 < m_Pech)
        m_Pech -= 1;
    // The count changes by one at most in a step. Going from 995 to 1000 adds a unit; going from
    // 2000 to 1999 takes one away.
    if (m_Pech / 1000 != pitch) {
        hm->Guids().AddGuidCount(list, kQuarterPitchGuid, m_Pech / 1000 > pitch ? 1 : -1);
        hm->GetEconomy().RefreshHud(list, kHudPlayerFlag);
    }
}

// Stormers are settled first: the headquarters falls if its fill is still at kStormFill or the
// crowd is large enough, otherwise the wait for the next death runs on.
void CPropertyQuarter::DoGameTick(int32_t ms)
{
    if (!m_EnemyQuarterList.IsEmpty()) {
        if (FillThousandths(*m_Handle) == kStormFill || m_EnemyQuarterList.GetCount() >= kCaptureCrowd) {
            Capture();
        } else {
            m_EnemyDies -= ms;
            if (m_EnemyDies <= 0) {
                // The wait starts again in full, without carrying over what the tick overshot, so
                // at most one stormer dies per tick. The one who entered first goes first.
                m_EnemyDies = kEnemyDeathMs;
                const HID first = *m_EnemyQuarterList.begin();
                m_EnemyQuarterList.RemoveValue(first);
                if (CHandle* unit = Unit(first)) {
                    unit->LeaveQuarter();
                    unit->SendMessage(CMessageBlock(PMSG_DIE, {}));
                }
            }
        }
    }
    if (HasMatchBits(kPitchKitchen))
        PitchStep();
    ProcessEvents(ms);
}

// The object's HID changes with its owner, so the guests must learn the new one as their parent,
// and a cooking order moves from the old HID and list to the new ones.
void CPropertyQuarter::OnOwnerChange(HID oldHID, HID newHID)
{
    for (HID hid : m_QuarterList)
        if (CHandle* unit = Unit(hid))
            unit->SendMessage(CMessageBlock(PMSG_HANDLE_SETQUARTERPARENT, {newHID}));
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!hm || !HasMatchBits(kPitchKitchen))
        return;
    const int32_t oldList = HIDList(oldHID), newList = HIDList(newHID);
    if (oldList >= 0 && oldList < 8)
        hm->GetEconomy().WorkerPool().RemoveCookingOrder(oldHID, oldList);
    if (newList >= 0 && newList < 8)
        hm->GetEconomy().WorkerPool().AddCookingOrder(newHID, newList);
}

// Drops the plan to load: the waiting units get no message, they are merely forgotten.
bool CPropertyQuarter::Abort()
{
    m_Status = 0;
    m_WaitingList.RemoveAll();
    return true;
}

std::string CPropertyQuarter::toString()
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "CPropertyQuarter: FreeForQuarter=%d, Quartered=%d, GarisonCount=%d, QuarterListCount=%d, EnemyCount=%d",
                  HasMatchBits(kFreeForQuarter) ? 1 : 0, HasMatchBits(kQuartered) ? 1 : 0, m_Garison.GetCount(),
                  m_QuarterList.GetCount(), m_EnemyQuarterList.GetCount());
    return text;
}

bool CPropertyQuarter::SerializeMembers(CTextArchive& archive)
{
    // Every member optional: savegames of before the garrison carry none.
    archive.MemberInt("m_MaxQuarterCount", m_MaxQuarterCount, -1);
    // Count and list are saved separately, so a change to how one is stored has to keep it in step
    // with the other.
    archive.MemberInt("m_CurQuarterCount", m_CurQuarterCount, -1);
    archive.MemberIntList("m_QuarterList", m_QuarterList, -1);
    archive.MemberIntList("m_WaitingList", m_WaitingList, -1);
    archive.MemberIntList("m_Garison", m_Garison, -1);
    archive.MemberInt("m_Status", m_Status, -1);
    archive.MemberIntList("m_EnemyQuarterList", m_EnemyQuarterList, -1);
    archive.MemberInt("m_EnemyDies", m_EnemyDies, -1);
    archive.MemberInt("m_SpecialSecretExit", m_SpecialSecretExit, -1);
    archive.MemberInt("m_SpecialSecretQuarterTime", m_SpecialSecretQuarterTime, -1);
    archive.MemberInt("m_Pech", m_Pech, -1);
    return true;
}

bool CPropertyQuarter::CheckLoaded(const CHandleManager& manager) const
{
    // Garrison, guests, waiting units and stormers are units that walk in and out.
    const HID own = m_Handle->GetHID();
    bool ok = CProperty::CheckLoaded(manager);
    const std::pair<const char*, const CIntList*> lists[] = {
        {"m_QuarterList", &m_QuarterList}, {"m_WaitingList", &m_WaitingList}, {"m_Garison", &m_Garison},
        {"m_EnemyQuarterList", &m_EnemyQuarterList}};
    // The check stands left of && so that it runs for each unit even after one has failed; the
    // other way round, the first failure would end the checking.
    for (const auto& [field, list] : lists)
        for (HID unit : *list)
            ok = CheckLoadedHID(manager, own, field, unit, SavedKind::Walker) && ok;
    return ok;
}
