// Walking animation, endurance, and the traces a walking unit leaves. Animation and traces are
// presentation: their chance comes from a generator of their own and they never write to the
// simulation; the endurance is simulation.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkPresentation.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "objects/CombatSettings.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/ProjectCatalog.h"
#include "objects/PropertyIds.h"
#include "game/GameContext.h"
#include "objects/CombatRules.h"
#include "path/WalkingTuning.h"
#include "world/TerrainHeights.h"

#include <cstdio>
#include <string>

using namespace walking;

namespace {
// Held but not owned: nothing here deletes it. While it is null, UpdateWalkEffects falls back to a
// silent presentation.
IWalkPresentation* g_Presentation = nullptr;

// The presentation's own generator (the game's formula, its own state).
uint32_t g_PresentationSeed = 1;
// The unsigned product wraps on overflow, and bits 16 to 30 give a number from 0 to 32767. The
// start seed 1 becomes 2745024, which yields 41; modulo 8 that picks SFX_WATERWALK1.
int32_t PresentationRandom()
{
    g_PresentationSeed = g_PresentationSeed * 214013u + 2531011u;
    return static_cast<int32_t>((g_PresentationSeed >> 16) & 0x7FFF);
}

constexpr int32_t kValueHitPoints = 14;
constexpr int32_t kValueEndurance = 28;
constexpr int32_t kFractionPerMille = 1000;
constexpr int32_t kLossScale = 1000;
constexpr int32_t kRegenerationScale = 100000;
// Factor from a walking speed to the speed RequestAnimation is given: a speed of 0.5 becomes 640.
constexpr float kSpeedUnitsFloat = 1280.0f;
constexpr float kTurnAnimSpeed = 128.0f;
using walk_tuning::kEffectTicksMoving;
constexpr int32_t kDummiesMax = 99;
constexpr int32_t kMountWalk = 5;
constexpr int32_t kMountRun = 6;
// The walk animation's length is the time of its label 1; the random start keeps 200 ms clear of its end.
constexpr int32_t kWalkLengthLabel = 1;
using walk_tuning::kRandomStartReserve;
constexpr uint32_t kRandomStartBits =
    STATUS_MOVE | STATUS_MINING | STATUS_LUMBERING | STATUS_HARVESTING | STATUS_PATHSEARCH_ENDED | STATUS_SWIMMING;
constexpr int32_t kFootprintWide = 6;
constexpr int32_t kFootprintHoof = 0x802;
constexpr GUID kHoofedType = 1210;
constexpr GUID kWideTrackTypeA = 4041;
constexpr GUID kWideTrackTypeB = 4011;
// The animal behaviour's match bits that choose its track.
constexpr int32_t kAnimalWideTrack = (0x40 << 8) | PROPERTY_ANIMAL;
constexpr int32_t kAnimalHoofTrack = (0x80 << 8) | PROPERTY_ANIMAL;
using walk_tuning::kEffectTicksInWater;
constexpr int32_t kWakeDummiesMax = 8;
constexpr int32_t kWaterWalkSounds = 8;
struct WakeFamily {
    const char* dummy;
    const char* file;
};
constexpr WakeFamily kWakeFamilies[] = {
    {"lwake", "bugwellen_links.pef"}, {"rwake", "bugwellen_rechts.pef"}, {"kielwasser", "kielwasser.pef"}};

// Carrying animation queries by load type (1 wood, 2 food, 3 gold, 4 the fourth kind).
struct LoadAnim {
    int32_t loadType;
    int32_t message;
};
constexpr LoadAnim kLoadAnims[] = {{1, 0x507}, {2, 0x308}, {3, 0x30C}, {4, 0x535}};

// Shows and plays nothing; its effect ids are those of a presentation without effects.
class CNullWalkPresentation : public IWalkPresentation {
public:
    int32_t AttachDummyEffect(HID, const std::string&, const std::string&) override { return -1; }
    void StopEffect(HID, int32_t) override {}
    void PlaceEffect(const Vector3&, const std::string&) override {}
    void AddFootprint(const Vector3&, float, int32_t, int32_t) override {}
    void AddSurfRing(const Vector3&) override {}
    void PlaySound(const std::string&, const Vector3&) override {}
    void PlayActionSound(int32_t, int32_t, const Vector3&, GUID) override {}
};

// Pads the number to two digits, so "rad" and 3 give "rad03". A name longer than 31 characters
// would be cut off.
std::string DummyName(const char* prefix, int32_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", prefix, n);
    return name;
}
} // namespace

