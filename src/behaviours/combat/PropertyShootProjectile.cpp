#include "behaviours/combat/PropertyShootProjectile.h"

#include "behaviours/combat/AttackInfo.h"
#include "behaviours/combat/Trajectory.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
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

int32_t BowAtLeast(int32_t t) { return std::max(t, kBowMinDelay); }

// The muzzle dummies of shooters and their buildings, numbered from 1.
std::string MuzzleDummy(int n)
{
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
    if (a.IsLoading()) {
        m_BulletsCount = std::max(1, m_BulletsCount);
        SetMainObjects();
    }
    return true;
}

bool CPropertyShootProjectile::SerializeChecksumMembers(CTextArchive& a)
{
    const bool sendDone = m_SendDone;
    SerializeMembers(a);
    m_SendDone = sendDone;
    return true;
}

void CPropertyShootProjectile::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    const auto text = [values](uint32_t key) { return values->Lookup(key) ? values->GetString(key) : std::string(); };
    const auto number = [values](uint32_t key, int32_t fallback) { return values->Lookup(key) ? values->GetInt(key) : fallback; };
    m_MainObject = text(kBowKeyMainObject);
    SetMainObjects();
    m_ShootAnim.Parse(text(kBowKeyShootAnim));
    m_MatchInt = number(kBowKeyMatch, m_MatchInt);
    if (HasKind(KIND_CANNON))
        m_ShootPosition = "Muendung01";
    else if (HasKind(KIND_BOW))
        m_ShootPosition = "schussposition01";
    else if (HasKind(KIND_GUN))
        m_ShootPosition = "gun01";
    else {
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
        m_BulletsCount = std::max(1, number(kBowKeyBulletsCount, 1));
        m_BulletsCur = 0;
        m_PresentAnim.Parse(text(kBowKeyPresentAnim));
        m_ReloadAnim.Parse(text(kBowKeyReloadAnim));
        m_ShootDelay = kBowMagazineDelayMs;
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
        SetSuccessMessage(order);
        SetFaultMessage(order);
    }
    CMessageBlock msg = order.m_Msg;
    return HandleMessage(msg) != -1;
}

void CPropertyShootProjectile::Done()
{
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
        m_IsGunPresent = true;
        Done();
        return 0;
    case PMSG_SHOOTPROJECTILE_ABORT:
        Abort();
        return 0;
    case PMSG_SHOOTPROJECTILE_ISCANNON:
        return HasKind(KIND_CANNON) ? 1 : 0;
    case PMSG_SHOOTPROJECTILE_GETHITPOINTS:
        return msg.Param(0) == m_TargetHID ? m_Hitpoints : -1;
    case PMSG_SHOOTPROJECTILE_READY:
        m_CanShoot = true;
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
        msg.SetParam(0, d > 0 ? static_cast<int32_t>(std::tan(static_cast<float>(radians)) * static_cast<float>(d)) : 0);
        return 1;
    }
    case PMSG_SHOOTPROJECTILE_DONE:
        Done();
        return 1;
    case PMSG_SHOOTPROJECTILE_SETMAINOBJECT:
        SetMainObjects();
        return 1;
    default:
        // TODO: the cannon, gun and broadside kinds (their shots, delays and reloads) come with
        // the siege weapons and ships.
        return -1;
    }
}

void CPropertyShootProjectile::StartShot(const CMessageBlock& msg)
{
    m_TargetHID = msg.Param(0);
    m_TZoneID = msg.Count() >= 2 ? msg.Param(1) : -1;
    if (HasKind(KIND_BOW))
        ShootArrows();
}

int32_t CPropertyShootProjectile::GetAnim(int32_t kind, int32_t index)
{
    // Riders and boat crews shoot as their mount lets them.
    if (m_Handle->HasStatus(STATUS_ISMOUNTED))
        return m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {kind, index}));
    if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT))
        return m_Handle->SendMessage(CMessageBlock(PMSG_RIDINGBOAT_GETANIM, {kind, index}));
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
    const int32_t anim = m_ReloadAnim.GetWrapped(0);
    m_Handle->SetAnimation(anim, kBowAnimSpeed, true, false, false);
    AddTimer(m_Handle->GetAnimationLabelTime(anim, kBowLabelEnd), msg, false, kBowTimerGroup);
}

