/*
 * Runs a sap as a small state machine driven by messages, timers and the game tick. Start stores
 * the target and sends the unit walking; DigIn begins the digging once it is near enough, and a
 * timed message then puts it underground. From there each tick shortens m_SappingDistance, and
 * Arrive settles the outcome by m_Type, which Marker may have turned to DISCOVERED on the way. The
 * target is kept as a HID and looked up anew at each stage, so a sap whose target is gone is
 * stopped.
 */
#include "behaviours/walls/PropertySapping.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "world/CastleLots.h"

#include <algorithm>

namespace {
constexpr uint32_t kSapMatchValue = 530001;
constexpr uint32_t kSapDigInAnimValue = 530002;
constexpr uint32_t kSapDieAnimValue = 530004;
constexpr uint32_t kSapSpeedValue = 530005;
constexpr int32_t kSapUnderground = 0x134;
constexpr int32_t kSapTimerGroup = 128;
constexpr float kSapAnimSpeed = 128.0f;
constexpr int32_t kSapLabelEnd = 1;
// A quarter of a tile at 4096 units a tile: the sap ends this far before the target's position.
constexpr Fixed kSapShortOfTarget = 1024;
constexpr int32_t kSapMarkerSpacing = 1000;
constexpr int32_t kSapRadiusFactor = 4;
constexpr int32_t kSapHudFlag = 512;
constexpr GUID kSapListeningPost = 9111;
constexpr GUID kSapNationStep = 400;
constexpr uint32_t kSapDiscoveryValue = 114;
constexpr int32_t kSapDiscoveryDice = 3000;
constexpr int32_t kSapInfoFound = 242, kSapInfoDiscoveredOwn = 244, kSapInfoDiscoveredTarget = 243;
constexpr uint32_t kSapInfoFlags = 0x10000;
constexpr int32_t kSapAllHitpoints = -100;
constexpr Fixed kSapNoDirection = -819200; // Fixed(-200)
constexpr int32_t kSapGateLockSeconds = 60;
} // namespace

// Puts the behaviour back to idle with no target. Without type values the animations come from
// empty text and the numbers are 0, which StepPerTick and DiscoveryDelayMs treat as one second per
// tile.
bool CPropertySapping::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    const auto text = [values](uint32_t key) { return values && values->Lookup(key) ? values->GetString(key) : std::string(); };
    m_DigInAnim.Parse(text(kSapDigInAnimValue));
    m_DieAnim.Parse(text(kSapDieAnimValue));
    m_MatchInt = values ? values->GetInt(kSapMatchValue) : 0;
    m_Status = IDLE;
    m_Target = 0;
    m_Type = 0;
    m_SappingDistance = 0;
    m_SecondPerTiles = values ? values->GetInt(kSapSpeedValue) : 0;
    m_entdeckt = false;
    // Being underground has no field of its own: IsUnderground reads these bits, so they must
    // start cleared.
    ClearMatchBits(kSapUnderground);
    return true;
}

std::string CPropertySapping::toString()
{
    return std::string("CPropertySapping, inSappe? ") + (IsUnderground() ? "true" : "false");
}

bool CPropertySapping::IsUnderground() const { return HasMatchBits(kSapUnderground); }

// At 3 seconds per tile a tick covers 4096 / 30 = 136 units. At 500 seconds the division gives 0
// and is raised to 1. The 64-bit product keeps huge type values from overflowing.
Fixed CPropertySapping::StepPerTick(int32_t secondsPerTile)
{
    // At least a unit a tick: every sap ends.
    return static_cast<Fixed>(std::max<int64_t>(4096 / (int64_t(std::max(secondsPerTile, 1)) * 10), 1));
}

