// Fights on the demo level that must come to an end: a hunter fells the deer it was sent at, an
// enemy standard bearer falls, and a soldier beside a building keeps striking it for what the
// damage tables give.
#include "DemoLevelScenario.h"
#include "SimRun.h"
#include "behaviours/combat/ArrowParticle.h"
#include "behaviours/combat/PropertyAttack.h"
#include "behaviours/combat/PropertyShootProjectile.h"
#include "behaviours/combat/Trajectory.h"
#include "core/Common.h"
#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"
#include "support/TestVisualProxy.h"
#include "world/HeightMap.h"
#include "world/WorldParticleList.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace combat_scenario {
namespace fs = std::filesystem;

constexpr GUID kFootSoldier = 5101;
constexpr GUID kBearer = 5103;
constexpr GUID kPikeman = 5104;
constexpr GUID kBowman = 5105;
constexpr GUID kHunterType = 5106;
constexpr GUID kDeerType = 5501;
constexpr GUID kKeepType = 5202;
constexpr GUID kHouseType = 5201;
constexpr GUID kFireArrowUpgrade = 9101;
constexpr int32_t kStrikeAnim = 3;
constexpr int32_t kStepMs = 50;
// 30 s of game: walking up to a far target and several shots.
constexpr int32_t kArcherSteps = 600;
// 60 s of game at a keep.
constexpr int32_t kKeepSteps = 1200;
// 20 s of game: some ten searches of a unit holding its place.
constexpr int32_t kHoldSteps = 400;
// A hit-point fraction of 100000 is a full object.
constexpr int64_t kFullFraction = 100000;
// 60 s of game: a bearer of 120 hit points against one fighter.
constexpr int32_t kBearerStepLimit = 1200;
// The walk round to the building's far side and eight blows.
constexpr int32_t kWalkAndBlowsSteps = 400;
// 60 s of game: a deer of 30 hit points takes a few blows and a short chase.
constexpr int32_t kDeerStepLimit = 1200;
// 30 s of game: the walk up to the line and the fight at it.
constexpr int32_t kCrowdSteps = 600;
// Of the ten, at least so many strike a blow.
constexpr size_t kCrowdStrikers = 8;
// Beside an enemy of the line: within a blow of it.
constexpr Fixed kCrowdBeside = 6144;
// At most so long beside the line without striking: the search interval and a blow.
constexpr int32_t kCrowdBlockedSteps = 60;

class CombatScenario : public DemoLevelScenario {
protected:
    CombatScenario() : DemoLevelScenario("combat_scenario") {}
    static int32_t HitPoints(const CHandle* h) { return h ? h->GetValues().GetCurrent(VALUE_HITPOINTS) : 0; }
    // Player 0's keep with a bowman taken in as the keep takes a unit at its door.
    void QuarterArcherInKeep(CHandle*& keep, CHandle*& archer)
    {
        keep = FirstOfType(hm(), 0, kKeepType);
        ASSERT_NE(keep, nullptr);
        const int32_t kx = FixedToInt(keep->GetPosX()), kz = FixedToInt(keep->GetPosZ());
        archer = PutUnitAtCell(hm(), kBowman, 0, kx, kz + 3);
        ASSERT_NE(archer, nullptr);
        ASSERT_EQ(keep->SendMessage(CMessageBlock(PMSG_QUARTER_QUARTER, {static_cast<int32_t>(archer->GetHID())})), 0);
        ASSERT_TRUE(archer->HasStatus(STATUS_QUARTERED));
    }
    // Steps until the object is dead or gone, or the limit; the steps taken.
    int32_t StepUntilDead(HID hid, int32_t limit)
    {
        int32_t n = 0;
        for (; n < limit; ++n) {
            CHandle* h = hm().GetHandle(hid, false);
            if (!h || h->HasStatus(STATUS_DIED))
                break;
            m_Run.Step();
        }
        return n;
    }
    // A game of its own for one row of a table, on the demo level; null when it did not start.
    static CHandleManager* StartRow(CSimRun& run, int32_t steps)
    {
        SimRunOptions options;
        options.level = "riverford";
        options.steps = steps;
        return run.Start(options) ? run.GetGame()->GetHandleManager() : nullptr;
    }
    // The first object of the type in the list.
    static CHandle* FirstOfType(CHandleManager& m, int32_t list, GUID type)
    {
        for (HID hid = m.GetFirstHIDOfList(list); !IsNoHID(hid); hid = m.Registry().NextHID(hid))
            if (CHandle* h = m.GetHandle(hid, true); h && h->GetTypeGUID() == type)
                return h;
        return nullptr;
    }
    // An archer of the west camp the cells off the object, made invulnerable: the camp's own
    // fighters stand within reach, and only its shots are looked at.
    static CHandle* ArcherOffObject(CHandleManager& m, const CHandle& object, int32_t dx, int32_t dz)
    {
        CHandle* archer = PutUnitAtCell(m, kBowman, 0, FixedToInt(object.GetPosX()) + dx, FixedToInt(object.GetPosZ()) + dz);
        if (archer)
            HandleProbe(*archer).m_IsInvulnerable = true;
        return archer;
    }
};

// A hunter's quarry is nobody's: the attack must be taken up again after each blow or shot
// (and the deer followed when it walks on) until the animal falls.
TEST_F(CombatScenario, AHuntedDeerIsStruckAgainUntilItFalls)
{
    struct Row {
        const char* name;
        GUID fighter;
        int32_t deerX;
        bool byHunt;      // sent by the hunter's own hunt, else by an attack order
        int32_t deerList; // asked for; a deer is nobody's whatever a level or script asks
    };
    const Row rows[] = {
        {"a melee hunter on its hunt", kHunterType, 63, true, HANDLE_LIST_NEUTRAL},
        {"a melee hunter ordered to attack", kHunterType, 66, false, HANDLE_LIST_NEUTRAL},
        {"a bowman ordered to attack", kBowman, 66, false, HANDLE_LIST_NEUTRAL},
        {"a deer set down for the hunter's own player", kHunterType, 63, true, 0},
    };
    int32_t z = 58;
    for (const Row& r : rows) {
        z += 6;
        CHandle* fighter = PutUnitAtCell(hm(), r.fighter, 0, 60, z);
        CHandle* deer = PutUnitAtCell(hm(), kDeerType, r.deerList, r.deerX, z);
        ASSERT_NE(fighter, nullptr) << r.name;
        ASSERT_NE(deer, nullptr) << r.name;
        EXPECT_EQ(deer->GetHandleList(), HANDLE_LIST_NEUTRAL) << r.name;
        const HID deerHid = deer->GetHID();
        if (r.byHunt)
            EXPECT_EQ(fighter->SendMessage(CMessageBlock(PMSG_HUNTING_HUNT, {deerHid})), 1) << r.name;
        else
            fighter->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {deerHid, 0})));
        const int32_t full = HitPoints(deer);
        StepUntilDead(deerHid, kDeerStepLimit);
        CHandle* carcass = hm().GetHandle(deerHid, false);
        ASSERT_NE(carcass, nullptr) << r.name;
        EXPECT_TRUE(carcass->HasStatus(STATUS_DIED)) << r.name << ": " << HitPoints(carcass) << " of " << full << " left";
    }
}


