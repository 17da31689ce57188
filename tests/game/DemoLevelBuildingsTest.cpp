// Buildings on the demo level: a worker of Westmark raises a barracks from a placed site, the
// barracks trains five soldiers who leave it, two workers repair it after damage, and when it
// is destroyed it burns, collapses and frees its ground for walkers and a new building.
#include "LevelTestSupport.h"
#include "objects/CommandTestWorld.h"
#include "game/HeadlessWorldView.h"
#include "support/HeadlessModels.h"

#include "behaviours/buildings/PropertyBuilding.h"
#include "behaviours/buildings/PropertyConstructBuilding.h"
#include "behaviours/buildings/PropertyTextureUpgrade.h"
#include "behaviours/combat/PropertyAttack.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PlayerUpgrades.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>

namespace demo_buildings_test {

constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kWestmark = 0, kOstfurt = 1;
// The barracks trains pikemen; the house keeps the foot soldier's button (a button message
// belongs to one toolbar).
constexpr GUID kSoldier = 5104, kWorker = 5102, kKeep = 5202, kBarracks = 5203;
constexpr int32_t kNoNearness = 0x8000;
constexpr int32_t kTickLimit = 4000;

int32_t Bits(float f)
{
    int32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

std::vector<CHandle*> AllOf(CHandleManager& hm, int32_t list, GUID guid)
{
    std::vector<CHandle*> found;
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = hm.Registry().InSlot(list, slot))
            if (h->GetTypeGUID() == guid)
                found.push_back(h);
    return found;
}

bool RunCommand(CHandleManager& hm, int32_t sender, const std::vector<int32_t>& words)
{
    CMessageBlock block = CMessageBlock::WithCount(words[0], static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i - 1), words[i]);
    return hm.Commands().ExecuteCommandFrom(block, sender, true, true);
}

CPropertyBuilding* BuildingOf(CHandle* h)
{
    return h ? dynamic_cast<CPropertyBuilding*>(h->GetProperty(PROPERTY_BUILDING)) : nullptr;
}

// A free place for the barracks east of the Westmark workers, found with the placement check.
Vector3 FindSite(CHandleManager& hm, const CHandle& near)
{
    const float tx = static_cast<float>(hm.GetTileSize(0)), tz = static_cast<float>(hm.GetTileSize(2));
    for (int32_t dz = 0; dz < 16; ++dz)
        for (int32_t dx = 0; dx < 16; ++dx) {
            const Vector3 site(near.GetPosition().x + tx * (6 + dx), 0.0f, near.GetPosition().z + tz * (4 + dz));
            if (hm.Costs().CheckBuildingPlacement(nullptr, Vector3(-4 * tx, 0, -4 * tz), Vector3(4 * tx, 0, 4 * tz), site, 0.0f,
                                          kNoNearness, kWestmark, -1, 0))
                return site;
        }
    return Vector3(0, 0, 0);
}

bool FootprintBlocked(CGameEngine& engine, const CPropertyBuilding& building, bool all)
{
    const BuildingRect& area = building.GetBuildingArea();
    for (int32_t z = area.top; z <= area.bottom; ++z)
        for (int32_t x = area.left; x <= area.right; ++x)
            if (engine.IsCellBlocked(0, x, z) != all)
                return !all;
    return all;
}

struct Outcome {
    std::vector<float> progress;
    int32_t goldPaid = 0;
    std::vector<CPoint2D> soldiers;
    bool repairedFull = false;
    int32_t collapseTicks = 0;
    bool groundFree = false;
    bool placeable = false;
    bool operator==(const Outcome& other) const
    {
        if (soldiers.size() != other.soldiers.size())
            return false;
        for (size_t i = 0; i < soldiers.size(); ++i)
            if (soldiers[i].m_x != other.soldiers[i].m_x || soldiers[i].m_z != other.soldiers[i].m_z)
                return false;
        return progress == other.progress && goldPaid == other.goldPaid && repairedFull == other.repairedFull &&
               collapseTicks == other.collapseTicks && groundFree == other.groundFree && placeable == other.placeable;
    }
};

