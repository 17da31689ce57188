// CPropertyAttack: the automatic target search. Every unit may search once in 1500 ms, waits in
// its player's queue for one of the three searches per manager tick, and picks in the best
// priority class (data/gifcon/priorities.ini) the candidate nearest to its weapon range.
#include "behaviours/combat/AttackSearchQueue.h"
#include "behaviours/combat/PropertyAttack.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/Clock.h"
#include "core/MeasuredGameTimes.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "world/Area.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <optional>

namespace {
constexpr uint32_t kSearchBusyStatus = 0xF9EE07EC;
// The priority classes of the search and the type of a siege ram that always re-chooses.
constexpr GUID kSearchAlwaysSearchingGuid = 1260;
constexpr int32_t kSearchWallPenalty = 10 * 4096;
constexpr Fixed kSearchOneCell = 4096;
constexpr int32_t kSearchUnitNoCandidateCode = 0x8000;
constexpr int32_t kSearchHostileAnimalCode = 0x114;
constexpr int32_t kSearchLastPlane = 3;

// Sight (value 18) as a search distance: a quarter cell per point.
Fixed SearchSightTerm(const CHandle& h) { return WrapMul(h.GetValues().GetCurrent(VALUE_SIGHT), 1024); }
} // namespace

void CPropertyAttack::MakeCandidateRule(MatchRule (&nodes)[3], bool checkFog) const
{
    const HID own = m_Handle->GetHID();
    const int32_t list = m_Handle->GetHandleList();
    for (MatchRule& n : nodes) {
        n.m_QuestionerHID = own;
        n.m_Player = list;
    }
    // Animals see no fog; one that lives under water takes whatever comes near.
    const bool neutral = list == HANDLE_LIST_NEUTRAL;
    nodes[0].m_Mode = MM_ANDNEXTMATCH | MM_ANDALL | (checkFog && !neutral ? MM_CHECKFOG : 0u);
    nodes[0].m_Mode2 = MM2_DONOTIGNOREQUARTEREDUNITS | MM2_CALLMETHOD;
    if (neutral && m_Handle->SendMessage(CMessageBlock(PMSG_ANIMAL_ISUNDERWATER, {})) == 1)
        nodes[0].m_Mode2 = MM2_RETURNTRUE;
    nodes[0].m_StatusMask = STATUS_ONWALL;
    nodes[0].m_MethodIndex = MM_METHOD_NOT_CREW_OF_NEAR_FIGHTER;
    nodes[0].m_Next = &nodes[1];
    nodes[1].m_Mode = MM_ORNEXTMATCH | MM_CHECKNOTHANDLETYPE | MM_HL_ENEMYLIST | MM_ANDALL;
    nodes[1].m_Mode2 = MM2_ISVULNERABLEBYQUESTIONER | MM2_DONOTIGNOREQUARTEREDUNITS;
    nodes[1].m_MatchCode = kSearchUnitNoCandidateCode;
    nodes[1].m_Next = &nodes[2];
    nodes[2].m_Mode = MM_HL_NOMANSLIST | MM_ANDALL | MM_CHECKHANDLETYPE;
    nodes[2].m_Mode2 = MM2_ISVULNERABLEBYQUESTIONER | MM2_DONOTIGNOREQUARTEREDUNITS;
    nodes[2].m_MatchCode = kSearchHostileAnimalCode;
}

void CPropertyAttack::BuildPriorityList()
{
    m_Priorities.clear();
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    std::vector<const MatchRule*> chains;
    hm->GetTargets().CollectPriorityRules(*m_Handle, chains);
    for (const MatchRule* chain : chains) {
        auto entry = std::make_unique<PriorityEntry>();
        entry->head = *chain;
        entry->head.m_QuestionerHID = m_Handle->GetHID();
        entry->head.m_Player = m_Handle->GetHandleList();
        if (chain->m_Next) {
            entry->second = *chain->m_Next;
            entry->second.m_QuestionerHID = m_Handle->GetHID();
            entry->second.m_Player = m_Handle->GetHandleList();
            entry->head.m_Next = &entry->second;
        }
        m_Priorities.push_back(std::move(entry));
    }
}

int32_t CPropertyAttack::PriorityClassOf(const CHandle& candidate) const
{
    for (size_t i = 0; i < m_Priorities.size(); ++i)
        if (candidate.Match(m_Priorities[i]->head, m_Handle->GetHandleList(), nullptr))
            return static_cast<int32_t>(i);
    return -1;
}

