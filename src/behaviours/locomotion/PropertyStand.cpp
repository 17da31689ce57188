/*
 * Chooses and starts the animation of a standing unit. DoGameTick counts down the running
 * animation, handles due events and then runs an unforced change test; messages can ask for the
 * same display from outside. These requests meet in ShowStandAnim, which decides whether anything
 * may start and gets the animation from GetStandAnim. A rider passes its choice on to its mount,
 * so the two change together. The remembered load and mounted state let the tick leave a running
 * animation alone while nothing has changed.
 */
#include "behaviours/locomotion/PropertyStand.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "engine/maths/MathsUtil.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"

namespace {
constexpr uint32_t kStandListValue = 30001;
// Type value of the stand behaviour's match bits; bit 0x02 (code 0x0202) keeps the unit hidden.
constexpr uint32_t kStandMatchValue = 30003;
constexpr int32_t kStandHiddenCode = 0x0202;
constexpr uint32_t kStandShowStatus = 3;
constexpr float kStandAnimSpeed = 128.0f;
constexpr int32_t kStandGroup = 128;
constexpr int32_t kStandLabelEnd = 1;
// A unit lying this far (Fixed) below the water level at its place is held on the surface.
constexpr Fixed kStandDeepWater = 2300;
// Random start times keep this far from the animation's end.
constexpr int32_t kStandRandomStartMargin = 200;
// Asked of the riding behaviours: the stand animation.
constexpr int32_t kRidingStandAnim = 7;

// A mount's bits that count as the rider's.
constexpr uint32_t kStandMountBits = 0x11;
// The unit is busy with something that owns its animation.
constexpr uint32_t kStandBusyBits = 0xF9EC07FF;
// Only these bits allow a random start time (swimming, mounted, gathering).
constexpr uint32_t kStandRandomStartBits = 0x1A4C0;
// Only these bits let the tick look for a way out of a blocked spot.
constexpr uint32_t kStandCheckPosBits = 0x135800;

// The stand animation's chance: saved with m_Iterator and the requested animation, so never
// from a generator the frames draw from.
int32_t VisualIndex(const CHandle& unit, uint32_t draw = 0)
{
    // Draw 0 picks the list entry and draw 1 the start time, so the two choices use separate
    // draws.
    return unit.GetAnimationChance(draw);
}
} // namespace

void CPropertyStand::ReadTypeValues(const CValueArray* values)
{
    if (values)
        m_StandAnim.Parse(values->GetString(kStandListValue));
}

bool CPropertyStand::Init(const CValueArray* values, int32_t, bool)
{
    // Must come before the hidden test, which reads these bits. Null values give 0, so the unit
    // gets its show status.
    m_MatchInt = values ? values->GetInt(kStandMatchValue) : 0;
    if (!HasMatchBits(kStandHiddenCode))
        m_Handle->AddShowStatus(kStandShowStatus);
    ReadTypeValues(values);
    if (const IGameContext* engine = GameContextOf(m_Handle)) {
        const Fixed ground = engine->GetTerrainHeightAt(m_Handle->GetPos());
        // The comparison is strict: with water at 5000 the limit is 2700, so ground at 2699 puts
        // the unit on the surface and ground at 2700 does not. Units already swimming are left
        // out.
        if (ground < engine->GetWaterLevel() - kStandDeepWater && !m_Handle->HasStatus(STATUS_SWIMMING)) {
            SetMatchBits(kOnWaterCode);
            m_Handle->PlaceOnGround();
        }
    }
    m_Handle->UpdateWorldMatrix();
    m_Handle->SetAnimation(GetStandAnim(0), kStandAnimSpeed, true, false, m_Blend);
    return true;
}

