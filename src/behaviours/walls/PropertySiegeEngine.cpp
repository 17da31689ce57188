/*
 * Manages the units aboard a siege engine, its readiness to fight and move, and its state as seen
 * by computer players. Units enter through AddUnit and leave through RemoveUnit; both refresh the
 * match bits for crew and load and switch the attack behaviour on or off at the minimum crew. A
 * unit's index in m_CrewHIDs or m_LoadedHIDs is its seat, tied to a numbered point in the model,
 * so leaving frees an entry and doesn't shift the others. HandleMessage is the way in for other
 * objects, and after loading a game SerializeMembers brings the assembly stage back to a stable
 * state.
 */
#include "behaviours/walls/PropertySiegeEngine.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/Player.h"
#include "objects/AttackModeMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
constexpr uint32_t kSiegeMatchValue = 470001;
constexpr uint32_t kSiegeMinCrewValue = 470002;
constexpr uint32_t kSiegeMaxCrewValue = 470003;
constexpr uint32_t kSiegeStartAnimValue = 470004;
constexpr uint32_t kSiegeStopAnimValue = 470005;
constexpr uint32_t kSiegeLoopAnimValue = 470006;
constexpr uint32_t kSiegeStandAnimValue = 470007;
constexpr uint32_t kSiegeWalkAnimValue = 470008;
constexpr uint32_t kSiegeDieAnimValue = 470009;
constexpr uint32_t kSiegeNoCrewAnimValue = 470010;
constexpr uint32_t kSiegeDamageRadiusValue = 470011;
// The running state the type's match word never overrides.
constexpr int32_t kSiegeKeptMatchBits = 0x2C0402E;
constexpr int32_t kSiegeWallWalkerCode = 0x12F;
constexpr uint32_t kSiegeCrewMatchMode = 0x4010;
constexpr float kSiegeAnimSpeed = 128.0f;
constexpr int32_t kSiegeAttackModeDelay = 3;
constexpr int32_t kSiegeHudCrew = 4;
constexpr int32_t kSiegeStepTimerGroup = 128;
constexpr uint32_t kSiegeWagonShowStatus = 2;
constexpr uint32_t kSiegeBuildTimeValue = 13;
constexpr int32_t kSiegeBuildTimeScale = 10;
// Work position n is kept as bit n of m_ParkingLot. Numbers start at 1, so bit 0 stays unused and
// 31 is the highest bit of a 32-bit word.
constexpr int32_t kSiegeMaxWorkPositions = 31;
constexpr int32_t kSiegeKindSiegeTower = 0, kSiegeKindStormLadder = 1;
constexpr uint32_t kSiegeCarried = 0x1000;
// Engine types whose crew (and, for the second row, load) get the siege upgrades.
constexpr GUID kSiegeCrewUpgradeEngines[] = {1280, 2280, 3280};
constexpr GUID kSiegeLoadUpgradeEngines[] = {1270, 2270, 3270};
constexpr GUID kSiegeCrewUpgrade = 10220, kSiegeLoadUpgrade = 10200;

// Indexed by m_KIStatus in toString, so the order must follow the KI_ constants up to
// KI_SIEGE_LOOP.
const char* const kSiegeStatusTexts[] = {
    "\nKIStatus: Disassembled", "\nKIStatus: Empty", "\nKIStatus: EnemyEmpty", "\nKIStatus: Filling",
    "\nKIStatus: Moving", "\nKIStatus: Attacking", "\nKIStatus: Assembling", "\nKIStatus: Enemy",
    "\nKIStatus: Ready", "\nKIStatus: ReadyDisassembled", "\nKIStatus: AttackingNeedsRefill",
    "\nKIStatus: AttackingIsRefilling", "\nKIStatus: AttackingDisassembled", "\nKIStatus: AttackingAssembled",
    "\nKIStatus: OnWall", "\nKIStatus: Siegeloop",
};

// The format must take exactly one integer: "crew%02d" with seat 3 gives "crew03". Longer results
// are cut to 31 characters.
std::string SeatName(const char* format, int32_t seat)
{
    char name[32];
    std::snprintf(name, sizeof name, format, seat);
    return name;
}

bool IsIn(GUID guid, const GUID (&list)[3])
{
    return std::find(std::begin(list), std::end(list), guid) != std::end(list);
}
} // namespace

// The lists keep entries for empty seats, so their size says nothing about how many units are
// aboard.
int32_t CPropertySiegeEngine::CountUsed(const std::vector<int32_t>& hids)
{
    return static_cast<int32_t>(std::count_if(hids.begin(), hids.end(), [](int32_t h) { return !IsFree(h); }));
}

// Null for a free entry as well as for a HID that finds no handle; the loops over the seats rely
// on this to skip both.
CHandle* CPropertySiegeEngine::Unit(int32_t hid) const
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    return manager && !IsFree(hid) ? manager->GetHandle(HID(hid), false) : nullptr;
}

int32_t CPropertySiegeEngine::LoadCapacity() const
{
    return m_Handle->GetValues().GetMax(VALUE_QUARTER_CAPACITY);
}

int32_t CPropertySiegeEngine::GetKind() const
{
    // The order decides when a type carries several of these bits: the first match wins, so
    // 0x80000 together with 0x8000 gives 6, not 0. Without any of them the kind is -1.
    const struct {
        int32_t bit, kind;
    } order[] = {{0x80000, 6}, {0x100000, 4}, {0x8000, 0}, {0x10000, 1}, {0x20000, 2}, {0x40000, 3}, {0x200000, 5}};
    for (const auto& o : order)
        if (HasBits(o.bit))
            return o.kind;
    return -1;
}

