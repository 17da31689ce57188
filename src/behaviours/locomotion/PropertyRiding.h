#pragma once
// CPropertyRiding: a foot unit mounts a horse (another object), rides it as one unit and gets
// off again. Mounting links the two both ways, marks the rider mounted and the horse carrying,
// hands the rider the horse's radii and the mounted value bonuses; from then on the rider's
// walking orders go to the horse, whose placement the rider copies every frame, so the pair
// moves at the horse's speed. A dying horse throws its rider; a rider with a lance charges.
//
// The boat behaviour is this class with another status bit and other message ids (the
// per-class constants below); it keeps the members and their saved order.
//
// Threads: game thread only.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Fixed.h"

class CPropertyRiding : public CProperty {
public:
    // Match codes: a rider with a lance, the lance ready.
    static constexpr int32_t kLanceRider = 0x010D;
    static constexpr int32_t kLanceReady = 0x020D;
    // The rider's walking match code of a mount, looked for by the free-horse search.
    static constexpr int32_t kMountMatch = 0x8000;
    // Animation kinds of PMSG_RIDING_GETANIM beyond 1..10.
    static constexpr int32_t kKindMountLeft = 140012, kKindMountRight = 140013;
    static constexpr int32_t kKindUnmount = 140014, kKindStandUp = 140015;
    // Lance: two minutes until it is ready again.
    static constexpr int32_t kLanceReloadMs = 120000;
    // The retry after a failed mount.
    static constexpr int32_t kFindHorseMs = 100;
    // Bonus modifier key of the mounted values.
    static constexpr int32_t kBonusKey = 126;

    explicit CPropertyRiding(CHandle* owner) : CProperty(owner) {}

    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override { return "CPropertyRiding"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool IsBusy() override { return m_isBusy; }
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    // Slot 20 and 19: the mounted value bonus on and off.
    void ApplyMountedBonus();
    void RemoveMountedBonus();

    HID GetMountHID() const { return m_mountHID; }
    bool IsGoingToHorse() const { return m_GoingToHorse; }
    int32_t GetNextMountAnim() const { return m_nextMountAnim; }
    bool IsLanceAvailable() const { return m_lanceAvailable; }
    // The list of an animation kind, null for a kind without one.
    const CAnimList* GetAnimListOfKind(int32_t kind) const;

protected:
    // The per-class constants (not saved).
    struct Constants {
        uint32_t mountedBit;
        int32_t abortMsg;
        int32_t arrivalMsg;
    };
    virtual const Constants& GetConstants() const;

    // Walking to the mount (order MOUNT {mount}); the answer of the walking order.
    bool GoToMount(HID mount);
    // Arrival at the mount: mounts at once when the mount is in the rider's list.
    int32_t OnArrival(HID mount);
    int32_t Mount();
    int32_t MountDone();
    // Dismounting (order DISMOUNT); false when there is no mount or no free spot.
    bool Dismount();
    void DismountDone(Fixed x, Fixed z, bool byTimer);

    // Members, saved in this order.
    HID m_mountHID = HID_INVALID;
    CAnimList m_MountedWalkAnim;
    CAnimList m_MountedRunAnim;
    CAnimList m_MountedStandAnim;
    CAnimList m_MountedDieAnim;
    CAnimList m_FightNearAnim;
    CAnimList m_FightFarAnim;
    CAnimList m_PresentAnim;
    CAnimList m_ReloadAnim;
    CAnimList m_BanishAnim;
    CAnimList m_HorseFightAnim;
    CAnimList m_MountLeftAnim;
    CAnimList m_MountRightAnim;
    CAnimList m_UnmountAnim;
    CAnimList m_StandUpAnim;
    bool m_isBusy = false;
    int32_t m_nextMountAnim = -1;
    bool m_lanceAvailable = true;
    bool m_GoingToHorse = false;

private:
    struct KindEntry {
        int32_t key;
        int32_t kind;
        CAnimList CPropertyRiding::*list;
    };
    static const KindEntry* Kinds(int32_t& count);

    int32_t FindHorse();
    int32_t HorseDied(int32_t stage);
    bool AttackWithLance(HID target);
    int32_t LanceStep(HID target, int32_t stage);
    void LanceEnd();
    void SetLance(bool ready);
    // The rider's own radii from its type (values 10004 and 10005 of its walking).
    void RestoreOwnRadii();
    void RefreshWalkingSpeed();
    // Plays entry 0 of list at speed 128, restarted at once; its label-1 time (0: none).
    int32_t PlayFirst(const CAnimList& list);
};