// The first matching state wins, so the order of the tests is a priority: a mounted unit with wood
// gets the riding animation, not the lumbering one. Only the unit's own list raises a negative
// index to 0; the other behaviours receive the index unchanged.
int32_t CPropertyStand::GetStandAnim(int32_t index)
{
    const int32_t fallback = m_StandAnim.GetWrapped(index < 0 ? 0 : index);
    // Asking for the animation of a siege engine also tells its crew to stand, so this query has a
    // side effect.
    if (m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true)) {
        m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_CREW_STAND, {}));
        return fallback;
    }
    if (m_Handle->HasStatus(STATUS_CREW_A)) {
        CHandle* engine = m_Handle->GetLinkedHandle();
        return engine ? engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_CREW_STAND_ANIM, {m_Handle->GetHID()})) : fallback;
    }
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        return m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {kRidingStandAnim, index}));
    if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT))
        return m_Handle->SendMessage(CMessageBlock(PMSG_RIDINGBOAT_GETANIM, {kRidingStandAnim, index}));
    if (m_Handle->HasStatus(STATUS_DIVING))
        return m_Handle->SendMessage(CMessageBlock(PMSG_DIVING_GETSTANDANIM, {index}));
    if (m_Handle->HasStatus(STATUS_SWIMMING))
        return m_Handle->SendMessage(CMessageBlock(PMSG_SWIM_GETSTANDANIM, {index}));
    if (m_Handle->HasStatus(STATUS_HEAL))
        return m_Handle->SendMessage(CMessageBlock(PMSG_HEALING_GET_STANDANIM, {index}));
    // A carrying unit copies the animation its rider has requested, and uses its own list when the
    // link is empty.
    if (m_Handle->HasStatus(STATUS_CARRIING)) {
        const CHandle* rider = m_Handle->GetLinkedHandle();
        return rider ? rider->GetRequestedAnimation() : fallback;
    }
    int32_t load = 0, kind = -1;
    m_Handle->GetLoad(load, kind);
    if (load <= 0)
        return fallback;
    int32_t anim = -1;
    switch (kind) {
    case 1:
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_LUMBERING_GET_STAND_ANIM, {index}));
        break;
    case 2:
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_HARVESTING_GET_STAND_ANIM, {index}));
        // Load kind 2 has two possible sources: hunting is asked only when harvesting answers -1.
        if (anim == -1)
            anim = m_Handle->SendMessage(CMessageBlock(PMSG_HUNTING_GETSTANDANIM, {index}));
        break;
    case 3:
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_MINING_GET_STAND_ANIM, {index}));
        break;
    default:
        break;
    }
    return anim == -1 ? fallback : anim;
}

// Passes several gates before it starts anything: a dead unit, a carrying unit without a forced
// call, an unchanged unit and a busy unit all end the call early. A forced call skips the carrying
// and change gates but not the busy one, which yields only to restart or STATUS_WALK_WAITING.
void CPropertyStand::ShowStandAnim(int32_t index, bool restart, bool forced, int32_t start)
{
    if (m_Handle->HasStatus(STATUS_DIED))
        return;
    bool mounted = false;
    uint32_t status = m_Handle->GetStatus();
    bool changed = m_Handle->IsChanged();
    CHandle* mount = nullptr;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
        mount = m_Handle->GetLinkedHandle();
    // The pair is judged as one: a change or a busy bit of the mount counts for the rider.
    // Clearing the mount's flag here also keeps it from resetting the index and drawing its own
    // start time when it gets the message further down.
    if (mount) {
        mounted = true;
        status |= mount->GetStatus() & kStandMountBits;
        changed = changed || mount->IsChanged();
        mount->SetChanged(false);
    }
    if (m_Handle->HasStatus(STATUS_CARRIING) && !forced)
        return;
    int32_t load = 0, kind = -1;
    m_Handle->GetLoad(load, kind);
    // A change always starts with entry 0, whatever index the caller drew.
    if (changed) {
        m_Handle->SetChanged(false);
        index = 0;
    } else if (!restart && !forced && mounted == m_WasMounted && load == m_LastLoad && kind == m_LastLoadType) {
        return;
    }
    m_WasMounted = mounted;
    m_LastLoad = load;
    m_LastLoadType = kind;
    if ((status & kStandBusyBits) && !restart && !(status & STATUS_WALK_WAITING))
        return;
    const int32_t anim = GetStandAnim(index);
    // Time up to label 1 in ms. Without a positive time there is nothing to play or count down.
    int32_t left = m_Handle->GetAnimationLabelTime(anim, kStandLabelEnd);
    if (left <= 0)
        return;
    int32_t randomStart = 0;
    // A random start needs a fresh change, no status outside the allowed bits and a start other
    // than -1. With 1000 ms and a draw of 950 the start is 950 % 800 = 150, which leaves 850 ms
    // for the countdown.
    if (!(status & ~kStandRandomStartBits) && changed && start != -1) {
        // Animations of 200 ms or less have no room for a random start: they start at 0.
        if (left > kStandRandomStartMargin) {
            randomStart = VisualIndex(*m_Handle, 1) % (left - kStandRandomStartMargin);
        } else {
            LogDebug("Standanimation %d ist nur %d ms lang: Start bei 0\n", anim, left);
        }
        m_Handle->SetAnimationAt(anim, randomStart, kStandAnimSpeed, restart, true, m_Blend);
        left -= randomStart;
        LogDebug("Randomstartzeit: %d\n", randomStart);
    } else if (start <= 0) {
        m_Handle->SetAnimation(anim, kStandAnimSpeed, restart, true, m_Blend);
    } else {
        m_Handle->SetAnimationAt(anim, start, kStandAnimSpeed, restart, true, m_Blend);
    }
    // Switching blending off lasts for one animation shown here; afterwards it is on again.
    m_Blend = true;
    if (m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true)) {
        m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_CREW_STAND, {}));
        return;
    }
    // Three parameters make the call forced on the mount's side, which gets it past the carrying
    // gate. The start time goes along so that both begin at the same offset.
    if (mounted)
        mount->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {restart ? 1 : 0, index, randomStart}));
    // Only a unit with several stand animations counts down to another one. A mount does not,
    // since its rider drives it.
    if (m_StandAnim.GetCount() > 1 && !m_Handle->HasStatus(STATUS_CARRIING))
        m_Iterator = left;
}