// The whole life of a barracks; every step is also checked as it happens.
Outcome RunBarracks(std::string* savedMidway = nullptr)
{
    Outcome out;
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    EXPECT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    CPlayer& west = *engine.GetPlayer(kWestmark);
    west.SetResource(RESOURCE_GOLD, 5000);
    west.SetResource(RESOURCE_WOOD, 5000);
    west.SetResource(RESOURCE_LIVINGSPACE, west.GetResource(RESOURCE_LIVINGSPACE_USED) + 50);
    const std::vector<CHandle*> workers = AllOf(hm, kWestmark, kWorker);
    EXPECT_GE(workers.size(), 3u);
    if (workers.size() < 3)
        return out;
    const Vector3 site = FindSite(hm, *workers[0]);
    EXPECT_NE(site.x, 0.0f);

    const int32_t gold = west.GetResource(RESOURCE_GOLD);
    RunCommand(hm, kWestmark,
               {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(site.x), 0, Bits(site.z), 1, static_cast<int32_t>(workers[0]->GetHID())});
    out.goldPaid = gold - west.GetResource(RESOURCE_GOLD);
    const std::vector<CHandle*> barracks = AllOf(hm, kWestmark, kBarracks);
    EXPECT_EQ(barracks.size(), 1u);
    if (barracks.empty())
        return out;
    CHandle* building = barracks.front();
    CPropertyBuilding* behaviour = BuildingOf(building);
    EXPECT_NE(behaviour, nullptr);
    if (!behaviour)
        return out;
    const HID buildingHid = building->GetHID();
    EXPECT_FALSE(behaviour->IsFinished());
    EXPECT_EQ(behaviour->GetBuildCounter(), behaviour->GetBuildTime());
    EXPECT_EQ(building->GetValues().GetCurrent(VALUE_HITPOINTS), 1);

    // Construction: the worker walks over and builds; the site goes through its stages.
    float last = -1.0f;
    int32_t ticks = 0;
    bool saved = false;
    while (!behaviour->IsFinished() && ticks < kTickLimit) {
        hm.DoGameTick(100);
        ++ticks;
        if (building->GetBuildProgress() != last) {
            last = building->GetBuildProgress();
            // Progress in tenths: the stages the scaffold shows.
            const float stage = static_cast<float>(static_cast<int32_t>(last * 10.0f)) / 10.0f;
            if (out.progress.empty() || out.progress.back() != stage)
                out.progress.push_back(stage);
        }
        if (savedMidway && !saved && behaviour->GetBuildCounter() < behaviour->GetBuildTime() / 2) {
            // Saved and loaded back mid-construction: the same text, and the game goes on alike.
            *savedMidway = ArchiveObject("handle", *building);
            std::string data = *savedMidway;
            CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
            CTextArchive archive;
            EXPECT_TRUE(archive.Attach(&file, true));
            archive.MemberObject("handle", *building, 0);
            EXPECT_FALSE(archive.HasLoadFailed());
            behaviour = BuildingOf(building);
            EXPECT_NE(behaviour, nullptr);
            if (!behaviour)
                return out;
            EXPECT_TRUE(behaviour->IsPathBlocked());
            EXPECT_EQ(ArchiveObject("handle", *building), *savedMidway);
            // Loaded into the live object, the replaced behaviour freed the cells as it went;
            // a real load starts from an empty map. Enter them again.
            building->SendMessage(CMessageBlock(PMSG_BUILDING_UNBLOCK, {0}));
            building->SendMessage(CMessageBlock(PMSG_BUILDING_BLOCK, {1}));
            saved = true;
        }
        if (behaviour->IsPathBlocked()) {
            EXPECT_TRUE(FootprintBlocked(engine, *behaviour, true)) << "cells follow the footprint at once";
        }
    }
    EXPECT_TRUE(behaviour->IsFinished()) << "ticks " << ticks;
    EXPECT_TRUE(building->GetValues().IsFull(VALUE_HITPOINTS));
    EXPECT_TRUE(FootprintBlocked(engine, *behaviour, true));

    // Five soldiers from the queue; each comes out of the barracks onto free ground.
    for (int i = 0; i < 5; ++i)
        RunCommand(hm, kWestmark, {PCMD_PRODUCE, static_cast<int32_t>(buildingHid), kSoldier, kWestmark});
    EXPECT_EQ(behaviour->GetMakeGuid(), kSoldier);
    EXPECT_EQ(behaviour->GetMakeQueue().size(), 4u);
    const size_t soldiersBefore = AllOf(hm, kWestmark, kSoldier).size();
    for (ticks = 0; AllOf(hm, kWestmark, kSoldier).size() < soldiersBefore + 5 && ticks < kTickLimit; ++ticks)
        hm.DoGameTick(100);
    const std::vector<CHandle*> soldiers = AllOf(hm, kWestmark, kSoldier);
    EXPECT_EQ(soldiers.size(), soldiersBefore + 5);
    for (int i = 0; i < 30; ++i)
        hm.DoGameTick(100);
    const BuildingRect& area = behaviour->GetBuildingArea();
    for (size_t i = soldiersBefore; i < soldiers.size(); ++i) {
        const int32_t x = FixedToInt(soldiers[i]->GetPos().m_x), z = FixedToInt(soldiers[i]->GetPos().m_z);
        EXPECT_FALSE(x >= area.left && x <= area.right && z >= area.top && z <= area.bottom)
            << "soldier " << i << " stands inside the barracks at " << x << "," << z;
        out.soldiers.push_back(soldiers[i]->GetPos());
    }
    // Units the level set down on blocked ground, and the builders when the site
    // closed, walk out to free ground once idle: through one another, since the first out
    // stands in the way of the next.
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWestmark); ++slot) {
        const CHandle* unit = hm.Registry().InSlot(kWestmark, slot);
        if (!unit || !unit->HasProperty(PROPERTY_WALKING, false))
            continue;
        const int32_t x = FixedToInt(unit->GetPos().m_x), z = FixedToInt(unit->GetPos().m_z);
        EXPECT_FALSE(engine.IsCellBlocked(0, x, z))
            << "unit " << unit->GetTypeGUID() << " stands on blocked ground at " << x << "," << z;
    }

    // Damage, then two workers repair it to full; the player pays for the repair.
    building->GetValues().SetFraction(VALUE_HITPOINTS, 60000);
    building->SendMessage(CMessageBlock(PMSG_BUILDING_ADDHITPOINTS, {}));
    RunCommand(hm, kWestmark,
               {PCMD_CONSTRUCT, static_cast<int32_t>(buildingHid), 2, static_cast<int32_t>(workers[1]->GetHID()),
                static_cast<int32_t>(workers[2]->GetHID())});
    const int32_t goldBeforeRepair = west.GetResource(RESOURCE_GOLD);
    for (ticks = 0; !building->GetValues().IsFull(VALUE_HITPOINTS) && ticks < kTickLimit; ++ticks)
        hm.DoGameTick(100);
    out.repairedFull = building->GetValues().IsFull(VALUE_HITPOINTS);
    EXPECT_TRUE(out.repairedFull);
    EXPECT_LT(west.GetResource(RESOURCE_GOLD), goldBeforeRepair);

    // Destroyed: it burns and collapses, then its ground is free for walkers and building.
    building->GetValues().SetCurrent(VALUE_HITPOINTS, 0);
    building->SendMessage(CMessageBlock(PMSG_BUILDING_ADDHITPOINTS, {}));
    EXPECT_TRUE(behaviour->IsDead());
    EXPECT_TRUE(building->HasStatus(STATUS_DIED));
    const BuildingRect footprint = area;
    for (ticks = 0; hm.GetHandle(buildingHid, false) && ticks < kTickLimit; ++ticks)
        hm.DoGameTick(100);
    out.collapseTicks = ticks;
    EXPECT_EQ(hm.GetHandle(buildingHid, false), nullptr);
    out.groundFree = true;
    for (int32_t z = footprint.top; z <= footprint.bottom; ++z)
        for (int32_t x = footprint.left; x <= footprint.right; ++x)
            out.groundFree = out.groundFree && !engine.IsCellBlocked(0, x, z);
    const float tx = static_cast<float>(hm.GetTileSize(0)), tz = static_cast<float>(hm.GetTileSize(2));
    out.placeable = hm.Costs().CheckBuildingPlacement(nullptr, Vector3(-4 * tx, 0, -4 * tz), Vector3(4 * tx, 0, 4 * tz), site, 0.0f,
                                              kNoNearness, kWestmark, -1, 0);
    EXPECT_TRUE(out.groundFree);
    EXPECT_TRUE(out.placeable);
    return out;
}

class DemoLevelBuildings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.HasArchive()) << "the demo_data target was not built"; }
    GameFolder m_Folder{"demo_buildings"};
};

TEST_F(DemoLevelBuildings, BarracksIsBuiltTrainsIsRepairedAndCollapses)
{
    const Outcome first = RunBarracks();
    EXPECT_EQ(first.goldPaid, 150);
    ASSERT_GE(first.progress.size(), 3u) << "the site shows its stages";
    EXPECT_FLOAT_EQ(first.progress.front(), 0.1f);
    EXPECT_FLOAT_EQ(first.progress.back(), 1.0f);
    EXPECT_EQ(first.soldiers.size(), 5u);
    // A building without master or parts is gone after its collapse (4.5 s); each list's
    // behaviours run every second call of the manager's tick.
    EXPECT_GE(first.collapseTicks, 90);
    EXPECT_LE(first.collapseTicks, 100);
    EXPECT_EQ(RunBarracks(), first) << "the same game gives the same outcome";
}

TEST_F(DemoLevelBuildings, KeepsStandFinishedAndBlockTheirGround)
{
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    for (int32_t player : {kWestmark, kOstfurt}) {
        SCOPED_TRACE(player);
        const std::vector<CHandle*> keeps = AllOf(hm, player, kKeep);
        ASSERT_EQ(keeps.size(), 1u);
        CPropertyBuilding* keep = BuildingOf(keeps.front());
        ASSERT_NE(keep, nullptr);
        EXPECT_TRUE(keep->IsFinished());
        EXPECT_TRUE(keep->IsPathBlocked());
        EXPECT_TRUE(FootprintBlocked(engine, *keep, true));
        EXPECT_GT(keep->GetParkingLots().size(), 12u);
        EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(player, kKeep), 1);
    }
}