void CPropertySiegeEngine::ReadTypeValues(const CValueArray* values)
{
    const auto text = [values](uint32_t key) { return values && values->Lookup(key) ? values->GetString(key) : std::string(); };
    const auto number = [values](uint32_t key) { return values && values->Lookup(key) ? values->GetInt(key) : 0; };
    // Only the bits in the mask survive from the running engine; the others are replaced by the
    // type's word.
    m_MatchInt = (m_MatchInt & kSiegeKeptMatchBits) | number(kSiegeMatchValue);
    m_MinCrewCount = number(kSiegeMinCrewValue);
    m_MaxCrewCount = number(kSiegeMaxCrewValue);
    m_SiegeStartAnim.Parse(text(kSiegeStartAnimValue));
    m_SiegeStopAnim.Parse(text(kSiegeStopAnimValue));
    m_SiegeLoopAnim.Parse(text(kSiegeLoopAnimValue));
    m_StandAnim.Parse(text(kSiegeStandAnimValue));
    m_WalkAnim.Parse(text(kSiegeWalkAnimValue));
    m_DieAnim.Parse(text(kSiegeDieAnimValue));
    m_NoCrewAnim.Parse(text(kSiegeNoCrewAnimValue));
    m_DamageRadius = number(kSiegeDamageRadiusValue);
    SetBits(kCrewComplete, static_cast<int32_t>(m_CrewHIDs.size()) >= m_MinCrewCount);
    // The match word has just been rebuilt from the type, so bits that mirror a field are set
    // again from that field.
    SetBits(kExitOnWall, m_IsExitOnWall);
    SetBits(kHasLoad, !m_LoadedHIDs.empty());
}

void CPropertySiegeEngine::OnOwnerChange(HID, HID)
{
    // With -1, GetKIStatus works out a fresh status instead of carrying on the attack or filling
    // of the previous owner.
    m_KIStatus = -1;
}

std::string CPropertySiegeEngine::toString()
{
    std::string reserved;
    for (int32_t hid : m_Reservations)
        reserved += (reserved.empty() ? "" : ", ") + std::to_string(hid);
    std::string status;
    IGameContext* game = GameContextOf(m_Handle);
    CHandleManager* manager = m_Handle->GetHandleManager();
    const CPlayer* local = game && manager ? game->GetPlayer(manager->GetLocalPlayer()) : nullptr;
    // PMSG_SIEGEENGINE_SET_KISTATUS stores whatever number it is given, so the range is tested
    // before it is used as an index.
    if (local && local->GetType() == 2 && m_KIStatus >= 0 && m_KIStatus <= KI_SIEGE_LOOP)
        status = kSiegeStatusTexts[m_KIStatus];
    char line[160];
    // The buffer holds 160 characters; a long list of reservations is cut off rather than
    // overflowing it.
    std::snprintf(line, sizeof line, "CPropertySiegeEngine. Besatzung: %d, Ladung: %d, Bereit: %d, Reg: %s.", GetCrewCount(),
                  GetLoadCount(), HasBits(kCrewComplete) ? 1 : 0, reserved.c_str());
    return std::string(line) + status + "\n";
}

// With flag set the engine stands assembled at once and can't move; without it, it starts as a
// wagon at stage 0. Both begin empty, without a complete crew and with no siege running. The share
// of cost and hit points for one work step is worked out at the end.
bool CPropertySiegeEngine::Init(const CValueArray* values, int32_t handleList, bool flag)
{
    InitFromValues(values);
    ClearMatchBits(kCrewComplete);
    SetBits(kEmpty, true);
    ClearMatchBits(kSiegeRunning);
    if (flag) {
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETCANMOVE, {0}));
        SetBits(kAssembled, true);
        m_AssembleStage = kStageAssembled;
    } else {
        SetBits(kAssembled, false);
        m_AssembleStage = 0;
        // Flag 1 holds the wagon still at the start.
        UpdateMessageFilter(1);
        WagonStep();
        m_Handle->RemoveShowStatus(kSiegeWagonShowStatus);
        m_IsExitOnWall = values && (values->GetInt(kSiegeMatchValue) & kExitOnWall) != 0;
        SetBits(kExitOnWall, m_IsExitOnWall);
    }
    int32_t costs[PLAYER_RESOURCE_COUNT] = {};
    IGameContext* game = GameContextOf(m_Handle);
    if (const CPlayer* player = game ? game->GetPlayer(handleList) : nullptr)
        player->GetCostsFixed(m_Handle->GetTypeGUID(), costs);
    CHandleManager* manager = m_Handle->GetHandleManager();
    int32_t steps = manager ? manager->GetConfigStore().GetConfigValue(handleList, m_Handle->GetTypeGUID(), kSiegeBuildTimeValue) * kSiegeBuildTimeScale : 0;
    // A missing manager or a build time of 0 would otherwise lead to a division by zero below.
    if (steps <= 0)
        steps = 1;
    // A build time of 8 makes 80 steps, so a cost of 400 is 5 a step. Shares round down. Entries
    // from PLAYER_COST_COUNT on are kept whole.
    for (int32_t i = 0; i < PLAYER_RESOURCE_COUNT; ++i)
        m_CostPerTick[i] = i < PLAYER_COST_COUNT ? costs[i] / steps : costs[i];
    // The division rounds down; the extra 1 makes sure that all steps together reach the full
    // value.
    m_HitpointsPerTick = VALUE_FRACTION_FULL / steps + 1;
    return true;
}

// Has to run after each change of seats. An engine counts as empty only when it has neither crew
// nor load.
void CPropertySiegeEngine::UpdateCrewBits()
{
    SetBits(kEmpty, GetCrewCount() == 0 && GetLoadCount() == 0);
    SetBits(kHasLoad, GetLoadCount() > 0);
}

// Bit 1 of flags holds the engine still; bit 2 blocks a set of messages, but only for siege towers
// and storm ladders. A value of 3 does both, 0 neither. An assembled engine may not move in any
// case unless its type works unassembled.
void CPropertySiegeEngine::UpdateMessageFilter(int32_t flags)
{
    const bool mayMove = !(flags & 1) && !(HasBits(kAssembled) && !HasBits(kWorksUnassembled));
    CMsgFilter& filter = m_Handle->GetMessageFilter();
    // The filter is built anew on each call, so a call without bit 2 lifts the blocks of an
    // earlier one.
    filter.ClearFilteredMsgs();
    const int32_t kind = GetKind();
    if ((flags & 2) && (kind == kSiegeKindSiegeTower || kind == kSiegeKindStormLadder))
        for (int32_t id : {0x0200, 0x0100, 0x0400, 0x0300, 0x0500, 0x0600, 0x032F, 0x012F, 0x022F})
            filter.AddFilteredMsg(id);
    filter.SetFilterMode(1);
    if (!m_Handle->HasStatus(STATUS_DIED))
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETCANMOVE, {mayMove ? 1 : 0}));
}

