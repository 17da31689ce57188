/*
 * Lets a unit walk to a mount, get on, attack with a lance, get off and cope with the death of its
 * horse. These run as chains of messages to the unit itself: a walking order or a timer delivers
 * the next step to HandleMessage. The way up goes through GoToMount, OnArrival, Mount and
 * MountDone, the way down through Dismount and DismountDone. Once Mount has linked rider and
 * horse, later steps find the horse through that link. m_isBusy and STATUS_DONTCHANGEANIM are held
 * while a step's animation plays, and the step that ends it has to release both.
 */
#include "behaviours/locomotion/PropertyRiding.h"

#include "behaviours/combat/AttackInfo.h"
#include "behaviours/locomotion/PropertyStand.h"
#include "core/Common.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/AttackModeMsg.h"
#include "objects/BehaviourSettingsMsg.h"
#include "objects/CombatRules.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleType.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "objects/Banners.h"
#include "world/SectorGrid.h"

#include <iterator>

namespace riding {
constexpr int32_t kTimerGroup = 128;
constexpr float kAnimSpeed = 128.0f;
// Set on the rider while it goes to a mount, and on rider and horse during a lance attack. Mount,
// Abort, LanceEnd and the failing branch of AttackWithLance clear it.
constexpr uint32_t kApproaching = 0x1000;
constexpr int32_t kHudRefresh = 4;
// Walking order to a mount: beside a side dummy (offset in object space), else half a cell off.
constexpr int32_t kOffsetInObjectSpace = -7;
constexpr Fixed kNearMount = FIXED_HALF;
constexpr int32_t kMountWalkFlags = 257;
constexpr int32_t kLanceWalkFlags = 256;
constexpr int32_t kValueSight = 18;
constexpr int32_t kValueColRadius = 10004, kValueColWarnRadius = 10005;
constexpr int32_t kLanceHitPoints = -500;
// A dismount spot is taken below this position cost (0.01).
constexpr int32_t kFreeSpotCost = 40;
constexpr Fixed kRingStep = 10 * FIXED_ONE;
constexpr int32_t kRingSteps = 36;
// Status bits the free-horse search skips, and its rule mode.
constexpr uint32_t kFindHorseMode = MM_CHECKNOTSTATUS | MM_ANDALL | MM_CHECKHANDLETYPE;

constexpr int32_t kKeyMatch = 140001;
} // namespace riding


// The type value keys in member order, with the kind PMSG_RIDING_GETANIM names.
const CPropertyRiding::KindEntry* CPropertyRiding::Kinds(int32_t& count)
{
    // One table serves both ways: ReadTypeValues goes by key, GetAnimListOfKind by kind. The two
    // numberings run apart: key 140007 is kind 1, while key 140011 is kind 10.
    static constexpr KindEntry kKinds[] = {
        {140002, 5, &CPropertyRiding::m_MountedWalkAnim},
        {140003, 6, &CPropertyRiding::m_MountedRunAnim},
        {140004, 7, &CPropertyRiding::m_MountedStandAnim},
        {140005, 8, &CPropertyRiding::m_MountedDieAnim},
        {140006, 9, &CPropertyRiding::m_FightNearAnim},
        {140007, 1, &CPropertyRiding::m_FightFarAnim},
        {140008, 2, &CPropertyRiding::m_PresentAnim},
        {140009, 3, &CPropertyRiding::m_ReloadAnim},
        {140010, 4, &CPropertyRiding::m_BanishAnim},
        {140011, 10, &CPropertyRiding::m_HorseFightAnim},
        {140012, kKindMountLeft, &CPropertyRiding::m_MountLeftAnim},
        {140013, kKindMountRight, &CPropertyRiding::m_MountRightAnim},
        {140014, kKindUnmount, &CPropertyRiding::m_UnmountAnim},
        {140015, kKindStandUp, &CPropertyRiding::m_StandUpAnim},
    };
    count = static_cast<int32_t>(std::size(kKinds));
    return kKinds;
}