// A soldier beside a building strikes once per blow animation, every blow taking what the damage
// table, the armour factors and the owner's hit factor leave of its points. The demo soldier's
// blow is 600 ms x 12 / 2000 = 3 points; the east camp takes 160 % of every hit.
TEST_F(CombatScenario, ASoldierBesideABuildingStrikesOncePerBlowForTheTablesShare)
{
    struct Row {
        const char* name;
        GUID building;
        int32_t lossPerBlow;  // thousandths of a hit point
    };
    const Row rows[] = {
        // No row for the keep in the table, armour class 10 unlisted (100 %): 3 x 1.6.
        {"the keep", kKeepType, 4800},
        // Soldier against house -50 % (3 - 1 = 2), armour class 5 at 60 %: 1.2 x 1.6.
        {"a house", kHouseType, 1920},
    };
    for (const Row& r : rows) {
        CHandle* building = nullptr;
        for (HID hid = hm().GetFirstHIDOfList(1); !IsNoHID(hid); hid = hm().Registry().NextHID(hid))
            if (CHandle* h = hm().GetHandle(hid, true); h && h->GetTypeGUID() == r.building)
                building = h;
        ASSERT_NE(building, nullptr) << r.name;
        // North of it, on the east bank.
        CHandle* soldier = PutUnitAtCell(hm(), kFootSoldier, 0, FixedToInt(building->GetPosX()), FixedToInt(building->GetPosZ()) - 6);
        ASSERT_NE(soldier, nullptr) << r.name;
        const int32_t blowSteps = soldier->GetAnimationLabelTime(kStrikeAnim, 1) / kStepMs;
        ASSERT_GT(blowSteps, 0) << r.name;
        soldier->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {building->GetHID(), 0})));
        // The steps at which the building lost hit points, and how much each time.
        std::vector<int32_t> at;
        std::vector<int64_t> loss;
        int32_t before = building->GetValues().GetFraction(VALUE_HITPOINTS);
        const int64_t full = building->GetValues().GetMax(VALUE_HITPOINTS);
        for (int32_t n = 0; n < kWalkAndBlowsSteps && at.size() < 8; ++n) {
            m_Run.Step();
            const int32_t now = building->GetValues().GetFraction(VALUE_HITPOINTS);
            if (now != before) {
                at.push_back(n);
                loss.push_back((before - now) * full * 1000 / kFullFraction);
            }
            before = now;
        }
        ASSERT_EQ(at.size(), 8u) << r.name << ": the soldier reached the building and struck; "
                                 << static_cast<CPropertyAttack*>(soldier->GetProperty(PROPERTY_ATTACK))->toString();
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_EQ(loss[i], r.lossPerBlow) << r.name << ", blow " << i;
            // One blow per animation, taken up again within two steps.
            if (i > 0) {
                EXPECT_GE(at[i] - at[i - 1], blowSteps) << r.name << ", blow " << i;
                EXPECT_LE(at[i] - at[i - 1], blowSteps + 2) << r.name << ", blow " << i;
            }
        }
    }
}

// An enemy standard bearer carries no weapon and never comes into anyone's reach by itself: it
// must fall to soldiers ordered at it, to soldiers beside it that find it themselves and to
// archers, and be struck while it leads a banner.
TEST_F(CombatScenario, AnEnemyStandardBearerFalls)
{
    struct Row {
        const char* name;
        GUID attacker;
        int32_t cellsApart;
        bool ordered;
        int32_t followers;  // pikemen in the bearer's banner
    };
    const Row rows[] = {
        {"a soldier ordered at it", kFootSoldier, 3, true, 0},
        {"a soldier beside it, by its own search", kFootSoldier, 1, false, 0},
        {"an archer ordered at it", kBowman, 4, true, 0},
        {"a soldier beside it while it leads a banner", kFootSoldier, 1, false, 3},
    };
    for (const Row& r : rows) {
        CSimRun run;
        CHandleManager* started = StartRow(run, kBearerStepLimit);
        ASSERT_NE(started, nullptr) << r.name;
        CHandleManager& m = *started;
        // The multiplayer fight mode: units engage what comes into sight of home.
        m.Players().SetPlayerFightMode(0, 2);
        m.Players().SetPlayerFightMode(1, 2);
        CHandle* attacker = PutUnitAtCell(m, r.attacker, 0, 60, 64);
        CHandle* bearer = PutUnitAtCell(m, kBearer, 1, 60 + r.cellsApart, 64);
        ASSERT_NE(attacker, nullptr) << r.name;
        ASSERT_NE(bearer, nullptr) << r.name;
        for (int32_t i = 0; i < r.followers; ++i) {
            CHandle* pikeman = PutUnitAtCell(m, kPikeman, 1, 64 + r.cellsApart, 63 + i);
            ASSERT_NE(pikeman, nullptr) << r.name;
            m.GetBanners().AddToBanner(bearer->GetHID(), pikeman->GetHID());
        }
        if (r.ordered)
            attacker->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {bearer->GetHID(), 0})));
        const HID hid = bearer->GetHID();
        const int32_t full = HitPoints(bearer);
        bool hit = false;
        for (int32_t n = 0; n < kBearerStepLimit; ++n) {
            CHandle* h = m.GetHandle(hid, false);
            if (!h || h->HasStatus(STATUS_DIED))
                break;
            hit = hit || HitPoints(h) < full;
            run.Step();
        }
        CHandle* h = m.GetHandle(hid, false);
        const bool fell = !h || h->HasStatus(STATUS_DIED);
        EXPECT_TRUE(hit || fell) << r.name << ": never hit";
        // A banner's pikemen fight back and may win; a lone bearer falls.
        if (r.followers == 0) {
            EXPECT_TRUE(fell) << r.name << ": " << HitPoints(h) << " hit points left";
        }
    }
}

