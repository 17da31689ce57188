/*
 * Carries out ranged attacks for bows, cannons, guns and broadside ships. StartShot stores the
 * target and branches by kind; each branch starts an animation and sets timers at its labels,
 * whose messages return to HandleMessage and release arrows, fire balls or deal a gun's hit.
 * m_CanShoot holds bows, cannons and ships back until they are ready again, and m_BulletsCur
 * counts the shots used from a magazine. Done reports success to whoever gave the order. The
 * target is kept as an HID and looked up again at each step, since it may be gone by then.
 */
#include "behaviours/combat/PropertyShootProjectile.h"

#include "behaviours/combat/AttackInfo.h"
#include "behaviours/combat/Trajectory.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "behaviours/combat/ArrowParticle.h"
#include "behaviours/combat/CannonballParticle.h"
#include "objects/SavegameChecks.h"
#include "world/WorldParticleList.h"
#include "objects/ObjectEffects.h"
#include "world/HeightMap.h"
#include "objects/VisualProxy.h"
#include "engine/maths/Vector3.h"

#include <climits>
#include <cstdint>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <sstream>

namespace {
constexpr uint32_t kBowKeyMatch = 110001;
constexpr uint32_t kBowKeyShootAnim = 110002;
constexpr uint32_t kBowKeyPresentAnim = 110003;
constexpr uint32_t kBowKeyReloadAnim = 110004;
constexpr uint32_t kBowKeyBulletsCount = 110005;
constexpr uint32_t kBowKeyMainObject = 110007;
constexpr uint32_t kBowKeyVelocity = 110008;
constexpr uint32_t kBowKeyLaunchAngle = 110009;
// The steps of a running shot are timed in this group and the return to readiness in the next one.
// Abort names only this group, so an aborted shooter still becomes ready again.
constexpr int32_t kBowTimerGroup = 128;
constexpr int32_t kBowReadyGroup = 129;
constexpr float kBowAnimSpeed = 128.0f;
// The animation a rider's horse plays while its rider shoots, asked of the riding behaviour.
constexpr int32_t kBowHorseAnim = 10;
constexpr int32_t kBowMinDelay = 100;
constexpr int32_t kBowNotBusyLead = 300;
constexpr int32_t kBowLabelEnd = 1;
constexpr int32_t kBowLabelObjectOn = 2;
constexpr int32_t kBowLabelLaunch = 3;
constexpr int32_t kBowLabelObjectOff = 5;
constexpr int32_t kBowCannonDelayMs = 6000;
constexpr int32_t kBowMagazineDelayMs = 2000;
// The bow's draw and release sounds: action ids of the type's sound set and play flags.
constexpr int32_t kBowSoundDraw = 8;
constexpr int32_t kBowSoundDrawFlags = 34;
constexpr int32_t kBowSoundRelease = 5;
constexpr int32_t kBowSoundReleaseFlags = 35;
constexpr int32_t kBowDamageTimeBase = 2000;
constexpr uint32_t kBowShowProjectileBit = 0x400;
constexpr const char* kBowProjectileDummy = "geschoss01";
// The great bows shake the view at each release.
constexpr GUID kGreatBowA = 1330;
constexpr GUID kGreatBowB = 1340;
constexpr GUID kGreatBowC = 1360;
constexpr int32_t kBowShakeMs = 1000;
constexpr int32_t kBowShakeStrength = 5;
constexpr int32_t kBowTempViewSize = 4;
constexpr int32_t kBowTempViewMs = 10000;
constexpr int32_t kBowTempViewFlags = 3;
constexpr int32_t kBowShotFlags = 0x21;
constexpr int32_t kBowFireArrowFlag = 0x40;
constexpr int32_t kBowDecorativeFlag = 0x80;
constexpr int32_t kBowBurnableCode = 0x2000FF;
constexpr Fixed kBowMaxLaunchAngle = IntToFixed(45);
constexpr Fixed kBowTwoCells = IntToFixed(2);
constexpr Fixed kBowOneCell = IntToFixed(1);
// How far beyond the aim the drawn arrow looks for the target's surface, in world units.
constexpr float kBowSurfaceReach = 128.0f;
// The ground's slope under a shooter is taken over one cell along its facing.
constexpr Fixed kBowPitchHalfSpan = IntToFixed(1) / 2;
constexpr Fixed kBowRightAngle = IntToFixed(90);

// Keeps a step from following its start too closely: label times of 0 and 40 both become 100,
// while 350 stays.
int32_t BowAtLeast(int32_t t) { return std::max(t, kBowMinDelay); }

// The muzzle dummies of shooters and their buildings, numbered from 1.
std::string MuzzleDummy(int n)
{
    // Number 1 gives schussposition01 and 12 gives schussposition12. Callers count up until a
    // dummy is missing, so a model's muzzles must be numbered without gaps.
    char dummy[32];
    std::snprintf(dummy, sizeof dummy, "schussposition%02d", n);
    return dummy;
}

// Walkers keep the height 0 while they walk (the ground under them is drawn, not stored). A shot
// leaves and reaches such an object at the ground it stands on, as the flight over the map starts
// from the ground under the shooter: aimed at height 0 on a raised bank it ran into the ground.
void RaiseToGround(const CHandle& h, CPoint3D& point)
{
    if (h.HasProperty(PROPERTY_BUILDING, false) || h.HasProperty(PROPERTY_PATTERN, false) ||
        h.HasProperty(PROPERTY_TOWER, false))
        return;
    CHandleManager* hm = h.GetHandleManager();
    CHeightMap* map = hm ? hm->World().GetHeightMap() : nullptr;
    if (!map)
        return;
    const Fixed ground = map->GetHeightAtPos(h.GetPos());
    // The point is only ever raised, and by the object's own gap to the ground, so a muzzle keeps
    // its height above the feet: object at 0, ground at 3 and muzzle at 2 give 5.
    if (h.GetPos().m_y < ground)
        point.m_y = WrapAdd(point.m_y, WrapSub(ground, h.GetPos().m_y));
}

// A shot at an object with hit zones (a building's walls) goes to the zone the fighter chose;
// at any other, to where the object stands.
CPoint3D AimPoint(const CHandle& target, int32_t zone)
{
    CPoint3D aim = target.GetPos();
    if (target.GetHitZoneCount() > 0)
        target.GetHitZoneByIndex(zone, aim);
    RaiseToGround(target, aim);
    return aim;
}
} // namespace

Fixed CPropertyShootProjectile::LaunchAngleFromTypeValue(int32_t value)
{
    // Two thirds of the value are taken as whole degrees and held between 0 and 45: 30 gives 20,
    // 20 gives 13, 90 would give 60 and becomes 45, and a negative value becomes 0.
    return std::clamp<Fixed>(IntToFixed(2 * value / 3), 0, kBowMaxLaunchAngle);
}