TEST_F(DemoLevelBuildings, BadOrdersAreRefused)
{
    HeadlessLevelGame game(kRiverford);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    engine.GetPlayer(kWestmark)->SetResource(RESOURCE_GOLD, 50000);
    engine.GetPlayer(kWestmark)->SetResource(RESOURCE_LIVINGSPACE, 500);
    CHandle* westKeep = AllOf(hm, kWestmark, kKeep).front();
    CHandle* eastKeep = AllOf(hm, kOstfurt, kKeep).front();
    CHandle* worker = AllOf(hm, kWestmark, kWorker).front();
    const Vector3 site = FindSite(hm, *worker);
    RunCommand(hm, kWestmark,
               {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(site.x), 0, Bits(site.z), 1, static_cast<int32_t>(worker->GetHID())});
    CHandle* barracks = AllOf(hm, kWestmark, kBarracks).front();
    CPropertyBuilding* building = BuildingOf(barracks);
    ASSERT_NE(building, nullptr);

    // Ostfurt places nothing with Westmark's worker, nor orders it.
    const size_t sites = AllOf(hm, kWestmark, kBarracks).size() + AllOf(hm, kOstfurt, kBarracks).size();
    RunCommand(hm, kOstfurt,
               {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(site.x + 2000), 0, Bits(site.z), 1, static_cast<int32_t>(worker->GetHID())});
    EXPECT_EQ(AllOf(hm, kWestmark, kBarracks).size() + AllOf(hm, kOstfurt, kBarracks).size(), sites);

    // A worker refuses to build another player's site or to repair an enemy building.
    auto* construct = dynamic_cast<CPropertyConstructBuilding*>(worker->GetProperty(PROPERTY_CONSTRUCT_BUILDING));
    ASSERT_NE(construct, nullptr);
    eastKeep->GetValues().SetFraction(VALUE_HITPOINTS, 50000);
    EXPECT_FALSE(worker->IssueOrder(COrder(CMessageBlock(PMSG_CONSTRUCT_BUILDING, {static_cast<int32_t>(eastKeep->GetHID())}))));
    EXPECT_EQ(construct->GetStatus(), CPropertyConstructBuilding::STATUS_IDLE);
    const int32_t eastHp = eastKeep->GetValues().GetFraction(VALUE_HITPOINTS);
    for (int i = 0; i < 20; ++i)
        hm.DoGameTick(100);
    EXPECT_LE(eastKeep->GetValues().GetFraction(VALUE_HITPOINTS), eastHp);

    // Production: not before the building stands, not a type it has no button for, not over
    // the queue's limit.
    EXPECT_EQ(barracks->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {kSoldier})), 0) << "a site makes nothing";
    building->HandleMessage(*std::make_unique<CMessageBlock>(PMSG_BUILDING_BUILDTICK, std::initializer_list<int32_t>{
                                                                 building->GetBuildTime() * 10 + 10, 0}));
    ASSERT_TRUE(building->IsFinished());
    EXPECT_EQ(barracks->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {kKeep})), 0);
    EXPECT_EQ(barracks->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {kWorker})), 0);
    int32_t accepted = 0;
    for (int i = 0; i < CPropertyBuilding::MAX_QUEUE + 5; ++i)
        accepted += barracks->SendMessage(CMessageBlock(PMSG_BUILDING_ADDMAKEGUID, {kSoldier}));
    EXPECT_EQ(accepted, CPropertyBuilding::MAX_QUEUE + 1) << "the current item and 30 queued";
    EXPECT_EQ(hm.GetGuidGroups().GetMakingGuidCount(kWestmark, kSoldier), CPropertyBuilding::MAX_QUEUE + 1);

    // Ostfurt cannot produce in or demolish Westmark's buildings.
    RunCommand(hm, kOstfurt, {PCMD_PRODUCE, static_cast<int32_t>(westKeep->GetHID()), kSoldier, kOstfurt});
    RunCommand(hm, kOstfurt, {PCMD_DEMOLISH, 1, static_cast<int32_t>(barracks->GetHID())});
    hm.DoGameTick(100);
    EXPECT_NE(hm.GetHandle(barracks->GetHID(), false), nullptr);
    EXPECT_FALSE(building->IsDead());

    // Cancelling the queue gives the counters back.
    while (barracks->SendMessage(CMessageBlock(PMSG_BUILDING_DELMAKEGUID, {0, kSoldier})) == 1) {
    }
    EXPECT_EQ(hm.GetGuidGroups().GetMakingGuidCount(kWestmark, kSoldier), 0);
    EXPECT_EQ(building->GetMakeGuid(), 0);
}

TEST_F(DemoLevelBuildings, ASiteSavedAndLoadedMidwayGoesOnAlike)
{
    const Outcome plain = RunBarracks();
    std::string midway;
    const Outcome reloaded = RunBarracks(&midway);
    ASSERT_FALSE(midway.empty());
    EXPECT_NE(midway.find("m_BuildCounter"), std::string::npos);
    EXPECT_NE(midway.find("m_ParkingLots"), std::string::npos);
    EXPECT_EQ(reloaded, plain);
}

