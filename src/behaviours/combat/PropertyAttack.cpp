/*
 * Runs a unit's attack from the order to the last blow. An order or an automatic choice sets
 * m_TargetHID, GoToTarget sends the unit walking, TargetReached issues the blow or shot, and
 * AttackDone looks for another target or strikes the same one again. Walks, blows and animations
 * report back by messages and timers, so m_TargetHID and m_Status carry the attack from one call
 * to the next. Stop ends it and resets that state. Aggressiveness and stubbornness decide whether
 * a unit under attack may turn on its attacker.
 */
#include "behaviours/combat/PropertyAttack.h"

#include "behaviours/combat/AttackSearchQueue.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameServices.h"
#include "objects/AttackModeMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "game/GameEngineTypes.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "path/AttackGroup.h"
#include "path/GroupManager.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint32_t kAttackKeyMatch = 180001;
constexpr uint32_t kAttackKeyShootTolerance = 180002;
constexpr uint32_t kAttackKeyStartAnim = 180003;
constexpr uint32_t kAttackKeyEndAnim = 180004;
constexpr int32_t kAttackShootToleranceCode = 0x80011;
constexpr int32_t kAttackFightFarCode = 0x100011;
// Shared by the timers this behaviour starts: the delayed match-bit update and the ends of the
// start and end animations.
constexpr int32_t kAttackTimerGroup = 128;
constexpr float kAttackAnimSpeed = 128.0f;
constexpr int32_t kAttackHudModeFlag = 32;
constexpr int32_t kAttackLabelEnd = 1;
constexpr int32_t kAttackMaxStubbornness = 4;
constexpr int32_t kAttackUpdateMatchBitsDelay = 100;
// Status bits of a unit busy with something else (it neither searches nor switches targets).
constexpr uint32_t kAttackBusyStatus = 0xF9EE07EC;
// Set by AttackDone when the same target is to be struck again; GoToTarget then lets a near
// fighter who still stands in reach of a building skip the walk.
constexpr int32_t kAttackWalkFlagRestart = 0x1000;
// An attack order names its target (and walk flags), or a point after them.
constexpr int32_t kAttackOrderTargetParams = 2;
// Orders passed on to formation members are one parameter longer, so 2 becomes 3 and 5 becomes 6.
// The code tells an original from a copy by this count alone, so a new order form must not use 3
// or 6 parameters.
constexpr int32_t kAttackOrderPointParams = 5;
// Unit classes of PMSG_ATTACK_GETUNITCLASS by match bit, first hit wins.
struct AttackUnitClass {
    // Stored 8 bits lower than in m_MatchInt: the entry 0x40 is tested there as 0x4000.
    int32_t bits;
    int32_t answer;
};
// The order is the priority and is not sorted by bit. A unit with both the 0x100 and the 0x40
// entry answers 0x20000000, because that row comes first.
constexpr AttackUnitClass kAttackUnitClasses[] = {
    {0x100, 0x20000000}, {0x40, 0x10000000}, {0x80, 0x30000000}, {0x200, 0x40000000}, {0x400, 0x50000000},
};
constexpr int32_t kAttackMountedClass = 0x30000000;
constexpr Fixed kAttackFindToPointRange = -200 * 4096;
} // namespace

CPropertyAttack::CPropertyAttack(CHandle* owner) : CProperty(owner)
{
    CHandleManager* hm = owner ? owner->GetHandleManager() : nullptr;
    const int32_t list = owner ? owner->GetHandleList() : 0;
    CAttackModeMsg mode;
    // Without a handle manager, or for a list beyond the players, fight mode 0 is used. The
    // message turns the mode into aggressiveness, attack mode and stubbornness, in the parameter
    // order that SetAttackMode reads.
    mode.SetAttackMode(hm && list < HANDLE_LIST_PLAYER_COUNT ? hm->Players().GetPlayerFightMode(list) : 0, false);
    m_Aggressiveness = mode.GetBlock()->Param(0);
    m_AttackMode = mode.GetBlock()->Param(1);
    m_Stubbornness[0] = mode.GetBlock()->Param(2);
    // Units start at different points of the search interval, so they do not all come due in the
    // same tick: HID 3100 starts at 3100 % 1500 = 100. The unsigned cast keeps the remainder from
    // being negative when the id has its top bit set.
    m_SearchCounter = owner ? static_cast<int32_t>(static_cast<uint32_t>(owner->GetHID()) % SEARCH_INTERVAL_MS) : 0;
}

CPropertyAttack::~CPropertyAttack()
{
    // The search queue holds ids, not pointers, so the entry has to be taken out here or it would
    // outlive this behaviour.
    if (m_Handle && m_Handle->GetHandleManager())
        m_Handle->GetHandleManager()->GetSearchQueue().Remove(m_Handle->GetHID());
}