bool CPropertyShootProjectile::SerializeMembers(CTextArchive& a)
{
    a.SerializeString("m_MainObject", m_MainObject, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    a.MemberInt("m_TZoneID", m_TZoneID, 0);
    a.MemberInt("m_BulletsCur", m_BulletsCur, 0);
    a.MemberInt("m_BulletsCount", m_BulletsCount, 0);
    a.MemberInt("m_ShootDelay", m_ShootDelay, 0);
    a.MemberBool("m_CanShoot", m_CanShoot, 0);
    a.MemberBool("m_SendDone", m_SendDone, 0);
    a.MemberBool("m_IsGunPresent", m_IsGunPresent, 0);
    a.SerializeString("m_ShootPosition", m_ShootPosition, 0);
    a.MemberBool("m_IsBusy", m_IsBusy, 0);
    a.MemberBool("m_IsSteuerboard", m_IsSteuerboard, 0);
    a.MemberInt("m_CannonCounter", m_CannonCounter, 0);
    a.MemberInt("m_GunSelect", m_GunSelect, 0);
    a.MemberAnimList("m_PresentAnim", m_PresentAnim, 0);
    a.MemberAnimList("m_ShootAnim", m_ShootAnim, 0);
    a.MemberAnimList("m_ReloadAnim", m_ReloadAnim, 0);
    a.MemberInt("m_Hitpoints", m_Hitpoints, 0);
    a.MemberInt("m_ProjectileVelocity", m_ProjectileVelocity, 0);
    a.MemberInt("m_ProjectileSlopeAngle", m_ProjectileSlopeAngle, 0);
    // The list of arrow names is not saved and is rebuilt here from m_MainObject. The bullet count
    // is held at 1 or more, as ReadTypeValues holds it for magazines.
    if (a.IsLoading()) {
        m_BulletsCount = std::max(1, m_BulletsCount);
        SetMainObjects();
    }
    return true;
}

bool CPropertyShootProjectile::SerializeChecksumMembers(CTextArchive& a)
{
    // The flag is put back after the pass, so that going through the members for a checksum leaves
    // it as it was.
    const bool sendDone = m_SendDone;
    SerializeMembers(a);
    m_SendDone = sendDone;
    return true;
}

void CPropertyShootProjectile::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    // Both helpers look the key up first, so a type without it gives an empty text or the
    // fallback.
    const auto text = [values](uint32_t key) { return values->Lookup(key) ? values->GetString(key) : std::string(); };
    const auto number = [values](uint32_t key, int32_t fallback) { return values->Lookup(key) ? values->GetInt(key) : fallback; };
    m_MainObject = text(kBowKeyMainObject);
    SetMainObjects();
    m_ShootAnim.Parse(text(kBowKeyShootAnim));
    m_MatchInt = number(kBowKeyMatch, m_MatchInt);
    // The first kind that fits decides the muzzle, so a shooter of several kinds takes the
    // cannon's.
    if (HasKind(KIND_CANNON))
        m_ShootPosition = "Muendung01";
    else if (HasKind(KIND_BOW))
        m_ShootPosition = "schussposition01";
    else if (HasKind(KIND_GUN))
        m_ShootPosition = "gun01";
    else {
        // A broadside ship uses these two lists in its own way: the present list holds the volley
        // of the other side, and the reload list what it plays once a volley is over.
        m_PresentAnim.Parse(text(kBowKeyPresentAnim));
        m_ReloadAnim.Parse(text(kBowKeyReloadAnim));
    }
    m_ShootDelay = kBowCannonDelayMs;
    m_CanShoot = true;
    m_IsBusy = false;
    m_IsGunPresent = false;
    m_ProjectileVelocity = IntToFixed(number(kBowKeyVelocity, 0));
    m_ProjectileSlopeAngle = LaunchAngleFromTypeValue(number(kBowKeyLaunchAngle, 0));
    if (HasKind(KIND_MAGAZINE)) {
        // The count is at least 1 because a gun's damage is shared out among the bullets of its
        // magazine.
        m_BulletsCount = std::max(1, number(kBowKeyBulletsCount, 1));
        m_BulletsCur = 0;
        m_PresentAnim.Parse(text(kBowKeyPresentAnim));
        m_ReloadAnim.Parse(text(kBowKeyReloadAnim));
        m_ShootDelay = kBowMagazineDelayMs;
        // m_BulletsCur counts shots already used, so a bow with a magazine starts out empty and
        // reloads before its first shot, while the other kinds start full.
        if (HasKind(KIND_BOW))
            m_BulletsCur = m_BulletsCount;
    }
}

bool CPropertyShootProjectile::Init(const CValueArray* values, int32_t, bool)
{
    if (values && values->Lookup(kBowKeyMatch))
        m_MatchInt = values->GetInt(kBowKeyMatch);
    ReadTypeValues(values);
    return true;
}

std::string CPropertyShootProjectile::toString()
{
    char text[96];
    std::snprintf(text, sizeof text, "CPropertyShootProjectile %s", HasKind(KIND_FIRE_ARROWS) ? "schie\xdft mit Feuerpfeilen" : "");
    return text;
}

bool CPropertyShootProjectile::Abort()
{
    m_IsGunPresent = false;
    m_IsBusy = false;
    // Other shooters keep their timers, so the steps of a shot they have begun still arrive after
    // the abort.
    if (HasKind(KIND_BOW | KIND_GUN) || m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true))
        ClearEvents(kBowTimerGroup);
    SendFaultMessage();
    return true;
}

bool CPropertyShootProjectile::OnOrder(const COrder& order)
{
    const int32_t id = order.m_Msg.Id();
    if (m_Handle->HasStatus(STATUS_DIED) && id != PMSG_SHOOTPROJECTILE_ABORT)
        return false;
    if (id == PMSG_SHOOTPROJECTILE) {
        // The replies are stored before the message is handled, because the shot can end inside
        // that call: ShootArrows calls Done at once when the target is gone.
        SetSuccessMessage(order);
        SetFaultMessage(order);
    }
    CMessageBlock msg = order.m_Msg;
    return HandleMessage(msg) != -1;
}

void CPropertyShootProjectile::Done()
{
    // The flag is cleared before the report goes out, so that a receiver who answers with a new
    // order finds the shooter free.
    m_IsBusy = false;
    SendSuccessMessage();
}