// Takes a quarter of the time per tile for each tile left: 4 seconds and a distance of 8192 give 4
// * 8192 * 1000 / 4096 / 4 = 2000 ms. A negative distance counts as 0, and the result is capped at
// INT32_MAX.
int32_t CPropertySapping::DiscoveryDelayMs(int32_t secondsPerTile, Fixed distance)
{
    // The product passes 64 bits for absurd type values.
    const unsigned __int128 ms = static_cast<unsigned __int128>(std::max(secondsPerTile, 1)) *
                                 static_cast<unsigned __int128>(std::max(distance, 0)) * 1000u / 4096u / 4u;
    return ms > static_cast<unsigned __int128>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(ms);
}

// Null when no target is set or the lookup finds none; the callers here test for it before going
// on.
CHandle* CPropertySapping::Target() const
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    return manager && m_Target != 0 ? manager->GetHandle(HID(m_Target), false) : nullptr;
}

// DIG_IN, UNDERGROUND and ARRIVE are also sent by this class to itself, through the walking order
// and its timers, so the ids must stay wired to these methods.
int32_t CPropertySapping::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_SAPPING_START:
        Start(msg.Param(0), msg.Param(1));
        return 0;
    case PMSG_SAPPING_DIG_IN:
        return DigIn();
    case PMSG_SAPPING_UNDERGROUND:
        Underground();
        return 0;
    case PMSG_SAPPING_ARRIVE:
        return Arrive();
    case PMSG_SAPPING_GET_DIE_ANIM:
        return m_DieAnim.Get(0);
    default:
        return 0;
    }
}

void CPropertySapping::Start(HID target, int32_t type)
{
    m_Target = static_cast<int32_t>(target);
    m_Type = type;
    const CHandle* t = Target();
    if (!t)
        return;
    // The place is remembered at the start, and the range test in DoGameTick measures the walk
    // against it.
    m_TargetPos = t->GetPos();
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {m_Target, -1, 1}),
                                CMessageBlock(PMSG_SAPPING_DIG_IN, {}), m_Handle->GetHID(), std::nullopt, HID_INVALID));
    m_Status = WALKING;
    m_entdeckt = false;
}

// Only a walk is given up. A sapper digging in or already underground keeps its status, so its sap
// goes on.
bool CPropertySapping::Abort()
{
    if (m_Status == WALKING)
        m_Status = IDLE;
    return true;
}

void CPropertySapping::SetUnderground(bool on)
{
    // Keeps the scaling paired: a radius of 100 becomes 400 on the way down and 100 again on the
    // way up. A second call with the same value would otherwise multiply or divide twice.
    if (on == IsUnderground())
        return;
    if (on) {
        SetMatchBits(kSapUnderground);
        m_Handle->SetColRadius(WrapMul(m_Handle->GetColRadius(), kSapRadiusFactor));
        m_Handle->SetColWarnRadius(WrapMul(m_Handle->GetColWarnRadius(), kSapRadiusFactor));
    } else {
        ClearMatchBits(kSapUnderground);
        m_Handle->SetColRadius(m_Handle->GetColRadius() / kSapRadiusFactor);
        m_Handle->SetColWarnRadius(m_Handle->GetColWarnRadius() / kSapRadiusFactor);
    }
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, on);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETCANMOVE, {on ? 0 : 1}));
    if (CHandleManager* manager = m_Handle->GetHandleManager(); manager && m_Handle->IsSelected())
        manager->GetEconomy().RefreshHud(m_Handle->GetHandleList(), kSapHudFlag);
}

void CPropertySapping::Stop()
{
    SetUnderground(false);
    m_Status = IDLE;
}

int32_t CPropertySapping::DigIn()
{
    // The walk has to end before the unit turns to the target and digs in.
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_ABORT, {}));
    const CHandle* target = Target();
    if (!target) {
        Stop();
        return -1;
    }
    m_Handle->SetDirection(CPoint2D(m_Handle->GetPos()).AngleTo(target->GetPos()));
    const int32_t anim = m_DigInAnim.Get(0);
    m_Handle->SetAnimation(anim, kSapAnimSpeed, true, false, false);
    // Underground is to follow when the animation reaches its end label. DoGameTick has no branch
    // for DIGGING_IN, so this message is what moves the sap on.
    AddTimer(m_Handle->GetAnimationLabelTime(anim, kSapLabelEnd), CMessageBlock(PMSG_SAPPING_UNDERGROUND, {}), false,
             kSapTimerGroup);
    SetUnderground(true);
    m_Status = DIGGING_IN;
    Logger().InfoObject(m_Handle->GetHID(), "Mineur gr\xE4" "bt sich ein\n");
    return 0;
}