bool CPropertyAttack::SerializeMembers(CTextArchive& a)
{
    // m_Priorities is not saved, being a derived list that GoToTarget has built again before it
    // asks for a priority class.
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    a.MemberInt("m_AttackMode", m_AttackMode, 0);
    a.MemberInt("m_Aggressiveness", m_Aggressiveness, 0);
    a.MemberIntArray("m_Stubbornness", m_Stubbornness, 3, 0);
    a.MemberInt("m_RestoreAttackMode", m_RestoreAttackMode, 0);
    a.MemberInt("m_RestoreAggressiveness", m_RestoreAggressiveness, 0);
    a.MemberInt("m_RestoreStubbornness", m_RestoreStubbornness, 0);
    a.MemberInt("m_BackupRestoreAttackMode", m_BackupRestoreAttackMode, 0);
    a.MemberInt("m_BackupRestoreAggressiveness", m_BackupRestoreAggressiveness, 0);
    a.MemberInt("m_BackupRestoreStubbornness", m_BackupRestoreStubbornness, 0);
    a.MemberInt("m_SearchCounter", m_SearchCounter, 0);
    a.MemberBool("m_AutomaticTarget", m_AutomaticTarget, 0);
    a.MemberBool("m_LastTargetWasAutomatic", m_LastTargetWasAutomatic, 0);
    a.MemberInt("m_Status", m_Status, 0);
    a.MemberInt("m_ShootTolerance", m_ShootTolerance, 0);
    a.MemberAnimList("m_StartAttackAnim", m_StartAttackAnim, 0);
    a.MemberAnimList("m_EndAttackAnim", m_EndAttackAnim, 0);
    a.MemberBool("m_AttackWasStarted", m_AttackWasStarted, 0);
    a.MemberBool("m_IsBusy", m_IsBusy, 0);
    return true;
}

bool CPropertyAttack::SerializeChecksumMembers(CTextArchive& a)
{
    // A subset of the saved members: the backup settings, the animation lists,
    // m_LastTargetWasAutomatic, m_AttackWasStarted and m_IsBusy do not count towards the checksum.
    // The order also differs from SerializeMembers, so the two lists cannot simply be merged.
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    a.MemberInt("m_AttackMode", m_AttackMode, 0);
    a.MemberInt("m_RestoreAttackMode", m_RestoreAttackMode, 0);
    a.MemberInt("m_Aggressiveness", m_Aggressiveness, 0);
    a.MemberInt("m_RestoreAggressiveness", m_RestoreAggressiveness, 0);
    a.MemberIntArray("m_Stubbornness", m_Stubbornness, 3, 0);
    a.MemberInt("m_RestoreStubbornness", m_RestoreStubbornness, 0);
    a.MemberInt("m_SearchCounter", m_SearchCounter, 0);
    a.MemberBool("m_AutomaticTarget", m_AutomaticTarget, 0);
    a.MemberInt("m_Status", m_Status, 0);
    a.MemberInt("m_ShootTolerance", m_ShootTolerance, 0);
    return true;
}

void CPropertyAttack::ReadTypeValues(const CValueArray* values)
{
    if (values) {
        // Must come first: it replaces the whole of m_MatchInt, which the shoot tolerance test
        // below reads and whose far-fight bits are set again at the end.
        if (values->Lookup(kAttackKeyMatch))
            m_MatchInt = values->GetInt(kAttackKeyMatch);
        // -1 stands for no tolerance, either because the type lacks the match bits or because it
        // has no such value.
        m_ShootTolerance = HasMatchBits(kAttackShootToleranceCode) && values->Lookup(kAttackKeyShootTolerance)
                               ? values->GetInt(kAttackKeyShootTolerance)
                               : -1;
        if (values->Lookup(kAttackKeyStartAnim))
            m_StartAttackAnim.Parse(values->GetString(kAttackKeyStartAnim));
        if (values->Lookup(kAttackKeyEndAnim))
            m_EndAttackAnim.Parse(values->GetString(kAttackKeyEndAnim));
    }
    // Runs even without type values, since these bits follow from the far-fight behaviour and not
    // from the data.
    if (HasFightFar())
        SetMatchBits(kAttackFightFarCode);
    else
        ClearMatchBits(kAttackFightFarCode);
}

bool CPropertyAttack::Init(const CValueArray* values, int32_t, bool skipCurrentLevel)
{
    ReadTypeValues(values);
    TakeCampaignExperience(skipCurrentLevel);
    // The far-fight bits depend on another behaviour, which may be added or switched on after this
    // Init. The delayed message works them out once more.
    AddTimer(kAttackUpdateMatchBitsDelay, CMessageBlock(PMSG_ATTACK_UPDATEMATCHBITS, {}), false, kAttackTimerGroup);
    return true;
}

void CPropertyAttack::TakeCampaignExperience(bool skipCurrentLevel)
{
    // Types 1201..1499 are not carried from level to level, even when they are heroes.
    constexpr GUID kNotCarriedFirst = 1201, kNotCarriedLast = 1499;
    const int32_t list = m_Handle->GetHandleList();
    const GUID guid = m_Handle->GetTypeGUID();
    IGameContext* engine = GameContextOf(m_Handle);
    IGameFrontEnd* frontEnd = engine ? engine->GetFrontEnd() : nullptr;
    // Only heroes of a player's list go on. All others return before the campaign record is read
    // or written.
    if (!frontEnd || list < 0 || list >= HANDLE_LIST_PLAYER_COUNT || (guid >= kNotCarriedFirst && guid <= kNotCarriedLast) ||
        !m_Handle->IsHero())
        return;
    int32_t rank = 0, experience = 0;
    // With no record, or in another game type, the hero starts from zero, and the zeros are also
    // written back below, replacing what was stored.
    if (!frontEnd->GetCampaignVar(static_cast<int>(guid), rank, experience, skipCurrentLevel) ||
        engine->GetGameType() != GAMETYPE_SINGLE_LEVEL) {
        rank = 0;
        experience = 0;
    }
    if (rank > 0)
        m_Handle->PromoteToRank(rank, false);
    // Set after the promotion, so the stored experience stands whatever the promotion did to that
    // value.
    if (experience > 0)
        m_Handle->GetValues().SetCurrent(VALUE_EXPERIENCE, experience);
    frontEnd->SetCampaignVar(static_cast<int>(guid), rank, experience);
}