int32_t CPropertyShootProjectile::HandleMessage(CMessageBlock& msg)
{
    if (m_Handle->HasStatus(STATUS_DIED) && msg.Id() != PMSG_SHOOTPROJECTILE_ABORT)
        return -1;
    switch (msg.Id()) {
    case PMSG_SHOOTPROJECTILE:
    case PMSG_SHOOTPROJECTILE_SHOOT:
        StartShot(msg);
        return 0;
    case PMSG_SHOOTPROJECTILE_RELOADSHOOT:
        // Reload sends this message when its animation is over. The count goes back to 0 used
        // shots, and the shot that found the magazine empty starts again.
        m_BulletsCur = 0;
        StartShot(msg);
        return 0;
    case PMSG_SHOOTPROJECTILE_ARROWSTART:
        StartArrows();
        return 0;
    case PMSG_SHOOTPROJECTILE_OBJECTON:
    case PMSG_SHOOTPROJECTILE_OBJECTOFF:
        ShowMainObjects(msg.Id() == PMSG_SHOOTPROJECTILE_OBJECTON);
        return 0;
    case PMSG_SHOOTPROJECTILE_ARROWEND:
    case PMSG_SHOOTPROJECTILE_CANNONDELAY:
    case PMSG_SHOOTPROJECTILE_SHIPDELAY:
        // A cannon or ship is free again with its delay message. A bow's end message only reports
        // the shot, as its own ready message frees it.
        if (msg.Id() != PMSG_SHOOTPROJECTILE_ARROWEND)
            m_CanShoot = true;
        Done();
        return 0;
    case PMSG_SHOOTPROJECTILE_CANNONANIM:
    case PMSG_SHOOTPROJECTILE_NOTBUSY:
        m_IsBusy = false;
        return 0;
    case PMSG_SHOOTPROJECTILE_GUNRELOADED:
        m_IsBusy = false;
        m_BulletsCur = 0;
        // A reloaded gun counts as raised, so the next ShootGun skips the presenting animation and
        // goes straight to the shot.
        m_IsGunPresent = true;
        Done();
        return 0;
    case PMSG_SHOOTPROJECTILE_ABORT:
        Abort();
        return 0;
    case PMSG_SHOOTPROJECTILE_ISCANNON:
        return HasKind(KIND_CANNON) ? 1 : 0;
    case PMSG_SHOOTPROJECTILE_GETHITPOINTS:
        // The damage is given only to someone asking about the present target; for another target
        // the answer is -1.
        return msg.Param(0) == m_TargetHID ? m_Hitpoints : -1;
    case PMSG_SHOOTPROJECTILE_READY:
        m_CanShoot = true;
        // A shot asked for too early was not fired but left this flag. Done is sent now, so that
        // whoever ordered it can order again.
        if (m_SendDone) {
            m_SendDone = false;
            Done();
        }
        return 1;
    case PMSG_SHOOTPROJECTILE_GETHEIGHT: {
        // The match rules' range test: the height a shot gains over a distance, in floating
        // point as the rule reads it; the result is truncated to an int before it is used.
        const int32_t d = msg.Param(0);
        const double radians = FixedToFloat(m_ProjectileSlopeAngle) * 0.017453292;
        // At 30 degrees a distance of 100 gives 57.7, cut to 57. A distance of 0 or less gives 0.
        msg.SetParam(0, d > 0 ? static_cast<int32_t>(std::tan(static_cast<float>(radians)) * static_cast<float>(d)) : 0);
        return 1;
    }
    case PMSG_SHOOTPROJECTILE_DONE:
        Done();
        return 1;
    case PMSG_SHOOTPROJECTILE_SETMAINOBJECT:
        SetMainObjects();
        return 1;
    case PMSG_SHOOTPROJECTILE_CANNONFIRE:
        FireCannon();
        return 1;
    case PMSG_SHOOTPROJECTILE_GUNSTART:
        StartGunShot();
        return 0;
    case PMSG_SHOOTPROJECTILE_GUNSHOOTING:
        GunShot();
        return 0;
    case PMSG_SHOOTPROJECTILE_GUNDELAY:
        GunDelay();
        return 0;
    case PMSG_SHOOTPROJECTILE_SHIPSHOOT:
        // A missing number becomes 0, which FireShipCannon treats as the end of the volley.
        FireShipCannon(msg.Count() >= 1 ? msg.Param(0) : 0);
        return 0;
    default:
        return -1;
    }
}

void CPropertyShootProjectile::StartShot(const CMessageBlock& msg)
{
    m_TargetHID = msg.Param(0);
    // Without a second parameter no hit zone has been chosen, and -1 stands for that.
    m_TZoneID = msg.Count() >= 2 ? msg.Param(1) : -1;
    // The first kind that fits takes the shot. Only the broadside reads a third parameter, the
    // side to fire from.
    if (HasKind(KIND_BOW))
        ShootArrows();
    else if (HasKind(KIND_CANNON))
        ShootCannon();
    else if (HasKind(KIND_GUN))
        ShootGun();
    else if (HasKind(KIND_BROADSIDE))
        ShootBroadside(msg.Count() >= 3 ? msg.Param(2) : 0);
}

int32_t CPropertyShootProjectile::GetAnim(int32_t kind, int32_t index)
{
    // Riders and boat crews shoot as their mount lets them.
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        return m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {kind, index}));
    if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT))
        return m_Handle->SendMessage(CMessageBlock(PMSG_RIDINGBOAT_GETANIM, {kind, index}));
    // Kind 1 is shooting, 2 presenting and 3 reloading. The riding behaviours above are asked with
    // the same numbers.
    switch (kind) {
    case 1:
        return m_ShootAnim.GetWrapped(index);
    case 2:
        return m_PresentAnim.GetWrapped(index);
    case 3:
        return m_ReloadAnim.GetWrapped(index);
    default:
        return 0;
    }
}

void CPropertyShootProjectile::Reload(const CMessageBlock& msg)
{
    // A siege engine's crew reloads it with the animation its seats give.
    const int32_t anim = m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true)
                             ? m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_CREW_START_ANIM, {}))
                             : m_ReloadAnim.GetWrapped(0);
    m_Handle->SetAnimation(anim, kBowAnimSpeed, true, false, false);
    // The caller's message is sent at the animation's end label. The callers pass the reload shot
    // with target and zone, so the interrupted attack goes on by itself.
    AddTimer(m_Handle->GetAnimationLabelTime(anim, kBowLabelEnd), msg, false, kBowTimerGroup);
}

void CPropertyShootProjectile::AddTempView()
{
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->GetFog().AddTempView(-1, m_Handle->GetHID(), kBowTempViewSize, HIDList(m_TargetHID), kBowTempViewMs, false, kBowTempViewFlags);
}

