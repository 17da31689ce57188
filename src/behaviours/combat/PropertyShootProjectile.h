#pragma once
// Behaviour 10: turns a request to shoot at a target into animations, timed launches and
// flying projectiles. The bow kind is built: each volley launches one arrow per projectile
// name, the first carries the hit, the others fly to scattered points (or, at a building, to
// where they meet its model); a shooter in a building shoots from its battlements; the launch
// angle follows the ground the shooter faces. The behaviour answers
// each request with its success message when the weapon can be used again; the caller asks for
// the next shot. Cannons fire one cannon ball and reload; guns hit at once, some from a magazine;
// a ship's broadside fires a ball from every cannon of the side it turns to the target. It also offers the line-of-fire test its trajectory towards a target.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "core/Point3D.h"
#include "world/ShotFlight.h"

#include <memory>
#include <string>
#include <vector>

class CTrajectory;

class CPropertyShootProjectile : public CProperty, public IShotSource {
public:
    explicit CPropertyShootProjectile(CHandle* owner) : CProperty(owner) {}
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool IsBusy() override { return m_IsBusy; }
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    // IShotSource: the ground trajectory towards target (the line-of-fire test).
    std::unique_ptr<IShotFlight> MakeShotFlight(HID target) override;
    // The trajectory query: towards a target, or (three parameters) a ground point and height.
    std::unique_ptr<CTrajectory> GetTrajectory(const CMessageBlock& query);

    // Kind bits of m_MatchInt (tested with the property id).
    static constexpr int32_t KIND_BOW = 0x100;
    static constexpr int32_t KIND_CANNON = 0x200;
    static constexpr int32_t KIND_GUN = 0x400;
    static constexpr int32_t KIND_MAGAZINE = 0x10000;
    static constexpr int32_t KIND_BROADSIDE = 0x20000;
    static constexpr int32_t KIND_FIRE_ARROWS = 0x40000;
    static constexpr int32_t KIND_SHOW_PROJECTILE = 0x80000;
    static constexpr int32_t KIND_UNSCALED_DAMAGE = 0x200000;

    // Launch angle in degrees of type value 110009: two thirds, 0..45.
    static Fixed LaunchAngleFromTypeValue(int32_t value);

    Fixed GetProjectileVelocity() const { return m_ProjectileVelocity; }
    Fixed GetProjectileSlopeAngle() const { return m_ProjectileSlopeAngle; }
    int32_t GetHitpoints() const { return m_Hitpoints; }
    bool CanShoot() const { return m_CanShoot; }
    int32_t GetArrowCount() const { return static_cast<int32_t>(m_MainObjects.size()); }

private:
    bool HasKind(int32_t bits) const { return HasMatchBits(bits | 10); }
    void StartShot(const CMessageBlock& msg);
    void ShootArrows();
    void StartArrows();
    void Done();
    void Reload(const CMessageBlock& msg);
    int32_t GetAnim(int32_t kind, int32_t index);
    void SetMainObjects();
    void ShowMainObjects(bool show);
    // The release flash or puff at the bow's muzzle dummies; shown only.
    void StartMuzzleEffects();
    bool GetArrowPoints(CHandle& shooter, CPoint3D& start, CHandle* target, CPoint3D& aim);
    bool GetGroundPoints(CHandle& shooter, CPoint3D& start, CHandle* target, CPoint3D& aim);
    // A quartered shooter's muzzle: its building's muzzle dummy nearest the aim.
    CPoint3D GetQuarterMuzzle(const CPoint3D& aim) const;
    // Where the drawn flight of an extra arrow meets the target's model.
    CPoint3D SurfacePoint(const CHandle& target, const CPoint3D& from, const CPoint3D& aim) const;
    // The slope of the ground under the shooter along its facing, in degrees (uphill positive).
    Fixed GroundPitch() const;
    std::unique_ptr<CTrajectory> MakeTrajectory(const CPoint3D& start, const CPoint3D& aim);
    void AddTempView();
    // The cannon, gun and broadside kinds (PropertyShootProjectile.cpp, after the bow).
    void ShootCannon();
    void FireCannon();
    void ShootGun();
    void StartGunShot();
    void GunShot();
    void GunDelay();
    void ShootBroadside(int32_t side);
    void FireShipCannon(int32_t n);
    // The muzzle dummy of the model turned and moved onto the map (the owner where it has none).
    CPoint3D FreeMuzzle(const std::string& dummy) const;
    // Where a shot at the target aims: its hit zone, a walker at the ground (not below water).
    CPoint3D UnitAimPoint(const CHandle& target) const;
    void LaunchCannonball(const CPoint3D& start, const CPoint3D& aim, float yawOffset);

    std::string m_MainObject;
    HID m_TargetHID = HID_INVALID;
    int32_t m_Hitpoints = 0;
    int32_t m_TZoneID = -1;
    int32_t m_BulletsCur = 0;
    int32_t m_BulletsCount = 1;
    int32_t m_ShootDelay = 0;
    bool m_CanShoot = true;
    bool m_SendDone = false;
    bool m_IsGunPresent = false;
    std::string m_ShootPosition;
    bool m_IsBusy = false;
    bool m_IsSteuerboard = false;
    int32_t m_CannonCounter = 0;
    int32_t m_GunSelect = 0;
    CAnimList m_PresentAnim;
    CAnimList m_ShootAnim;
    CAnimList m_ReloadAnim;
    CPoint3D m_TargetPoint;
    Fixed m_ProjectileVelocity = 0;
    Fixed m_ProjectileSlopeAngle = 0;
    // One arrow of a volley per projectile name (not saved: rebuilt from m_MainObject).
    std::vector<std::string> m_MainObjects;
};