const CPropertyRiding::Constants& CPropertyRiding::GetConstants() const
{
    static constexpr Constants kRiding{STATUS_ISMOUNTED, PMSG_RIDING_MOUNT_ABORT, PMSG_RIDING_MOUNT_DESTREACHED};
    return kRiding;
}

// Points into this object, so the result lives no longer than the property. An unknown kind gives
// null, which HandleMessage turns into animation 0.
const CAnimList* CPropertyRiding::GetAnimListOfKind(int32_t kind) const
{
    int32_t count = 0;
    const KindEntry* kinds = Kinds(count);
    for (int32_t i = 0; i < count; ++i)
        if (kinds[i].kind == kind)
            return &(this->*kinds[i].list);
    return nullptr;
}

void CPropertyRiding::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    if (values->Lookup(riding::kKeyMatch))
        StoreMatchInt(values->GetInt(riding::kKeyMatch));
    int32_t count = 0;
    const KindEntry* kinds = Kinds(count);
    for (int32_t i = 0; i < count; ++i)
        if (values->Lookup(static_cast<uint32_t>(kinds[i].key)))
            (this->*kinds[i].list).Parse(values->GetString(static_cast<uint32_t>(kinds[i].key)));
    // Runs after StoreMatchInt so that it tests the stored match value: a lance rider with its
    // lance at hand gets kLanceReady back if the value came without it.
    if (m_lanceAvailable && HasMatchBits(kLanceRider) && !HasMatchBits(kLanceReady))
        SetMatchBits(kLanceReady);
}

bool CPropertyRiding::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

// The success and fault messages are stored before the action starts, because the action can fail
// at once. An order without a target passes HID_INVALID, and an unknown order is accepted without
// effect.
bool CPropertyRiding::OnOrder(const COrder& order)
{
    const CMessageBlock& m = order.m_Msg;
    switch (m.Id()) {
    case PMSG_RIDING_MOUNT:
        LogDebug("Habe Nachricht PMSG_RIDING_MOUNT empfangen.\n");
        SetSuccessMessage(order);
        SetFaultMessage(order);
        return GoToMount(m.Count() > 0 ? m.Param(0) : HID_INVALID);
    case PMSG_RIDING_DISMOUNT:
        LogDebug("Habe Nachricht PMSG_RIDING_DISMOUNT empfangen.\n");
        SetSuccessMessage(order);
        SetFaultMessage(order);
        return Dismount();
    case PMSG_RIDING_ATTACKWITHLANCE:
        LogDebug("Habe Nachricht PMSG_RIDING_ATTACKWITHLANCE empfangen.\n");
        SetSuccessMessage(order);
        SetFaultMessage(order);
        return AttackWithLance(m.Count() > 0 ? m.Param(0) : HID_INVALID);
    default:
        return true;
    }
}

int32_t CPropertyRiding::HandleMessage(CMessageBlock& msg)
{
    const auto param = [&msg](int32_t i) { return msg.Count() > i ? msg.Param(i) : 0; };
    switch (msg.Id()) {
    case PMSG_RIDING_MOUNT_ABORT:
        Abort();
        return 1;
    case PMSG_RIDING_MOUNT_DESTREACHED:
        OnArrival(param(0));
        return 1;
    case PMSG_RIDING_GETANIM: {
        const CAnimList* list = GetAnimListOfKind(param(0));
        return list ? list->GetWrapped(param(1)) : 0;
    }
    case PMSG_RIDING_MOUNT_DONE:
        return MountDone();
    case PMSG_RIDING_DISMOUNT_DONE:
        DismountDone(param(0), param(1), true);
        return 1;
    case PMSG_RIDING_HORSE_DIED:
        return HorseDied(param(0));
    case PMSG_RIDING_FIND_HORSE:
        FindHorse();
        return 1;
    case PMSG_RIDING_SET_LANCE:
        SetLance(param(0) == 1);
        return 1;
    case PMSG_RIDING_LANCE_STEP:
        return LanceStep(param(0), param(1));
    default:
        // A mount, dismount or lance order sent as a plain message lands here and runs like a real
        // order, but the sender gets 0 whatever the outcome.
        OnOrder(COrder(msg));
        return 0;
    }
}