// Starts the draw and lays out the whole shot as timers; the arrows leave later, in StartArrows.
// The checks run in a fixed order: a missing target ends the order, an unready bow only notes that
// a report is owed, and an empty magazine is reloaded before anything is drawn.
void CPropertyShootProjectile::ShootArrows()
{
    if (HasKind(KIND_SHOW_PROJECTILE)) {
        if (IVisualProxy* look = m_Handle->GetRenderHandle())
            look->SetAttachment(kBowProjectileDummy, m_MainObject);
        m_Handle->AddShowStatus(kBowShowProjectileBit);
    }
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, false) : nullptr;
    if (!target) {
        Done();
        return;
    }
    // The spot is remembered because a siege engine still shoots at it when the target has gone
    // before the release.
    m_TargetPoint = target->GetPos();
    if (!m_CanShoot) {
        m_SendDone = true;
        return;
    }
    if (HasKind(KIND_MAGAZINE) && m_BulletsCur >= m_BulletsCount) {
        Reload(CMessageBlock(PMSG_SHOOTPROJECTILE_RELOADSHOOT, {m_TargetHID, m_TZoneID}));
        return;
    }
    m_IsBusy = m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true);
    const int32_t anim = GetAnim(1, 0);
    m_Handle->SetAnimation(anim, kBowAnimSpeed, true, false, false);
    if (CHandleManager* manager = m_Handle->GetHandleManager())
        manager->GetEconomy().Feedback().PlayActionSound3D(kBowSoundDraw, kBowSoundDrawFlags, m_Handle->GetWorldPos(m_Handle->GetPos()),
                                         m_Handle->GetTypeGUID(), 0);
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        if (CHandle* horse = m_Handle->GetLinkedHandle())
            horse->SetAnimation(m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {kBowHorseAnim})), kBowAnimSpeed,
                                false, false, false);
    // A ready message left from an earlier shot must not free the bow in the middle of this one.
    ClearEvents(kBowReadyGroup);
    const int32_t launch = m_Handle->GetAnimationLabelTime(anim, kBowLabelLaunch);
    // A label time of 0 means no release here, so such an animation plays without sending an
    // arrow.
    if (launch != 0)
        AddTimer(BowAtLeast(launch), CMessageBlock(PMSG_SHOOTPROJECTILE_ARROWSTART, {}), false, kBowTimerGroup);
    AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kBowLabelObjectOn)), CMessageBlock(PMSG_SHOOTPROJECTILE_OBJECTON, {}),
             false, kBowTimerGroup);
    const int32_t off = m_Handle->GetAnimationLabelTime(anim, kBowLabelObjectOff);
    if (off != 0)
        AddTimer(BowAtLeast(off), CMessageBlock(PMSG_SHOOTPROJECTILE_OBJECTOFF, {}), false, kBowTimerGroup);
    const int32_t end = m_Handle->GetAnimationLabelTime(anim, kBowLabelEnd);
    // Two messages are due at the end label, in different groups: this one reports the shot and
    // the next one makes the bow ready. An abort drops the report and leaves the readiness.
    AddTimer(BowAtLeast(end), CMessageBlock(PMSG_SHOOTPROJECTILE_ARROWEND, {}), false, kBowTimerGroup);
    AddTimer(BowAtLeast(end), CMessageBlock(PMSG_SHOOTPROJECTILE_READY, {}), false, kBowReadyGroup);
    m_Hitpoints = m_Handle->GetValues().GetCurrent(VALUE_ATTACK_FAR);
    // A slower shot hits harder in proportion, measured against 2000 ms: an attack of 20 gives 30
    // with an animation of 3000 ms and 10 with one of 1000 ms. The product is formed in 64 bits.
    if (!HasKind(KIND_UNSCALED_DAMAGE))
        m_Hitpoints = static_cast<int32_t>(static_cast<int64_t>(end) * m_Hitpoints / kBowDamageTimeBase);
    // The shooter stops being busy 300 ms before the end: an end at 1500 gives 1200, while an end
    // at 350 would give 50 and is raised to 100.
    AddTimer(BowAtLeast(end - kBowNotBusyLead), CMessageBlock(PMSG_SHOOTPROJECTILE_NOTBUSY, {}), false, kBowTimerGroup);
    AddTempView();
}

// Releases the arrows at the launch label. Each name in m_MainObjects sends one arrow; the first
// carries the damage radius, and the later ones are marked as decorative and get a radius of 0.
void CPropertyShootProjectile::StartArrows()
{
    AddTempView();
    if (HasKind(KIND_MAGAZINE))
        ++m_BulletsCur;
    if (HasKind(KIND_SHOW_PROJECTILE))
        m_Handle->RemoveShowStatus(kBowShowProjectileBit);
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    CHandle* target = IsNoHID(m_TargetHID) ? nullptr : hm->GetHandle(m_TargetHID, true);
    if (target) {
        // The shooter hears of the target's death and chooses anew.
        target->IssueOrder(COrder(CMessageBlock(PMSG_DIE_SETDEATHLISTENER, {}), CMessageBlock(PMSG_SHOOTPROJECTILE_DONE, {}),
                                  m_Handle->GetHID(), OptionalBlock(), HID_INVALID));
    } else if (!m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true)) {
        Done();
        return;
    }
    // Only a siege engine gets this far without a target, and it shoots at the remembered
    // m_TargetPoint.
    StartMuzzleEffects();
    for (size_t i = 0; i < m_MainObjects.size(); ++i) {
        ArrowInfo info;
        info.AttackerValues.FromAttacker(m_Handle, VALUE_ATTACK_FAR);
        info.flags = kBowShotFlags;
        if (HasKind(KIND_FIRE_ARROWS) && target) {
            // Fire counts only against something that can burn; against other targets a fire
            // archer's arrow flies as a plain one.
            info.AttackerValues.m_FireAttack = target->CheckMatchBits(kBowBurnableCode) ? 1 : 0;
            if (info.AttackerValues.m_FireAttack)
                info.flags |= kBowFireArrowFlag;
        }
        LogDebug("Dieser Pfeil verursacht %d Schaden\n", m_Hitpoints);
        // Attack points are handed over as a negative number, here as for cannonballs and gun
        // hits.
        info.AttackerValues.SetAttackPoints(-m_Hitpoints);
        const int32_t radius = m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_DAMAGE_RADIUS, {}));
        info.DamageRadius = WrapMul(radius, kBowOneCell);
        // Two flights are worked out for an arrow: the first pair, from the muzzle, is the one
        // drawn, and the second, from the ground, is the one the game reckons with. The changes
        // made below for later arrows touch only the drawn pair.
        CPoint3D start1, aim1, start2, aim2;
        if (!GetArrowPoints(*m_Handle, start1, target, aim1) || !GetGroundPoints(*m_Handle, start2, target, aim2))
            continue;
        if (i > 0) {
            CPoint3D other;
            // The second arrow looks for schussposition02, the third for schussposition03. Where
            // the dummy is missing, the arrow keeps the first one's start.
            if (m_Handle->GetDummyPoint(MuzzleDummy(static_cast<int>(i + 1)), other))
                start1 = other;
            if (target && (target->HasProperty(PROPERTY_BUILDING, false) || target->HasProperty(PROPERTY_TOWER, false) ||
                           target->HasProperty(PROPERTY_PATTERN, false))) {
                aim1 = SurfacePoint(*target, start1, aim1);
            } else {
                const auto scatter = [this]() {
                    const int32_t r = m_GameEngine ? m_GameEngine->NextRandom() : 0;
                    // The remainder lies from 0 to just under two cells, so taking one cell off
                    // scatters the aim from minus one cell to just under plus one. Without a game
                    // engine the number is 0 and the shift is minus one cell.
                    return WrapSub(static_cast<Fixed>(static_cast<uint32_t>(r) % static_cast<uint32_t>(kBowTwoCells)),
                                   kBowOneCell);
                };
                aim1.m_x = WrapAdd(aim1.m_x, scatter());
                aim1.m_z = WrapAdd(aim1.m_z, scatter());
                // The height is read after the shift, so that the arrow comes down on the ground
                // at its new spot.
                if (CHeightMap* map = hm->World().GetHeightMap())
                    aim1.m_y = map->GetHeightAtPos(aim1);
            }
            info.flags |= kBowDecorativeFlag;
            info.DamageRadius = 0;
        }
        info.FrameTrajectoryFunction = MakeTrajectory(start1, aim1);
        info.GameTrajectoryFunction = MakeTrajectory(start2, aim2);
        info.targethid = m_TargetHID;
        info.targetid = m_TZoneID;
        info.arrowName = m_MainObjects[i];
        // The info is moved into the particle here and must not be read afterwards.
        hm->Services().AddParticle(std::make_unique<CArrowParticle>(hm, std::move(info)), 0);
        hm->GetEconomy().Feedback().PlayActionSound3D(kBowSoundRelease, kBowSoundReleaseFlags, m_Handle->GetWorldPos(start1),
                                         m_Handle->GetTypeGUID(), -1);
        const GUID type = m_Handle->GetTypeGUID();
        if (type == kGreatBowA || type == kGreatBowB || type == kGreatBowC)
            m_Handle->StartCameraShake(kBowShakeMs, kBowShakeStrength, 0);
        LogDebugFor(m_Handle->GetHID(), "Pfeil++ gestartet\n");
        ShowMainObjects(false);
    }
    // The bow becomes unready at the release and not at the draw; the message due at the end label
    // sets the flag again.
    m_CanShoot = false;
}