// Answers 1 for a possible crew member, 2 for a wall walker that may only be load, 0 for a unit
// that can't board. The crew rule is asked first, so a unit that fits both is crew. Load of class
// 2 must have the engine's owner; for crew AddUnit checks the owner itself.
int32_t CPropertySiegeEngine::UnitClass(const CHandle& unit) const
{
    MatchRule crew;
    crew.m_MatchCode = kSiegeWallWalkerCode;
    crew.m_Mode = kSiegeCrewMatchMode;
    crew.m_Mode2 = MM2_CAN_BE_CREW;
    if (unit.Match(crew, -1, nullptr))
        return 1;
    if (unit.CheckMatchBits(kSiegeWallWalkerCode) && unit.GetHandleList() == m_Handle->GetHandleList() && HasBits(kTakesWallWalkers))
        return 2;
    return 0;
}

// Takes a unit aboard and returns 1, or 0 if it isn't seated now. The engine's own HID as argument
// means a second call after a change of owner, which finishes the boarding that the first call had
// to put off.
int32_t CPropertySiegeEngine::AddUnit(int32_t a)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const int32_t self = static_cast<int32_t>(m_Handle->GetHID());
    if (a == self && GetCrewCount() == 0) {
        // Back after the change of player that the first crew member asked for.
        int32_t waiting = 0;
        // The waiting unit is taken only if it now belongs to the same handle list as the engine.
        // The exchange clears the field, so it can't board twice.
        if (m_loadHidAfterMoveToHL != 0 && HIDList(HID(m_loadHidAfterMoveToHL)) == HIDList(HID(a)))
            waiting = std::exchange(m_loadHidAfterMoveToHL, 0);
        if (m_Handle->HasStatus(STATUS_ONWALL))
            m_Handle->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_RETRY, {}));
        if (m_PendingOldHID != -1) {
            // Units with a reservation still aim at the HID the engine had before the change of
            // owner, so they are told the present one.
            for (int32_t hid : m_Reservations)
                if (CHandle* unit = Unit(hid))
                    unit->SendMessage(CMessageBlock(PMSG_PTTOPT_REPLACEQUARRY, {m_PendingOldHID, self}));
            m_PendingOldHID = -1;
        }
        a = waiting;
    }
    CHandle* unit = Unit(a);
    if (!unit || !manager)
        return 0;
    const int32_t kind = UnitClass(*unit);
    bool asCrew = false;
    int32_t seat = -1;
    // A possible crew member who finds the crew full is not refused: it goes to the other branch
    // and may ride as load.
    if (kind == 1 && m_MaxCrewCount - GetCrewCount() > 0) {
        if (GetCrewCount() == 0) {
            CMessageBlock mode(PMSG_ATTACK_GETATTACKMODE, {});
            m_FirstUnitAttackmode = unit->SendMessage(mode);
            // An engine without crew goes over to the owner of the first crew member. The unit is
            // noted and boards only when the engine is added to itself later; until then the
            // answer is 0.
            if (unit->GetHandleList() != m_Handle->GetHandleList()) {
                m_PendingOldHID = self;
                m_loadHidAfterMoveToHL = a;
                m_Handle->SendMessage(CMessageBlock(PMSG_HANDLE_CHANGEOWNER, {unit->GetHandleList(), self, PMSG_SIEGEENGINE_ADD_UNIT}));
                return 0;
            }
            // Tested after the change of owner, so an engine not yet assembled can change sides
            // but takes no first crew member.
            if (!HasBits(kAssembled))
                return 0;
            m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {}));
        }
        // Once there is a crew, only units of the engine's owner may join it.
        if (unit->GetHandleList() != m_Handle->GetHandleList())
            return 0;
        Fixed best = 0;
        for (int32_t s = 1; s <= m_MaxCrewCount; ++s) {
            if (s <= static_cast<int32_t>(m_CrewHIDs.size()) && !IsFree(m_CrewHIDs[size_t(s - 1)]))
                continue;
            CPoint3D at;
            // For seat 3 the model is asked for "crew03" and then "crew03b"; a seat with neither
            // point is passed over.
            if (!m_Handle->GetDummyPoint(SeatName("crew%02d", s), at) && !m_Handle->GetDummyPoint(SeatName("crew%02db", s), at))
                continue;
            const Fixed d = PointDistance(CPoint2D(at.m_x, at.m_z), CPoint2D(unit->GetPos().m_x, unit->GetPos().m_z));
            // Of the free seats the one nearest to the unit wins; on equal distance the lower
            // number stays.
            if (seat < 0 || d < best) {
                seat = s - 1;
                best = d;
            }
        }
        if (seat >= 0) {
            // Seats skipped on the way are filled with -1: seat index 4 in a list of 2 leaves
            // entries 2 and 3 free.
            if (static_cast<int32_t>(m_CrewHIDs.size()) <= seat)
                m_CrewHIDs.resize(size_t(seat + 1), -1);
            m_CrewHIDs[size_t(seat)] = a;
        } else if (m_AssembleStage == kStageAssembled) {
            // No free crew seat in the model: the crew member rides in a load place.
            const auto freeEntry = std::find_if(m_LoadedHIDs.begin(), m_LoadedHIDs.end(), IsFree);
            // Taken before push_back, which may invalidate the iterator. If no entry is free this
            // is the old size, the index the new entry gets.
            seat = static_cast<int32_t>(freeEntry - m_LoadedHIDs.begin());
            if (freeEntry == m_LoadedHIDs.end())
                m_LoadedHIDs.push_back(a);
            else
                *freeEntry = a;
        } else {
            return 0;
        }
        SendFightMode(*unit, 0, false);
        // A new crew member ends a siege the tower has under way.
        if (GetKind() == kSiegeKindSiegeTower && HasBits(kSiegeRunning))
            StopSiege();
        asCrew = true;
    } else {
        if (kind == 0 || LoadCapacity() - GetLoadCount() <= 0) {
            LogDebugFor(m_Handle->GetHID(), "Belagerungsmaschine voll oder Einheittyp unzul\xE4" "ssig!\n");
            // A refused unit standing on the wall is sent to the engine's place there.
            if (unit->HasStatus(STATUS_ONWALL) && m_Handle->HasStatus(STATUS_ONWALL))
                unit->IssueOrder(COrder(CMessageBlock(PMSG_PATTERNWALKING_GOTO_WALL, {m_Handle->GetPos().m_x, 0, m_Handle->GetPos().m_z, 0, -1, -1, -1}),
                                        std::nullopt, HID_INVALID, std::nullopt, HID_INVALID));
            return 0;
        }
        if (m_CurLoadType != 1) {
            m_CurLoadType = 1;
            m_LoadedHIDs.clear();
        }
        const auto freeEntry = std::find_if(m_LoadedHIDs.begin(), m_LoadedHIDs.end(), IsFree);
        seat = static_cast<int32_t>(freeEntry - m_LoadedHIDs.begin());
        if (freeEntry == m_LoadedHIDs.end())
            m_LoadedHIDs.push_back(a);
        else
            *freeEntry = a;
        // As load, a unit with the far fighting behaviour gets mode 1 and others get 0, the mode
        // that crew members get too.
        SendFightMode(*unit, unit->HasProperty(PROPERTY_FIGHT_FAR, true) ? 1 : 0, false);
    }
    // With a minimum crew of 2 the first member leaves attacking switched off, and the second
    // completes the crew, sets the message filter and enables it.
    if (GetCrewCount() < m_MinCrewCount) {
        ClearMatchBits(kCrewComplete);
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
    } else {
        if (!HasBits(kCrewComplete))
            LogDebugFor(m_Handle->GetHID(), "Belagerungsmaschine bemannt\n");
        SetBits(kCrewComplete, true);
        UpdateMessageFilter(HasBits(kSiegeRunning) ? 3 : 0);
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
        m_AttackModeCountdown = kSiegeAttackModeDelay;
    }
    UpdateCrewBits();
    // The counterpart is LeaveQuarter in RemoveUnit, which recognises these units by
    // STATUS_CREW_A.
    if (GetKind() == kSiegeKindStormLadder && asCrew)
        unit->EnterQuarter(*m_Handle);
    unit->SetStatus(kSiegeCarried, true);
    unit->SetIgnoreHID(HID(-1));
    unit->SetLinkedHID(m_Handle->GetHID());
    // Records the role apart from the seat: a crew member riding in a load place still has
    // STATUS_CREW_A. RemoveUnit, PlaceAllUnits and ApplyCrewModifiers go by it, so it must be set
    // before the modifiers are applied.
    unit->SetStatus(asCrew ? STATUS_CREW_A : STATUS_CREW_B, true);
    manager->GetBanners().RemoveFromAllBanners(unit->GetHID());
    manager->GetSelection().RemoveFromSelection(unit);
    // The unit has its seat now; a reservation left behind would push the seat numbers that
    // Reserve hands out too high.
    std::erase(m_Reservations, a);
    PlaceUnit(*unit, seat, asCrew);
    unit->SetDirection(m_Handle->GetAbsoluteDirection());
    ApplyCrewModifiers(*unit, true);
    unit->SendMessage(CMessageBlock(PMSG_HANDLE_MARKTRIGGERFLAG, {}));
    if (!HasBits(kSiegeRunning))
        m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
    manager->Services().UpdateActiveTargets();
    m_Handle->RefreshHudIfSelected(kSiegeHudCrew);
    return 1;
}