// Counts one object's log lines that hold a text.
class HoldLogCounter : public CLogListener {
public:
    HoldLogCounter(HID hid, std::string text) : m_HID(hid), m_Text(std::move(text))
    {
        m_OldFlags = Logger().GetOutputFlags();
        Logger().SetOutputFlags(LOGOUT_LISTENERS, LOGOUT_FILE);
        Logger().AddListener(this);
    }
    ~HoldLogCounter() override
    {
        Logger().RemoveListener(this);
        Logger().SetOutputFlags(m_OldFlags, ~m_OldFlags);
    }
    void OnLogMessage(const char* text, int, int object, int) override
    {
        if (static_cast<HID>(object) == m_HID && std::string(text).find(m_Text) != std::string::npos)
            ++m_Count;
    }
    int32_t Count() const { return m_Count; }

private:
    HID m_HID;
    std::string m_Text;
    uint32_t m_OldFlags = 0;
    int32_t m_Count = 0;
};

// A unit holding its place (the single-player fight mode: tether 0) takes only enemies it can strike
// from home. One beyond that reach, also one beside the place a crowd pushed it to, it leaves alone:
// it must not choose it at every search only to find that it may not go there.
TEST_F(CombatScenario, AUnitHoldingItsPlaceTakesOnlyWhatItCanStrikeFromHome)
{
    struct Row {
        const char* name;
        int32_t soldierCell;
        int32_t homeCell;  // where it was put when it is the soldier's cell
        int32_t bearerCell;
        bool struck;
    };
    const Row rows[] = {
        {"a bearer in reach of home", 60, 60, 61, true},
        {"a bearer beyond reach of home", 60, 60, 63, false},
        {"pushed off home, a bearer in reach of the place only", 62, 60, 63, false},
    };
    for (const Row& r : rows) {
        CSimRun run;
        CHandleManager* started = StartRow(run, kHoldSteps);
        ASSERT_NE(started, nullptr) << r.name;
        CHandleManager& m = *started;
        m.Players().SetPlayerFightMode(0, 1);
        CHandle* soldier = PutUnitAtCell(m, kFootSoldier, 0, r.soldierCell, 64);
        CHandle* bearer = PutUnitAtCell(m, kBearer, 1, r.bearerCell, 64);
        ASSERT_NE(soldier, nullptr) << r.name;
        ASSERT_NE(bearer, nullptr) << r.name;
        ASSERT_EQ(soldier->SendMessage(CMessageBlock(PMSG_PTTOPT_GETTETHERLENGTH, {})), 0) << r.name;
        if (r.homeCell != r.soldierCell)
            soldier->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {IntToFixed(r.homeCell) + FIXED_HALF, IntToFixed(64) + FIXED_HALF}));
        const int32_t full = HitPoints(bearer);
        HoldLogCounter refusals(soldier->GetHID(), "is unreachable");
        for (int32_t n = 0; n < kHoldSteps; ++n)
            run.Step();
        EXPECT_EQ(HitPoints(bearer) < full, r.struck) << r.name;
        EXPECT_EQ(refusals.Count(), 0) << r.name;
    }
}

// An archer ordered at a soldier shoots it from whatever distance it starts, beside it, within the
// bow's reach or beyond it, holding its place or not, also while the soldier comes at it.
TEST_F(CombatScenario, AnArcherOrderedAtASoldierShootsItFromAnyDistance)
{
    struct Row {
        const char* name;
        int32_t cellsApart;
        int32_t fightMode;
        bool fightsBack;
    };
    const Row rows[] = {
        {"beside it", 1, 2, false},
        {"two cells", 2, 2, false},
        {"half the reach", 4, 2, false},
        {"at the reach", 8, 2, false},
        {"beyond the reach", 12, 2, false},
        {"held, beside it", 1, 1, false},
        {"held, half the reach", 4, 1, false},
        {"held, beyond the reach", 12, 1, false},
        {"beside one that strikes back", 1, 1, true},
        {"two cells from one that comes to strike", 2, 1, true},
        {"half the reach from one that comes to strike", 4, 2, true},
    };
    for (const Row& r : rows) {
        CSimRun run;
        CHandleManager* started = StartRow(run, kArcherSteps);
        ASSERT_NE(started, nullptr) << r.name;
        CHandleManager& m = *started;
        m.Players().SetPlayerFightMode(0, r.fightMode);
        CHandle* archer = PutUnitAtCell(m, kBowman, 0, 60, 64);
        CHandle* soldier = PutUnitAtCell(m, kFootSoldier, 1, 60 + r.cellsApart, 64);
        ASSERT_NE(archer, nullptr) << r.name;
        ASSERT_NE(soldier, nullptr) << r.name;
        // Aggressiveness 1, attack mode 0, stubbornness 4: it never strikes back.
        if (!r.fightsBack)
            soldier->SendMessage(CMessageBlock(PMSG_ATTACK_SETATTACKMODE, {1, 0, 4, 0}));
        else
            soldier->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {archer->GetHID(), 0})));
        archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {soldier->GetHID(), 0})));
        const int32_t full = HitPoints(soldier);
        const HID hid = soldier->GetHID();
        int32_t n = 0;
        for (; n < kArcherSteps; ++n) {
            CHandle* h = m.GetHandle(hid, false);
            if (!h || HitPoints(h) < full)
                break;
            run.Step();
        }
        EXPECT_LT(n, kArcherSteps) << r.name << ": never hit; "
                                    << static_cast<CPropertyAttack*>(archer->GetProperty(PROPERTY_ATTACK))->toString();
    }
}

// Held soldiers ordered at a keep are not held back by their tether: an order is no automatic
// target. Ten of them, crowding round it, keep striking it for a minute.
TEST_F(CombatScenario, HeldSoldiersOrderedAtAKeepKeepStrikingIt)
{
    CHandle* keep = nullptr;
    for (HID hid = hm().GetFirstHIDOfList(1); !IsNoHID(hid); hid = hm().Registry().NextHID(hid))
        if (CHandle* h = hm().GetHandle(hid, true); h && h->GetTypeGUID() == kKeepType)
            keep = h;
    ASSERT_NE(keep, nullptr);
    hm().Players().SetPlayerFightMode(0, 1);
    const int32_t kx = FixedToInt(keep->GetPosX()), kz = FixedToInt(keep->GetPosZ());
    for (int32_t i = 0; i < 10; ++i) {
        CHandle* soldier = PutUnitAtCell(hm(), kFootSoldier, 0, kx - 5 + i, kz - 7 - (i % 2));
        ASSERT_NE(soldier, nullptr);
        soldier->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {keep->GetHID(), 0})));
    }
    // Ten soldiers may bring the keep down before the time is out: it is asked for by its HID.
    const HID keepHid = keep->GetHID();
    const auto keepPoints = [&] {
        const CHandle* h = hm().GetHandle(keepHid, false);
        return h && !h->HasStatus(STATUS_DIED) ? HitPoints(h) : 0;
    };
    const int32_t full = keepPoints();
    int32_t atHalfTime = full;
    for (int32_t n = 0; n < kKeepSteps; ++n) {
        m_Run.Step();
        if (n == kKeepSteps / 2)
            atHalfTime = keepPoints();
    }
    EXPECT_LT(atHalfTime, full);
    EXPECT_TRUE(atHalfTime == 0 || keepPoints() < atHalfTime) << "the strikes stopped at " << atHalfTime;
}