IWalkPresentation* GetWalkPresentation() { return g_Presentation; }
void SetWalkPresentation(IWalkPresentation* presentation) { g_Presentation = presentation; }

// Picks the animation and its speed from the first state that fits: crew, load, mount, boat,
// diving, swimming. The order matters, as a crew member's load is ignored and a loaded swimmer
// skips the load branch to get the swimming animation. If no branch fits, the unit's own run or
// walk animation stays.
void CPropPtToPtWalking::StartWalkAnimation()
{
    int32_t anim = m_SpeedInfo.m_IsRunning ? m_RunAnim : m_WalkAnim;
    Fixed speed = m_SpeedInfo.m_CurSpeed;
    if (m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, false))
        m_Handle->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_CREW_WALK, {}));
    int32_t load = 0, loadType = 0;
    m_Handle->GetLoad(load, loadType);
    if (m_Handle->HasStatus(STATUS_CREW_A)) {
        if (CHandle* linked = m_Handle->GetLinkedHandle()) {
            anim = linked->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_CREW_WALK_ANIM, {m_Handle->GetHID()}));
            speed = linked->SendMessage(CMessageBlock(PMSG_PTTOPT_GETCURSPEED, {}));
            // This answer comes in units of 1280 and is turned back into a Fixed: 1280 becomes
            // 1.0, which the request at the end multiplies by 1280 again. The speeds taken from a
            // mount or boat are used without this step.
            speed = FixedDiv(speed, 1280);
        }
    } else if (load > 0 && !m_Handle->HasStatus(STATUS_SWIMMING)) {
        for (const LoadAnim& entry : kLoadAnims)
            if (entry.loadType == loadType) {
                // The choice is saved (the requested animation): the object's chance, not the
                // presentation's.
                int32_t answer = m_Handle->SendMessage(CMessageBlock(entry.message, {m_Handle->GetAnimationChance()}));
                // An answer of -1 means no animation. For load type 3 the hunting behaviour is
                // then asked as well; if that fails too, the plain walk or run animation is kept.
                if (answer == -1 && entry.message == 0x30C)
                    answer = m_Handle->SendMessage(CMessageBlock(PMSG_HUNTING_GETWALKANIM, {}));
                if (answer != -1)
                    anim = answer;
            }
    } else if (m_Handle->HasStatus(STATUS_ISMOUNTED)) {
        CHandle* mount = m_Handle->GetLinkedHandle();
        const bool running = mount && mount->SendMessage(CMessageBlock(PMSG_PTTOPT_ISRUNNING, {})) == 1;
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_RIDING_GETANIM, {running ? kMountRun : kMountWalk}));
        if (mount)
            speed = mount->SendMessage(CMessageBlock(PMSG_PTTOPT_GETSPEED, {}));
    } else if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT)) {
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_RIDINGBOAT_GETANIM, {kMountWalk}));
        if (CHandle* boat = m_Handle->GetLinkedHandle())
            speed = boat->SendMessage(CMessageBlock(PMSG_PTTOPT_GETSPEED, {}));
    } else if (m_Handle->HasStatus(STATUS_DIVING)) {
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_DIVING_GETWALKANIM, {}));
    } else if (m_Handle->HasStatus(STATUS_SWIMMING)) {
        anim = m_Handle->SendMessage(CMessageBlock(PMSG_SWIM_GETWALKANIM, {}));
    }
    m_Handle->RequestAnimation(anim, FixedToFloat(speed) * kSpeedUnitsFloat);
    // A single status bit outside kRandomStartBits, such as one for being mounted, rules out the
    // random start.
    if ((m_Handle->GetStatus() & ~kRandomStartBits) == 0) {
        // Walkers side by side should not step in time. An animation too short for an offset
        // starts at its beginning.
        const int32_t length = m_Handle->GetAnimationLabelTime(anim, kWalkLengthLabel);
        // With a length of 1000 and a reserve of 200 the chance is taken modulo 800. A length
        // equal to the reserve must give 0 as well, since the modulo would otherwise divide by
        // zero.
        const int32_t offset = length > kRandomStartReserve ? m_Handle->GetAnimationChance(1) % (length - kRandomStartReserve) : 0;
        m_Handle->SetRequestedAnimationTime(offset);
        WalkLog("Randomstartzeit Walk: %d\n", offset);
    }
}