void CPropertyAttack::OnEnable(bool on)
{
    // Only switching off touches the queue; switching on does not enter the unit for a search.
    if (!on && m_Handle->GetHandleManager())
        m_Handle->GetHandleManager()->GetSearchQueue().Remove(m_Handle->GetHID());
}

void CPropertyAttack::OnOwnerChange(HID oldHID, HID newHID)
{
    // The queue is keyed by HID, so a new id needs a new entry. It is added whether or not the old
    // id was waiting.
    if (CHandleManager* hm = m_Handle->GetHandleManager()) {
        hm->GetSearchQueue().Remove(oldHID);
        hm->GetSearchQueue().Add(newHID);
    }
}

std::string CPropertyAttack::toString()
{
    char text[96];
    std::snprintf(text, sizeof text, "Att: Stat=%d Agg=%d Stubb=%d/%d/%d Tgt=%x", m_Status, m_Aggressiveness,
                  m_Stubbornness[0], m_Stubbornness[1], m_Stubbornness[2], static_cast<unsigned>(m_TargetHID));
    return text;
}

bool CPropertyAttack::HasFightNear()
{
    CProperty* p = m_Handle->GetProperty(PROPERTY_FIGHT_NEAR);
    return p && p->IsEnabled();
}

bool CPropertyAttack::HasFightFar()
{
    CProperty* p = m_Handle->GetProperty(PROPERTY_FIGHT_FAR);
    return p && p->IsEnabled();
}

CHandle* CPropertyAttack::GetTarget(bool skipDying) const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    // Null when there is no target, when its object is gone, or, with skipDying, when it is dying.
    // Callers rely on this to notice that a target was lost between two messages.
    return hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, skipDying) : nullptr;
}

bool CPropertyAttack::IsBusyStatus(const CHandle& handle) const
{
    return (handle.GetStatus() & kAttackBusyStatus) != 0;
}

void CPropertyAttack::SetFighting(bool on)
{
    m_Handle->SetStatus(STATUS_FIGHTING, on);
    // Rider and mount carry the flag together, so that neither looks idle while the other fights.
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        if (CHandle* mount = m_Handle->GetLinkedHandle())
            mount->SetStatus(STATUS_FIGHTING, on);
}

bool CPropertyAttack::GetFightRange(Fixed& min, Fixed& max)
{
    CMessageBlock query;
    // Far fight wins when a unit has both. The range comes back in the parameters of the query,
    // which is why it is a named variable; -1 is left where nothing fills it in.
    if (HasFightFar())
        query = CMessageBlock(PMSG_FIGHTFAR_GETRANGE, {-1, -1});
    else if (HasFightNear())
        query = CMessageBlock(PMSG_FIGHTNEAR_GETRANGE, {-1, -1});
    else {
        // This is more than a failed query: the running attack is ended and its fault message
        // sent, so a caller must not go on using the target after false.
        Abort();
        return false;
    }
    m_Handle->SendMessage(query);
    min = query.Param(0);
    max = query.Param(1);
    return true;
}

int32_t CPropertyAttack::GetCurrentStubbornness()
{
    // A unit inside an obstacle gets the highest value, which keeps AttackHandle from redirecting
    // it before it is out.
    if (m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ISINOBSTACLE, {})) == 1)
        return kAttackMaxStubbornness;
    // The strongest slot counts. Slot 0 belongs to the attack mode, slot 1 lasts as long as the
    // target, slot 2 as long as the movement. {1, 3, 0} gives 3, which still allows a change of
    // target; a 4 in any slot forbids it.
    return std::max({m_Stubbornness[0], m_Stubbornness[1], m_Stubbornness[2]});
}

void CPropertyAttack::SetStubbornness(int32_t value, int32_t index, bool onlyRaise)
{
    if (index < 0 || index > 2)
        return;
    // With onlyRaise a 2 leaves a slot holding 3 as it is; without it the slot drops to 2.
    if (!onlyRaise || value > m_Stubbornness[index])
        m_Stubbornness[index] = value;
}

void CPropertyAttack::RestoreAggressiveness()
{
    // 0 means that nothing is stored, so a second call changes nothing.
    if (m_RestoreAggressiveness != 0) {
        m_Aggressiveness = m_RestoreAggressiveness;
        m_RestoreAggressiveness = 0;
    }
}