// Walkers keep the height 0 in the simulation while the ground of the ford lies higher (the river
// bed 3.1, the banks up to 4.4 cells of height): a shot aimed at a walker's stored height ran into
// the ground before it, so archers found no free shot anywhere on the map and stood idle.
TEST_F(CombatScenario, AnArchersShotOverTheFordReachesAWalkerAtTheGroundItStandsOn)
{
    struct Row {
        const char* name;
        int32_t archerX, targetX;
    };
    const Row rows[] = {
        {"across the flat river bed", 60, 66},
        {"from the west bank down into the river", 55, 62},
        {"from the river up onto the east bank", 66, 73},
        {"from bank to bank at the bow's reach", 56, 64},
    };
    CHeightMap* map = hm().World().GetHeightMap();
    ASSERT_NE(map, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CHandle* archer = PutUnitAtCell(hm(), kBowman, 0, r.archerX, 64);
        CHandle* soldier = PutUnitAtCell(hm(), kFootSoldier, 1, r.targetX, 64);
        ASSERT_NE(archer, nullptr);
        ASSERT_NE(soldier, nullptr);
        ASSERT_LT(soldier->GetPos().m_y, map->GetHeightAtPos(soldier->GetPos())) << "the walker stands below its ground";
        EXPECT_TRUE(map->IsLineOfFireFree(archer->GetHID(), soldier->GetHID(), hm()));
        hm().KillHandle(archer->GetHID());
        hm().KillHandle(soldier->GetHID());
        m_Run.Step();
    }
}

// An archer ordered at an enemy house shoots at the hit zone the ranged fighter chose, the zone on
// the archer's side of the turned house, and its arrows strike the house. Before, every arrow
// flew to the foot of the house's centre, and the zone chosen was the far one.
TEST_F(CombatScenario, AnArchersArrowsAtAHouseFlyToTheHitZoneOnItsSide)
{
    struct Row {
        const char* name;
        int32_t dx, dz;
    };
    const Row rows[] = {
        {"from the north-west", -5, -4},
        {"from the north", 0, -6},
        {"from the south-east", 4, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CSimRun run;
        CHandleManager* started = StartRow(run, kArcherSteps);
        ASSERT_NE(started, nullptr);
        CHandleManager& m = *started;
        // The camp's builders would mend the house as the arrows strike it.
        m.GetEconomy().WorkerPool().SetPriorities(1, {JOB_IDLE, JOB_IDLE, JOB_IDLE, JOB_IDLE, JOB_IDLE});
        CHandle* house = FirstOfType(m, 1, kHouseType);
        ASSERT_NE(house, nullptr);
        ASSERT_EQ(house->GetHitZoneCount(), 2);
        CHandle* archer = ArcherOffObject(m, *house, r.dx, r.dz);
        ASSERT_NE(archer, nullptr);
        const HID houseHid = house->GetHID();
        archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {houseHid, 0})));
        const int32_t full = HitPoints(house);
        int32_t arrows = 0;
        std::set<const CArrowParticle*> seen;
        for (int32_t n = 0; n < kArcherSteps && arrows < 3; ++n) {
            run.Step();
            std::set<const CArrowParticle*> flying;
            for (const auto& particle : m.GetWorldParticleList()->GetParticles())
                if (const auto* arrow = dynamic_cast<const CArrowParticle*>(particle.get()))
                    flying.insert(arrow);
            for (const CArrowParticle* arrow : flying) {
                if (seen.count(arrow) || arrow->GetInfo().targethid != houseHid)
                    continue;
                ++arrows;
                const ArrowInfo& info = arrow->GetInfo();
                ASSERT_TRUE(info.targetid == 0 || info.targetid == 1) << info.targetid;
                CPoint3D zone, other;
                house->GetHitZoneByIndex(info.targetid, zone);
                house->GetHitZoneByIndex(1 - info.targetid, other);
                const CPoint3D from = archer->GetPos();
                EXPECT_LE(PointDistance(from, zone), PointDistance(from, other)) << "the far zone was chosen";
                ASSERT_NE(info.GameTrajectoryFunction, nullptr);
                const CPoint3D& aimed = info.GameTrajectoryFunction->GetTargetPt();
                EXPECT_EQ(aimed.m_x, zone.m_x);
                EXPECT_EQ(aimed.m_z, zone.m_z);
                EXPECT_EQ(aimed.m_y, zone.m_y);
            }
            seen = std::move(flying);
        }
        EXPECT_GE(arrows, 3);
        for (int32_t n = 0; n < 40; ++n)
            run.Step();
        EXPECT_LT(HitPoints(m.GetHandle(houseHid, true)), full) << "no arrow struck the house";
    }
}

// From the river side of the east house the camp's own soldiers stand in the arrows' way: an arrow
// meets the first of them and ends there, and the hit still goes to the house it was shot at, the
// soldier only stopping it.
TEST_F(CombatScenario, AnArrowMeetingAnEnemyOnItsWayEndsThereAndHitsItsTarget)
{
    CHandle* house = FirstOfType(hm(), 1, kHouseType);
    ASSERT_NE(house, nullptr);
    // Two cells before the camp's line of soldiers, within reach of the house behind it.
    CHandle* archer = ArcherOffObject(hm(), *house, -8, 0);
    ASSERT_NE(archer, nullptr);
    const HID houseHid = house->GetHID();
    const int32_t full = HitPoints(house);
    archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {houseHid, 0})));
    // Each flying arrow with where it would be a step later; an arrow gone from the list ended there.
    // Whether an arrow is first seen at flight time 0 depends on the tick order of the level's
    // objects, so arrows are told apart by the step they were seen in.
    std::map<const CArrowParticle*, CPoint3D> flying;
    int32_t ended = 0, endedAtASoldier = 0;
    for (int32_t n = 0; n < kArcherSteps && ended < 3; ++n) {
        m_Run.Step();
        std::map<const CArrowParticle*, CPoint3D> now;
        for (const auto& particle : hm().GetWorldParticleList()->GetParticles()) {
            const auto* arrow = dynamic_cast<const CArrowParticle*>(particle.get());
            if (!arrow || arrow->GetInfo().targethid != houseHid)
                continue;
            now[arrow] = arrow->GetInfo().GameTrajectoryFunction->GetPosition(arrow->GetFlightTime() + 100);
        }
        for (const auto& [arrow, next] : flying) {
            if (now.count(arrow))
                continue;
            ++ended;
            for (HID hid = hm().GetFirstHIDOfList(1); !IsNoHID(hid); hid = hm().Registry().NextHID(hid))
                if (CHandle* h = hm().GetHandle(hid, true); h && h != house && PointDistance(h->GetPos(), next) < FIXED_ONE) {
                    ++endedAtASoldier;
                    break;
                }
        }
        flying = std::move(now);
    }
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(endedAtASoldier, ended) << "an arrow flew through the line of soldiers";
    EXPECT_LT(HitPoints(hm().GetHandle(houseHid, true)), full);
}