void CPropertyShootProjectile::StartMuzzleEffects()
{
    IObjectEffects* effects = GetObjectEffects();
    if (!effects)
        return;
    char file[64];
    // The effect file is chosen by type, so type 1330 uses schussposition_1330.pef for each of its
    // muzzles.
    std::snprintf(file, sizeof file, "data/effects/schussposition_%d.pef", static_cast<int>(m_Handle->GetTypeGUID()));
    for (int n = 1;; ++n) {
        Vector3 offset;
        const std::string dummy = MuzzleDummy(n);
        if (!m_Handle->GetDummyPosition(dummy, offset))
            break;
        effects->StartEffectOn(file, m_Handle->GetHID(), offset);
    }
}

CPoint3D CPropertyShootProjectile::GetQuarterMuzzle(const CPoint3D& aim) const
{
    const CHandle* building = m_Handle->GetQuarterParent();
    if (!building)
        return m_Handle->GetPos();
    // The muzzle nearest the aim, both on the map (the dummies turned with the building); the
    // lowest number wins ties; a building without muzzles shoots from where it stands.
    CPoint3D best = building->GetPos();
    int64_t bestDistance = INT64_MAX;
    for (int n = 1;; ++n) {
        CPoint3D muzzle;
        if (!building->GetDummyPoint(MuzzleDummy(n), muzzle))
            break;
        const int64_t dx = static_cast<int64_t>(muzzle.m_x) - aim.m_x;
        const int64_t dy = static_cast<int64_t>(muzzle.m_y) - aim.m_y;
        const int64_t dz = static_cast<int64_t>(muzzle.m_z) - aim.m_z;
        // Squares of fixed-point differences outgrow 32 bits quickly: a difference of 50000
        // squares to 2.5 billion.
        const int64_t distance = dx * dx + dy * dy + dz * dz;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = muzzle;
        }
    }
    return best;
}

CPoint3D CPropertyShootProjectile::SurfacePoint(const CHandle& target, const CPoint3D& from, const CPoint3D& aim) const
{
    // Only the drawn flight ends here: the ray goes on from the aim in the shot's direction
    // until it meets the target's model, within 128 world units; without a model, the aim.
    IVisualProxy* look = target.GetRenderHandle();
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!look || !hm)
        return aim;
    const Vector3 origin = m_Handle->GetWorldPos(aim);
    Vector3 direction;
    Vec3Subtract(direction, origin, m_Handle->GetWorldPos(from));
    const float length = Vec3Length(direction);
    // With start and aim at one spot there is no direction, and the scaling below would divide by
    // zero.
    if (length <= 0.0f)
        return aim;
    // The direction is stretched to exactly the reach: a shot 64 units long is doubled, one of 256
    // units is halved.
    Vec3Scale(direction, direction, kBowSurfaceReach / length);
    float best = RENDER_PICK_FAR;
    Vector3 hit;
    if (!look->IntersectRay(origin, direction, best, hit, RAY_TRIANGLES))
        return aim;
    // Turns world units back into fixed-point cells, axis by axis. A tile size of 0 or less counts
    // as 1 to keep the division defined.
    const auto cells = [hm](float world, int32_t axis) {
        const int32_t tile = hm->GetTileSize(axis);
        return FloatToFixed(world / static_cast<float>(tile > 0 ? tile : 1));
    };
    return CPoint3D(CPoint2D(cells(hit.x, 0), cells(hit.z, 2)), cells(hit.y, 1));
}

// Finds the ends of the drawn flight. The aim comes first because a quartered shooter picks its
// building's muzzle by it. Others try their own muzzle dummy, then the projectile's dummy, and at
// last the ground under their feet.
bool CPropertyShootProjectile::GetArrowPoints(CHandle& shooter, CPoint3D& start, CHandle* target, CPoint3D& aim)
{
    aim = target ? AimPoint(*target, m_TZoneID) : m_TargetPoint;
    if (shooter.HasStatus(STATUS_QUARTERED)) {
        start = GetQuarterMuzzle(aim);
        return true;
    }
    if (shooter.GetDummyPoint(m_ShootPosition, start) || shooter.GetDummyPoint(kBowProjectileDummy, start)) {
        RaiseToGround(shooter, start);
        return true;
    }
    start = shooter.GetPos();
    if (CHandleManager* hm = shooter.GetHandleManager())
        if (CHeightMap* map = hm->World().GetHeightMap())
            start.m_y = map->GetHeightAtPos(start);
    return true;
}

// Finds the ends of the flight the game reckons with. It aims like the drawn one but starts at
// ground level, either below the chosen building muzzle or where the shooter stands.
bool CPropertyShootProjectile::GetGroundPoints(CHandle& shooter, CPoint3D& start, CHandle* target, CPoint3D& aim)
{
    aim = target ? AimPoint(*target, m_TZoneID) : m_TargetPoint;
    start = shooter.HasStatus(STATUS_QUARTERED) ? GetQuarterMuzzle(aim) : shooter.GetPos();
    if (CHandleManager* hm = shooter.GetHandleManager())
        if (CHeightMap* map = hm->World().GetHeightMap())
            start.m_y = map->GetHeightAtPos(start);
    return true;
}

Fixed CPropertyShootProjectile::GroundPitch() const
{
    // The ground's slope along the shooter's facing, from the ground half a cell before and
    // behind it: uphill raises the launch angle, downhill lowers it.
    if (!m_GameEngine)
        return 0;
    const Fixed facing = m_Handle->GetAbsoluteDirection();
    // The facing is scaled to half a cell, so that the points before and behind the shooter lie
    // one cell apart.
    const Fixed dx = FixedMul(FixedCos(facing), kBowPitchHalfSpan);
    const Fixed dz = FixedMul(FixedSin(facing), kBowPitchHalfSpan);
    const CPoint3D& at = m_Handle->GetPos();
    const CPoint3D front(CPoint2D(WrapAdd(at.m_x, dx), WrapAdd(at.m_z, dz)), 0);
    const CPoint3D back(CPoint2D(WrapSub(at.m_x, dx), WrapSub(at.m_z, dz)), 0);
    const Fixed rise = WrapSub(m_GameEngine->GetTerrainHeightAt(front), m_GameEngine->GetTerrainHeightAt(back));
    // On level ground the arctangent is 90 degrees and the pitch 0. A rise of one cell over the
    // one-cell span gives 90 - 45 = 45, and an equal fall gives 90 - 135 = -45.
    return WrapSub(kBowRightAngle, FixedAtan2(2 * kBowPitchHalfSpan, rise));
}

std::unique_ptr<CTrajectory> CPropertyShootProjectile::MakeTrajectory(const CPoint3D& start, const CPoint3D& aim)
{
    auto trajectory = std::make_unique<CTrajectory>();
    // The ground's pitch is added to the type's launch angle: 5 degrees uphill and an angle of 30
    // make 35.
    trajectory->SetupBallistic(start, aim, m_ProjectileVelocity, WrapAdd(GroundPitch(), m_ProjectileSlopeAngle),
                               m_GameEngine ? m_GameEngine->GetClockMs() : 0);
    return trajectory;
}