// Sends the unit to the nearer side of the horse and remembers that side for Mount. True means
// only that the walk was accepted; the mounting follows when the arrival message comes back.
bool CPropertyRiding::GoToMount(HID mount)
{
    m_mountHID = mount;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* horse = hm ? hm->GetHandle(mount, false) : nullptr;
    if (!horse)
        return false;
    m_Handle->SetIgnoreHID(mount);
    m_Handle->SetStatus(riding::kApproaching, true);
    // -1 stands for no side chosen, 0 for the left dummy and 1 for the right; Mount picks its
    // animation by it.
    m_nextMountAnim = -1;
    CPoint3D left, right;
    const bool hasLeft = horse->GetDummyPoint("dummy01", left);
    const bool hasRight = horse->GetDummyPoint("dummy02", right);
    if (hasLeft)
        m_nextMountAnim = 0;
    if (hasRight) {
        // Without a left dummy the horse's own position is the rival. If the right dummy is no
        // nearer than that, no side is chosen and the walk aims only near the horse.
        const CPoint2D leftPoint = hasLeft ? CPoint2D(left.m_x, left.m_z) : CPoint2D(horse->GetPosX(), horse->GetPosZ());
        if (m_Handle->GetDistanceToPos(CPoint2D(right.m_x, right.m_z)) < m_Handle->GetDistanceToPos(leftPoint))
            m_nextMountAnim = 1;
    }
    CMessageBlock walk;
    if (m_nextMountAnim >= 0) {
        const CPoint3D& goal = m_nextMountAnim == 0 ? left : right;
        walk = CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT, {mount, riding::kOffsetInObjectSpace, 0, 0, -1, riding::kMountWalkFlags, goal.m_x, goal.m_z});
    } else {
        walk = CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT, {mount, riding::kNearMount, 0, 0, -1, riding::kMountWalkFlags, 0, 0});
    }
    const Constants& c = GetConstants();
    // The order carries both outcomes: HandleMessage passes the arrival message, with the mount's
    // HID, to OnArrival and the abort message to Abort.
    const bool accepted = m_Handle->IssueOrder(COrder(std::move(walk), CMessageBlock(c.arrivalMsg, {mount}), HID_INVALID,
                                                      CMessageBlock(c.abortMsg, {}), HID_INVALID));
    if (accepted)
        m_GoingToHorse = true;
    return accepted;
}

// A mount from another handle list takes two passes: it is handed over first, and its answer with
// the arrival message leads back here, now with matching lists, so that Mount follows.
int32_t CPropertyRiding::OnArrival(HID mount)
{
    // Taken afresh from the message, as the change of owner gives the mount a new HID.
    m_mountHID = mount;
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* horse = hm ? hm->GetHandle(mount, false) : nullptr;
    if (!horse) {
        Abort();
        return 0;
    }
    if (horse->GetHandleList() == m_Handle->GetHandleList())
        return Mount();
    // The mount changes hands first and answers with its new HID.
    horse->SendMessage(CMessageBlock(PMSG_HANDLE_CHANGEOWNER,
                                     {m_Handle->GetHandleList(), m_Handle->GetHID(), GetConstants().arrivalMsg}));
    return 1;
}