void CPropertySapping::Underground()
{
    m_Status = UNDERGROUND;
    // Kept for the COME_OUT end, where Arrive gives the sapper back the hit points it went down
    // with.
    m_HitPointsBeforeSapping = m_Handle->GetValues().GetCurrent(VALUE_HITPOINTS);
    const CHandle* target = Target();
    if (!target) {
        Stop();
        return;
    }
    // Measured from where the sapper went down: 9216 units to the target leave a sap of 8192, two
    // tiles.
    m_SappingDistance = PointDistance(m_Handle->GetPos(), target->GetPos()) - kSapShortOfTarget;
}

void CPropertySapping::Marker()
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    IGameContext* game = GameContextOf(m_Handle);
    const CHandle* target = Target();
    // A sap already discovered is not rolled for again, so just one failure timer is started.
    if (m_Type == DISCOVERED || !target || !manager || !game)
        return;
    const int32_t list = target->GetHandleList();
    const CPlayer* player = game->GetPlayer(list);
    // The post's GUID depends on the nation of the target's owner: nation 2 gives 9111 + 2 * 400 =
    // 9911. Without a player nation 0 is used.
    const GUID post = kSapListeningPost + kSapNationStep * (player ? player->GetNationID() : 0);
    if (manager->GetGuidGroups().GetGuidCount(list, post) < 1)
        return;
    // The owner is told once per sap, at the first marker within reach of a listening post,
    // whether or not the roll below succeeds.
    if (!m_entdeckt) {
        m_entdeckt = true;
        if (manager->GetLocalPlayer() == list)
            manager->GetEconomy().Feedback().ShowInfoMessageAtCell(kSapInfoFound, m_Handle->GetRasterPos().x,
                                                                   m_Handle->GetRasterPos().y, kSapInfoFlags);
    }
    // The config value wins against remainders from 0 up to itself: 300 wins on 301 of 3000, about
    // one marker in ten.
    if (manager->GetConfigStore().GetConfigValue(list, post, kSapDiscoveryValue) >= game->NextRandom() % kSapDiscoveryDice) {
        AddTimer(DiscoveryDelayMs(m_SecondPerTiles, m_SappingDistance), CMessageBlock(PMSG_SAPPING_ARRIVE, {}), false,
                 kSapTimerGroup);
        m_Type = DISCOVERED;
        Logger().InfoObject(m_Handle->GetHID(), "Sappe entdeckt\n");
    }
}

void CPropertySapping::DoGameTick(int32_t ms)
{
    if (m_Handle->HasStatus(STATUS_DIED))
        return;
    if (m_Status == WALKING) {
        // Weapon range is compared in quarter tiles: a distance of 6144 gives 4 * 6144 / 4096 = 6,
        // so a range of 6 is enough to dig in.
        const int64_t quarters = (4 * int64_t(PointDistance(m_Handle->GetPos(), m_TargetPos))) >> 12;
        if (m_Handle->GetValues().GetCurrent(VALUE_WEAPON_RANGE) >= quarters)
            DigIn();
    } else if (m_Status == UNDERGROUND) {
        const Fixed before = m_SappingDistance;
        m_SappingDistance -= StepPerTick(m_SecondPerTiles);
        if (!Target()) {
            Stop();
        } else {
            // A marker is due when the remaining distance passes a multiple of 1000: from 2100 to
            // 1964 the quotient drops from 2 to 1. Division rounds towards zero, so the last step
            // below 0 gives none.
            if (before / kSapMarkerSpacing != m_SappingDistance / kSapMarkerSpacing)
                Marker();
            if (m_SappingDistance < 1) {
                if (m_Type == BLOW_UP) {
                    Arrive();
                } else {
                    const int32_t anim = m_DieAnim.Get(0);
                    m_Handle->SetAnimation(anim, kSapAnimSpeed, true, false, false);
                    AddTimer(m_Handle->GetAnimationLabelTime(anim, kSapLabelEnd), CMessageBlock(PMSG_SAPPING_ARRIVE, {}),
                             false, kSapTimerGroup);
                    // Set to idle so that the next tick doesn't start the closing animation again;
                    // the timer brings Arrive.
                    m_Status = IDLE;
                }
            }
        }
    }
    ProcessEvents(ms);
}