// Works out a flight without shooting. One parameter names a target object and three give a point
// as x, height and z; for another count, or a target that is not found, the result is null. The
// caller owns the returned flight.
std::unique_ptr<CTrajectory> CPropertyShootProjectile::GetTrajectory(const CMessageBlock& query)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return nullptr;
    CPoint3D start, aim;
    if (query.Count() == 1) {
        CHandle* target = IsNoHID(query.Param(0)) ? nullptr : hm->GetHandle(query.Param(0), false);
        if (!target)
            return nullptr;
        GetGroundPoints(*m_Handle, start, target, aim);
    } else if (query.Count() == 3) {
        GetGroundPoints(*m_Handle, start, nullptr, aim);
        aim = CPoint3D(CPoint2D(query.Param(0), query.Param(2)), query.Param(1));
    } else {
        return nullptr;
    }
    return MakeTrajectory(start, aim);
}

std::unique_ptr<IShotFlight> CPropertyShootProjectile::MakeShotFlight(HID target)
{
    return GetTrajectory(CMessageBlock(PMSG_SHOOTPROJECTILE_GETTRAJECTORY, {target}));
}

void CPropertyShootProjectile::ShowMainObjects(bool show)
{
    // The arrows on the bow between draw and release: shown only, never decides.
    IVisualProxy* look = m_Handle->GetRenderHandle();
    if (!look)
        return;
    for (const std::string& name : m_MainObjects)
        look->ShowSubObject(name, show);
}

void CPropertyShootProjectile::SetMainObjects()
{
    // The list is emptied first because this runs again after loading and on request. The names
    // are split at white space, so a text of two names makes two arrows per shot.
    m_MainObjects.clear();
    std::istringstream names(m_MainObject);
    std::string name;
    // TODO: the last name counts only when the shooter's model has that sub-object
    // (GetGeometry()->FindSubObject); a game without loaded models (the headless ones) would
    // then shoot no arrow, so until every game loads its models every name is one arrow.
    while (names >> name)
        m_MainObjects.push_back(name);
}

namespace {
// Label numbers have a meaning per weapon: label 1 ends a bow's animation, lets a cannon stop
// being busy and tells that a gun is reloaded.
constexpr int32_t kCannonLabelNotBusy = 1;
constexpr int32_t kCannonLabelFire = 3;
constexpr int32_t kCannonSoundFire = 1;
constexpr int32_t kCannonSoundFlags = 34;
constexpr int32_t kGunSoundShot = 1;
constexpr int32_t kGunSoundHit = 2;
constexpr int32_t kGunSoundFlags = 35;
constexpr int32_t kGunLabelReloaded = 1;
constexpr int32_t kGunLabelHit = 3;
constexpr int32_t kGunLabelEnd = 4;
constexpr int32_t kBallFlags = 0x1C;
constexpr float kBallSpeed = 1.0f;
constexpr int32_t kArmouredWalkerBits = 0x20000;
constexpr int32_t kMountWalkerBits = 0x10000;
constexpr const char* kCannonSmoke = "data/effects/kanone_rauch.pef";
constexpr const char* kBallSmoke = "data/effects/kugelrauch.pef";
constexpr const char* kBallLook = "data/effects/kugel.pef";
constexpr const char* kGunFlash = "data/effects/normaler_schuss.pef";
constexpr const char* kGunSparks = "data/effects/funken.pef";
constexpr float kHalfPi = 1.5707963f;
constexpr int32_t kGunClearAll = 255;

std::string NumberedDummy(const char* pattern, int n)
{
    char dummy[32];
    // The pattern supplies the two-digit format, so the starboard pattern with 3 gives
    // steuercannon03.
    std::snprintf(dummy, sizeof dummy, pattern, n);
    return dummy;
}

const char* BroadsideDummy(bool starboard) { return starboard ? "steuercannon%02d" : "backcannon%02d"; }

// The offset of a map point from an object, in world units, as its effects are placed.
Vector3 OffsetFrom(const CHandle& object, const CPoint3D& at)
{
    const Vector3 a = object.GetWorldPos(at);
    const Vector3 b = object.GetWorldPos(object.GetPos());
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
} // namespace

CPoint3D CPropertyShootProjectile::FreeMuzzle(const std::string& dummy) const
{
    CPoint3D muzzle;
    // A model without the dummy shoots from where it stands. The point is raised to the ground in
    // both cases.
    if (!m_Handle->GetDummyPoint(dummy, muzzle))
        muzzle = m_Handle->GetPos();
    RaiseToGround(*m_Handle, muzzle);
    return muzzle;
}

CPoint3D CPropertyShootProjectile::UnitAimPoint(const CHandle& target) const
{
    CPoint3D aim = AimPoint(target, m_TZoneID);
    // A walker is aimed at on the ground or on the water, whichever is higher: with terrain at -2
    // and water at 0 the height is 0.
    if (target.HasProperty(PROPERTY_WALKING, false) && m_GameEngine)
        aim.m_y = std::max(m_GameEngine->GetTerrainHeightAt(aim), m_GameEngine->GetWaterLevel());
    return aim;
}

void CPropertyShootProjectile::LaunchCannonball(const CPoint3D& start, const CPoint3D& aim, float yawOffset)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    ShotInfo info;
    info.flags = kBallFlags;
    info.AttackerValues.FromAttacker(m_Handle, VALUE_ATTACK_FAR);
    // A ball carries the plain attack value; unlike an arrow's, it is not scaled by the length of
    // the animation.
    info.AttackerValues.SetAttackPoints(-m_Handle->GetValues().GetCurrent(VALUE_ATTACK_FAR));
    info.targethid = m_TargetHID;
    info.maxdistance = kBowOneCell;
    info.speed = kBallSpeed;
    info.start = m_Handle->GetWorldPos(start);
    info.ziel = m_Handle->GetWorldPos(aim);
    info.effect[0] = kCannonSmoke;
    info.effect[1] = kBallSmoke;
    info.effect[2] = kBallLook;
    // The sizes belong to the effects of the same index above.
    info.effectsize[0] = 0.8f;
    info.effectsize[1] = 1.0f;
    info.effectsize[2] = 0.4f;
    info.deltayrot = yawOffset;
    hm->Services().AddParticle(std::make_unique<CCannonballParticle>(hm, std::move(info)), 0);
}

void CPropertyShootProjectile::ShootCannon()
{
    // Among cannons only siege engines use a magazine, which matches FireCannon counting shots for
    // them alone.
    if (m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true) && HasKind(KIND_MAGAZINE) && m_BulletsCur >= m_BulletsCount) {
        Reload(CMessageBlock(PMSG_SHOOTPROJECTILE_RELOADSHOOT, {m_TargetHID, m_TZoneID}));
        return;
    }
    if (!m_CanShoot) {
        // Nothing is fired now. The flag is taken up by the ready message, while a cannon's own
        // delay message calls Done in any case.
        m_SendDone = true;
        return;
    }
    // Steps left from an earlier shot are dropped, so that they cannot fire a second ball during
    // this animation.
    ClearEvents(kBowTimerGroup);
    const int32_t anim = m_ShootAnim.Get(0);
    m_Handle->SetAnimation(anim, kBowAnimSpeed, true, false, false);
    m_IsBusy = true;
    AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kCannonLabelNotBusy)),
             CMessageBlock(PMSG_SHOOTPROJECTILE_CANNONANIM, {}), false, kBowTimerGroup);
    AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kCannonLabelFire)),
             CMessageBlock(PMSG_SHOOTPROJECTILE_CANNONFIRE, {}), false, kBowTimerGroup);
    AddTempView();
}