bool CPropertyAttack::OnOrder(const COrder& order)
{
    const int32_t id = order.m_Msg.Id();
    // A dead unit still takes the abort, so that its attack can be cleaned up.
    if (m_Handle->HasStatus(STATUS_DIED) && id != PMSG_ATTACK_ABORT)
        return false;
    switch (id) {
    case PMSG_ATTACK:
    case PMSG_ATTACK_AUTO:
        // Both messages must be in place before StartAttack, which can fail at once and send the
        // fault message through Abort.
        SetSuccessMessage(order);
        SetFaultMessage(order);
        StartAttack(order.m_Msg, id == PMSG_ATTACK_AUTO);
        return true;
    case PMSG_ATTACK_NOTREACHED:
        // Comes from a failed walk or from the timer Stop sets for the end animation. In the
        // second case the unit is busy: the animation lock is lifted here, and the Stop below
        // finishes what the first one put off.
        if (m_IsBusy) {
            m_IsBusy = false;
            m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        }
        Stop();
        return true;
    case PMSG_ATTACK_ABORT:
        Abort();
        return true;
    case PMSG_ATTACK_DONE:
        AttackDone();
        return true;
    default:
        return true;
    }
}

int32_t CPropertyAttack::HandleMessage(CMessageBlock& msg)
{
    if (m_Handle->HasStatus(STATUS_DIED) && msg.Id() != PMSG_ATTACK_ABORT)
        return -1;
    CHandleManager* hm = m_Handle->GetHandleManager();
    switch (msg.Id()) {
    case PMSG_ATTACK_REACHED:
        TargetReached(msg);
        return 0;
    case PMSG_ATTACK_SETATTACKMODE:
        SetAttackMode(msg);
        return 0;
    case PMSG_ATTACK_GETATTACKMODE:
        return m_AttackMode;
    case PMSG_ATTACK_GETUNITCLASS:
        // A mounted unit answers as such whatever its own match bits say.
        if (m_Handle->HasStatus(STATUS_ISMOUNTED))
            return kAttackMountedClass;
        for (const AttackUnitClass& c : kAttackUnitClasses)
            if (m_MatchInt & (c.bits << 8))
                return c.answer;
        return 0;
    case PMSG_ATTACK_ATTACKHANDLE: {
        const HID oldTarget = m_TargetHID;
        const bool oldAuto = m_AutomaticTarget, oldLast = m_LastTargetWasAutomatic;
        // A target that changed although the attack failed means that AttackHandle got as far as
        // the walk. The old target and its flags are put back and the unit is sent to it again. If
        // AttackHandle refused earlier, the target is unchanged and the current walk or fight goes
        // on undisturbed.
        if (!AttackHandle(msg.Param(0)) && m_TargetHID != oldTarget) {
            m_TargetHID = oldTarget;
            m_AutomaticTarget = oldAuto;
            m_LastTargetWasAutomatic = oldLast;
            GoToTarget(0);
        }
        return 0;
    }
    case PMSG_ATTACK_SETSTUBBORNNESS:
        // Value, slot, and optionally whether to raise only, which is the default. With fewer than
        // two parameters the message clears the movement slot instead.
        if (msg.Count() >= 2)
            SetStubbornness(msg.Param(0), msg.Param(1), msg.Count() >= 3 ? msg.Param(2) != 0 : true);
        else
            m_Stubbornness[2] = 0;
        return 0;
    case PMSG_ATTACK_HASFIGHTNEAR:
        return HasFightNear() ? 1 : 0;
    case PMSG_ATTACK_GETTARGET:
        msg.SetParam(0, m_TargetHID);
        return m_Status;
    case PMSG_ATTACK_GETMAXRANGE: {
        // Both queries start at -1, so a behaviour that does not answer loses to one that does,
        // and -1 is returned if neither does.
        CMessageBlock far(PMSG_FIGHTFAR_GETRANGE, {-1, -1});
        CMessageBlock near(PMSG_FIGHTNEAR_GETRANGE, {-1, -1});
        m_Handle->SendMessage(far);
        m_Handle->SendMessage(near);
        return std::max(far.Param(1), near.Param(1));
    }
    case PMSG_ATTACK_RESTOREAGGRESSIVENESS:
        RestoreAggressiveness();
        return 1;
    case PMSG_ATTACK_GETSTUBBORNNESS:
        return GetCurrentStubbornness();
    case PMSG_ATTACK_GETAGGRESSIVENESS:
        return m_Aggressiveness;
    case PMSG_ATTACK_RESTORESETTINGS:
        // A stored stubbornness of 0 marks the whole set as empty, and the current settings stay.
        if (m_RestoreStubbornness == 0)
            return 0;
        m_AttackMode = m_RestoreAttackMode;
        m_Aggressiveness = m_RestoreAggressiveness;
        m_Stubbornness[0] = m_RestoreStubbornness;
        m_Stubbornness[1] = m_Stubbornness[2] = 0;
        return 1;
    case PMSG_ATTACK_PROVOKE: {
        const bool exists = hm && !IsNoHID(msg.Param(0)) && hm->GetHandle(msg.Param(0), false);
        // Only level 3 is raised, to the 4 that AttackHandle demands before it lets a unit turn on
        // its attacker. The 3 is kept for RestoreAggressiveness. The answer only says whether the
        // named object exists, not whether the level changed.
        if (exists && m_Aggressiveness == 3) {
            m_RestoreAggressiveness = 3;
            m_Aggressiveness = 4;
        }
        return exists ? 1 : 0;
    }
    case PMSG_ATTACK_HASFIGHTFAR:
        return HasFightFar() ? 1 : 0;
    case PMSG_ATTACK_GETKILLABLETARGET: {
        CHandle* target = GetTarget(false);
        if (!target || !hm)
            return -1;
        CMessageBlock far(PMSG_FIGHTFAR_GETHITPOINTS, {m_TargetHID});
        CMessageBlock near(PMSG_FIGHTNEAR_GETHITPOINTS, {m_TargetHID});
        // The better of the two weapons has to cover all the hit points left: 40 against 40 names
        // the target, 40 against 41 answers -1.
        const int32_t best = std::max(m_Handle->SendMessage(far), m_Handle->SendMessage(near));
        // TODO: the hit points are weighed by a factor of the handle manager that nothing sets or
        // saves yet; 1.0 meanwhile.
        return best >= target->GetValues().GetCurrent(VALUE_HITPOINTS) ? m_TargetHID : -1;
    }
    case PMSG_ATTACK_RESTOREBACKUP:
        // Counterpart of the copy SetAttackMode takes when its fourth parameter is 1. The
        // temporary slots are cleared so that the restored value alone decides.
        m_AttackMode = m_BackupRestoreAttackMode;
        m_Aggressiveness = m_BackupRestoreAggressiveness;
        m_Stubbornness[0] = m_BackupRestoreStubbornness;
        m_Stubbornness[1] = m_Stubbornness[2] = 0;
        return 0;
    case PMSG_ATTACK_GETFIGHTRANGE: {
        Fixed min = 0, max = 0;
        if (!GetFightRange(min, max))
            return 0;
        msg.SetParam(0, min);
        msg.SetParam(1, max);
        return 1;
    }
    case PMSG_ATTACK_GETSHOOTTOLERANCE:
        return m_ShootTolerance;
    case PMSG_ATTACK_UPDATEMATCHBITS:
        if (HasFightFar())
            SetMatchBits(kAttackFightFarCode);
        else
            ClearMatchBits(kAttackFightFarCode);
        return 1;
    case PMSG_ATTACK_LEAVESEARCHQUEUE:
        if (hm)
            hm->GetSearchQueue().Remove(m_Handle->GetHID());
        return 1;
    case PMSG_ATTACK_ISAUTOMATICTARGET:
        return m_AutomaticTarget ? 1 : 0;
    case PMSG_ATTACK_WASAUTOMATICTARGET: {
        const int32_t mode = msg.Param(0);
        // Mode 0 answers 2 once the counter has reached the full interval: at 1500 the answer is
        // 2, at 1499 it is the flag. Mode 1 reads the flag and then clears it, so the answer must
        // be formed first.
        const int32_t answer = mode == 0 && m_SearchCounter >= SEARCH_INTERVAL_MS ? 2 : (m_LastTargetWasAutomatic ? 1 : 0);
        if (mode == 1)
            m_LastTargetWasAutomatic = false;
        return answer;
    }
    case PMSG_ATTACK_ISINSEARCHQUEUE:
        return hm && hm->GetSearchQueue().Contains(m_Handle->GetHID()) ? 1 : 0;
    default:
        // Orders sent as plain messages are carried out too, but the sender gets -1 whatever
        // becomes of them.
        OnOrder(COrder(msg));
        return -1;
    }
}