// Frees the seat first and only then looks for the unit, so it also works for a HID whose handle
// no longer exists. The answer is 1 even if the unit wasn't aboard.
int32_t CPropertySiegeEngine::RemoveUnit(int32_t a)
{
    const auto crew = std::find(m_CrewHIDs.begin(), m_CrewHIDs.end(), a);
    if (IsFree(a))
        return 1;
    // The entry becomes free but stays in the list. Erasing it would move the units behind it to
    // other seats and so to other points of the model.
    if (crew != m_CrewHIDs.end()) {
        *crew = -1;
    } else {
        // Also a crew member that sat in a load place: its entry must go whatever the load type.
        const auto load = std::find(m_LoadedHIDs.begin(), m_LoadedHIDs.end(), a);
        if (load != m_LoadedHIDs.end())
            *load = -1;
        if (m_CurLoadType == 1 && GetLoadCount() == 0)
            m_CurLoadType = 0;
    }
    const int32_t kind = GetKind();
    // Below the minimum crew the engine is held still and can't attack. Its running behaviours are
    // aborted too, except for a tower or ladder in the middle of a siege.
    if (GetCrewCount() < m_MinCrewCount) {
        ClearMatchBits(kCrewComplete);
        UpdateMessageFilter(3);
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
        if (!((kind == kSiegeKindSiegeTower || kind == kSiegeKindStormLadder) && HasBits(kSiegeRunning)))
            m_Handle->AbortAllProperties();
    } else {
        SetBits(kCrewComplete, true);
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
    }
    UpdateCrewBits();
    std::erase(m_Reservations, a);
    if (CHandle* unit = Unit(a)) {
        // The modifiers and the ladder test both read the unit's crew status, so they come before
        // STATUS_ISCREW is cleared below.
        ApplyCrewModifiers(*unit, false);
        if (kind == kSiegeKindStormLadder && unit->HasStatus(STATUS_CREW_A))
            unit->LeaveQuarter();
        // A dead unit stays marked as carried and linked to the engine.
        if (!unit->HasStatus(STATUS_DIED)) {
            unit->SetStatus(kSiegeCarried, false);
            unit->SetLinkedHID(HID(-1));
        }
        unit->SetStatus(STATUS_ISCREW, false);
        unit->SetRelDirection(0);
        CMessageBlock ask(PMSG_ATTACK_GETATTACKMODE, {});
        // The unit leaves with the engine's attack mode; an answer outside 1 to 3 is replaced by
        // 2.
        int32_t mode = m_Handle->SendMessage(ask);
        if (mode < 1 || mode > 3)
            mode = 2;
        SendFightMode(*unit, mode, false);
        // On the wall the unit needs a new place: with a dead engine it is told to retry its wall
        // walk, otherwise it goes to the engine's spot.
        if (unit->HasStatus(STATUS_ONWALL)) {
            if (m_Handle->HasStatus(STATUS_DIED))
                unit->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_RETRY, {}));
            else
                unit->IssueOrder(COrder(CMessageBlock(PMSG_PATTERNWALKING_GOTO_WALL, {m_Handle->GetPos().m_x, 0, m_Handle->GetPos().m_z, 0, -1, -1, -1}),
                                        std::nullopt, HID_INVALID, std::nullopt, HID_INVALID));
        }
        // With the exit on the wall switched on, the unit is ordered on to the position of the
        // engine's aim, provided that aim can still be found.
        if (m_IsExitOnWall)
            if (CHandle* aim = Unit(m_AimHID))
                unit->IssueOrder(COrder(CMessageBlock(PMSG_PATTERNWALKING_GOTO_WALL, {aim->GetPos().m_x, 0, aim->GetPos().m_z, 0, -1, -1, -1}),
                                        std::nullopt, HID_INVALID, std::nullopt, HID_INVALID));
    }
    m_Handle->RefreshHudIfSelected(kSiegeHudCrew);
    return 1;
}