int32_t CPropertyRiding::Mount()
{
    const Constants& c = GetConstants();
    // The approach ends here whatever the outcome, so its bit, flag and ignored HID are cleared
    // before the checks below can fail.
    m_Handle->SetStatus(riding::kApproaching, false);
    m_GoingToHorse = false;
    m_Handle->SetIgnoreHID(0);
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* horse = hm ? hm->GetHandle(m_mountHID, false) : nullptr;
    // Another rider may have taken the horse during the walk, or it may be gone. The unit then
    // looks for a free one after kFindHorseMs instead of giving up.
    if (!horse || m_Handle->HasStatus(c.mountedBit) || horse->HasStatus(STATUS_CARRIING)) {
        AddTimer(kFindHorseMs, CMessageBlock(PMSG_RIDING_FIND_HORSE, {}), false, riding::kTimerGroup);
        return -1;
    }
    horse->AbortAllProperties();
    horse->ClearKISelectionFlags();
    // The horse takes over the rider's tether. A negative length means that there is none, so the
    // first flag is then off.
    const int32_t tether = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETTETHERLENGTH, {}));
    CBehaviourSettingsMsg settings;
    settings.Set(tether >= 0, tether, true, false);
    horse->SendMessage(*settings.GetBlock());
    // Linked before MountDone can run, since that finds the horse only through the rider's link.
    m_Handle->SetLinkedHID(horse->GetHID());
    horse->SetLinkedHID(m_Handle->GetHID());
    m_Handle->SetStatus(c.mountedBit, true);
    horse->SetStatus(STATUS_CARRIING, true);
    hm->GetBanners().RemoveFromAllBanners(m_Handle->GetHID());
    if (horse->IsSelected()) {
        hm->GetSelection().RemoveFromSelection(horse);
        hm->GetSelection().SelectHandle(m_Handle, false);
    }
    if (m_Handle->HasStatus(STATUS_MASKED))
        m_Handle->SendMessage(CMessageBlock(PMSG_MASKING_DEMASK_IMMEDIATELY, {}));
    const CAnimList* side = m_nextMountAnim == 0 ? &m_MountLeftAnim : m_nextMountAnim == 1 ? &m_MountRightAnim : nullptr;
    // With no side chosen, or a side without an animation, MountDone runs at once instead of by
    // timer.
    if (side && side->Get(0) != 0) {
        m_Handle->SetPosition(horse->GetPos(), true, false);
        m_Handle->SetDirection(horse->GetAbsoluteDirection());
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        m_isBusy = true;
        const int32_t ms = PlayFirst(*side);
        AddTimer(ms, CMessageBlock(PMSG_RIDING_MOUNT_DONE, {}), false, riding::kTimerGroup);
        return 1;
    }
    return MountDone();
}

// Finishes the mounting, by timer after the side animation or directly from Mount. The rider takes
// over the horse's place, direction and both radii; RestoreOwnRadii later fetches its own radii
// from the type.
int32_t CPropertyRiding::MountDone()
{
    m_isBusy = false;
    CHandle* horse = m_Handle->GetLinkedHandle();
    if (!horse)
        return -1;
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    m_Handle->SetPosition(horse->GetPos(), false, false);
    m_Handle->SetWorldPosition(horse->GetPosition(), false);
    m_Handle->SetDirection(horse->GetAbsoluteDirection());
    m_Handle->UpdateWorldMatrix();
    m_Handle->RefreshHudIfSelected(riding::kHudRefresh);
    m_Handle->SetColRadius(horse->GetColRadius());
    m_Handle->SetColWarnRadius(horse->GetColWarnRadius());
    ApplyMountedBonus();
    m_Handle->SetLoad(0, -1);
    m_Handle->SendMessage(CMessageBlock(CPropertyStand::kNoBlendMsg, {}));
    m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
    // Off while mounted; DismountDone and the last stage of HorseDied ask for it again.
    m_Handle->RequestPropertyEnable(PROPERTY_PATTERN_WALKING, false);
    LogDebug("Aufgesessen auf %x.\n", static_cast<unsigned>(horse->GetHID()));
    return 1;
}

// kBonusKey marks these modifiers, so that RemoveMountedBonus can take off just them. Values the
// unit does not have are passed over.
void CPropertyRiding::ApplyMountedBonus()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    CHandleValues& values = m_Handle->GetValues();
    for (const auto& [id, percent] : hm->Combat().Settings().GetMountyBonusTable())
        if (values.HasValue(id))
            values.AddModifier(id, percent, true, kBonusKey);
    if (HasMatchBits(kLanceRider)) {
        m_Handle->RemoveFromPlayerStats();
        m_Handle->AddToPlayerStats(0xFFFFFFFFu, 0);
    }
    RefreshWalkingSpeed();
}