// Ten soldiers ordered at an archer behind the enemy's standing line of soldiers: the line is in
// their way, and each must get past it, round it or take on whoever blocks it. Crowding in front
// of the line, each predicting a collision with the same standing enemy after every search, they
// waited there up to 160 steps while the line struck them down. Objects made before the crowd
// change the order its units are handled in: then one in reach of the line, pressed against its
// own fighting friends, turned to strike and planned a way round them by turns for over 100 steps.
TEST_F(CombatScenario, ACrowdOrderedAtAnArcherBehindALineGetsToStrike)
{
    struct House {
        int32_t list, cx, cz;
    };
    struct Row {
        const char* name;
        std::vector<House> before;  // made before the crowd, far from the fight
    };
    const Row rows[] = {
        {"the level as it ships", {}},
        {"a house in a corner made first", {{0, 4, 4}}},
        {"two houses in the far corners made first", {{0, 4, 4}, {1, 123, 123}}},
    };
    for (const Row& r : rows) {
        CSimRun run;
        CHandleManager* started = StartRow(run, kCrowdSteps);
        ASSERT_NE(started, nullptr) << r.name;
        CHandleManager& m = *started;
        for (const House& house : r.before)
            ASSERT_NE(PutUnitAtCell(m, kHouseType, house.list, house.cx, house.cz), nullptr) << r.name;
        // The crowd engages what it sees once its order ends; the enemy holds its line and strikes
        // only what comes into reach.
        m.Players().SetPlayerFightMode(0, 2);
        m.Players().SetPlayerFightMode(1, 1);
        std::vector<CHandle*> crowd;
        std::vector<HID> line;
        for (int32_t i = 0; i < 10; ++i) {
            CHandle* soldier = PutUnitAtCell(m, kFootSoldier, 0, 26 + i % 2, 60 + i / 2);
            ASSERT_NE(soldier, nullptr) << r.name;
            crowd.push_back(soldier);
        }
        for (int32_t z = 62; z <= 66; ++z) {
            CHandle* e = PutUnitAtCell(m, kFootSoldier, 1, 33, z);
            ASSERT_NE(e, nullptr) << r.name;
            line.push_back(e->GetHID());
        }
        CHandle* target = nullptr;
        for (int32_t z = 63; z <= 66; ++z) {
            CHandle* archer = PutUnitAtCell(m, kBowman, 1, 35, z);
            ASSERT_NE(archer, nullptr) << r.name;
            if (z == 64)
                target = archer;
        }
        for (CHandle* soldier : crowd)
            soldier->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {target->GetHID(), 0})));
        std::set<HID> struck;
        // Steps a unit of the crowd stood or waited beside an enemy of the line without striking anyone.
        std::map<HID, int32_t> blockedSince;
        int32_t longestBlocked = 0;
        std::vector<HID> hids;
        for (CHandle* soldier : crowd)
            hids.push_back(soldier->GetHID());
        for (int32_t n = 0; n < kCrowdSteps; ++n) {
            run.Step();
            for (const HID hid : hids) {
                CHandle* h = m.GetHandle(hid, false);
                if (!h || h->HasStatus(STATUS_DIED))
                    continue;
                const auto* attack = static_cast<const CPropertyAttack*>(h->GetProperty(PROPERTY_ATTACK));
                if (attack && attack->GetStatus() == CPropertyAttack::ATTACK_FIGHTING) {
                    struck.insert(hid);
                    blockedSince.erase(hid);
                    continue;
                }
                // Going round the line's end is no waiting.
                const bool stopped = !h->HasStatus(STATUS_MOVE) || h->HasStatus(STATUS_WALK_WAITING);
                bool beside = false;
                for (const HID e : line)
                    if (const CHandle* enemy = m.GetHandle(e, false); enemy && !enemy->HasStatus(STATUS_DIED))
                        beside = beside || PointDistance(h->GetPos(), enemy->GetPos()) < kCrowdBeside;
                if (!beside || !stopped) {
                    blockedSince.erase(hid);
                    continue;
                }
                const int32_t since = blockedSince.try_emplace(hid, n).first->second;
                longestBlocked = std::max(longestBlocked, n - since);
            }
        }
        std::string where;
        for (const HID hid : hids)
            if (const CHandle* h = m.GetHandle(hid, false); h && !h->HasStatus(STATUS_DIED))
                where += " (" + std::to_string(FixedToInt(h->GetPosX())) + "," + std::to_string(FixedToInt(h->GetPosZ())) + ")";
        EXPECT_GE(struck.size(), kCrowdStrikers) << r.name << ": alive at" << where;
        EXPECT_LE(longestBlocked, kCrowdBlockedSteps) << r.name << ": alive at" << where;
        std::printf("crowd, %s: %zu of 10 struck, longest beside the line without striking %d steps\n", r.name,
                    struck.size(), longestBlocked);
    }
}


namespace {
// The arrows now flying at the target.
std::vector<CArrowParticle*> ArrowsAt(CHandleManager& m, HID target)
{
    std::vector<CArrowParticle*> arrows;
    for (const auto& particle : m.GetWorldParticleList()->GetParticles())
        if (auto* arrow = dynamic_cast<CArrowParticle*>(particle.get()); arrow && arrow->GetInfo().targethid == target)
            arrows.push_back(arrow);
    return arrows;
}

CPropertyShootProjectile* Bow(CHandle& archer)
{
    return dynamic_cast<CPropertyShootProjectile*>(archer.GetProperty(PROPERTY_SHOOT_PROJECTILE));
}

// The effects a fire arrow carries: started, moved and stopped, by id.
class CarriedEffects : public IObjectEffects {
public:
    void StartCollapseDust(HID) override {}
    void StartEffectAt(const std::string& file, const Vector3&) override { placed.push_back(file); }
    void StartEffectOn(const std::string&, HID, const Vector3&) override {}
    void StartBloodAt(const Vector3&) override {}
    void StartLinkedEffect(const std::string&, HID, int32_t, const Vector3&) override {}
    void StopLinkedEffect(HID, int32_t) override {}
    int32_t StartCarriedEffect(const std::string& file, const Vector3&) override
    {
        started.push_back(file);
        return static_cast<int32_t>(started.size());
    }
    void MoveCarriedEffect(int32_t id, const Vector3&) override { moved.push_back(id); }
    void StopCarriedEffect(int32_t id) override { stopped.push_back(id); }
    std::vector<std::string> started, placed;
    std::vector<int32_t> moved, stopped;
};

// A look whose model the ray meets at one world point.
class CRayRenderHandle : public CTestVisualProxy {
public:
    CRayRenderHandle(CHandle* owner, const Vector3& hit) : CTestVisualProxy(owner), m_Hit(hit) {}
    bool IntersectRay(const Vector3&, const Vector3&, float& best, Vector3& hit, int32_t) override
    {
        best = 1.0f;
        hit = m_Hit;
        return true;
    }

private:
    Vector3 m_Hit;
};
} // namespace