// The argument picks who leaves: 0 everybody, 1 the crew, 2 the load. With 0 the load goes first.
int32_t CPropertySiegeEngine::Unload(int32_t what)
{
    // Copies: each release changes the arrays.
    if (what == 0 || what == 2)
        for (int32_t hid : std::vector<int32_t>(m_LoadedHIDs))
            if (!IsFree(hid))
                RemoveUnit(hid);
    if (what == 0 || what == 1)
        for (int32_t hid : std::vector<int32_t>(m_CrewHIDs))
            if (!IsFree(hid))
                RemoveUnit(hid);
    return 1;
}

// Writes the HIDs into the message's own parameters and returns how many. The sender sets the
// limit by the parameter count: 3 units and 2 parameters give 2. Free seats leave no gaps.
int32_t CPropertySiegeEngine::CopyHIDs(const std::vector<int32_t>& from, CMessageBlock& msg) const
{
    int32_t n = 0;
    for (int32_t hid : from)
        if (!IsFree(hid) && n < msg.Count())
            msg.SetParam(n++, hid);
    return n;
}

void CPropertySiegeEngine::ApplyCrewModifiers(CHandle& unit, bool add)
{
    const GUID engine = m_Handle->GetTypeGUID();
    GUID upgrade = 0;
    // Engines of the first list give their upgrade to everyone aboard, those of the second only to
    // load. Adding and removing must see the same crew status, or a unit would keep its modifiers
    // after leaving.
    if (IsIn(engine, kSiegeCrewUpgradeEngines))
        upgrade = kSiegeCrewUpgrade;
    else if (unit.HasStatus(STATUS_CREW_B) && IsIn(engine, kSiegeLoadUpgradeEngines))
        upgrade = kSiegeLoadUpgrade;
    if (upgrade == 0)
        return;
    if (add)
        unit.AddUpgradeModifiers(upgrade);
    else
        unit.RemoveUpgradeModifiers(upgrade);
}

// Seats count from 0 and the model's points from 1, so seat 0 looks for "crew01" or "neuload01".
// Without a matching point, or with a negative seat, the unit is put on the ground at the engine's
// position.
void CPropertySiegeEngine::PlaceUnit(CHandle& unit, int32_t seat, bool crew)
{
    CPoint3D at = m_Handle->GetPos();
    bool onGround = true;
    if (seat >= 0) {
        const std::string name = crew ? SeatName("crew%02d", seat + 1) : SeatName("neuload%02d", seat + 1);
        CPoint3D dummy;
        if (m_Handle->GetDummyPoint(name, dummy) || (crew && m_Handle->GetDummyPoint(SeatName("crew%02db", seat + 1), dummy))) {
            at = dummy;
            onGround = false;
        }
    }
    unit.SetPosition(at, onGround, false);
    unit.SetRelDirection(m_Handle->GetAbsoluteDirection());
    unit.SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {}));
}

void CPropertySiegeEngine::PlaceAllUnits()
{
    for (size_t i = 0; i < m_CrewHIDs.size(); ++i)
        if (CHandle* unit = Unit(m_CrewHIDs[i]))
            PlaceUnit(*unit, static_cast<int32_t>(i), true);
    for (size_t i = 0; i < m_LoadedHIDs.size(); ++i)
        if (CHandle* unit = Unit(m_LoadedHIDs[i]))
            PlaceUnit(*unit, static_cast<int32_t>(i), unit->HasStatus(STATUS_CREW_A));
}

void CPropertySiegeEngine::PlaceUnitsInWorld()
{
    // Shown placement only: the seats follow the engine as drawn.
    const Vector3 base = m_Handle->GetWorldPos(m_Handle->GetPos());
    const auto place = [&](const std::vector<int32_t>& hids, const char* format) {
        for (size_t i = 0; i < hids.size(); ++i)
            if (CHandle* unit = Unit(hids[i])) {
                CPoint3D dummy;
                // A seat without a point of that name falls back to the engine's own world
                // position.
                const Vector3 at = m_Handle->GetDummyPoint(SeatName(format, static_cast<int32_t>(i) + 1), dummy)
                                       ? m_Handle->GetWorldPos(dummy)
                                       : base;
                unit->SetWorldPosition(at, false);
                unit->UpdateWorldMatrix();
            }
    };
    place(m_CrewHIDs, "crew%02d");
    place(m_LoadedHIDs, "neuload%02d");
}

int32_t CPropertySiegeEngine::Reserve(CMessageBlock& msg)
{
    const int32_t a = msg.Param(0);
    const bool crew = msg.Param(1) != 0;
    // Removed before it is added, so a unit that reserves again holds one reservation, now last in
    // the list.
    std::erase(m_Reservations, a);
    m_Reservations.push_back(a);
    // An estimate of the seat to walk to: 2 reservations including this one and 1 crew member
    // aboard give "crew03". AddUnit chooses the real seat later.
    const int32_t seat = static_cast<int32_t>(m_Reservations.size()) + (crew ? GetCrewCount() : GetLoadCount());
    Fixed x = 0, z = 0, y = 0;
    if (!m_Handle->GetDummyMapPos(crew ? SeatName("crew%02d", seat) : SeatName("neuload%02d", seat), x, z, y))
        x = z = 0;
    // The answer overwrites the unit and the role in the message, which is why both were read
    // first. A seat without a map position gives 0, 0.
    msg.SetParam(0, x);
    msg.SetParam(1, z);
    return 1;
}