int32_t CPropertyStand::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_STAND_GET_ANIM:
        LogDebug("Nachricht PMSG_STAND_GET_ANIM empfangen....!\n");
        return GetStandAnim(msg.Count() > 0 ? msg.Param(0) : 0);
    case PMSG_STAND_SHOW_STAND_ANIM: {
        // The three-parameter form carries restart, index and start time; any shorter form draws
        // its own index and is not forced.
        const bool forced = msg.Count() == 3;
        const int32_t index = forced ? msg.Param(1) : VisualIndex(*m_Handle);
        const bool restart = msg.Count() > 0 && msg.Param(0) != 0;
        ShowStandAnim(index, restart, forced, forced ? msg.Param(2) : 0);
        return 0;
    }
    case PMSG_STAND_SETONWATER:
        SetMatchBits(kOnWaterCode);
        return 0;
    case PMSG_STAND_UNSETONWATER:
        ClearMatchBits(kOnWaterCode);
        return 0;
    case kPlayAnimMsg: {
        const int32_t anim = msg.Count() > 0 ? msg.Param(0) : 0;
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        m_Handle->SetAnimation(anim, kStandAnimSpeed, false, true, m_Blend);
        // Drops a done message still pending from an earlier animation, which would otherwise
        // release STATUS_DONTCHANGEANIM while this one is playing.
        ClearEvents(kStandGroup);
        AddTimer(m_Handle->GetAnimationLabelTime(anim, kStandLabelEnd), CMessageBlock(kPlayAnimDoneMsg, {}), false,
                 kStandGroup);
        return 0;
    }
    case kPlayAnimDoneMsg:
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        return 0;
    case kShowRandomMsg:
        // Forced, because nothing has changed when an animation simply runs out; -1 makes the next
        // one start at its beginning.
        ShowStandAnim(VisualIndex(*m_Handle), false, true, -1);
        return 0;
    case kNoBlendMsg:
        m_Blend = false;
        return 0;
    default:
        return -1;
    }
}

void CPropertyStand::DoGameTick(int32_t ms)
{
    if (!(m_Handle->GetStatus() & ~kStandCheckPosBits) && m_Handle->HasProperty(PROPERTY_WALKING, false))
        m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {})));
    // With 40 ms left, a tick of 50 gives -10 and shows the next animation, which sets a new
    // countdown. If ShowStandAnim returns early, the countdown rests until a later call starts an
    // animation.
    if (m_Iterator > 0) {
        m_Iterator -= ms;
        if (m_Iterator <= 0)
            ShowStandAnim(VisualIndex(*m_Handle), false, true, -1);
    }
    ProcessEvents(ms);
    // The change test runs once a step, after the step changed what the unit does: what it
    // remembers is saved, and the animation it requests is started by this same step.
    ShowStandAnim(VisualIndex(*m_Handle), false, false, 0);
}

// m_Blend is not saved, so a newly built object begins with blending on.
bool CPropertyStand::SerializeMembers(CTextArchive& archive)
{
    archive.MemberObject("m_StandAnim", m_StandAnim, 0);
    archive.MemberInt("m_LastLoadType", m_LastLoadType, 0);
    archive.MemberInt("m_LastLoad", m_LastLoad, 0);
    archive.MemberBool("m_WasMounted", m_WasMounted, 0);
    return archive.MemberInt("m_Iterator", m_Iterator, 0);
}