bool CPropertyAttack::StartAttack(const CMessageBlock& order, bool automatic)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return false;
    const HID hid = order.Param(0);
    CHandle* target = IsNoHID(hid) ? nullptr : hm->GetHandle(hid, true);
    // An order this short names no point to fall back on, so a missing or dying target ends it
    // before the formation hears of it.
    if (!target && order.Count() <= kAttackOrderTargetParams + 1)
        return false;
    PassOrderToFormation(order);
    if (!target) {
        if (order.Count() < kAttackOrderPointParams)
            return false;
        // World units become fixed-point cells with 4096 to the cell: 640 at a tile size of 256
        // gives 10240, which is 2.5 cells. The product needs 64 bits, as a coordinate of 600000
        // would already overflow 32. The lower bound of 1 prevents a division by zero.
        const auto cells = [](int32_t world, int32_t tile) {
            return static_cast<Fixed>(static_cast<int64_t>(world) * 4096 / std::max(1, tile));
        };
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_FINDTO, {cells(order.Param(2), hm->GetTileSize(0)),
                                                                    cells(order.Param(4), hm->GetTileSize(2)), -1,
                                                                    kAttackFindToPointRange, -1, 1}));
        return true;
    }
    // Checked only after the order was passed on, so the rest of the formation still attacks when
    // one member is itself the target.
    if (target->GetHID() == m_Handle->GetHID())
        return false;
    // TODO: a wall piece is replaced by the tower of its pattern once the pattern engine
    // answers the piece's pattern id.
    m_AutomaticTarget = automatic;
    m_LastTargetWasAutomatic = automatic;
    // Target and automatic flag are set before the walk because GoToTarget reads both; on failure
    // they are taken back.
    m_TargetHID = target->GetHID();
    if (!GoToTarget(order.Param(1))) {
        m_TargetHID = HID_INVALID;
        m_AutomaticTarget = false;
        return false;
    }
    return true;
}