// One step of repair, paid by the engine's owner. It answers 0 when the engine is dead or whole,
// has no player or can't be paid for, and 1 when hit points were added.
int32_t CPropertySiegeEngine::RepairStep(int32_t rate)
{
    CHandleValues& values = m_Handle->GetValues();
    if (m_Handle->HasStatus(STATUS_DIED) || values.GetCurrent(VALUE_HITPOINTS) >= values.GetMax(VALUE_HITPOINTS))
        return 0;
    CPlayer* player = m_Handle->GetPlayer();
    if (!player)
        return 0;
    int32_t costs[PLAYER_COST_COUNT];
    // Only the first PLAYER_COST_COUNT entries are paid; the rest of m_CostPerTick stays out.
    std::copy_n(m_CostPerTick, PLAYER_COST_COUNT, costs);
    // A rate of 50 is exactly one work step, 100 percent of cost and hit points. Shortage is
    // tested before paying, so nothing is taken for a step that isn't done.
    if (player->FindShortResourcePercent(costs, 2 * rate) >= 0) {
        LogDebug("Nicht genug resourcen zum weiterreparieren!\n");
        return 0;
    }
    player->PayPercent(costs, 2 * rate);
    values.AddFraction(VALUE_HITPOINTS, static_cast<int32_t>(static_cast<int64_t>(m_HitpointsPerTick) * 2 * rate / 100));
    return 1;
}

// Picks the free work position nearest to the point in parameters 1 and 2, marks it as taken and
// writes its place there. The answer is its number from 1, or 0 with the message unchanged if none
// is free.
int32_t CPropertySiegeEngine::GetWorkPos(CMessageBlock& msg)
{
    const CPoint2D from(msg.Param(1), msg.Param(2));
    int32_t best = 0;
    Fixed bestDistance = 0, bx = 0, bz = 0;
    for (int32_t n = 1; n <= kSiegeMaxWorkPositions; ++n) {
        const std::string name = SeatName("bombposition%02d", n);
        CPoint3D at;
        // The points are numbered without gaps, so the first missing one ends the search, while a
        // taken one is only skipped.
        if (!m_Handle->GetDummyPoint(name, at))
            break;
        if (m_ParkingLot & (1 << n))
            continue;
        Fixed x = at.m_x, z = at.m_z, y = 0;
        if (msg.Param(0) != 0)
            m_Handle->GetDummyMapPos(name, x, z, y);
        const Fixed d = PointDistance(CPoint2D(x, z), from);
        if (best == 0 || d < bestDistance) {
            best = n;
            bestDistance = d;
            bx = x;
            bz = z;
        }
    }
    if (best == 0)
        return 0;
    // Position 3 sets the bit of value 8. It stays taken until PMSG_SIEGEENGINE_FREE_WORK_POS
    // clears it.
    m_ParkingLot |= 1 << best;
    msg.SetParam(1, bx);
    msg.SetParam(2, bz);
    return best;
}

int32_t CPropertySiegeEngine::GetKIStatus(int32_t handleList)
{
    const bool assembled = m_AssembleStage == kStageAssembled;
    // A foreign asker gets an answer from this view alone; m_KIStatus stays as the owner last had
    // it.
    if (handleList != m_Handle->GetHandleList())
        return assembled && GetCrewCount() == 0 ? KI_ENEMY_EMPTY : KI_ENEMY;
    if (HasBits(kSiegeRunning))
        return KI_SIEGE_LOOP;
    const bool crewShort = GetCrewCount() < m_MinCrewCount;
    int32_t status = -1;
    switch (m_KIStatus) {
    // Kept as it is here; the setter message or a change of owner can end it.
    case KI_ATTACKING_DISASSEMBLED:
        return m_KIStatus;
    case KI_FILLING:
        // Filling lasts until the minimum crew is aboard, and then the status is worked out anew
        // below.
        if (crewShort)
            return m_KIStatus;
        break;
    case KI_ATTACKING:
    case KI_ATTACKING_NEEDS_REFILL:
    case KI_ATTACKING_IS_REFILLING:
    case KI_ATTACKING_ASSEMBLED:
        if (assembled || HasBits(kWorksUnassembled)) {
            // An attacker with 1 of 2 needed crew members reports that it needs a refill, or goes
            // on as being refilled. Once the crew is back it counts as attacking again.
            if (crewShort) {
                if (m_KIStatus == KI_ATTACKING_IS_REFILLING)
                    LogDebug("wird gerade von KI gef\xFC" "llt\n");
                status = m_KIStatus == KI_ATTACKING_IS_REFILLING ? KI_ATTACKING_IS_REFILLING : KI_ATTACKING_NEEDS_REFILL;
            } else {
                status = HasBits(kWorksUnassembled) ? KI_ATTACKING : KI_ATTACKING_ASSEMBLED;
            }
        } else {
            status = KI_ATTACKING_DISASSEMBLED;
        }
        break;
    default:
        break;
    }
    // Nothing to carry on, so the status follows from the engine's state. Moving goes before the
    // assembly stage, and a short crew before the place on the wall.
    if (status < 0) {
        const bool onWall = m_Handle->HasStatus(STATUS_ONWALL);
        if (m_Handle->HasStatus(STATUS_MOVE))
            status = KI_MOVING;
        else if (m_AssembleStage == 0 && !onWall)
            status = KI_DISASSEMBLED;
        else if (assembled)
            status = crewShort ? KI_EMPTY : onWall ? KI_ON_WALL : KI_READY;
        else
            status = KI_ASSEMBLING;
    }
    // Stored because the next call starts from it in the switch above.
    m_KIStatus = status;
    return status;
}

// Entry 0 of a list is the general animation, and crew seat i uses entry i + 1. A unit not found
// among the crew, such as load, gets entry 0.
int32_t CPropertySiegeEngine::SeatAnim(const CAnimList& list, int32_t hid) const
{
    const auto it = std::find(m_CrewHIDs.begin(), m_CrewHIDs.end(), hid);
    return list.Get(it == m_CrewHIDs.end() || IsFree(hid) ? 0 : static_cast<int32_t>(it - m_CrewHIDs.begin()) + 1);
}