void CPropertyShootProjectile::AddTempView()
{
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->GetFog().AddTempView(-1, m_Handle->GetHID(), kBowTempViewSize, HIDList(m_TargetHID), kBowTempViewMs, false, kBowTempViewFlags);
}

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
    ClearEvents(kBowReadyGroup);
    const int32_t launch = m_Handle->GetAnimationLabelTime(anim, kBowLabelLaunch);
    if (launch != 0)
        AddTimer(BowAtLeast(launch), CMessageBlock(PMSG_SHOOTPROJECTILE_ARROWSTART, {}), false, kBowTimerGroup);
    AddTimer(BowAtLeast(m_Handle->GetAnimationLabelTime(anim, kBowLabelObjectOn)), CMessageBlock(PMSG_SHOOTPROJECTILE_OBJECTON, {}),
             false, kBowTimerGroup);
    const int32_t off = m_Handle->GetAnimationLabelTime(anim, kBowLabelObjectOff);
    if (off != 0)
        AddTimer(BowAtLeast(off), CMessageBlock(PMSG_SHOOTPROJECTILE_OBJECTOFF, {}), false, kBowTimerGroup);
    const int32_t end = m_Handle->GetAnimationLabelTime(anim, kBowLabelEnd);
    AddTimer(BowAtLeast(end), CMessageBlock(PMSG_SHOOTPROJECTILE_ARROWEND, {}), false, kBowTimerGroup);
    AddTimer(BowAtLeast(end), CMessageBlock(PMSG_SHOOTPROJECTILE_READY, {}), false, kBowReadyGroup);
    m_Hitpoints = m_Handle->GetValues().GetCurrent(VALUE_ATTACK_FAR);
    if (!HasKind(KIND_UNSCALED_DAMAGE))
        m_Hitpoints = static_cast<int32_t>(static_cast<int64_t>(end) * m_Hitpoints / kBowDamageTimeBase);
    AddTimer(BowAtLeast(end - kBowNotBusyLead), CMessageBlock(PMSG_SHOOTPROJECTILE_NOTBUSY, {}), false, kBowTimerGroup);
    AddTempView();
}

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
    StartMuzzleEffects();
    for (size_t i = 0; i < m_MainObjects.size(); ++i) {
        ArrowInfo info;
        info.AttackerValues.FromAttacker(m_Handle, VALUE_ATTACK_FAR);
        info.flags = kBowShotFlags;
        if (HasKind(KIND_FIRE_ARROWS) && target) {
            info.AttackerValues.m_FireAttack = target->CheckMatchBits(kBowBurnableCode) ? 1 : 0;
            if (info.AttackerValues.m_FireAttack)
                info.flags |= kBowFireArrowFlag;
        }
        LogDebug("Dieser Pfeil verursacht %d Schaden\n", m_Hitpoints);
        info.AttackerValues.SetAttackPoints(-m_Hitpoints);
        const int32_t radius = m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_DAMAGE_RADIUS, {}));
        info.DamageRadius = WrapMul(radius, kBowOneCell);
        CPoint3D start1, aim1, start2, aim2;
        if (!GetArrowPoints(*m_Handle, start1, target, aim1) || !GetGroundPoints(*m_Handle, start2, target, aim2))
            continue;
        if (i > 0) {
            CPoint3D other;
            if (m_Handle->GetDummyPoint(MuzzleDummy(static_cast<int>(i + 1)), other))
                start1 = other;
            if (target && (target->HasProperty(PROPERTY_BUILDING, false) || target->HasProperty(PROPERTY_TOWER, false) ||
                           target->HasProperty(PROPERTY_PATTERN, false))) {
                aim1 = SurfacePoint(*target, start1, aim1);
            } else {
                const auto scatter = [this]() {
                    const int32_t r = m_GameEngine ? m_GameEngine->NextRandom() : 0;
                    return WrapSub(static_cast<Fixed>(static_cast<uint32_t>(r) % static_cast<uint32_t>(kBowTwoCells)),
                                   kBowOneCell);
                };
                aim1.m_x = WrapAdd(aim1.m_x, scatter());
                aim1.m_z = WrapAdd(aim1.m_z, scatter());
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
        hm->AddParticle(std::make_unique<CArrowParticle>(hm, std::move(info)), 0);
        hm->GetEconomy().Feedback().PlayActionSound3D(kBowSoundRelease, kBowSoundReleaseFlags, m_Handle->GetWorldPos(start1),
                                         m_Handle->GetTypeGUID(), -1);
        const GUID type = m_Handle->GetTypeGUID();
        if (type == kGreatBowA || type == kGreatBowB || type == kGreatBowC)
            m_Handle->StartCameraShake(kBowShakeMs, kBowShakeStrength, 0);
        LogDebugFor(m_Handle->GetHID(), "Pfeil++ gestartet\n");
        ShowMainObjects(false);
    }
    m_CanShoot = false;
}