// A unit without turning animations turns with its walk animation. For the others the linked unit
// is told to update its own animation too.
void CPropPtToPtWalking::StartTurnAnimation(bool left)
{
    if (!HasMatchBits(MATCH_WALK_TURN_ANIMS)) {
        StartWalkAnimation();
        return;
    }
    if (CHandle* linked = m_Handle->GetLinkedHandle())
        linked->SendMessage(CMessageBlock(PMSG_PTTOPT_UPDATEANIM, {}));
    m_Handle->RequestAnimation(left ? m_Speed.m_LeftTurnAnim : m_Speed.m_RightTurnAnim, kTurnAnimSpeed);
}

void CPropPtToPtWalking::StartStandAnimation()
{
    m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SHOW_STAND_ANIM, {}));
}

// Both fractions are cut down to whole numbers before they are compared, so 45900 counts as 45 and
// misses a threshold of 46. A unit without an endurance value cannot run, however healthy it is.
bool CPropPtToPtWalking::CanRun() const
{
    CHandleManager* manager = GetManager();
    if (!manager)
        return false;
    const CCombatSettings& settings = manager->Combat().Settings();
    CHandleValues& values = m_Handle->GetValues();
    return values.GetFraction(kValueHitPoints) / kFractionPerMille >= settings.GetEndurance(HITPOINT_RUN_THRESHOLD) &&
           values.GetFraction(kValueEndurance) / kFractionPerMille >= settings.GetEndurance(ENDURANCE_RUN_THRESHOLD) &&
           values.HasValue(kValueEndurance);
}

// Running drains endurance; walking, waiting and standing restore it until it is full. A waiting
// walker recovers at the standing rate, because it does not count as moving.
void CPropPtToPtWalking::EnduranceTick()
{
    CHandleManager* manager = GetManager();
    CHandleValues& values = m_Handle->GetValues();
    if (!manager || !values.HasValue(kValueEndurance))
        return;
    const CCombatSettings& settings = manager->Combat().Settings();
    const bool moving = m_Handle->HasStatus(STATUS_MOVE) && !m_Handle->HasStatus(STATUS_WALK_WAITING);
    if (moving && m_SpeedInfo.m_IsRunning) {
        values.AddScaled(kValueEndurance, -settings.GetEndurance(ENDURANCE_LOSS_RUN), kLossScale);
        if (values.GetFraction(kValueEndurance) <= 0) {
            // Running is switched off first, since StartWalkAnimation reads that flag to choose
            // between the two animations. The steps are then planned anew for the changed pace.
            m_SpeedInfo.StopRunning();
            StartWalkAnimation();
            PlanSteps(true, false);
        }
        return;
    }
    if (values.IsFull(kValueEndurance))
        return;
    const int32_t rate = settings.GetEndurance(moving ? ENDURANCE_REGENERATION_MOVE : ENDURANCE_REGENERATION_STAND);
    const int32_t factor = settings.GetEndurance(ENDURANCE_REGENERATION_HITPOINT_FACTOR);
    const int32_t hp = values.GetFraction(kValueHitPoints);
    // Wounds slow the recovery by a percentage. A factor of 50 and a hit point fraction of 60000
    // give 50 * 60 / 100 - 50 + 100 = 80, so 80 percent of the rate; at 100000 it is the full
    // rate. The scale is 100 times kLossScale to take up that percentage.
    values.AddScaled(kValueEndurance, rate * (factor * (hp / kFractionPerMille) / 100 - factor + 100), kRegenerationScale);
}