// Each crew member plays the entry of its own seat. HandleMessage returns entry 0 of the same list
// to the sender.
void CPropertySiegeEngine::CrewPlay(const CAnimList& list)
{
    for (size_t i = 0; i < m_CrewHIDs.size(); ++i)
        if (CHandle* unit = Unit(m_CrewHIDs[i]))
            unit->SetAnimation(list.GetWrapped(static_cast<int32_t>(i) + 1), kSiegeAnimSpeed, false, true, true);
}

// The answer -1 also stands for a message this behaviour doesn't know, and OnOrder relies on that.
int32_t CPropertySiegeEngine::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_SIEGEENGINE_ADD_UNIT:
        return AddUnit(msg.Count() > 0 ? msg.Param(0) : 0);
    case PMSG_SIEGEENGINE_REMOVE_UNIT:
        return RemoveUnit(msg.Param(0));
    case PMSG_SIEGEENGINE_GET_CREW_STAND_ANIM:
        return SeatAnim(m_StandAnim, msg.Param(0));
    case PMSG_SIEGEENGINE_GET_CREW_WALK_ANIM:
        return SeatAnim(m_WalkAnim, msg.Param(0));
    case PMSG_SIEGEENGINE_GET_CREW_DIE_ANIM:
        return SeatAnim(m_DieAnim, msg.Param(0));
    case PMSG_SIEGEENGINE_CREW_WALK:
        for (int32_t hid : m_CrewHIDs)
            if (CHandle* unit = Unit(hid))
                unit->SendMessage(CMessageBlock(PMSG_PTTOPT_UPDATEANIM, {}));
        return 1;
    case PMSG_SIEGEENGINE_CREW_STAND:
        for (int32_t hid : m_CrewHIDs)
            if (CHandle* unit = Unit(hid))
                unit->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
        return 1;
    case PMSG_SIEGEENGINE_AIM:
        Aim(msg.Param(0));
        return 1;
    case PMSG_SIEGEENGINE_SIEGE_LOOP:
        SiegeLoop();
        return 1;
    case PMSG_SIEGEENGINE_STOP:
        StopSiege();
        CrewPlay(m_SiegeLoopAnim);
        return m_SiegeLoopAnim.Get(0);
    case PMSG_SIEGEENGINE_CREW_LOOP_ANIM:
        CrewPlay(m_SiegeLoopAnim);
        return m_SiegeLoopAnim.Get(0);
    case PMSG_SIEGEENGINE_CREW_START_ANIM:
        CrewPlay(m_SiegeStartAnim);
        return m_SiegeStartAnim.Get(0);
    case PMSG_SIEGEENGINE_GET_KIND:
        return GetKind();
    case PMSG_SIEGEENGINE_UNLOAD:
        return Unload(msg.Param(0));
    case PMSG_SIEGEENGINE_GET_CREW:
        return CopyHIDs(m_CrewHIDs, msg);
    case PMSG_SIEGEENGINE_GET_LOAD:
        return CopyHIDs(m_LoadedHIDs, msg);
    case PMSG_SIEGEENGINE_GET_LOOP_ANIM:
        return m_SiegeLoopAnim.GetWrapped(std::max(0, msg.Param(0)));
    case PMSG_SIEGEENGINE_IS_READY:
        return HasBits(kCrewComplete) ? 1 : 0;
    case PMSG_SIEGEENGINE_ASSEMBLE:
        Assemble();
        return 1;
    case PMSG_SIEGEENGINE_DISMANTLE:
        Dismantle(false);
        return 1;
    case PMSG_SIEGEENGINE_DISMANTLE_STEP:
        DismantleStep(false);
        return 1;
    case PMSG_SIEGEENGINE_ASSEMBLE_STEP:
        AssembleStep(false);
        return 1;
    case PMSG_SIEGEENGINE_WAGON_STEP:
        WagonStep();
        return 1;
    case PMSG_SIEGEENGINE_IS_ASSEMBLED:
        return m_AssembleStage == kStageAssembled ? 1 : 0;
    case PMSG_SIEGEENGINE_IS_DISMANTLED:
        return m_AssembleStage == 0 ? 1 : 0;
    case PMSG_SIEGEENGINE_FINISH_ASSEMBLY:
        m_AssembleStage = 3;
        Assemble();
        return 1;
    case PMSG_SIEGEENGINE_DISMANTLE_AT_ONCE:
        m_AssembleStage = 1;
        Dismantle(true);
        return 1;
    // On a storm ladder the units in load places die with it; the others are set down by Unload.
    // The loop runs over a copy because a dying unit may leave the engine and change the list.
    case PMSG_SIEGEENGINE_OWNER_DIES:
        if (GetKind() == kSiegeKindStormLadder)
            for (int32_t hid : std::vector<int32_t>(m_LoadedHIDs))
                if (CHandle* unit = Unit(hid))
                    unit->SendMessage(CMessageBlock(PMSG_DIE, {}));
        return Unload(0);
    case PMSG_SIEGEENGINE_PLACE_UNITS:
        PlaceUnitsInWorld();
        return 1;
    case PMSG_SIEGEENGINE_GET_AIM:
        return m_AimHID;
    case PMSG_SIEGEENGINE_REPAIR_STEP:
        return RepairStep(msg.Param(0));
    case PMSG_SIEGEENGINE_GET_WORK_POS:
        // The result is written into three parameters, so a shorter message is refused.
        return msg.Count() >= 3 ? GetWorkPos(msg) : 0;
    case PMSG_SIEGEENGINE_FREE_WORK_POS:
        // A shift by a number outside the word would be undefined, so only valid positions are
        // cleared.
        if (msg.Param(0) >= 1 && msg.Param(0) <= kSiegeMaxWorkPositions)
            m_ParkingLot &= ~(1 << msg.Param(0));
        return 1;
    case PMSG_SIEGEENGINE_GET_UNIT_KIND: {
        const CHandle* unit = Unit(msg.Param(0));
        return unit ? UnitClass(*unit) : 0;
    }
    case PMSG_SIEGEENGINE_GET_FREE_PLACES:
        if (msg.Count() >= 2) {
            msg.SetParam(0, m_MaxCrewCount - GetCrewCount());
            msg.SetParam(1, LoadCapacity() - GetLoadCount());
        }
        return 1;
    case PMSG_SIEGEENGINE_RESERVE:
        return msg.Count() >= 2 ? Reserve(msg) : 0;
    case PMSG_SIEGEENGINE_UNRESERVE: {
        const size_t before = m_Reservations.size();
        std::erase(m_Reservations, msg.Param(0));
        // Tells the sender whether the unit had a reservation at all.
        return m_Reservations.size() != before ? 1 : 0;
    }
    case PMSG_SIEGEENGINE_GET_KISTATUS:
        return GetKIStatus(msg.Param(0));
    case PMSG_SIEGEENGINE_SET_KISTATUS:
        m_KIStatus = msg.Param(0);
        return 1;
    case PMSG_SIEGEENGINE_GET_CREW_LIMITS:
        if (msg.Count() >= 3) {
            msg.SetParam(0, m_MaxCrewCount);
            msg.SetParam(1, LoadCapacity());
            msg.SetParam(2, m_MinCrewCount);
        }
        return 1;
    case PMSG_SIEGEENGINE_TOGGLE_EXIT_ON_WALL:
        m_IsExitOnWall = !m_IsExitOnWall;
        // The field and the match bit have to change together: RemoveUnit reads the field, rules
        // that match on bits see the other.
        SetBits(kExitOnWall, m_IsExitOnWall);
        m_Handle->RefreshHudIfSelected(kSiegeHudCrew);
        return 1;
    case PMSG_SIEGEENGINE_IS_EXIT_ON_WALL:
        return m_IsExitOnWall ? 1 : 0;
    case PMSG_SIEGEENGINE_ADD_USER:
        // A user is listed once however often it is added, so a single removal is enough.
        if (!m_users.Contains(msg.Param(0)))
            m_users.AddTail(msg.Param(0));
        return 1;
    case PMSG_SIEGEENGINE_REMOVE_USER:
        return m_users.RemoveValue(msg.Param(0)) ? 1 : 0;
    case PMSG_SIEGEENGINE_GET_DAMAGE_RADIUS:
        return m_DamageRadius;
    default:
        return -1;
    }
}