void CPropertyShootProjectile::FireCannon()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, true) : nullptr;
    // The target can go between the start of the animation and the fire label. The order then ends
    // without a ball, and the cannon stays ready because no delay has begun.
    if (!target) {
        Done();
        return;
    }
    const CPoint3D aim = UnitAimPoint(*target);
    CPoint3D start;
    if (m_Handle->HasStatus(STATUS_QUARTERED)) {
        start = GetQuarterMuzzle(target->GetPos());
        // A quartered shooter has no visible muzzle of its own, so the smoke is attached to the
        // building at the chosen muzzle's offset.
        if (const CHandle* building = m_Handle->GetQuarterParent())
            if (IObjectEffects* effects = GetObjectEffects())
                effects->StartEffectOn(kCannonSmoke, building->GetHID(), OffsetFrom(*building, start));
    } else {
        start = FreeMuzzle(m_ShootPosition);
    }
    hm->GetEconomy().Feedback().PlayActionSound3D(kCannonSoundFire, kCannonSoundFlags, m_Handle->GetWorldPos(start),
                                                  m_Handle->GetTypeGUID(), -1);
    LaunchCannonball(start, aim, 0.0f);
    LogDebugFor(m_Handle->GetHID(), "Kanonenkugel abgefeuert auf %d\n", static_cast<int>(m_TargetHID));
    m_CanShoot = false;
    // The delay runs from the moment of firing. Its message makes the cannon ready and reports the
    // shot, so the success comes only after the full wait.
    AddTimer(m_ShootDelay, CMessageBlock(PMSG_SHOOTPROJECTILE_CANNONDELAY, {}), false, kBowReadyGroup);
    if (m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true))
        ++m_BulletsCur;
}

// Begins or continues a gun attack. A magazine gun that is not raised first presents its weapon,
// settles the damage for the whole magazine and lets a timer start the shot; a raised one, or a
// gun without a magazine, shoots at once.
void CPropertyShootProjectile::ShootGun()
{
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        if (CHandle* horse = m_Handle->GetLinkedHandle())
            horse->SetAnimation(m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {kBowHorseAnim})), kBowAnimSpeed,
                                false, false, false);
    const int32_t far = m_Handle->GetValues().GetCurrent(VALUE_ATTACK_FAR);
    const auto scaled = [this, far](int64_t ms) {
        // With an attack of 10, a span of 3000 ms gives 10 * 3000 / 2000 = 15.
        return HasKind(KIND_UNSCALED_DAMAGE) ? int64_t(far) : int64_t(far) * ms / kBowDamageTimeBase;
    };
    if (!m_IsGunPresent && HasKind(KIND_MAGAZINE)) {
        CHandleManager* hm = m_Handle->GetHandleManager();
        const CHandle* target = hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, true) : nullptr;
        // The choice is kept for the whole sequence, so that presenting, shooting and reloading
        // use animations of the same index.
        m_GunSelect = target && target->HasProperty(PROPERTY_EDIBLE_ANIMAL, false) ? 1 : 0;
        // The magazine is used up and its reload timer was set by the last GunShot, so only the
        // animation is shown until that message arrives.
        if (m_BulletsCur >= m_BulletsCount) {
            m_Handle->SetAnimation(GetAnim(3, m_GunSelect), kBowAnimSpeed, true, false, false);
            return;
        }
        const int32_t present = GetAnim(2, m_GunSelect);
        m_Handle->SetAnimation(present, kBowAnimSpeed, true, false, false);
        const int32_t presentTime = m_Handle->GetAnimationLabelTime(present, kBowLabelEnd);
        AddTimer(presentTime, CMessageBlock(PMSG_SHOOTPROJECTILE_GUNSTART, {}), false, kBowTimerGroup);
        const int32_t shoot = GetAnim(1, m_GunSelect);
        // The whole sequence is counted: presenting 1000, two of three shots at 500, the last at
        // 800 and reloading 1200 make 4000 ms. An attack of 10 then gives 20, and each of the
        // three bullets gets 6.
        const int64_t total = int64_t(presentTime) +
                              int64_t(m_Handle->GetAnimationLabelTime(shoot, kBowLabelEnd)) * (m_BulletsCount - 1) +
                              m_Handle->GetAnimationLabelTime(shoot, kGunLabelEnd) +
                              m_Handle->GetAnimationLabelTime(GetAnim(3, m_GunSelect), kBowLabelEnd);
        LogDebug("Anim Gesamtl\xe4nge: %d\n", static_cast<int>(total));
        m_Hitpoints = static_cast<int32_t>(scaled(total) / std::max(1, m_BulletsCount));
        m_IsGunPresent = true;
        return;
    }
    // A raised magazine keeps the damage its whole sequence gave each of its shots.
    if (!HasKind(KIND_MAGAZINE))
        m_Hitpoints = static_cast<int32_t>(scaled(m_Handle->GetAnimationLabelTime(GetAnim(1, m_GunSelect), kBowLabelEnd)));
    StartGunShot();
}

void CPropertyShootProjectile::StartGunShot()
{
    AddTempView();
    const int32_t anim = GetAnim(1, m_GunSelect);
    m_Handle->SetAnimation(anim, kBowAnimSpeed, true, false, false);
    AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kGunLabelHit)), CMessageBlock(PMSG_SHOOTPROJECTILE_GUNSHOOTING, {}),
             false, kBowTimerGroup);
    // A gun without a magazine ends its shot by this timer. For a magazine GunShot decides after
    // each hit what comes next.
    if (!HasKind(KIND_MAGAZINE))
        AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kGunLabelReloaded)),
                 CMessageBlock(PMSG_SHOOTPROJECTILE_GUNRELOADED, {}), false, kBowTimerGroup);
}