void CPropertyAttack::PassOrderToFormation(const CMessageBlock& order) const
{
    // The members' copies carry one parameter more and are not passed on again: passed on,
    // every copy would come back to its sender and the formation would order itself for ever.
    if (order.Count() == kAttackOrderTargetParams + 1 || order.Count() == kAttackOrderPointParams + 1)
        return;
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CUnitGroup* group = hm->GetGroupManager().FindGroupOf(m_Handle);
    // Compares the kind as a range, so it depends on the battle formations standing next to each
    // other in the enumeration.
    if (!group || group->GetKind() < GROUP_FORMATION_LINE || group->GetKind() > GROUP_FORMATION_WEDGE ||
        !group->HasMember(m_Handle->GetHID()))
        return;
    CMessageBlock copy = CMessageBlock::WithCount(order.Id(), order.Count() + 1);
    for (int32_t i = 0; i < order.Count(); ++i)
        copy.SetParam(i, order.Param(i));
    // The group id is the extra parameter that marks the copy.
    copy.SetParam(order.Count(), group->GetID());
    const HID own = m_Handle->GetHID();
    for (const HID member : group->GetMembers())
        if (member != own)
            if (CHandle* unit = hm->GetHandle(member, false))
                unit->PostMessage(copy, true);
}

bool CPropertyAttack::GoToTarget(int32_t walkFlags)
{
    if (m_Handle->HasStatus(STATUS_DIVING))
        return false;
    CHandle* target = GetTarget(true);
    if (!target)
        return false;
    // A building is walked to by its parking lots; a unit quartered in one is not a building.
    const bool building = target->HasProperty(PROPERTY_BUILDING, true);
    // Only the walk is redirected to the quarters: m_TargetHID still names the unit inside, and
    // the later blow is aimed at it. The quarters must themselves belong to a priority class, and
    // the list has to be built before it is asked.
    if (target->HasStatus(STATUS_QUARTERED)) {
        CHandle* quarters = target->GetQuarterParent();
        BuildPriorityList();
        if (!quarters || PriorityClassOf(*quarters) < 0)
            return false;
        target = quarters;
    }
    // TODO: a siege engine attacking the crew of another engine attacks that engine once crews
    // are linked to their engines.
    Fixed min = 0, max = 0;
    if (!GetFightRange(min, max))
        return false;
    // Only targets the unit took automatically are bound to its home position; an ordered attack
    // may lead it any distance away. A negative tether means there is none.
    if (m_AutomaticTarget) {
        const Fixed tether = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETTETHERLENGTH, {}));
        if (tether >= 0) {
            CMessageBlock home(PMSG_PTTOPT_GETHOMEPOS, {0, 0});
            CPoint2D homePos(m_Handle->GetPos());
            if (m_Handle->SendMessage(home) == 1)
                homePos = CPoint2D(home.Param(0), home.Param(1));
            const Fixed d = std::max<Fixed>(0, WrapSub(target->GetDistanceToPos(homePos), m_Handle->GetColRadius()));
            // The unit can stand anywhere up to the tether from home. With d = 10 and tether 4 it
            // gets no nearer than 6, so a maximum range of 5 fails and 6 passes. With d = 1 and
            // tether 2 it gets no farther than 3, too close for a minimum range of 4.
            if (max < WrapSub(d, tether) || WrapAdd(d, tether) < min) {
                LogDebug("GotoTarget %x (%d, %d) is unreachable (%d away from home pos (%d,%d), tether %d, min goal "
                         "radius %d, max %d)\n",
                         static_cast<unsigned>(target->GetHID()), target->GetPosX(), target->GetPosZ(), d, homePos.m_x,
                         homePos.m_z, tether, min, max);
                Abort();
                return false;
            }
        }
    }
    walkFlags |= walking::WALKFLAG_ATTACK;
    if (m_AutomaticTarget)
        walkFlags |= walking::WALKFLAG_STUBBORN_FIRST;
    if (m_Handle->HasProperty(PROPERTY_ANIMAL, true))
        walkFlags |= walking::WALKFLAG_RUN;
    const bool near = HasFightNear();
    // The walk's stop gave the building's lot back, so the walk after a blow may choose a lot a
    // neighbour stands on, and that walk's failure would end an ordered attack beside the wall.
    // Whoever still stands in reach strikes again from where it is.
    if (near && building && (walkFlags & kAttackWalkFlagRestart) && !m_Handle->HasStatus(STATUS_MOVE)) {
        const Fixed d = target->GetDistanceToHandle(*m_Handle);
        if (d <= max && d >= WrapSub(min, m_Handle->GetColRadius())) {
            // Put into the state a finished walk would leave, since TargetReached is called
            // directly here and no walk order is issued.
            m_Status = ATTACK_WALKING;
            TargetReached(CMessageBlock(PMSG_ATTACK_REACHED, {0}));
            return true;
        }
    }
    // A near fighter walks to a building without a range, while every other case passes the
    // minimum and maximum distance to stop at.
    CMessageBlock walk = near && building
                             ? CMessageBlock(PMSG_PTTOPT_FINDTO, {target->GetHID(), m_ShootTolerance, walkFlags})
                             : CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT,
                                             {target->GetHID(), min, max, 0, m_ShootTolerance, walkFlags, 0, 0});
    // The parameter of the reached message, 0 for near and 1 for far, is how TargetReached learns
    // which weapon to use.
    COrder order(walk, CMessageBlock(PMSG_ATTACK_REACHED, {near ? 0 : 1}), m_Handle->GetHID(),
                 CMessageBlock(PMSG_ATTACK_NOTREACHED, {}), m_Handle->GetHID());
    // Status, queue and fighting flag are settled before the order goes out, so that a result
    // delivered during IssueOrder is not overwritten afterwards.
    m_Status = ATTACK_WALKING;
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->GetSearchQueue().Remove(m_Handle->GetHID());
    SetFighting(false);
    if (!m_Handle->IssueOrder(order)) {
        Abort();
        return false;
    }
    return true;
}