bool CPropertySiegeEngine::OnOrder(const COrder& order)
{
    // HandleMessage may write answers into the parameters, so it works on a copy and the order
    // stays unchanged.
    CMessageBlock msg = order.m_Msg;
    return HandleMessage(msg) != -1;
}

// Ends a running siege but leaves the crew and load aboard.
bool CPropertySiegeEngine::Abort()
{
    if (HasBits(kSiegeRunning))
        StopSiege();
    return true;
}

bool CPropertySiegeEngine::SerializeMembers(CTextArchive& archive)
{
    archive.MemberAnimList("m_SiegeStartAnim", m_SiegeStartAnim, 0);
    archive.MemberAnimList("m_SiegeLoopAnim", m_SiegeLoopAnim, 0);
    archive.MemberAnimList("m_SiegeStopAnim", m_SiegeStopAnim, 0);
    archive.MemberAnimList("m_NoCrewAnim", m_NoCrewAnim, 0);
    archive.MemberAnimList("m_StandAnim", m_StandAnim, 0);
    archive.MemberAnimList("m_WalkAnim", m_WalkAnim, 0);
    archive.MemberAnimList("m_DieAnim", m_DieAnim, 0);
    archive.MemberInt("m_CurLoadType", m_CurLoadType, 0);
    archive.MemberInt("m_LoadCount", m_LoadCount, 0);
    archive.MemberInt("m_LoadCapacity", m_LoadCapacity, 0);
    archive.MemberArray("m_LoadedHIDs", m_LoadedHIDs, 0);
    archive.MemberArray("m_CrewHIDs", m_CrewHIDs, 0);
    archive.MemberInt("m_MinCrewCount", m_MinCrewCount, 0);
    archive.MemberInt("m_MaxCrewCount", m_MaxCrewCount, 0);
    archive.MemberInt("m_AimHID", m_AimHID, 0);
    archive.MemberInt("m_ShowMultiPartCountdown", m_ShowMultiPartCountdown, 0);
    archive.MemberBool("m_IsBusy", m_IsBusy, 0);
    archive.MemberInt("m_AssembleStage", m_AssembleStage, 0);
    archive.MemberInt("m_loadHidAfterMoveToHL", m_loadHidAfterMoveToHL, 0);
    archive.MemberInt("m_HitpointsPerTick", m_HitpointsPerTick, 0);
    archive.MemberIntArray("m_CostPerTick", m_CostPerTick, 7, 0);
    archive.MemberInt("m_ParkingLot", m_ParkingLot, 0);
    archive.MemberInt("m_KIStatus", m_KIStatus, 0);
    archive.MemberInt("m_FirstUnitAttackmode", m_FirstUnitAttackmode, 0);
    archive.MemberBool("m_IsExitOnWall", m_IsExitOnWall, 0);
    archive.MemberIntList("m_users", m_users, 0);
    archive.MemberInt("m_DamageRadius", m_DamageRadius, 0);
    // The members are in place from here on; the steps below only repair what follows from them,
    // and not when saving.
    if (archive.IsLoading()) {
        // An assembly or taking apart under way is not resumed: the engine comes back
        // assembled, its step timer dropped (it would step past the last stage). A wagon still
        // unfolding (never busy, never assembled) goes on unfolding with its saved timer.
        const bool unfolding = !m_IsBusy && !HasBits(kAssembled) && m_AssembleStage > 0 && m_AssembleStage < kStageAssembled;
        // The steps set whether the engine may move from its stage alone; the walking behaviour,
        // loaded before, holds the game's answer (a wagon without its crew stays put).
        const int32_t canMove = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETCANMOVE, {}));
        if (m_AssembleStage <= 0) {
            m_AssembleStage = 0;
            DismantleStep(true);
        } else if (!unfolding) {
            if (m_AssembleStage < kStageAssembled)
                ClearEvents(kSiegeStepTimerGroup);
            m_AssembleStage = kStageAssembled;
            AssembleStep(true);
        }
        // Put back last, since the steps above may have changed it. An answer other than 0 or 1 is
        // no setting and is ignored.
        if (canMove == 0 || canMove == 1)
            m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETCANMOVE, {canMove}));
    }
    return true;
}