bool CPropertyAttack::AnyEnemyAround()
{
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    Fixed min = 0, max = 0;
    if (!grid || !(HasFightFar() || HasFightNear()))
        return false;
    GetFightRange(min, max);
    const Fixed r = WrapAdd(max, SearchSightTerm(*m_Handle));
    const Fixed x = m_Handle->GetPosX(), z = m_Handle->GetPosZ();
    CellRect rect;
    rect.left = FixedToInt(WrapSub(x, r));
    rect.top = FixedToInt(WrapSub(z, r));
    rect.right = FixedToInt(WrapSub(WrapAdd(WrapAdd(x, kSearchOneCell), r), 1));
    rect.bottom = FixedToInt(WrapSub(WrapAdd(WrapAdd(z, kSearchOneCell), r), 1));
    MatchRule rule;
    rule.m_Mode = MM_HL_ENEMYLIST | MM_CHECKHANDLETYPE;
    rule.m_MatchCode = kSearchHostileAnimalCode;
    return grid->AnyInRect(rect, rule, m_Handle->GetHandleList());
}

void CPropertyAttack::SearchTurn(int32_t ms)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    CAttackSearchQueue& queue = hm->GetSearchQueue();
    const HID own = m_Handle->GetHID();
    m_SearchCounter = WrapAdd(m_SearchCounter, ms);
    const bool queued = queue.Contains(own);
    if (m_Status != ATTACK_IDLE) {
        if (queued)
            queue.Remove(own);
        return;
    }
    if (m_SearchCounter < SEARCH_INTERVAL_MS)
        return;
    if (queued) {
        if (queue.TakeTurn(own)) {
            m_SearchCounter = 0;
            const CMeasuredGameTimeScope measured(MEASURED_ATTACK_SEARCH);
            SearchTarget();
        }
    } else if (m_AttackMode != 0 && AnyEnemyAround()) {
        queue.Add(own);
    } else {
        m_SearchCounter = 0;
    }
}