int32_t CPropertySapping::Arrive()
{
    CHandle* target = Target();
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!target || !manager) {
        Stop();
        return -1;
    }
    // The sapper's own HID goes along with both hit point messages.
    const int32_t own = static_cast<int32_t>(m_Handle->GetHID());
    m_Status = IDLE;
    if (m_Type == BLOW_UP) {
        Logger().InfoObject(m_Handle->GetHID(), "Sappe gesprengt unter %d\n", m_Target);
        target->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {kSapAllHitpoints, own}));
        m_Handle->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {kSapAllHitpoints, own}));
        return 0;
    }
    if (m_Type == COME_OUT) {
        target->SendMessage(CMessageBlock(PMSG_PATTERN_GATE_OPEN, {kSapGateLockSeconds}));
        m_Handle->SetPosition(target->GetPos(), true, false);
        // Damage taken underground is undone here, before the unit surfaces.
        m_Handle->GetValues().SetCurrent(VALUE_HITPOINTS, m_HitPointsBeforeSapping);
        SetUnderground(false);
        const CCastleLots& lots = manager->Castle().Lots();
        const CastleLot* lot = lots.GetLot(lots.FindSlotOf(m_Handle->GetHandleList()));
        // Sends the sapper on into the castle, if its owner's lot has a planner. An origin of
        // (100, 100) with 40 columns and 30 rows gives the goal (160, 55).
        if (lot && lot->planner)
            m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_FINDTO_RUN,
                                                {IntToFixed(lot->originX + lot->planner->GetColumns() * 3 / 2),
                                                 IntToFixed(lot->originZ - lot->planner->GetRows() * 3 / 2), -1,
                                                 kSapNoDirection, -1, 1}));
        return 0;
    }
    const int32_t local = manager->GetLocalPlayer();
    // Reached when the sap neither blows up nor comes out. The local player gets a message only as
    // owner of the sapper or of the target; the sapper then loses all hit points and the target
    // none.
    const int32_t info = local == m_Handle->GetHandleList() ? kSapInfoDiscoveredOwn
                         : local == target->GetHandleList() ? kSapInfoDiscoveredTarget
                                                             : 0;
    if (info != 0)
        manager->GetEconomy().Feedback().ShowInfoMessageAtCell(info, m_Handle->GetRasterPos().x, m_Handle->GetRasterPos().y,
                                                               kSapInfoFlags);
    Logger().InfoObject(m_Handle->GetHID(), "Sappe gescheitert\n");
    m_Handle->SendMessage(CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {kSapAllHitpoints, own}));
    return 0;
}

bool CPropertySapping::SerializeMembers(CTextArchive& archive)
{
    archive.MemberAnimList("m_DigInAnim", m_DigInAnim, 0);
    archive.MemberAnimList("m_DieAnim", m_DieAnim, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberInt("m_Target", m_Target, 0);
    archive.MemberObject("m_TargetPos", m_TargetPos, 0);
    archive.MemberInt("m_Type", m_Type, 0);
    archive.MemberInt("m_SecondPerTiles", m_SecondPerTiles, 0);
    archive.MemberInt("m_SappingDistance", m_SappingDistance, 0);
    archive.MemberInt("m_HitPointsBeforeSapping", m_HitPointsBeforeSapping, 0);
    archive.MemberBool("m_entdeckt", m_entdeckt, 0);
    return true;
}