void CPropertyRiding::RefreshWalkingSpeed()
{
    // The walking keeps its speed from the values; a loaded game computes it again from them
    // (with the bonus), so the running game must too, or the two part.
    CHandleManager* hm = m_Handle->GetHandleManager();
    CProperty* walking = m_Handle->GetProperty(PROPERTY_WALKING);
    // Upgrades are kept per player, so lists from HANDLE_LIST_PLAYER_COUNT upwards are left out.
    if (hm && walking && m_Handle->GetHandleList() < HANDLE_LIST_PLAYER_COUNT)
        walking->ApplyUpgrades(hm->GetUpgrades().GetPlayerUpgrades(m_Handle->GetHandleList()));
}

// Goes through the same table with the same key as ApplyMountedBonus. The two have to stay in
// step, or a modifier would outlive the ride.
void CPropertyRiding::RemoveMountedBonus()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    CHandleValues& values = m_Handle->GetValues();
    for (const auto& entry : hm->Combat().Settings().GetMountyBonusTable())
        if (values.HasValue(entry.first))
            values.RemoveModifier(entry.first, kBonusKey);
}

// Looks for an exit first and changes nothing until it has one, so a failed dismount leaves the
// rider mounted as before.
bool CPropertyRiding::Dismount()
{
    CHandle* horse = m_Handle->GetLinkedHandle();
    if (!horse)
        return false;
    CPoint3D exit;
    bool found = horse->GetDummyPoint("dummy01", exit);
    if (!found) {
        const Fixed r = WrapAdd(horse->GetColWarnRadius(), m_Handle->GetColRadius());
        const int32_t plane = horse->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_1X1, {}));
        const CSectorGrid* grid = m_Handle->GetSectorGrid();
        // The ring starts 90 degrees from the rider's direction and takes the first spot that is
        // cheap enough. With direction 0 it tries 90, 100, 110 and so on; the last angle, 90 + 350
        // = 440, is normalized to 80. Without a grid no spot is found.
        const Fixed a = WrapAdd(m_Handle->GetAbsoluteDirection(), 90 * FIXED_ONE);
        for (int32_t i = 0; i < riding::kRingSteps && grid && !found; ++i) {
            const Fixed angle = FixedNormalizeAngle(WrapAdd(a, i * riding::kRingStep));
            const Fixed x = WrapAdd(m_Handle->GetPosX(), FixedMul(r, FixedCos(angle)));
            const Fixed z = WrapAdd(m_Handle->GetPosZ(), FixedMul(r, FixedSin(angle)));
            if (grid->GetPositionCost(x, z, m_Handle, plane, false, false) < riding::kFreeSpotCost) {
                exit = CPoint3D(CPoint2D(x, z), 0);
                found = true;
            }
        }
    }
    if (!found) {
        LogDebug("Kein Platz zum Absitzen.\n");
        return false;
    }
    const int32_t anim = m_UnmountAnim.Get(0);
    if (anim == 0) {
        DismountDone(exit.m_x, exit.m_z, false);
        return true;
    }
    horse->AbortAllProperties();
    // The exit travels in the message, so DismountDone uses the spot chosen now and does not
    // search again when the animation is over.
    AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_RIDING_DISMOUNT_DONE, {exit.m_x, exit.m_z}),
             false, riding::kTimerGroup);
    m_Handle->SetAnimation(anim, riding::kAnimSpeed, true, true, true);
    horse->RequestAnimation(anim, riding::kAnimSpeed);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
    m_isBusy = true;
    return true;
}