// Deals the hit at the hit label. A gun sends out no projectile: sound, effect and damage all
// happen in this one step, and a magazine gun then schedules either its next shot or its
// reloading.
void CPropertyShootProjectile::GunShot()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, true) : nullptr;
    if (!target) {
        Done();
        return;
    }
    IObjectEffects* effects = GetObjectEffects();
    CPoint3D muzzle;
    if (m_Handle->HasStatus(STATUS_QUARTERED)) {
        muzzle = GetQuarterMuzzle(target->GetPos());
        if (const CHandle* building = m_Handle->GetQuarterParent(); building && effects)
            effects->StartEffectOn(kGunFlash, building->GetHID(), OffsetFrom(*building, muzzle));
    } else {
        muzzle = FreeMuzzle(m_ShootPosition);
        if (effects)
            effects->StartEffectOn(kGunFlash, m_Handle->GetHID(), OffsetFrom(*m_Handle, muzzle));
    }
    IGameFeedback& feedback = hm->GetEconomy().Feedback();
    feedback.PlayActionSound3D(kGunSoundShot, kGunSoundFlags, m_Handle->GetWorldPos(muzzle), m_Handle->GetTypeGUID(), -1);
    CPoint3D impact = target->GetPos();
    // The impact starts as the target's position and is adjusted to a hit zone as seen from the
    // muzzle's place on the map.
    target->GetHitZonePos(CPoint2D(muzzle.m_x, muzzle.m_z), impact);
    // Buildings and walkers with either of these bits give sparks and a sound of impact; other
    // targets bleed.
    if (target->HasProperty(PROPERTY_BUILDING, false) || target->CheckMatchBits(kArmouredWalkerBits) ||
        target->CheckMatchBits(kMountWalkerBits)) {
        if (effects)
            effects->StartEffectAt(kGunSparks, m_Handle->GetWorldPos(impact));
        feedback.PlayActionSound3D(kGunSoundHit, kGunSoundFlags, m_Handle->GetWorldPos(impact), m_Handle->GetTypeGUID(), -1);
    } else if (effects) {
        // A swimmer bleeds where the water is.
        if (target->HasStatus(STATUS_SWIMMING) && m_GameEngine)
            impact.m_y = m_GameEngine->GetWaterLevel();
        effects->StartBloodAt(m_Handle->GetWorldPos(impact));
    }
    CAttackInfo hit;
    hit.FromAttacker(m_Handle, VALUE_ATTACK_FAR);
    hit.SetAttackPoints(-m_Hitpoints);
    target->SendMessage(hit.ToHitMessage());
    // The reload timer of a gun without a magazine is already running and must not be caught by
    // the clearing below.
    if (!HasKind(KIND_MAGAZINE))
        return;
    ++m_BulletsCur;
    const int32_t shoot = GetAnim(1, m_GunSelect);
    ClearEvents(kGunClearAll);
    if (m_BulletsCur < m_BulletsCount) {
        AddTimer(std::max(BowAtLeast(m_Handle->GetAnimationLabelTime(shoot, kBowLabelEnd)) - GetCurPropTime(), 0),
                 CMessageBlock(PMSG_SHOOTPROJECTILE_GUNDELAY, {}), false, kBowTimerGroup);
        return;
    }
    int32_t end = m_Handle->GetAnimationLabelTime(shoot, kGunLabelEnd);
    // An animation without its own label for the last shot uses the ordinary end label.
    if (end <= 0)
        end = m_Handle->GetAnimationLabelTime(shoot, kBowLabelEnd);
    // What is left of the animation after the hit is played out before reloading: an end at 800
    // and a hit at 300 leave 500 ms, and with a reload of 1200 the gun is loaded after 1700.
    const int32_t rest = std::max(end - m_Handle->GetAnimationLabelTime(shoot, kGunLabelHit), 0);
    const int32_t reload = BowAtLeast(m_Handle->GetAnimationLabelTime(GetAnim(3, m_GunSelect), kBowLabelEnd));
    AddTimer(rest, CMessageBlock(PMSG_SHOOTPROJECTILE_GUNDELAY, {}), false, kBowTimerGroup);
    AddTimer(rest + reload, CMessageBlock(PMSG_SHOOTPROJECTILE_GUNRELOADED, {}), false, kBowReadyGroup);
    m_IsGunPresent = false;
}

void CPropertyShootProjectile::GunDelay()
{
    // With bullets left, reporting success is enough, as the next order fires the next one. An
    // empty magazine reports later, through the reloaded message, and only starts the reloading
    // animation here.
    if (m_BulletsCur < m_BulletsCount) {
        Done();
        return;
    }
    if (!HasKind(KIND_MAGAZINE))
        return;
    const int32_t reload = m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true)
                               ? m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_CREW_START_ANIM, {}))
                               : GetAnim(3, m_GunSelect);
    m_Handle->SetAnimation(reload, kBowAnimSpeed, true, false, false);
}

void CPropertyShootProjectile::ShootBroadside(int32_t side)
{
    m_IsSteuerboard = side != 0;
    if (!m_CanShoot)
        return;
    const int32_t anim = m_IsSteuerboard ? m_ShootAnim.Get(0) : m_PresentAnim.Get(0);
    m_Handle->SetAnimation(anim, kBowAnimSpeed, true, false, false);
    int n = 1;
    // Gun n fires at label n + 2, so the first fires at label 3 and the second at label 4. The
    // count stops at the first missing dummy.
    for (Vector3 offset; m_Handle->GetDummyPosition(NumberedDummy(BroadsideDummy(m_IsSteuerboard), n), offset); ++n)
        AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, n + 2)), CMessageBlock(PMSG_SHOOTPROJECTILE_SHIPSHOOT, {n}), false,
                 kBowTimerGroup);
    // The counter is one past the last gun: three guns give 4. The message with that number, sent
    // at the end label, closes the volley in FireShipCannon.
    m_CannonCounter = n;
    AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kBowLabelEnd)),
             CMessageBlock(PMSG_SHOOTPROJECTILE_SHIPSHOOT, {m_CannonCounter}), false, kBowTimerGroup);
    AddTimer(m_ShootDelay, CMessageBlock(PMSG_SHOOTPROJECTILE_SHIPDELAY, {}), false, kBowReadyGroup);
    m_IsBusy = true;
    m_CanShoot = false;
    AddTempView();
}

void CPropertyShootProjectile::FireShipCannon(int32_t n)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* target = hm && !IsNoHID(m_TargetHID) ? hm->GetHandle(m_TargetHID, true) : nullptr;
    CPoint3D start;
    // A number past the guns, a lost target or a missing dummy all lead to the closing steps below
    // instead of a ball.
    if (n < m_CannonCounter && target && n > 0 && m_Handle->GetDummyPoint(NumberedDummy(BroadsideDummy(m_IsSteuerboard), n), start)) {
        CPoint3D aim = target->GetPos();
        // Buildings and armoured walkers are hit at a zone facing this gun's place; other targets
        // are aimed at as a single cannon does.
        if (target->HasProperty(PROPERTY_BUILDING, false) || target->CheckMatchBits(kArmouredWalkerBits))
            target->GetHitZonePos(CPoint2D(start.m_x, start.m_z), aim);
        else
            aim = UnitAimPoint(*target);
        RaiseToGround(*m_Handle, start);
        hm->GetEconomy().Feedback().PlayActionSound3D(kCannonSoundFire, kCannonSoundFlags, m_Handle->GetWorldPos(start),
                                                      m_Handle->GetTypeGUID(), -1);
        // The ball is turned a quarter to one side or the other, since these guns point across the
        // ship.
        LaunchCannonball(start, aim, m_IsSteuerboard ? -kHalfPi : kHalfPi);
        return;
    }
    m_IsBusy = false;
    if (!m_Handle->HasStatus(STATUS_DIED))
        m_Handle->SetAnimation(m_ReloadAnim.Get(0), kBowAnimSpeed, false, false, false);
    Done();
}

bool CPropertyShootProjectile::CheckLoaded(const CHandleManager& manager) const
{
    // The target is any object a player or a search named, gone since too.
    const bool target = CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::Any);
    // The target was checked above into its own variable, so it is examined even when the base
    // check fails.
    return CProperty::CheckLoaded(manager) && target;
}

IShotSource* ShotSourceOf(CHandle& shooter)
{
    // The result is null when the object has no shooting behaviour or that behaviour is no shot
    // source, so callers have to test it.
    return dynamic_cast<IShotSource*>(shooter.GetProperty(PROPERTY_SHOOT_PROJECTILE));
}