bool CPropertyAttack::SearchTarget()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CSectorGrid* grid = m_Handle->GetSectorGrid();
    if (!hm || !grid || m_Aggressiveness != 4 || (m_Handle->GetStatus() & kSearchBusyStatus))
        return false;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        if (CHandle* mount = m_Handle->GetLinkedHandle(); mount && (mount->GetStatus() & kSearchBusyStatus))
            return false;
    const bool near = HasFightNear();
    CHandle* current = GetTarget(true);
    if (current && !current->HasStatus(STATUS_MOVE)) {
        const bool wallSwitch = current->HasStatus(STATUS_ONWALL) && !m_Handle->HasStatus(STATUS_ONWALL);
        if (!(near && (wallSwitch || m_Handle->GetTypeGUID() == kSearchAlwaysSearchingGuid)))
            return false;
    }
    int32_t stubbornness = GetCurrentStubbornness();
    if (stubbornness >= 4)
        return false;
    if (stubbornness == 3) {
        const HID recent = m_Handle->GetRecentAttackerHID();
        if (IsNoHID(recent) || recent == m_TargetHID)
            return false;
        stubbornness = 2;
    }
    BuildPriorityList();
    if (!IsNoHID(m_TargetHID) && !hm->GetHandle(m_TargetHID, false)) {
        Abort();
        return false;
    }
    const int32_t currentClass = current ? PriorityClassOf(*current) : -1;
    if (stubbornness == 2 && currentClass == 0)
        return false;
    // TODO: siege engines and wall rams ask their own behaviours here once those exist.
    CMessageBlock outside(PMSG_PTTOPT_ISOUTSIDETETHER, {m_Handle->GetPosX(), m_Handle->GetPos().m_y, m_Handle->GetPosZ()});
    if (m_Handle->SendMessage(outside) == 1)
        return false;
    Fixed min = 0, max = 0;
    if (!GetFightRange(min, max))
        return false;
    Fixed radius = max;
    if (m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETCANMOVE, {})) == 1)
        radius = WrapAdd(radius, SearchSightTerm(*m_Handle));
    CHandle* ownBuilding = m_Handle->HasStatus(STATUS_QUARTERED) ? m_Handle->GetQuarterParent() : nullptr;
    // A quartered unit's search would reach as far again as its building is large
    // (PMSG_BUILDING_GETSIZE in cells), but QUARTERED is one of the busy bits above, so none
    // gets here.
    CMessageBlock home(PMSG_PTTOPT_GETHOMEPOS, {0, 0});
    CPoint2D centre(m_Handle->GetPos());
    if (m_Handle->SendMessage(home) == 1)
        centre = CPoint2D(home.Param(0), home.Param(1));
    MatchRule rule[3];
    MakeCandidateRule(rule, true);
    HandlePtrList candidates;
    grid->CollectInRange(candidates, centre, rule[0], radius, m_Handle->GetHandleList(), false);

    // The range rule: a candidate counts only when the unit can strike it from where it stands or
    // from a place it may walk to, and a tethered unit only from within its tether round home, as
    // going there asks. Without it a held unit chose what it may not go to, again at every search.
    const Fixed tether = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETTETHERLENGTH, {}));
    const int32_t plane = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    MatchRule range;
    range.m_Mode = MM_ANDALL;
    range.m_Mode2 = MM2_CHECKATTACKPOSITION;
    range.m_QuestionerHID = m_Handle->GetHID();
    range.m_Player = m_Handle->GetHandleList();
    range.m_Target.m_PlaneIndex = plane;
    if (tether >= 0) {
        range.m_Target.m_Point = centre;
        range.m_Target.m_SearchPosition = tether;
    }
    const auto inRange = [&](CHandle& candidate) {
        if (plane < 0 || plane > kSearchLastPlane)
            return false;
        if (ownBuilding)
            return candidate.Match(range, m_Handle->GetHandleList(), nullptr);
        if (tether >= 0) {
            const Fixed d = std::max<Fixed>(0, WrapSub(candidate.GetDistanceToPos(centre), m_Handle->GetColRadius()));
            if (max < WrapSub(d, tether) || WrapAdd(d, tether) < min)
                return false;
        }
        // Buildings are approached by their outline, not from attack positions round their centre.
        if (candidate.HasProperty(PROPERTY_BUILDING, false))
            return true;
        const Fixed candidateRadius = candidate.GetColRadius();
        range.m_Target.m_MaxRange = WrapAdd(max, candidateRadius);
        range.m_Target.m_MinRange = min > 0 ? WrapAdd(min, candidateRadius) : min;
        return candidate.Match(range, m_Handle->GetHandleList(), nullptr);
    };
    Fixed low = min, high = max;
    if (ownBuilding) {
        low = HasFightFar() ? std::max<Fixed>(0, WrapSub(min, m_Handle->GetColRadius())) : 0;
        high = HasFightFar() ? WrapSub(max, m_Handle->GetColRadius()) : 0;
    }
    // Per class in collection order: the first strictly smaller score wins, a score of 0 at once.
    CHandle* best = nullptr;
    Fixed bestDistance = 0;
    int32_t bestClass = -1;
    std::vector<int32_t> classes(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        classes[i] = PriorityClassOf(*candidates[i]);
    for (int32_t c = 0; c < static_cast<int32_t>(m_Priorities.size()) && !best; ++c) {
        std::optional<Fixed> bestScore;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (classes[i] != c)
                continue;
            CHandle* candidate = candidates[i];
            if (candidate->HasStatus(STATUS_QUARTERED))
                if (CHandle* b = candidate->GetQuarterParent())
                    candidate = b;
            if (candidate == m_Handle)
                continue;
            const Fixed d = ownBuilding ? ownBuilding->GetDistanceToHandle(*candidate)
                                        : candidate->GetDistanceToPos(CPoint2D(m_Handle->GetPos()));
            Fixed score = d < low ? WrapSub(low, d) : (d > high ? WrapSub(d, high) : 0);
            if (candidate->HasStatus(STATUS_ONWALL) != m_Handle->HasStatus(STATUS_ONWALL))
                score = WrapAdd(d, kSearchWallPenalty);
            // The range rule (a path search) only for a candidate that would win.
            if ((bestScore && score >= *bestScore) || !inRange(*candidate))
                continue;
            bestScore = score;
            best = candidate;
            bestDistance = d;
            if (score == 0)
                break;
        }
        if (best)
            bestClass = c;
    }
    if (best && current && currentClass >= 0) {
        if (best == current || currentClass < bestClass)
            return false;
        if (currentClass == bestClass) {
            const Fixed currentDistance = current->GetDistanceToPos(CPoint2D(m_Handle->GetPos()));
            if (stubbornness == 2 || WrapSub(currentDistance, kSearchOneCell) < bestDistance)
                return false;
        }
    }
    bool started = false;
    if (best) {
        // TODO: a wall piece is replaced by the tower of its pattern once the pattern engine
        // answers the piece's pattern id.
        m_Handle->StopGroupCommand();
        const HID oldTarget = m_TargetHID;
        const bool oldAuto = m_AutomaticTarget, oldLast = m_LastTargetWasAutomatic;
        m_AutomaticTarget = m_LastTargetWasAutomatic = true;
        m_TargetHID = best->GetHID();
        started = GoToTarget(0);
        if (!started && !IsNoHID(oldTarget)) {
            m_TargetHID = oldTarget;
            m_AutomaticTarget = oldAuto;
            m_LastTargetWasAutomatic = oldLast;
            GoToTarget(0);
        }
    }
    if (IsNoHID(m_TargetHID) && !started && !m_Handle->HasStatus(STATUS_QUARTERED))
        RestoreAggressiveness();
    return started;
}