// Puts the rider at the exit and takes back what mounting gave it: mounted bit, radii, bonus and
// the pause in pattern walking.
void CPropertyRiding::DismountDone(Fixed x, Fixed z, bool byTimer)
{
    // (SetPosition keeps the drawn world position with the cells.)
    m_Handle->SetPosition(CPoint3D(CPoint2D(x, z), 0), true, false);
    m_Handle->SetDirection(WrapSub(m_Handle->GetAbsoluteDirection(), 90 * FIXED_ONE));
    m_Handle->UpdateWorldMatrix();
    m_Handle->RequestPropertyEnable(PROPERTY_PATTERN_WALKING, true);
    // Sent while the mounted bit is still set, so its handler still sees a mounted rider.
    m_Handle->SendMessage(CMessageBlock(PMSG_DIE_RELEASECARRIER, {}));
    m_Handle->SetStatus(GetConstants().mountedBit, false);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {}));
    RestoreOwnRadii();
    RemoveMountedBonus();
    m_Handle->RefreshHudIfSelected(riding::kHudRefresh);
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    m_isBusy = false;
    m_Handle->SendMessage(CMessageBlock(CPropertyStand::kNoBlendMsg, {}));
    // Only the timed way has played an unmount animation, which the stand animation has to
    // replace.
    if (byTimer) {
        const int32_t stand = m_Handle->SendMessage(CMessageBlock(PMSG_STAND_GET_ANIM, {}));
        m_Handle->SetAnimation(stand, riding::kAnimSpeed, true, true, false);
    }
    LogDebug("Abgesessen bei %d %d.\n", x, z);
}

// Reads the radii from the walking values of the unit's type, because MountDone has overwritten
// the live ones. A value the type lacks leaves the present radius as it is.
void CPropertyRiding::RestoreOwnRadii()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CHandleType* type = hm ? hm->GetTypeCatalog().GetHandleType(m_Handle->GetTypeGUID()) : nullptr;
    const HandleTypeEntry* walking = type ? type->FindProperty(PROPERTY_WALKING, static_cast<uint32_t>(GetPropBits())) : nullptr;
    if (!walking || !walking->values)
        return;
    if (walking->values->Lookup(riding::kValueColRadius))
        m_Handle->SetColRadius(walking->values->GetInt(riding::kValueColRadius));
    if (walking->values->Lookup(riding::kValueColWarnRadius))
        m_Handle->SetColWarnRadius(walking->values->GetInt(riding::kValueColWarnRadius));
}

int32_t CPropertyRiding::FindHorse()
{
    const CSectorGrid* grid = m_Handle->GetSectorGrid();
    CHandle* horse = nullptr;
    if (grid) {
        MatchRule rule;
        rule.m_Mode = riding::kFindHorseMode;
        rule.m_StatusMask = STATUS_CARRIING;
        rule.m_MatchCode = kMountMatch;
        // Sight counts in quarters of FIXED_ONE: a sight of 20 gives a range of 5 * FIXED_ONE.
        const Fixed range = m_Handle->GetValues().GetCurrent(riding::kValueSight) * (FIXED_ONE / 4);
        horse = grid->FindNearest(CPoint2D(m_Handle->GetPosX(), m_Handle->GetPosZ()), rule, range,
                                  m_Handle->GetHandleList(), -1);
    }
    if (horse && GoToMount(horse->GetHID()))
        return 1;
    LogDebug("Kein freies Pferd gefunden.\n");
    Abort();
    return 0;
}

// Returns the time of the animation's label 1, which Mount and HorseDied use as the delay before
// their next step.
int32_t CPropertyRiding::PlayFirst(const CAnimList& list)
{
    const int32_t anim = list.Get(0);
    m_Handle->SetAnimation(anim, riding::kAnimSpeed, true, true, false);
    return m_Handle->GetAnimationLabelTime(anim, 1);
}