// Archers shoot fire arrows once their player has the fire-arrow upgrade: the arrows at an enemy
// house carry the fire and set the house alight. Before it, and at soldiers (nothing that burns),
// arrows carry no fire.
TEST_F(CombatScenario, FireArrowsAfterTheUpgradeSetAHouseAlight)
{
    struct Row {
        const char* name;
        bool upgraded;
        bool atHouse;
    };
    const Row rows[] = {
        {"plain arrows at a house", false, true},
        {"fire arrows at a house", true, true},
        {"fire arrows at a soldier", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CSimRun run;
        CHandleManager* started = StartRow(run, kArcherSteps);
        ASSERT_NE(started, nullptr);
        CHandleManager& m = *started;
        CHandle* house = FirstOfType(m, 1, kHouseType);
        ASSERT_NE(house, nullptr);
        const int32_t hx = FixedToInt(house->GetPosX()), hz = FixedToInt(house->GetPosZ());
        CHandle* archer = ArcherOffObject(m, *house, -5, -4);
        ASSERT_NE(archer, nullptr);
        if (r.upgraded)
            m.GetUpgrades().ApplyUpgrade(0, kFireArrowUpgrade, false);
        ASSERT_NE(Bow(*archer), nullptr);
        EXPECT_EQ(Bow(*archer)->toString().find("Feuerpfeilen") != std::string::npos, r.upgraded);
        CHandle* target = house;
        if (!r.atHouse) {
            target = PutUnitAtCell(m, kFootSoldier, 1, hx - 9, hz - 4);
            ASSERT_NE(target, nullptr);
            HandleProbe(*target).m_IsInvulnerable = true;
        }
        const HID targetHid = target->GetHID();
        archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {targetHid, 0})));
        int32_t firstArrows = 0;
        for (int32_t n = 0; n < kArcherSteps && firstArrows == 0; ++n) {
            run.Step();
            for (CArrowParticle* arrow : ArrowsAt(m, targetHid)) {
                if (arrow->GetInfo().flags & CArrowParticle::FLAG_DECORATIVE)
                    continue;
                ++firstArrows;
                const bool fire = r.upgraded && r.atHouse;
                EXPECT_EQ((arrow->GetInfo().flags & CArrowParticle::FLAG_FIRE) != 0, fire);
                EXPECT_EQ(arrow->GetInfo().AttackerValues.m_FireAttack != 0, fire);
            }
        }
        ASSERT_GT(firstArrows, 0);
        for (int32_t n = 0; n < 200; ++n)
            run.Step();
        if (r.atHouse) {
            EXPECT_EQ(m.GetHandle(targetHid, true)->GetFireStatus() > 0, r.upgraded) << "the house's fire";
        }
    }
}

// A fire arrow carries its flame along its flight and puts it out when it ends; a plain arrow has
// none.
TEST_F(CombatScenario, AFireArrowCarriesItsFlameUntilItEnds)
{
    CarriedEffects effects;
    SetObjectEffects(&effects);
    CHandle* house = FirstOfType(hm(), 1, kHouseType);
    ASSERT_NE(house, nullptr);
    CHandle* archer = ArcherOffObject(hm(), *house, -5, -4);
    ASSERT_NE(archer, nullptr);
    hm().GetUpgrades().ApplyUpgrade(0, kFireArrowUpgrade, false);
    const HID houseHid = house->GetHID();
    archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {houseHid, 0})));
    size_t fireArrows = 0;
    std::set<CArrowParticle*> seen;
    for (int32_t n = 0; n < kArcherSteps && effects.stopped.empty(); ++n) {
        m_Run.Step();
        for (CArrowParticle* arrow : ArrowsAt(hm(), houseHid)) {
            arrow->UpdateFrame(50);
            arrow->UpdateFrame(50);
            if (seen.insert(arrow).second && (arrow->GetInfo().flags & CArrowParticle::FLAG_FIRE))
                ++fireArrows;
        }
    }
    SetObjectEffects(nullptr);
    ASSERT_GT(fireArrows, 0u);
    ASSERT_FALSE(effects.started.empty());
    EXPECT_EQ(effects.started.front(), "data/effects/brandpfeil_feuer.pef");
    EXPECT_LE(effects.started.size(), fireArrows) << "one flame an arrow";
    EXPECT_FALSE(effects.moved.empty()) << "the flame follows the arrow";
    ASSERT_FALSE(effects.stopped.empty()) << "an arrow that ended put its flame out";
    EXPECT_LE(effects.stopped.front(), static_cast<int32_t>(effects.started.size()));
}

// The launch angle follows the ground under the archer: facing uphill it is raised above the
// type's 30 degrees, facing downhill lowered, on flat ground it is the type's.
TEST_F(CombatScenario, TheLaunchAngleFollowsTheSlopeTheArcherFaces)
{
    CGameEngine* engine = m_Run.GetGame();
    ASSERT_NE(engine, nullptr);
    // Along z = 64 the west bank falls into the river between x 55 and 60.
    const auto ground = [engine](int32_t x) { return engine->GetTerrainHeightAt(CPoint3D(CPoint2D(IntToFixed(x), IntToFixed(64)), 0)); };
    int32_t slope = -1;
    for (int32_t x = 40; x < 80 && slope < 0; ++x)
        if (ground(x) - ground(x + 1) > FIXED_ONE / 4)
            slope = x;
    ASSERT_GE(slope, 0) << "no bank falling east";
    CHandle* archer = PutUnitAtCell(hm(), kBowman, 0, slope, 64);
    CHandle* target = PutUnitAtCell(hm(), kFootSoldier, 1, slope, 70);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(target, nullptr);
    CPropertyShootProjectile* bow = Bow(*archer);
    ASSERT_NE(bow, nullptr);
    const auto angle = [&](Fixed facing) {
        archer->SetDirection(facing);
        std::unique_ptr<CTrajectory> t = bow->GetTrajectory(CMessageBlock(PMSG_SHOOTPROJECTILE_GETTRAJECTORY, {target->GetHID()}));
        return t ? t->GetSlopeAngle() : Fixed(-1);
    };
    const Fixed typeAngle = IntToFixed(30);
    EXPECT_EQ(bow->GetProjectileSlopeAngle(), typeAngle);
    EXPECT_LT(angle(IntToFixed(0)), typeAngle) << "facing east, down the bank";
    EXPECT_GT(angle(IntToFixed(180)), typeAngle) << "facing west, up the bank";
    // On level ground the type's angle, whichever way the archer faces.
    int32_t level = -1;
    for (int32_t x = 40; x < 80 && level < 0; ++x)
        if (ground(x) == ground(x + 1) && std::abs(x - slope) > 3)
            level = x;
    ASSERT_GE(level, 0) << "no level ground";
    ASSERT_EQ(FixedToInt(archer->GetPosX()), slope);
    archer->SetPosition(CPoint3D(CPoint2D(IntToFixed(level) + FIXED_ONE / 2, archer->GetPosZ()), archer->GetPos().m_y), false, true);
    EXPECT_EQ(angle(IntToFixed(0)), typeAngle);
    EXPECT_EQ(angle(IntToFixed(180)), typeAngle);
}