void CPropertyAttack::TargetReached(const CMessageBlock& msg)
{
    if (m_Handle->HasStatus(STATUS_SWIMMING)) {
        Abort();
        return;
    }
    // Looked up and tested again because time has passed: this runs at the end of the walk and,
    // with a start animation, a second time when that is over.
    CHandle* target = GetTarget(true);
    if (!target) {
        Stop();
        return;
    }
    // TODO: crews of armoured siege engines are refused to near fighters once crews exist.
    MatchRule vulnerable;
    vulnerable.m_Mode2 = MM2_ISVULNERABLEBYQUESTIONER;
    vulnerable.m_QuestionerHID = m_Handle->GetHID();
    if (!target->Match(vulnerable, m_Handle->GetHandleList(), nullptr)) {
        Stop();
        return;
    }
    CHandle* mount = m_Handle->GetLinkedHandle();
    // A far fighter can be in range while still moving, and a rider moves with its mount, so the
    // walk is ended before the blow is ordered.
    if (m_Handle->HasStatus(STATUS_MOVE) || (mount && mount->HasStatus(STATUS_MOVE)))
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {1}));
    const bool far = msg.Param(0) == 1;
    const CMessageBlock fight = far ? CMessageBlock(PMSG_FIGHTFAR_ATTACK, {m_TargetHID})
                                    : CMessageBlock(PMSG_FIGHTNEAR, {m_TargetHID});
    SetFighting(true);
    m_Status = ATTACK_FIGHTING;
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->GetSearchQueue().Remove(m_Handle->GetHID());
    // The start animation plays once per attack: m_AttackWasStarted stays set from blow to blow
    // until Stop clears it. Animation 0 means the type has none, and the fight begins at once.
    if (m_AttackWasStarted || m_StartAttackAnim.Get(0) == 0) {
        m_IsBusy = false;
        LogDebugFor(m_Handle->GetHID(), "Attacking %x\n", static_cast<unsigned>(m_TargetHID));
        m_Handle->IssueOrder(COrder(fight, CMessageBlock(PMSG_ATTACK_DONE, {}), HID_INVALID,
                                    CMessageBlock(PMSG_ATTACK_ABORT, {}), HID_INVALID));
        return;
    }
    const int32_t anim = m_StartAttackAnim.Get(0);
    m_Handle->SetAnimation(anim, kAttackAnimSpeed, false, true, false);
    m_IsBusy = true;
    m_AttackWasStarted = true;
    // The same message comes back when the animation reaches its end label, and with
    // m_AttackWasStarted now set it goes on to the fight. A negative label time is raised to 0, so
    // the attack does not hang.
    AddTimer(std::max(0, m_Handle->GetAnimationLabelTime(anim, kAttackLabelEnd)), msg, false, kAttackTimerGroup);
}

void CPropertyAttack::AttackDone()
{
    // Has to be idle before the attempts below, because AttackHandle refuses a unit that is still
    // fighting.
    m_Status = ATTACK_IDLE;
    SetFighting(false);
    CHandleManager* hm = m_Handle->GetHandleManager();
    // Enmity in either direction: nobody's animals count every player as their enemy while no
    // player counts them as its, and a hunter's quarry must be struck again until it falls.
    const int32_t own = m_Handle->GetHandleList();
    if (hm && !IsNoHID(m_TargetHID) &&
        (hm->GetFog().IsEnemy(own, HIDList(m_TargetHID)) || hm->GetFog().IsEnemy(HIDList(m_TargetHID), own))) {
        // The order is a preference: whoever struck this unit last, then a target found by
        // searching, then the old one again. Each step that succeeds has already started the next
        // walk, so nothing may follow it.
        const HID attacker = m_Handle->GetLastAttackerHID();
        if (!IsNoHID(attacker) && AttackHandle(attacker))
            return;
        if (SearchTarget())
            return;
        if (GoToTarget(kAttackWalkFlagRestart))
            return;
    }
    Stop();
}

void CPropertyAttack::Stop()
{
    // With an end animation the stop takes two passes. This one only plays it and leaves target
    // and status alone; clearing m_AttackWasStarted makes the second pass, started by the timer's
    // message, skip this block and do the real cleanup.
    if (m_AttackWasStarted && m_EndAttackAnim.Get(0) != 0) {
        const int32_t anim = m_EndAttackAnim.Get(0);
        m_Handle->SetAnimation(anim, kAttackAnimSpeed, false, true, false);
        m_IsBusy = true;
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        m_AttackWasStarted = false;
        AddTimer(std::max(0, m_Handle->GetAnimationLabelTime(anim, kAttackLabelEnd)), CMessageBlock(PMSG_ATTACK_NOTREACHED, {}),
                 false, kAttackTimerGroup);
        return;
    }
    m_Status = ATTACK_IDLE;
    SetFighting(false);
    m_Stubbornness[1] = 0;
    // Must be read before m_TargetHID is cleared. If the target is gone, dying or without hit
    // points, the counter jumps to the full interval instead of having to build up again;
    // otherwise it keeps its value.
    CHandle* old = GetTarget(false);
    if (!old || old->HasStatus(STATUS_DIED) || old->GetValues().GetCurrent(VALUE_HITPOINTS) <= 0)
        m_SearchCounter = SEARCH_INTERVAL_MS;
    m_TargetHID = HID_INVALID;
    m_AutomaticTarget = false;
    m_AttackWasStarted = false;
    // Both fight behaviours are told, as either may have a shot or a timer pending that would
    // otherwise strike after the attack has ended.
    m_Handle->SendMessage(CMessageBlock(PMSG_FIGHTFAR_ABORT, {}));
    m_Handle->SendMessage(CMessageBlock(PMSG_FIGHTNEAR_ABORTTIMERS, {}));
}