// Stage 1 plays the fall, stage 2 the standing up, and stage 3 gives control back; a timer brings
// each next stage. The death check runs at every stage, so a rider that dies in between ends the
// chain.
int32_t CPropertyRiding::HorseDied(int32_t stage)
{
    if (m_Handle->HasStatus(STATUS_DIED))
        return 0;
    switch (stage) {
    case 1:
        m_Handle->AbortAllProperties();
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        m_isBusy = true;
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, false);
        AddTimer(PlayFirst(m_MountedDieAnim), CMessageBlock(PMSG_RIDING_HORSE_DIED, {2}), false, riding::kTimerGroup);
        break;
    case 2:
        AddTimer(PlayFirst(m_StandUpAnim), CMessageBlock(PMSG_RIDING_HORSE_DIED, {3}), false, riding::kTimerGroup);
        break;
    case 3:
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
        m_isBusy = false;
        m_Handle->RequestPropertyEnable(PROPERTY_ATTACK, true);
        m_Handle->RequestPropertyEnable(PROPERTY_PATTERN_WALKING, true);
        m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {}));
        RestoreOwnRadii();
        RemoveMountedBonus();
        m_Handle->RefreshHudIfSelected(riding::kHudRefresh);
        break;
    default:
        break;
    }
    return 1;
}

// If the walk succeeds, LanceStep follows with stage 0. If it fails, the message comes back here
// with target 0; when no victim is found for it, the lower part clears the approach bits and sets
// the same attack mode as LanceEnd.
bool CPropertyRiding::AttackWithLance(HID target)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* victim = hm ? hm->GetHandle(target, false) : nullptr;
    CHandle* horse = m_Handle->GetLinkedHandle();
    if (victim && horse) {
        m_Handle->SetIgnoreHID(-1);
        horse->SetIgnoreHID(-1);
        m_Handle->SetStatus(riding::kApproaching, true);
        horse->SetStatus(riding::kApproaching, true);
        CAttackModeMsg mode;
        mode.SetAttackModeEx(1, 4);
        m_Handle->SendMessage(*mode.GetBlock());
        const HID self = m_Handle->GetHID();
        return m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO_UNIT, {target, 0, FIXED_ONE, 0, -1, riding::kLanceWalkFlags, 0, 0}),
                                           CMessageBlock(PMSG_RIDING_LANCE_STEP, {target, 0}), self,
                                           CMessageBlock(PMSG_RIDING_ATTACKWITHLANCE, {0}), self));
    }
    m_Handle->SetStatus(riding::kApproaching, false);
    if (horse)
        horse->SetStatus(riding::kApproaching, false);
    CAttackModeMsg mode;
    mode.SetAttackMode(3, false);
    m_Handle->SendMessage(*mode.GetBlock());
    return false;
}

int32_t CPropertyRiding::LanceStep(HID target, int32_t stage)
{
    switch (stage) {
    case 0: {
        const int32_t anim = m_HorseFightAnim.Get(0);
        m_Handle->SetAnimation(anim, riding::kAnimSpeed, true, true, false);
        m_isBusy = true;
        m_Handle->SetStatus(STATUS_DONTCHANGEANIM, true);
        // Both timers start together: label 2 of the animation brings the hit as stage 1, label 1
        // brings stage 2, which only ends the attack.
        AddTimer(m_Handle->GetAnimationLabelTime(anim, 2), CMessageBlock(PMSG_RIDING_LANCE_STEP, {target, 1}), false,
                 riding::kTimerGroup);
        AddTimer(m_Handle->GetAnimationLabelTime(anim, 1), CMessageBlock(PMSG_RIDING_LANCE_STEP, {target, 2}), false,
                 riding::kTimerGroup);
        return 1;
    }
    case 1: {
        CHandleManager* hm = m_Handle->GetHandleManager();
        // Looked up anew, since the target may have gone during the animation; the attack then
        // ends without a hit.
        if (CHandle* victim = hm ? hm->GetHandle(target, false) : nullptr) {
            CAttackInfo hit;
            hit.AttackerHID = m_Handle->GetHID();
            hit.AttackPoints = riding::kLanceHitPoints;
            victim->SendMessage(hit.ToHitMessage());
        }
        LanceEnd();
        return 1;
    }
    case 2:
        LanceEnd();
        return 1;
    default:
        return stage - 2;
    }
}