// Without terrain the unit counts as being on land, so no water effects appear.
bool CPropPtToPtWalking::IsOnLand() const
{
    CHandleManager* manager = GetManager();
    IGameContext* engine = manager ? GameContextOf(manager) : nullptr;
    const ITerrainGround* terrain = engine ? engine->GetTerrainGround() : nullptr;
    if (!terrain)
        return true;
    const Vector3& world = m_Handle->GetPosition();
    return terrain->IsGroundAtOrAboveWater(world.x, world.y, world.z);
}

// Without a game context the answer is no, so no prints are left.
bool CPropPtToPtWalking::IsFootprintGround() const
{
    CHandleManager* manager = GetManager();
    const IGameContext* engine = manager ? GameContextOf(manager) : nullptr;
    return engine && (engine->GetTextureFlagsAt(FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ())) &
                      TEXTURE_BIT_FOOTPRINTS) != 0;
}

// Later tests override earlier ones, so their order is the rule: an animal with both track bits
// gets the hoof print, the two wide-track types override even the boat and ghost rule, and foot
// dummies win over everything. Type 0 makes UpdateWalkEffects set prints at the foot dummies,
// which leaves none on a unit without such dummies.
int32_t CPropPtToPtWalking::ChooseFootprintType() const
{
    int32_t type = HasMatchBits(MATCH_WALK_TURN_ANIMS) ? kFootprintWide : 1;
    if (m_Handle->HasProperty(PROPERTY_ANIMAL, false)) {
        type = 0;
        if (HasMatchBits(MATCH_WALK_TURN_ANIMS))
            type = kFootprintHoof;
        if (m_Handle->CheckMatchBits(kAnimalWideTrack))
            type = kFootprintWide;
        if (m_Handle->CheckMatchBits(kAnimalHoofTrack))
            type = kFootprintHoof;
    }
    if (HasMatchBits(MATCH_WALK_BOAT) || m_Handle->HasProperty(PROPERTY_GHOST, false))
        type = 0;
    const GUID guid = m_Handle->GetTypeGUID();
    if (guid == kWideTrackTypeA || guid == kWideTrackTypeB)
        type = kFootprintWide;
    if (m_Speed.m_HasFootDummies)
        type = 0;
    return type;
}

void CPropPtToPtWalking::ShowInWater(IWalkPresentation& fx, bool moving)
{
    const Vector3& world = m_Handle->GetPosition();
    if (HasMatchBits(MATCH_WALK_BOAT)) {
        // The canoe string is a prefix rather than a folder of its own: with the standing effect
        // it gives "data/effects/Kanuschiff_stehend.pef".
        const std::string folder = HasMatchBits(MATCH_WALK_CANOE) ? "data/effects/Kanu" : "data/effects/";
        if (!moving) {
            // Replaces the interval UpdateWalkEffects has just set, so a resting boat repeats its
            // effect at the in-water pace.
            m_Speed.m_BowWavesTickCounter = kEffectTicksInWater;
            fx.PlaceEffect(world, folder + "schiff_stehend.pef");
            return;
        }
        if (!HasMatchBits(MATCH_WALK_WAKES))
            return;
        for (const WakeFamily& family : kWakeFamilies) {
            CPoint3D point;
            // Stops at the first number not found: with lwake01, lwake02 and lwake04 only the
            // first two leave a wake.
            for (int32_t n = 1; n <= kWakeDummiesMax && m_Handle->GetDummyPoint(DummyName(family.dummy, n), point); ++n)
                fx.PlaceEffect(m_Handle->GetWorldPos(point), folder + family.file);
        }
        return;
    }
    if (!moving)
        m_Speed.m_BowWavesTickCounter = kEffectTicksInWater;
    if (m_Handle->HasStatus(STATUS_DIVING))
        return;
    fx.AddSurfRing(world);
    if (moving && !m_Handle->HasStatus(STATUS_SWIMMING)) {
        char sound[32];
        std::snprintf(sound, sizeof sound, "SFX_WATERWALK%d", PresentationRandom() % kWaterWalkSounds);
        fx.PlaySound(sound, world);
    }
}