// An archer inside the keep shoots from the keep's battlements, from the muzzle on the side of its
// target: the flight starts there, not at the keep's foot.
TEST_F(CombatScenario, AnArcherInTheKeepShootsFromTheBattlementTowardsItsTarget)
{
    CHandle* keep = FirstOfType(hm(), 0, kKeepType);
    ASSERT_NE(keep, nullptr);
    const int32_t kx = FixedToInt(keep->GetPosX()), kz = FixedToInt(keep->GetPosZ());
    CHandle* archer = PutUnitAtCell(hm(), kBowman, 0, kx, kz + 6);
    ASSERT_NE(archer, nullptr);
    archer->EnterQuarter(*keep);
    ASSERT_TRUE(archer->HasStatus(STATUS_QUARTERED));
    CPropertyShootProjectile* bow = Bow(*archer);
    ASSERT_NE(bow, nullptr);
    std::vector<CPoint3D> muzzles;
    for (int n = 1; n <= 4; ++n) {
        CPoint3D p;
        ASSERT_TRUE(keep->GetDummyPoint("schussposition0" + std::to_string(n), p)) << n;
        muzzles.push_back(p);
    }
    struct Row {
        const char* name;
        int32_t dx, dz;
    };
    const Row rows[] = {{"east", 12, 0}, {"west", -12, 0}, {"north", 0, -12}, {"south", 0, 12}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CHandle* target = PutUnitAtCell(hm(), kFootSoldier, 1, kx + r.dx, kz + r.dz);
        ASSERT_NE(target, nullptr);
        std::unique_ptr<CTrajectory> t = bow->GetTrajectory(CMessageBlock(PMSG_SHOOTPROJECTILE_GETTRAJECTORY, {target->GetHID()}));
        ASSERT_NE(t, nullptr);
        // The nearest muzzle to the target, found here by distance on the ground.
        const CPoint3D* nearest = &muzzles[0];
        for (const CPoint3D& p : muzzles)
            if (PointDistance(p, target->GetPos()) < PointDistance(*nearest, target->GetPos()))
                nearest = &p;
        EXPECT_EQ(t->GetStartPt().m_x, nearest->m_x);
        EXPECT_EQ(t->GetStartPt().m_z, nearest->m_z);
        EXPECT_NE(PointDistance(t->GetStartPt(), keep->GetPos()), 0) << "shot from the keep's foot";
        hm().KillHandle(target->GetHID());
        m_Run.Step();
    }
}

// A new attack mode for the keep reaches the archer inside; the same mode again is not passed on.
TEST_F(CombatScenario, TheKeepsNewAttackModeReachesTheArcherInside)
{
    CHandle* keep = nullptr;
    CHandle* archer = nullptr;
    ASSERT_NO_FATAL_FAILURE(QuarterArcherInKeep(keep, archer));
    const int32_t before = archer->SendMessage(CMessageBlock(PMSG_ATTACK_GETATTACKMODE, {}));
    const int32_t mode = before == 3 ? 2 : 3;
    keep->SendMessage(CMessageBlock(PMSG_BUILDING_SETATTACKMODE, {mode}));
    EXPECT_EQ(archer->SendMessage(CMessageBlock(PMSG_ATTACK_GETATTACKMODE, {})), mode);
    // The unit's own order changes it; the keep's unchanged mode leaves it so.
    archer->SendMessage(CMessageBlock(PMSG_ATTACK_SETATTACKMODE, {1, before, 0, 0}));
    keep->SendMessage(CMessageBlock(PMSG_BUILDING_SETATTACKMODE, {mode}));
    EXPECT_EQ(archer->SendMessage(CMessageBlock(PMSG_ATTACK_GETATTACKMODE, {})), before);
}

// The player's order to the keep's garrison ("shoot from inside" at an enemy) reaches the archer
// inside, who shoots at it from the battlements: every arrow starts at one of the keep's muzzles.
TEST_F(CombatScenario, TheKeepsGarrisonOrderedAtAnEnemyShootsFromTheBattlements)
{
    CHandle* keep = nullptr;
    CHandle* archer = nullptr;
    ASSERT_NO_FATAL_FAILURE(QuarterArcherInKeep(keep, archer));
    const int32_t kx = FixedToInt(keep->GetPosX()), kz = FixedToInt(keep->GetPosZ());
    ASSERT_EQ(keep->SendMessage(CMessageBlock(PMSG_QUARTER_HAS_GARRISON, {})), 1);
    CHandle* enemy = PutUnitAtCell(hm(), kFootSoldier, 1, kx + 6, kz);
    ASSERT_NE(enemy, nullptr);
    HandleProbe(*enemy).m_IsInvulnerable = true;
    EXPECT_EQ(keep->SendMessage(CMessageBlock(PMSG_QUARTER_GARRISON_ATTACK, {static_cast<int32_t>(enemy->GetHID())})), 1);
    std::vector<CPoint3D> muzzles;
    for (int n = 1; n <= 4; ++n) {
        CPoint3D p;
        ASSERT_TRUE(keep->GetDummyPoint("schussposition0" + std::to_string(n), p)) << n;
        muzzles.push_back(p);
    }
    // An arrow is new in the step it first flies (a later one may take an ended one's place).
    int32_t arrows = 0;
    std::set<const CArrowParticle*> flying;
    for (int32_t n = 0; n < kArcherSteps && arrows < 3; ++n) {
        m_Run.Step();
        std::set<const CArrowParticle*> now;
        for (CArrowParticle* arrow : ArrowsAt(hm(), enemy->GetHID())) {
            now.insert(arrow);
            if (flying.count(arrow))
                continue;
            ++arrows;
            const CPoint3D& start = arrow->GetInfo().FrameTrajectoryFunction->GetStartPt();
            const bool atAMuzzle = std::any_of(muzzles.begin(), muzzles.end(), [&](const CPoint3D& m) {
                return m.m_x == start.m_x && m.m_z == start.m_z;
            });
            EXPECT_TRUE(atAMuzzle) << "an arrow left from " << start.m_x << ", " << start.m_z;
        }
        flying = std::move(now);
    }
    EXPECT_GE(arrows, 3) << "the archer in the keep did not keep shooting";
}