void CPropertyRiding::LanceEnd()
{
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
    m_Handle->SetStatus(riding::kApproaching, false);
    if (CHandle* horse = m_Handle->GetLinkedHandle())
        horse->SetStatus(riding::kApproaching, false);
    // Has to come before SetLance, which asks for the stand animation only if the rider is not
    // busy.
    m_isBusy = false;
    SetLance(false);
    CAttackModeMsg mode;
    mode.SetAttackMode(3, false);
    m_Handle->SendMessage(*mode.GetBlock());
}

// Taking the lance away starts its own reload: after kLanceReloadMs the timer's message, with
// parameter 1, calls this again with ready true.
void CPropertyRiding::SetLance(bool ready)
{
    if (ready) {
        SetMatchBits(kLanceReady);
        m_lanceAvailable = true;
    } else {
        ClearMatchBits(kLanceReady);
        // Follows the match bit and is saved with the property, so that ReadTypeValues knows
        // whether to set the bit again.
        m_lanceAvailable = false;
        AddTimer(kLanceReloadMs, CMessageBlock(PMSG_RIDING_SET_LANCE, {1}), false, riding::kTimerGroup);
    }
    m_Handle->RemoveFromPlayerStats();
    m_Handle->AddToPlayerStats(0xFFFFFFFFu, 0);
    if (!m_isBusy)
        m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {1}));
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->Services().UpdateActiveTargets();
}

// Undoes only an approach; a rider already mounted stays mounted. The fault message goes out in
// either case.
bool CPropertyRiding::Abort()
{
    if (m_GoingToHorse) {
        m_Handle->SetStatus(riding::kApproaching, false);
        m_Handle->SetIgnoreHID(0);
        m_GoingToHorse = false;
    }
    SendFaultMessage();
    return true;
}

bool CPropertyRiding::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_mountHID", m_mountHID, 0);
    archive.MemberObject("m_MountedWalkAnim", m_MountedWalkAnim, 0);
    archive.MemberObject("m_MountedRunAnim", m_MountedRunAnim, 0);
    archive.MemberObject("m_MountedStandAnim", m_MountedStandAnim, 0);
    archive.MemberObject("m_MountedDieAnim", m_MountedDieAnim, 0);
    archive.MemberObject("m_FightNearAnim", m_FightNearAnim, 0);
    archive.MemberObject("m_FightFarAnim", m_FightFarAnim, 0);
    archive.MemberObject("m_PresentAnim", m_PresentAnim, 0);
    archive.MemberObject("m_ReloadAnim", m_ReloadAnim, 0);
    archive.MemberObject("m_BanishAnim", m_BanishAnim, 0);
    archive.MemberObject("m_HorseFightAnim", m_HorseFightAnim, 0);
    archive.MemberObject("m_MountLeftAnim", m_MountLeftAnim, 0);
    archive.MemberObject("m_MountRightAnim", m_MountRightAnim, 0);
    archive.MemberObject("m_UnmountAnim", m_UnmountAnim, 0);
    archive.MemberObject("m_StandUpAnim", m_StandUpAnim, 0);
    archive.MemberBool("m_isBusy", m_isBusy, 0);
    // Saved because Mount needs the side that GoToMount chose, and a game may be saved during the
    // walk between the two.
    archive.MemberInt("m_nextMountAnim", m_nextMountAnim, 0);
    archive.MemberBool("m_lanceAvailable", m_lanceAvailable, 0);
    return archive.MemberBool("m_GoingToHorse", m_GoingToHorse, 0);
}

bool CPropertyRiding::CheckLoaded(const CHandleManager& manager) const
{
    const bool ok = CProperty::CheckLoaded(manager);
    // The call stands before ok, so the mount's HID is checked even when the base check has
    // failed. A property without a handle is checked under HID_NONE.
    return CheckLoadedHID(manager, m_Handle ? m_Handle->GetHID() : HID_NONE, "m_mountHID", m_mountHID, SavedKind::Any) && ok;
}