// Called again and again, it acts only when its counter runs out or the unit starts or stops. In
// water ShowInWater takes over and the rest is skipped; on land wheel dust and tracks come first,
// then footprints.
void CPropPtToPtWalking::UpdateWalkEffects()
{
    // Without a presentation the counters and effect ids step all the same: a game must save
    // the same whether its effects are shown or not.
    static CNullWalkPresentation s_Silent;
    IWalkPresentation* fx = GetWalkPresentation();
    if (!fx)
        fx = &s_Silent;
    const bool moving = m_Handle->HasStatus(STATUS_MOVE) && !m_Handle->HasStatus(STATUS_WALK_WAITING);
    // The counter goes down on each call, even when a change of movement lets the call through.
    // Set to 5, it runs out on the fifth call.
    if (--m_Speed.m_BowWavesTickCounter > 0 && moving == m_IsMoving)
        return;
    // Worked out before m_IsMoving is overwritten below, or neither a start nor a stop would be
    // noticed.
    const bool started = moving && !m_IsMoving, stopped = !moving && m_IsMoving;
    m_Speed.m_BowWavesTickCounter = kEffectTicksMoving;
    m_IsMoving = moving;
    // Comes after the counter and m_IsMoving are updated, so a unit that shows nothing still keeps
    // them in step.
    if (m_Handle->HasStatus(STATUS_DIED | STATUS_QUARTERED | STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
        return;
    const HID me = m_Handle->GetHID();
    if (!IsOnLand()) {
        ShowInWater(*fx, moving);
        return;
    }
    if (m_Speed.m_HasWheelDummies) {
        if (started) {
            CPoint3D point;
            // Dust is attached once, on starting, and the ids are kept so that stopping can end
            // exactly these effects. Wheel tracks are instead renewed on each pass while moving.
            for (int32_t n = 1; n <= kDummiesMax && m_Handle->GetDummyPoint(DummyName("rad", n), point); ++n)
                m_Speed.m_EffectID.push_back(fx->AttachDummyEffect(me, DummyName("rad", n), "data/effects/rad_staubwolke.pef"));
            // TODO: a multi-head unit's head gets the same dust once it answers for its head.
        } else if (stopped) {
            for (int32_t id : m_Speed.m_EffectID)
                fx->StopEffect(me, id);
            m_Speed.m_EffectID.clear();
        }
        if (moving)
            fx->UpdateWheelTracks(me, "rad");
    }
    if (!moving || m_Handle->HasStatus(STATUS_CREW_B | STATUS_ISMOUNTED) || !IsFootprintGround())
        return;
    ++m_Speed.m_LeftRight;
    // The value -1 stands for a type not chosen yet. Once chosen it is kept, so
    // ChooseFootprintType is not asked again at each step.
    if (m_FootprintType == -1)
        m_FootprintType = ChooseFootprintType();
    const int32_t side = m_Speed.m_LeftRight % 2;
    if (m_FootprintType != 0) {
        fx->AddFootprint(m_Handle->GetPosition(), m_Handle->GetYRot(), side, m_FootprintType);
        return;
    }
    CPoint3D point;
    // All foot dummies of one pass share the same side value, which alternates between 0 and 1
    // from pass to pass.
    for (int32_t n = 1; n <= kDummiesMax && m_Handle->GetDummyPoint(DummyName("foot", n), point); ++n)
        fx->AddFootprint(m_Handle->GetWorldPos(point), m_Handle->GetYRot(), side,
                         m_Handle->GetTypeGUID() == kHoofedType ? kFootprintHoof : 1);
}