// The extra arrows of a volley at a building end on its surface where their drawn flight meets
// its model; only the first carries the hit.
TEST_F(CombatScenario, ExtraArrowsAtAHouseFlyToWhereTheyMeetItsModel)
{
    CHandle* house = FirstOfType(hm(), 1, kHouseType);
    ASSERT_NE(house, nullptr);
    // A world point on the house's wall, 64 units above its foot.
    const Vector3 wall = house->GetWorldPos(CPoint3D(CPoint2D(house->GetPosX() - FIXED_ONE, house->GetPosZ()), house->GetPos().m_y));
    const Vector3 surface(wall.x, wall.y + 64.0f, wall.z);
    house->SetRenderHandle(std::make_unique<CRayRenderHandle>(house, surface));
    CHandle* archer = ArcherOffObject(hm(), *house, -5, -4);
    ASSERT_NE(archer, nullptr);
    // A volley of three.
    CValueArray values;
    const auto set = [&values](uint32_t id, const std::string& text) {
        auto entry = std::make_unique<CValueEntry>();
        std::string line = "VALUEID " + std::to_string(id) + " 0 0 " + text;
        ASSERT_TRUE(entry->Parse(line));
        values.SetAt(id, std::move(entry));
    };
    set(110007, "pfeil pfeil pfeil");
    set(110001, "256");
    set(110002, "3");
    set(110008, "12");
    set(110009, "45");
    Bow(*archer)->ReadTypeValues(&values);
    ASSERT_EQ(Bow(*archer)->GetArrowCount(), 3);
    archer->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {house->GetHID(), 0})));
    int32_t extra = 0, hitting = 0;
    for (int32_t n = 0; n < kArcherSteps && extra + hitting == 0; ++n) {
        m_Run.Step();
        for (CArrowParticle* arrow : ArrowsAt(hm(), house->GetHID())) {
            const ArrowInfo& info = arrow->GetInfo();
            ASSERT_NE(info.FrameTrajectoryFunction, nullptr);
            if (!(info.flags & CArrowParticle::FLAG_DECORATIVE)) {
                ++hitting;
                continue;
            }
            ++extra;
            const CPoint3D& end = info.FrameTrajectoryFunction->GetTargetPt();
            const Vector3 drawn = house->GetWorldPos(end);
            EXPECT_NEAR(drawn.x, surface.x, 1.0f);
            EXPECT_NEAR(drawn.y, surface.y, 1.0f);
            EXPECT_NEAR(drawn.z, surface.z, 1.0f);
        }
    }
    EXPECT_EQ(hitting, 1);
    EXPECT_EQ(extra, 2);
}


// An arrow with a damage radius (a siege engine's shot) deals its hit to the struck unit and to
// every enemy unit round it within the radius, each with the shooter's impact effect; the
// shooter's own units there and enemies beyond the radius are spared.
TEST_F(CombatScenario, AnAreaShotHitsTheEnemiesRoundItsTargetOnly)
{
    CarriedEffects effects;
    SetObjectEffects(&effects);
    CHandle* archer = PutUnitAtCell(hm(), kBowman, 0, 60, 40);
    struct Placed {
        const char* name;
        int32_t list, dx, dz;
        bool hit;
    };
    const Placed placed[] = {
        {"the target", 1, 6, 0, true},
        {"an enemy beside it", 1, 6, 1, true},
        {"an own soldier beside it", 0, 7, -1, false},
        {"an enemy beyond the radius", 1, 6, 5, false},
    };
    std::vector<CHandle*> units;
    for (const Placed& p : placed) {
        CHandle* h = PutUnitAtCell(hm(), kFootSoldier, p.list, 60 + p.dx, 40 + p.dz);
        ASSERT_NE(h, nullptr) << p.name;
        // Nobody strikes on its own: only the shot changes hit points.
        h->RequestPropertyEnable(PROPERTY_ATTACK, false);
        h->ApplyPropertyRequests();
        units.push_back(h);
    }
    ASSERT_NE(archer, nullptr);
    archer->RequestPropertyEnable(PROPERTY_ATTACK, false);
    archer->ApplyPropertyRequests();
    ArrowInfo info;
    info.AttackerValues.FromAttacker(archer, VALUE_ATTACK_FAR);
    info.AttackerValues.SetAttackPoints(-20);
    // Within the shooter's reach all the way (its attack behaviour, which would tell it, is off).
    info.AttackerValues.AttackerFightRange = IntToFixed(20);
    info.flags = 0x21;
    info.targethid = units[0]->GetHID();
    info.targetid = -1;
    info.DamageRadius = 2 * FIXED_ONE;
    // The flight over the map runs from the ground under the shooter to the ground under its target.
    CHeightMap* map = hm().World().GetHeightMap();
    ASSERT_NE(map, nullptr);
    CPoint3D from(CPoint2D(archer->GetPosX(), archer->GetPosZ()), 0);
    CPoint3D to(CPoint2D(units[0]->GetPosX(), units[0]->GetPosZ()), 0);
    from.m_y = map->GetHeightAtPos(from);
    to.m_y = map->GetHeightAtPos(to);
    for (std::unique_ptr<CTrajectory>* t : {&info.FrameTrajectoryFunction, &info.GameTrajectoryFunction}) {
        *t = std::make_unique<CTrajectory>();
        (*t)->SetupBallistic(from, to, IntToFixed(12), IntToFixed(30), m_Run.GetGame()->GetClockMs());
    }
    std::vector<int32_t> before;
    for (CHandle* h : units)
        before.push_back(HitPoints(h));
    const HID targetHid = units[0]->GetHID();
    hm().GetWorldParticleList()->Add(std::make_unique<CArrowParticle>(&hm(), std::move(info)));
    for (int32_t n = 0; n < 100 && !ArrowsAt(hm(), targetHid).empty(); ++n)
        m_Run.Step();
    SetObjectEffects(nullptr);
    EXPECT_TRUE(ArrowsAt(hm(), targetHid).empty()) << "the arrow never ended";
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(HitPoints(units[i]) < before[i], placed[i].hit) << placed[i].name;
    EXPECT_EQ(std::count(effects.placed.begin(), effects.placed.end(), "data/effects/einschlagunit_5105.pef"), 2)
        << "one at the target, one at the enemy beside it";
}

} // namespace combat_scenario