bool CPropertyAttack::Abort()
{
    // The fault message follows at once, even if Stop has only begun the end animation.
    Stop();
    SendFaultMessage();
    LogDebug("Attack: Abbruch\n");
    return true;
}

bool CPropertyAttack::AttackHandle(HID hid)
{
    // True without a new target: a carrying unit does not react, and the caller is not to treat
    // that as a failed attack.
    if (m_Handle->HasStatus(STATUS_CARRIING))
        return true;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* candidate = hm && !IsNoHID(hid) ? hm->GetHandle(hid, true) : nullptr;
    if (!candidate || hid == m_TargetHID || m_Status == ATTACK_FIGHTING || GetCurrentStubbornness() > 3)
        return false;
    MatchRule rule[3];
    MakeCandidateRule(rule, false);
    if (!candidate->Match(rule[0], m_Handle->GetHandleList(), nullptr))
        return false;
    // A unit whose target has the attack behaviour stays with it. It turns on the attacker only
    // when it has no living target or one without that behaviour.
    if (CHandle* current = GetTarget(true)) {
        MatchRule fighter;
        fighter.m_Mode = MM_ANDALL | MM_CHECKPROPERTY;
        fighter.m_Mode2 = MM2_DONOTIGNOREQUARTEREDUNITS;
        fighter.m_PropertyId = PROPERTY_ATTACK;
        if (current->Match(fighter, m_Handle->GetHandleList(), nullptr))
            return false;
    }
    // Exactly level 4 is required, which a unit at level 3 reaches through PMSG_ATTACK_PROVOKE.
    if (m_Aggressiveness != 4 || IsBusyStatus(*m_Handle))
        return false;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
        if (CHandle* mount = m_Handle->GetLinkedHandle(); mount && IsBusyStatus(*mount))
            return false;
    // Overwrites the old target before the walk is known to work; PMSG_ATTACK_ATTACKHANDLE saves
    // the old values and puts them back on failure.
    m_TargetHID = hid;
    m_AutomaticTarget = m_LastTargetWasAutomatic = true;
    return GoToTarget(0);
}

void CPropertyAttack::SetAttackMode(const CMessageBlock& msg)
{
    // The copy has to be taken before the new values are written below.
    if (msg.Param(3) == 1) {
        m_BackupRestoreAggressiveness = m_Aggressiveness;
        m_BackupRestoreAttackMode = m_AttackMode;
        m_BackupRestoreStubbornness = m_Stubbornness[0];
    } else {
        // The restored level is overwritten right away; what remains is that the stored one is
        // cleared, so a later restore cannot replace the new setting.
        RestoreAggressiveness();
    }
    m_Aggressiveness = msg.Param(0);
    m_Stubbornness[0] = msg.Param(2);
    const int32_t mode = msg.Param(1);
    if (mode != m_AttackMode) {
        m_AttackMode = mode;
        // The toolbar shows the selected unit's mode.
        m_Handle->RefreshHudIfSelected(kAttackHudModeFlag);
    }
    if (IsNoHID(m_TargetHID))
        return;
    // In modes 1 and 2 an ordered target is kept and approached afresh, while an automatic one is
    // given up. Mode 0 gives up both, and any other mode leaves the running attack alone.
    if ((mode == 1 || mode == 2) && !m_AutomaticTarget) {
        // Kept aside because Stop can clear m_TargetHID, which GoToTarget needs.
        const HID target = m_TargetHID;
        Stop();
        m_TargetHID = target;
        if (!GoToTarget(0))
            m_TargetHID = HID_INVALID;
    } else if (mode == 0 || mode == 1 || mode == 2) {
        Abort();
    }
}

void CPropertyAttack::DoGameTick(int32_t ms)
{
    // The temporary stubbornness slots expire here, before the search below, so that the search
    // does not meet values whose reason has passed.
    if (!GetTarget(true))
        m_Stubbornness[1] = 0;
    CHandle* mount = m_Handle->GetLinkedHandle();
    if (!m_Handle->HasStatus(STATUS_MOVE) && !(mount && mount->HasStatus(STATUS_MOVE)))
        m_Stubbornness[2] = 0;
    SearchTurn(ms);
    if (m_Status != ATTACK_IDLE)
        if (CHandleManager* hm = m_Handle->GetHandleManager())
            if (!IsNoHID(m_TargetHID) && HIDList(m_TargetHID) == hm->GetLocalPlayer())
                hm->Tick().AddAttackPoints(m_Handle->GetValues().GetMax(VALUE_HITPOINTS));
    ProcessEvents(ms);
}

bool CPropertyAttack::CheckLoaded(const CHandleManager& manager) const
{
    // The target is any object a player or a search named, gone since too.
    const bool target = CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::Any);
    return CProperty::CheckLoaded(manager) && target;
}