void CPropertyShootProjectile::StartMuzzleEffects()
{
    IObjectEffects* effects = GetObjectEffects();
    if (!effects)
        return;
    char file[64];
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
    if (length <= 0.0f)
        return aim;
    Vec3Scale(direction, direction, kBowSurfaceReach / length);
    float best = RENDER_PICK_FAR;
    Vector3 hit;
    if (!look->IntersectRay(origin, direction, best, hit, RAY_TRIANGLES))
        return aim;
    const auto cells = [hm](float world, int32_t axis) {
        const int32_t tile = hm->GetTileSize(axis);
        return FloatToFixed(world / static_cast<float>(tile > 0 ? tile : 1));
    };
    return CPoint3D(CPoint2D(cells(hit.x, 0), cells(hit.z, 2)), cells(hit.y, 1));
}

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
    const Fixed dx = FixedMul(FixedCos(facing), kBowPitchHalfSpan);
    const Fixed dz = FixedMul(FixedSin(facing), kBowPitchHalfSpan);
    const CPoint3D& at = m_Handle->GetPos();
    const CPoint3D front(CPoint2D(WrapAdd(at.m_x, dx), WrapAdd(at.m_z, dz)), 0);
    const CPoint3D back(CPoint2D(WrapSub(at.m_x, dx), WrapSub(at.m_z, dz)), 0);
    const Fixed rise = WrapSub(m_GameEngine->GetTerrainHeightAt(front), m_GameEngine->GetTerrainHeightAt(back));
    return WrapSub(kBowRightAngle, FixedAtan2(2 * kBowPitchHalfSpan, rise));
}

std::unique_ptr<CTrajectory> CPropertyShootProjectile::MakeTrajectory(const CPoint3D& start, const CPoint3D& aim)
{
    auto trajectory = std::make_unique<CTrajectory>();
    trajectory->SetupBallistic(start, aim, m_ProjectileVelocity, WrapAdd(GroundPitch(), m_ProjectileSlopeAngle),
                               m_GameEngine ? m_GameEngine->GetClockMs() : 0);
    return trajectory;
}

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
    m_MainObjects.clear();
    std::istringstream names(m_MainObject);
    std::string name;
    // TODO: the last name counts only when the shooter's model has that sub-object
    // (GetGeometry()->FindSubObject); a game without loaded models (the headless ones) would
    // then shoot no arrow, so until every game loads its models every name is one arrow.
    while (names >> name)
        m_MainObjects.push_back(name);
}

bool CPropertyShootProjectile::CheckLoaded(const CHandleManager& manager) const
{
    // The target is any object a player or a search named, gone since too.
    const bool target = CheckLoadedHID(manager, m_Handle->GetHID(), "m_TargetHID", m_TargetHID, SavedKind::Any);
    return CProperty::CheckLoaded(manager) && target;
}

IShotSource* ShotSourceOf(CHandle& shooter)
{
    return dynamic_cast<IShotSource*>(shooter.GetProperty(PROPERTY_SHOOT_PROJECTILE));
}