// A building leaves its type's count once, however it goes: the count afterwards is what it
// was before the building stood (a count below the truth misleads the build menus and the
// computer player's questions).
TEST_F(DemoLevelBuildings, ABuildingLeavesItsTypeCountOnceHoweverItGoes)
{
    enum class Start { LevelKeep, ClickedSite };
    enum class End { Destroyed, Removed };
    struct Case {
        const char* name;
        Start start;
        bool finish;
        End end;
    };
    const Case cases[] = {
        {"level keep destroyed", Start::LevelKeep, true, End::Destroyed},
        {"level keep removed", Start::LevelKeep, true, End::Removed},
        {"clicked site finished then destroyed", Start::ClickedSite, true, End::Destroyed},
        {"clicked site finished then removed", Start::ClickedSite, true, End::Removed},
        {"clicked site destroyed unfinished", Start::ClickedSite, false, End::Destroyed},
        {"clicked site removed unfinished", Start::ClickedSite, false, End::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessLevelGame game(kRiverford);
        CGameEngine& engine = game.engine;
        ASSERT_FALSE(engine.HasLevelFailed());
        CHandleManager& hm = *engine.GetHandleManager();
        CPlayer& west = *engine.GetPlayer(kWestmark);
        west.SetResource(RESOURCE_GOLD, 5000);
        west.SetResource(RESOURCE_WOOD, 5000);
        const GUID type = c.start == Start::LevelKeep ? kKeep : kBarracks;
        // The keep stood before the game began; a clicked site did not.
        const int32_t before = c.start == Start::LevelKeep ? 0 : hm.GetGuidGroups().GetGuidCount(kWestmark, type);
        const int32_t spaceBefore = west.GetResource(RESOURCE_LIVINGSPACE);
        CHandle* building = nullptr;
        if (c.start == Start::LevelKeep) {
            building = AllOf(hm, kWestmark, kKeep).front();
        } else {
            CHandle* worker = AllOf(hm, kWestmark, kWorker).front();
            const Vector3 site = FindSite(hm, *worker);
            RunCommand(hm, kWestmark,
                       {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(site.x), 0, Bits(site.z), 1,
                        static_cast<int32_t>(worker->GetHID())});
            const std::vector<CHandle*> sites = AllOf(hm, kWestmark, kBarracks);
            ASSERT_EQ(sites.size(), 1u);
            building = sites.front();
            EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kWestmark, type), before) << "a site counts from its completion on";
        }
        CPropertyBuilding* behaviour = BuildingOf(building);
        ASSERT_NE(behaviour, nullptr);
        if (c.finish && !behaviour->IsFinished())
            behaviour->HandleMessage(*std::make_unique<CMessageBlock>(
                PMSG_BUILDING_BUILDTICK, std::initializer_list<int32_t>{behaviour->GetBuildTime() * 10 + 10, 0}));
        EXPECT_EQ(behaviour->IsFinished(), c.finish);
        EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kWestmark, type), before + (c.finish ? 1 : 0));

        const HID hid = building->GetHID();
        if (c.end == End::Destroyed) {
            building->GetValues().SetCurrent(VALUE_HITPOINTS, 0);
            building->SendMessage(CMessageBlock(PMSG_BUILDING_ADDHITPOINTS, {}));
            for (int32_t ticks = 0; hm.GetHandle(hid, false) && ticks < kTickLimit; ++ticks)
                hm.DoGameTick(100);
        } else {
            hm.DeleteHandle(hid);
        }
        ASSERT_EQ(hm.GetHandle(hid, false), nullptr);
        EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(kWestmark, type), before);
        EXPECT_EQ(hm.GetGuidGroups().GetMakingGuidCount(kWestmark, type), 0);
        // Its living space went with it, once.
        if (c.start == Start::ClickedSite) {
            EXPECT_EQ(west.GetResource(RESOURCE_LIVINGSPACE), spaceBefore);
        }
    }
}

// Game ticks until a unit has stood still for two seconds (at most a minute).
void UntilItStands(CHandleManager& hm, const CHandle& unit)
{
    int32_t still = 0;
    for (int32_t ticks = 0; still < 20 && ticks < 600; ++ticks) {
        const CPoint3D before = unit.GetPos();
        hm.DoGameTick(100);
        still = before.m_x == unit.GetPos().m_x && before.m_z == unit.GetPos().m_z ? still + 1 : 0;
    }
}

// A unit made at a keep: its owner hears it when he is the player at this machine, gatherers
// come out ready to work, fighters take the keep's fight mode unless a computer player owns
// them, and the next unit does not walk onto the spot where the last one stands.
TEST_F(DemoLevelBuildings, NewUnitsAreHeardTakeTheirFightModeAndSpreadRoundTheMeetingPoint)
{
    constexpr GUID kBearer = 5103;
    constexpr int32_t kKeepMode = 3;
    struct Case {
        const char* name;
        int32_t owner;
        GUID unit;
        bool heard;
        bool keepsPlayersMode;
        int32_t mode;
    };
    const Case cases[] = {
        {"the local human's worker", kWestmark, kWorker, true, false, 0},
        {"the local human's fighter", kWestmark, kBearer, true, false, kKeepMode},
        {"the computer's worker", kOstfurt, kWorker, false, false, 0},
        {"the computer's fighter", kOstfurt, kBearer, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessLevelGame game(kRiverford);
        CGameEngine& engine = game.engine;
        ASSERT_FALSE(engine.HasLevelFailed());
        CHandleManager& hm = *engine.GetHandleManager();
        FeedbackRecorder heard;
        hm.GetEconomy().SetFeedback(&heard);
        hm.SetLocalPlayer(kWestmark);
        engine.GetPlayer(kWestmark)->SetType(PLAYER_TYPE_HUMAN);
        engine.GetPlayer(kOstfurt)->SetType(PLAYER_TYPE_COMPUTER);
        CHandle* keep = AllOf(hm, c.owner, kKeep).front();
        keep->SendMessage(CMessageBlock(PMSG_BUILDING_SETATTACKMODE, {kKeepMode}));
        // A meeting point on open ground beside the exit, where a unit made stands at first.
        CMessageBlock exit = CMessageBlock::WithCount(PMSG_BUILDING_GETEXITPOS, 3);
        keep->SendMessage(exit);
        keep->SendMessage(CMessageBlock(PMSG_BUILDING_SETMEETINGPOINT,
                                        {exit.Param(0) + IntToFixed(3), exit.Param(2) + IntToFixed(3)}));
        ASSERT_NE(hm.Players().GetPlayerFightMode(c.owner), kKeepMode);

        const size_t before = AllOf(hm, c.owner, c.unit).size();
        EXPECT_EQ(keep->SendMessage(CMessageBlock(PMSG_BUILDING_CREATEUNIT, {static_cast<int32_t>(c.unit), c.owner})), 0);
        const std::vector<CHandle*> made = AllOf(hm, c.owner, c.unit);
        ASSERT_EQ(made.size(), before + 1);
        CHandle* unit = made.back();
        const std::string sound = "sound " + std::to_string(ACTION_SOUND_READY) + " 67 " + std::to_string(c.unit);
        EXPECT_EQ(std::count(heard.calls.begin(), heard.calls.end(), sound), c.heard ? 1 : 0);
        // The demo worker carries no weapon: only its walking settings are told.
        if (c.unit != kWorker) {
            const auto* attack = dynamic_cast<const CPropertyAttack*>(unit->GetProperty(PROPERTY_ATTACK));
            ASSERT_NE(attack, nullptr);
            EXPECT_EQ(attack->GetAttackMode(), c.keepsPlayersMode ? hm.Players().GetPlayerFightMode(c.owner) : c.mode);
        }

        hm.GetEconomy().SetFeedback(nullptr);
        // The first stands at the meeting point; the next is sent beside it, not onto it, so
        // the first is not pushed off its place.
        if (c.unit == kWorker)
            continue;
        UntilItStands(hm, *unit);
        const CPoint3D first = unit->GetPos();
        keep->SendMessage(CMessageBlock(PMSG_BUILDING_CREATEUNIT, {static_cast<int32_t>(c.unit), c.owner}));
        const CHandle* next = AllOf(hm, c.owner, c.unit).back();
        UntilItStands(hm, *next);
        EXPECT_EQ(unit->GetPos().m_x, first.m_x);
        EXPECT_EQ(unit->GetPos().m_z, first.m_z);
        const CPoint2D meeting(exit.Param(0) + IntToFixed(3), exit.Param(2) + IntToFixed(3));
        for (const CHandle* u : {static_cast<const CHandle*>(unit), next}) {
            EXPECT_LE(std::abs(u->GetPos().m_x - meeting.m_x), IntToFixed(3));
            EXPECT_LE(std::abs(u->GetPos().m_z - meeting.m_z), IntToFixed(3));
        }
        EXPECT_GT(std::abs(next->GetPos().m_x - first.m_x) + std::abs(next->GetPos().m_z - first.m_z), IntToFixed(1) / 2);
    }
}

// A meeting point on an object: a new unit that has a command for that object (a worker and a
// tree) is handed to the local player's GUI, which gives the command as his click would; units
// of other players are left to their own machines' GUIs; a unit with no command for the object
// walks to it.
TEST_F(DemoLevelBuildings, ANewUnitIsOrderedAtTheObjectItsMeetingPointIsOn)
{
    constexpr int32_t kTreeList = 9;
    constexpr GUID kTree = 5301;
    constexpr int32_t kFellTree = 400;
    struct Case {
        const char* name;
        int32_t owner;
        GUID unit;
        bool handedToGui;
        int32_t answer;
        bool walks;
    };
    const Case cases[] = {
        {"the local player's worker: the GUI fells the tree", kWestmark, kWorker, true, 1, false},
        {"the other player's worker: left to his machine", kOstfurt, kWorker, false, 0, false},
        {"the local player's fighter: no command for a tree, he walks there", kWestmark, kSoldier, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessLevelGame game(kRiverford);
        CGameEngine& engine = game.engine;
        ASSERT_FALSE(engine.HasLevelFailed());
        CHandleManager& hm = *engine.GetHandleManager();
        hm.SetLocalPlayer(kWestmark);
        CHandle* keep = AllOf(hm, c.owner, kKeep).front();
        const std::vector<CHandle*> trees = AllOf(hm, kTreeList, kTree);
        ASSERT_FALSE(trees.empty());
        CHandle* tree = trees.front();
        keep->SendMessage(CMessageBlock(PMSG_BUILDING_SETMEETINGPOINT, {-1, static_cast<int32_t>(tree->GetHID())}));
        FeedbackRecorder gui;
        hm.GetEconomy().SetFeedback(&gui);
        // The keep sends a unit on as it makes it; sent once more, it answers.
        const size_t before = AllOf(hm, c.owner, c.unit).size();
        CHandle* unit = nullptr;
        {
            CMessageBlock make(PMSG_BUILDING_CREATEUNIT, {static_cast<int32_t>(c.unit), c.owner});
            keep->SendMessage(make);
            const std::vector<CHandle*> made = AllOf(hm, c.owner, c.unit);
            ASSERT_EQ(made.size(), before + 1);
            unit = made.back();
        }
        const std::string order = "toolbar " + std::to_string(0x17C) + " 6 " + std::to_string(73 | 0x20) + " " +
                                  std::to_string(kFellTree) + " " + std::to_string(tree->GetHID()) + " " +
                                  std::to_string(tree->GetPosX()) + " " + std::to_string(tree->GetPosZ()) + " " +
                                  std::to_string(unit->GetHID());
        EXPECT_EQ(std::count(gui.calls.begin(), gui.calls.end(), order), c.handedToGui ? 1 : 0);
        EXPECT_EQ(gui.CountPrefix("toolbar"), c.handedToGui ? 1u : 0u);
        gui.calls.clear();
        EXPECT_EQ(keep->SendMessage(CMessageBlock(PMSG_BUILDING_SENDTOMEETINGPOINT, {static_cast<int32_t>(unit->GetHID())})),
                  c.answer);
        EXPECT_EQ(gui.CountPrefix("toolbar"), c.handedToGui ? 1u : 0u);
        hm.GetEconomy().SetFeedback(nullptr);
        hm.DoGameTick(100);
        hm.DoGameTick(100);
        EXPECT_EQ(unit->HasStatus(STATUS_MOVE), c.walks);
    }
}


constexpr GUID kFarmstead = 5208, kMasonsLodge = 5209, kHouse = 5201, kStoneWalls = 9010;

// The demo level with the models' geometry; Westmark can pay for what the tests build.
struct Riverford : HeadlessLevelGame {
    Riverford() : HeadlessLevelGame(kRiverford)
    {
        CPlayer& west = *engine.GetPlayer(kWestmark);
        west.SetResource(RESOURCE_GOLD, 5000);
        west.SetResource(RESOURCE_WOOD, 5000);
        west.SetResource(RESOURCE_LIVINGSPACE, west.GetResource(RESOURCE_LIVINGSPACE_USED) + 50);
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }
};

// The point by world units east of p (west when negative).
Vector3 East(const Vector3& p, float by)
{
    return Vector3(p.x + by, p.y, p.z);
}

// A building of Westmark's placed at site with its worker and finished at once; null when
// nothing was placed.
CHandle* PlaceFinished(CHandleManager& hm, GUID type, const Vector3& site, const CHandle& worker)
{
    const size_t before = AllOf(hm, kWestmark, type).size();
    RunCommand(hm, kWestmark,
               {PCMD_PLACE_BUILDING, static_cast<int32_t>(type), 0, Bits(site.x), 0, Bits(site.z), 1,
                static_cast<int32_t>(worker.GetHID())});
    const std::vector<CHandle*> placed = AllOf(hm, kWestmark, type);
    if (placed.size() != before + 1)
        return nullptr;
    CHandle* made = placed.back();
    CPropertyBuilding* building = BuildingOf(made);
    building->HandleMessage(*std::make_unique<CMessageBlock>(
        PMSG_BUILDING_BUILDTICK, std::initializer_list<int32_t>{building->GetBuildTime() * 10 + 10, 0}));
    return building->IsFinished() ? made : nullptr;
}

// The same beside Westmark's first worker, on the first free place found.
CHandle* PlaceFinished(CHandleManager& hm, GUID type)
{
    const CHandle& worker = *AllOf(hm, kWestmark, kWorker).front();
    return PlaceFinished(hm, type, FindSite(hm, worker), worker);
}

// The words of a placement in parts: n records {type, direction, x, y, z}, then the workers.
std::vector<int32_t> PartsCommand(GUID type, const std::vector<Vector3>& places, const std::vector<HID>& workers)
{
    std::vector<int32_t> words{PCMD_PLACE_BUILDING_PARTS, static_cast<int32_t>(places.size())};
    for (const Vector3& p : places)
        words.insert(words.end(), {static_cast<int32_t>(type), 0, Bits(p.x), 0, Bits(p.z)});
    words.push_back(static_cast<int32_t>(workers.size()));
    for (HID h : workers)
        words.push_back(static_cast<int32_t>(h));
    return words;
}

TEST_F(DemoLevelBuildings, AFarmsteadPlacedInPartsIsPaidPerPartBuiltAsOneAndFallsAsOne)
{
    Riverford level;
    ASSERT_FALSE(level.engine.HasLevelFailed());
    CHandleManager& hm = level.hm();
    CPlayer& west = *level.engine.GetPlayer(kWestmark);
    CHandle* worker = AllOf(hm, kWestmark, kWorker).front();
    const Vector3 site = FindSite(hm, *worker);
    ASSERT_NE(site.x, 0.0f);
    const float step = 5.0f * static_cast<float>(hm.GetTileSize(0));
    const int32_t gold = west.GetResource(RESOURCE_GOLD), wood = west.GetResource(RESOURCE_WOOD);
    RunCommand(hm, kWestmark,
               PartsCommand(kFarmstead, {East(site, -step), site, East(site, step)}, {worker->GetHID()}));
    EXPECT_EQ(gold - west.GetResource(RESOURCE_GOLD), 3 * 60) << "each part is paid";
    EXPECT_EQ(wood - west.GetResource(RESOURCE_WOOD), 3 * 80);

    const std::vector<CHandle*> parts = AllOf(hm, kWestmark, kFarmstead);
    ASSERT_EQ(parts.size(), 3u);
    CHandle* master = nullptr;
    for (CHandle* part : parts)
        if (BuildingOf(part)->GetMasterBuilding() == 0)
            master = part;
    ASSERT_NE(master, nullptr);
    const CIntList& list = BuildingOf(master)->GetSlaveBuildings();
    std::vector<int32_t> linked(list.begin(), list.end());
    for (CHandle* part : parts) {
        EXPECT_FALSE(BuildingOf(part)->IsFinished());
        if (part == master)
            continue;
        EXPECT_EQ(BuildingOf(part)->GetMasterBuilding(), master->GetHID());
        EXPECT_EQ(std::count(linked.begin(), linked.end(), static_cast<int32_t>(part->GetHID())), 1);
    }
    EXPECT_EQ(linked.size(), 2u);

    // The placement sends the worker to the master. Once the master stands, an order at it
    // passes the work on to the first unfinished part of its list; each building finished ends
    // the worker's job, so the worker is sent back to the master.
    auto* construct = dynamic_cast<CPropertyConstructBuilding*>(worker->GetProperty(PROPERTY_CONSTRUCT_BUILDING));
    ASSERT_NE(construct, nullptr);
    auto allFinished = [&] {
        return std::all_of(parts.begin(), parts.end(), [](CHandle* p) { return BuildingOf(p)->IsFinished(); });
    };
    std::vector<HID> finishedInTurn;
    int32_t sent = 0;
    for (int32_t ticks = 0; !allFinished() && ticks < kTickLimit; ++ticks) {
        hm.DoGameTick(100);
        for (CHandle* part : parts)
            if (BuildingOf(part)->IsFinished() &&
                std::find(finishedInTurn.begin(), finishedInTurn.end(), part->GetHID()) == finishedInTurn.end())
                finishedInTurn.push_back(part->GetHID());
        // An order takes a tick to reach the worker.
        if (ticks > sent + 10 && construct->GetStatus() == CPropertyConstructBuilding::STATUS_IDLE && !allFinished()) {
            RunCommand(hm, kWestmark, {PCMD_CONSTRUCT, static_cast<int32_t>(master->GetHID()), 1, static_cast<int32_t>(worker->GetHID())});
            sent = ticks;
        }
    }
    ASSERT_TRUE(allFinished());
    EXPECT_EQ(finishedInTurn,
              (std::vector<HID>{master->GetHID(), static_cast<HID>(linked.front()), static_cast<HID>(linked.back())}))
        << "the master first, then its parts in the order listed";
    for (CHandle* part : parts) {
        EXPECT_TRUE(part->GetValues().IsFull(VALUE_HITPOINTS));
        EXPECT_TRUE(FootprintBlocked(level.engine, *BuildingOf(part), true));
    }
    // One part destroyed while the others stand: nothing leaves the map.
    CHandle* struck = parts.front() == master ? parts.back() : parts.front();
    struck->GetValues().SetCurrent(VALUE_HITPOINTS, 0);
    struck->SendMessage(CMessageBlock(PMSG_BUILDING_ADDHITPOINTS, {}));
    for (int32_t ticks = 0; ticks < 200; ++ticks)
        hm.DoGameTick(100);
    EXPECT_EQ(AllOf(hm, kWestmark, kFarmstead).size(), 3u);
}

// Commands another player forged, or that no building can carry out, are dropped whole:
// nothing is placed, paid, produced, moved or torn down, and no worker takes up the work.
TEST_F(DemoLevelBuildings, ForgedAndImpossibleCommandsChangeNothing)
{
    Riverford level;
    ASSERT_FALSE(level.engine.HasLevelFailed());
    CHandleManager& hm = level.hm();
    level.engine.GetPlayer(kOstfurt)->SetResource(RESOURCE_GOLD, 5000);
    level.engine.GetPlayer(kOstfurt)->SetResource(RESOURCE_WOOD, 5000);
    CHandle* worker = AllOf(hm, kWestmark, kWorker).front();
    CHandle* eastWorker = AllOf(hm, kOstfurt, kWorker).front();
    CHandle* eastKeep = AllOf(hm, kOstfurt, kKeep).front();
    const int32_t w = static_cast<int32_t>(worker->GetHID());
    const Vector3 site = FindSite(hm, *worker);
    const Vector3 eastPlace = FindSite(hm, *eastWorker);
    ASSERT_NE(site.x, 0.0f);
    ASSERT_NE(eastPlace.x, 0.0f);
    RunCommand(hm, kWestmark, {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(site.x), 0, Bits(site.z), 0});
    RunCommand(hm, kOstfurt,
               {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(eastPlace.x), 0, Bits(eastPlace.z), 1,
                static_cast<int32_t>(eastWorker->GetHID())});
    ASSERT_EQ(AllOf(hm, kWestmark, kBarracks).size(), 0u) << "a placement without workers names no player";
    CHandle* barracks = PlaceFinished(hm, kBarracks, site, *worker);
    ASSERT_NE(barracks, nullptr);
    ASSERT_EQ(AllOf(hm, kOstfurt, kBarracks).size(), 1u);
    CHandle* eastSite = AllOf(hm, kOstfurt, kBarracks).front();
    CPropertyBuilding* building = BuildingOf(barracks);
    eastKeep->GetValues().SetFraction(VALUE_HITPOINTS, 50000);
    worker->ClearMsgQueue();
    for (int i = 0; i < 20; ++i)
        hm.DoGameTick(100);
    // The builder mends the last of his barracks first (repairs cost gold): what a row changes
    // is the command's doing alone.
    for (int i = 0; i < 600 && barracks->GetValues().GetFraction(VALUE_HITPOINTS) < 100000; ++i)
        hm.DoGameTick(100);
    auto* construct = dynamic_cast<CPropertyConstructBuilding*>(worker->GetProperty(PROPERTY_CONSTRUCT_BUILDING));
    ASSERT_NE(construct, nullptr);
    ASSERT_NE(construct->GetTarget(), eastSite->GetHID());

    const int32_t b = static_cast<int32_t>(barracks->GetHID());
    const int32_t east = static_cast<int32_t>(eastSite->GetHID());
    const int32_t nan = Bits(std::numeric_limits<float>::quiet_NaN());
    const Vector3 free = East(site, 8.0f * static_cast<float>(hm.GetTileSize(0)));
    struct Row {
        const char* name;
        int32_t sender;
        std::vector<int32_t> words;
    };
    const Row rows[] = {
        {"a site for Westmark placed by Ostfurt", kOstfurt,
         {PCMD_PLACE_BUILDING, kBarracks, 0, Bits(free.x), 0, Bits(free.z), 1, w}},
        {"a site whose place is no number", kWestmark, {PCMD_PLACE_BUILDING, kBarracks, 0, nan, 0, Bits(free.z), 1, w}},
        {"a farmstead for Westmark placed by Ostfurt", kOstfurt, PartsCommand(kFarmstead, {free}, {worker->GetHID()})},
        {"more parts named than the command holds", kWestmark,
         {PCMD_PLACE_BUILDING_PARTS, 4, kFarmstead, 0, Bits(free.x), 0, Bits(free.z), 1, w}},
        {"a part whose place is no number", kWestmark,
         {PCMD_PLACE_BUILDING_PARTS, 1, kFarmstead, 0, Bits(free.x), 0, nan, 1, w}},
        {"Westmark's worker sent to Ostfurt's site by Ostfurt", kOstfurt, {PCMD_CONSTRUCT, east, 1, w}},
        {"Westmark's worker sent to build on Ostfurt's site", kWestmark, {PCMD_CONSTRUCT, east, 1, w}},
        {"Westmark's worker sent to repair Ostfurt's keep", kWestmark,
         {PCMD_CONSTRUCT, static_cast<int32_t>(eastKeep->GetHID()), 1, w}},
        {"soldiers made in Westmark's barracks by Ostfurt", kOstfurt, {PCMD_PRODUCE, b, kSoldier, kOstfurt}},
        {"soldiers put in Westmark's queue by Ostfurt", kOstfurt, {PCMD_PRODUCE, HID_NONE, kSoldier, kWestmark}},
        {"soldiers put in the queue of a player who is none", kWestmark, {PCMD_PRODUCE, HID_NONE, kSoldier, 42}},
        {"a keep ordered from the barracks", kWestmark, {PCMD_PRODUCE, b, kKeep, kWestmark}},
        {"a worker ordered from the barracks", kWestmark, {PCMD_PRODUCE, b, kWorker, kWestmark}},
        {"a production order cut short", kWestmark, {PCMD_PRODUCE, b, kSoldier}},
        {"Westmark's meeting point moved by Ostfurt", kOstfurt,
         {PCMD_SET_MEETING_POINT, IntToFixed(3), IntToFixed(3), 1, b}},
        {"Westmark's barracks torn down by Ostfurt", kOstfurt, {PCMD_DEMOLISH, 1, b}},
        {"a demolition naming more buildings than it holds", kWestmark, {PCMD_DEMOLISH, 3, b}},
    };
    // What a dropped command leaves alone (resources only rise while gatherers bring them).
    auto state = [&] {
        std::vector<int64_t> s;
        for (int32_t player : {kWestmark, kOstfurt})
            for (GUID type : {kBarracks, kFarmstead, kKeep, kSoldier, kWorker})
                s.push_back(static_cast<int64_t>(AllOf(hm, player, type).size()));
        s.insert(s.end(), {building->GetMakeGuid(), static_cast<int64_t>(building->GetMakeQueue().size()),
                           building->GetMeetingPoint().m_x, building->GetMeetingPoint().m_z, building->IsDead(),
                           hm.GetGuidGroups().GetMakingGuidCount(kWestmark, kSoldier), hm.GetGuidGroups().GetMakingGuidCount(kOstfurt, kSoldier),
                           construct->GetTarget() == eastSite->GetHID(),
                           construct->GetTarget() == eastKeep->GetHID()});
        return s;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<int64_t> before = state();
        const int32_t westGold = level.engine.GetPlayer(kWestmark)->GetResource(RESOURCE_GOLD);
        const int32_t eastGold = level.engine.GetPlayer(kOstfurt)->GetResource(RESOURCE_GOLD);
        const int32_t keepHp = eastKeep->GetValues().GetFraction(VALUE_HITPOINTS);
        RunCommand(hm, row.sender, row.words);
        for (int i = 0; i < 20; ++i)
            hm.DoGameTick(100);
        EXPECT_EQ(state(), before);
        EXPECT_GE(level.engine.GetPlayer(kWestmark)->GetResource(RESOURCE_GOLD), westGold);
        EXPECT_GE(level.engine.GetPlayer(kOstfurt)->GetResource(RESOURCE_GOLD), eastGold);
        EXPECT_LE(eastKeep->GetValues().GetFraction(VALUE_HITPOINTS), keepHp);
    }

    // The queue holds the current item and 30 more; orders beyond are dropped.
    for (int i = 0; i < CPropertyBuilding::MAX_QUEUE + 5; ++i)
        RunCommand(hm, kWestmark, {PCMD_PRODUCE, b, kSoldier, kWestmark});
    EXPECT_EQ(building->GetMakeGuid(), kSoldier);
    EXPECT_EQ(static_cast<int32_t>(building->GetMakeQueue().size()), CPropertyBuilding::MAX_QUEUE);
    EXPECT_EQ(hm.GetGuidGroups().GetMakingGuidCount(kWestmark, kSoldier), CPropertyBuilding::MAX_QUEUE + 1);
}

// The mason's lodge grants its player the stone walls from the moment it is placed: every
// house of that player takes the stone look, the other player's houses keep theirs, and the
// walls go from the player who loses the lodge to another.
TEST_F(DemoLevelBuildings, AMasonsLodgeWallsItsPlayersHousesInStoneUntilItChangesHands)
{
    Riverford level;
    ASSERT_FALSE(level.engine.HasLevelFailed());
    CHandleManager& hm = level.hm();
    auto hasWalls = [&](int32_t player) {
        const std::list<int32_t>& l = hm.GetUpgrades().GetUpgradeList(player);
        return std::find(l.begin(), l.end(), kStoneWalls) != l.end();
    };
    auto variants = [&](int32_t player) {
        std::vector<int32_t> v;
        for (CHandle* house : AllOf(hm, player, kHouse))
            if (auto* look = dynamic_cast<CPropertyTextureUpgrade*>(house->GetProperty(PROPERTY_TEXTURE_UPGRADE)))
                v.push_back(look->GetVariant());
        return v;
    };
    ASSERT_FALSE(variants(kWestmark).empty());
    ASSERT_FALSE(variants(kOstfurt).empty());
    ASSERT_FALSE(hasWalls(kWestmark));
    CHandle* worker = AllOf(hm, kWestmark, kWorker).front();
    const Vector3 site = FindSite(hm, *worker);
    RunCommand(hm, kWestmark,
               {PCMD_PLACE_BUILDING, kMasonsLodge, 0, Bits(site.x), 0, Bits(site.z), 1, static_cast<int32_t>(worker->GetHID())});
    const std::vector<CHandle*> lodges = AllOf(hm, kWestmark, kMasonsLodge);
    ASSERT_EQ(lodges.size(), 1u);
    for (int i = 0; i < 4; ++i)
        hm.DoGameTick(100);
    EXPECT_TRUE(hasWalls(kWestmark));
    EXPECT_FALSE(hasWalls(kOstfurt));
    for (int32_t v : variants(kWestmark))
        EXPECT_EQ(v, 2) << "walled in stone";
    for (int32_t v : variants(kOstfurt))
        EXPECT_EQ(v, 1);

    hm.ChangeHandleList(lodges.front()->GetHID(), kOstfurt);
    for (int i = 0; i < 6; ++i)
        hm.DoGameTick(100);
    ASSERT_EQ(AllOf(hm, kOstfurt, kMasonsLodge).size(), 1u);
    EXPECT_FALSE(hasWalls(kWestmark)) << "the old owner loses the walls";
    EXPECT_FALSE(hasWalls(kOstfurt)) << "the taker gains nothing";
    for (int32_t v : variants(kWestmark))
        EXPECT_EQ(v, 1);
}

// A lifted barracks sleeps: its production stands and its damage is not shown while it is
// away; set down again, it trains on and shows its damage.
TEST_F(DemoLevelBuildings, ALiftedBarracksNeitherTrainsNorShowsDamageUntilItIsSetDown)
{
    Riverford level;
    ASSERT_FALSE(level.engine.HasLevelFailed());
    CHandleManager& hm = level.hm();
    CHandle* barracks = PlaceFinished(hm, kBarracks);
    ASSERT_NE(barracks, nullptr);
    CPropertyBuilding* building = BuildingOf(barracks);
    const HID b = barracks->GetHID();

    // How long one pikeman takes here.
    const size_t soldiers = AllOf(hm, kWestmark, kSoldier).size();
    RunCommand(hm, kWestmark, {PCMD_PRODUCE, static_cast<int32_t>(b), kSoldier, kWestmark});
    int32_t oneSoldier = 0;
    while (AllOf(hm, kWestmark, kSoldier).size() == soldiers && oneSoldier < kTickLimit) {
        hm.DoGameTick(100);
        ++oneSoldier;
    }
    ASSERT_LT(oneSoldier, kTickLimit);

    RunCommand(hm, kWestmark, {PCMD_PRODUCE, static_cast<int32_t>(b), kSoldier, kWestmark});
    // Damaged just enough to show it, not enough to burn down.
    barracks->GetValues().SetFraction(VALUE_HITPOINTS, 40000);
    barracks->SendMessage(CMessageBlock(PMSG_BUILDING_LIFT, {}));
    ASSERT_TRUE(building->IsSleeping());
    for (int32_t i = 0; i < 2 * oneSoldier + 10; ++i)
        hm.DoGameTick(100);
    EXPECT_EQ(AllOf(hm, kWestmark, kSoldier).size(), soldiers + 1) << "no pikeman while lifted";
    EXPECT_EQ(building->GetMakeGuid(), kSoldier);
    EXPECT_EQ(barracks->GetShowStatusWord(), 0u) << "no damage shown while away";

    barracks->SendMessage(CMessageBlock(PMSG_BUILDING_SETDOWN, {}));
    EXPECT_FALSE(building->IsSleeping());
    barracks->GetValues().SetFraction(VALUE_HITPOINTS, 40000);
    // Each list's behaviours run every second call of the manager's tick.
    hm.DoGameTick(100);
    hm.DoGameTick(100);
    EXPECT_NE(barracks->GetShowStatusWord() & 32u, 0u) << "set down, its damage shows";
    for (int32_t i = 0; AllOf(hm, kWestmark, kSoldier).size() == soldiers + 1 && i < kTickLimit; ++i)
        hm.DoGameTick(100);
    EXPECT_EQ(AllOf(hm, kWestmark, kSoldier).size(), soldiers + 2) << "it trains on";
}

// The demo tent: its player packs it onto a travois, which carries it to where it is sent and
// sets it up there; another player can do neither.
TEST_F(DemoLevelBuildings, ATentIsPackedOntoItsTravoisAndSetUpWhereItIsSent)
{
    constexpr GUID kTent = 5210, kTravois = 5211;
    Riverford level;
    ASSERT_FALSE(level.engine.HasLevelFailed());
    CHandleManager& hm = level.hm();
    CHandle* tent = PlaceFinished(hm, kTent);
    ASSERT_NE(tent, nullptr);
    CPropertyBuilding* building = BuildingOf(tent);
    const int32_t t = static_cast<int32_t>(tent->GetHID());
    const BuildingRect before = building->GetBuildingArea();

    RunCommand(hm, kOstfurt, {PCMD_TOGGLE_TENT, t});
    for (int i = 0; i < 60; ++i)
        hm.DoGameTick(100);
    EXPECT_TRUE(AllOf(hm, kWestmark, kTravois).empty()) << "another player packs nothing";
    EXPECT_FALSE(building->IsSleeping());

    RunCommand(hm, kWestmark, {PCMD_TOGGLE_TENT, t});
    for (int i = 0; i < 60; ++i)
        hm.DoGameTick(100);
    ASSERT_EQ(AllOf(hm, kWestmark, kTravois).size(), 1u);
    CHandle* travois = AllOf(hm, kWestmark, kTravois).front();
    EXPECT_TRUE(building->IsSleeping());
    EXPECT_FALSE(tent->IsSelectable());
    EXPECT_FALSE(building->IsPathBlocked());
    EXPECT_FALSE(level.engine.IsCellBlocked(0, before.left, before.top)) << "the packed tent's ground is free";
    const HID travoisHid = travois->GetHID();

    // Sent to a free place further east, the travois walks there and the tent stands again.
    const float tile = static_cast<float>(hm.GetTileSize(0));
    const Vector3 there = FindSite(hm, *tent);
    ASSERT_NE(there.x, 0.0f);
    const int32_t x = static_cast<int32_t>(there.x / tile * 4096.0f), z = static_cast<int32_t>(there.z / tile * 4096.0f);
    RunCommand(hm, kOstfurt, {PCMD_PITCH_TENT, static_cast<int32_t>(travoisHid), x, z});
    for (int i = 0; i < 40; ++i)
        hm.DoGameTick(100);
    EXPECT_NE(hm.GetHandle(travoisHid, false), nullptr) << "another player's order moves nothing";
    EXPECT_TRUE(building->IsSleeping());
    RunCommand(hm, kWestmark, {PCMD_PITCH_TENT, static_cast<int32_t>(travoisHid), x, z});
    for (int32_t ticks = 0; hm.GetHandle(travoisHid, false) && ticks < kTickLimit; ++ticks)
        hm.DoGameTick(100);
    EXPECT_EQ(hm.GetHandle(travoisHid, false), nullptr) << "the travois is gone once the tent stands";
    EXPECT_FALSE(building->IsSleeping());
    EXPECT_TRUE(tent->IsSelectable());
    EXPECT_TRUE(building->IsPathBlocked());
    const BuildingRect& after = building->GetBuildingArea();
    EXPECT_LE(after.left, FixedToInt(x));
    EXPECT_GE(after.right, FixedToInt(x));
    EXPECT_LE(after.top, FixedToInt(z));
    EXPECT_GE(after.bottom, FixedToInt(z));
    EXPECT_TRUE(FootprintBlocked(level.engine, *building, true));
}

} // namespace demo_buildings_test
