// The demo level of data/levels/multiplayer loads headless through the same path as any level,
// with what its hand-written files and the generated terrain say.
#include "objects/HandleManagerWorld.h"
#include "LevelTestSupport.h"

#include "game/Player.h"
#include "objects/CombatRules.h"
#include "objects/DamageTables.h"
#include "objects/TargetDefinitions.h"
#include "world/TerrainGround.h"
#include "support/LogCapture.h"
#include "path/PathPlanner.h"
#include "world/BitGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const char* kDemoLevel = "data/levels/multiplayer/riverford.lvl";
constexpr GUID kSoldier = 5101;
constexpr GUID kWorker = 5102;
constexpr GUID kBearer = 5103, kPikeman = 5104;
constexpr GUID kHouse = 5201;
constexpr GUID kKeep = 5202;
constexpr GUID kGoldMine = 5207;
constexpr GUID kRock = 5601;
constexpr GUID kBoulder = 5602;
constexpr GUID kReeds = 5603;
constexpr GUID kPebbles = 5604;
constexpr GUID kTree = 5301;
constexpr GUID kGold = 5401;
constexpr GUID kFishingGround = 5402;

class DemoLevel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.HasArchive()) << "the demo_data target was not built"; }
    GameFolder m_Folder{"demo_level"};
};

TEST_F(DemoLevel, LoadsWithTheObjectsResourcesAndCatalogueItsFilesDescribe)
{
    LogCapture log;
    CGameEngine engine;
    bool opened = false;
    const std::vector<int32_t> progress = LoadWholeLevel(engine, kDemoLevel, &opened);
    ASSERT_TRUE(opened);
    ASSERT_FALSE(engine.HasLevelFailed()) << log.All();
    // The only warnings: the two values the .lvl file sets over the defaults (the value array
    // reports every replaced entry), and the let-out, shoot-from-inside and meeting-point
    // buttons that keep and barracks share with the house, the ship's let-out button, the
    // head-hunter button of both nations' headquarters and the stable's horse, bred and counted
    // (a message another toolbar registered already is reported and stays in its toolbar).
    std::vector<std::string> warnings = log.Texts(LOG_ERROR | LOG_WARNING);
    size_t values = 0, shared = 0;
    for (const std::string& w : warnings) {
        if (w.find("CValueArray") != std::string::npos)
            ++values;
        else if (w.find("doppelte buttonmsg 416") != std::string::npos ||
                 w.find("doppelte buttonmsg 410") != std::string::npos ||
                 w.find("doppelte buttonmsg 447") != std::string::npos ||
                 w.find("doppelte buttonmsg 4100") != std::string::npos ||
                 w.find("doppelte buttonmsg 4000") != std::string::npos)
            ++shared;
        else
            ADD_FAILURE() << w;
    }
    EXPECT_EQ(values, 2u) << log.All();
    EXPECT_EQ(shared, 9u) << log.All();
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);

    CHandleManager& hm = *engine.GetHandleManager();
    struct Count {
        const char* name;
        int32_t list;
        GUID guid;
        int32_t expected;
    };
    const Count counts[] = {
        {"player 0 houses", 0, kHouse, 1},   {"player 0 workers", 0, kWorker, 5},
        {"player 0 soldiers", 0, kSoldier, 10}, {"player 1 houses", 1, kHouse, 1},
        {"player 1 workers", 1, kWorker, 5}, {"player 1 soldiers", 1, kSoldier, 10},
        {"trees", HANDLE_LIST_TREES, kTree, 32}, {"gold deposits", HANDLE_LIST_RESOURCES, kGold, 4},
        {"fishing grounds", HANDLE_LIST_RESOURCES, kFishingGround, 2},
        {"player 0 keeps", 0, kKeep, 1},     {"player 1 keeps", 1, kKeep, 1},
        {"player 0 gold mines", 0, kGoldMine, 1}, {"player 1 gold mines", 1, kGoldMine, 1},
        {"rocks", HANDLE_LIST_NEUTRAL, kRock, 3}, {"boulders", HANDLE_LIST_NEUTRAL, kBoulder, 3},
        {"reeds", HANDLE_LIST_NEUTRAL, kReeds, 5}, {"pebbles", HANDLE_LIST_NEUTRAL, kPebbles, 2},
    };
    // Each camp: house, keep, gold mine, five workers, ten soldiers; nobody's: the decorations;
    // the deposits: four gold veins and a fishing ground on each side of the river.
    const auto listCount = [](const Count& c) {
        return c.list < HANDLE_LIST_PLAYER_COUNT ? 18
               : c.list == HANDLE_LIST_NEUTRAL   ? 13
               : c.list == HANDLE_LIST_RESOURCES ? 6
                                                 : c.expected;
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountObjects(hm, c.list, c.guid), c.expected);
        EXPECT_EQ(hm.Registry().GetCount(c.list), listCount(c));
    }
    for (int32_t list = 2; list < HANDLE_LIST_NEUTRAL; ++list)
        EXPECT_EQ(hm.Registry().GetCount(list), 0) << list;

    struct PlayerRow {
        int32_t index;
        bool active;
        std::u16string name;
        int32_t type;
        int32_t gold, wood, stone, ore;
    };
    const PlayerRow players[] = {
        {0, true, u"Westmark", PLAYER_TYPE_HUMAN, 1000, 400, 300, 100},
        {1, true, u"Ostfurt", PLAYER_TYPE_COMPUTER, 800, 400, 300, 100},
    };
    for (const PlayerRow& p : players) {
        SCOPED_TRACE(p.index);
        const CPlayer* player = engine.GetPlayer(p.index);
        EXPECT_EQ(player->IsPlayerActive(), p.active);
        EXPECT_EQ(player->GetName(), p.name);
        EXPECT_EQ(player->GetType(), p.type);
        EXPECT_EQ(player->GetNationID(), p.index);
        EXPECT_EQ(player->GetGameEndStatus(), GAMEEND_PLAYING);
        EXPECT_EQ(player->GetResource(RESOURCE_GOLD), p.gold);
        EXPECT_EQ(player->GetResource(RESOURCE_WOOD), p.wood);
        EXPECT_EQ(player->GetResource(RESOURCE_STONE), p.stone);
        EXPECT_EQ(player->GetResource(RESOURCE_ORE), p.ore);
    }
    for (int32_t i = 2; i < MAX_PLAYERS; ++i)
        EXPECT_FALSE(engine.GetPlayer(i)->IsPlayerActive()) << i;

    // Defaults of default.dat, the neutral override of the .lvl, the east player's own value.
    EXPECT_EQ(hm.GetConfigStore().GetConfigValue(0, kSoldier, 13), 30);
    EXPECT_EQ(hm.GetConfigStore().GetConfigValue(1, kSoldier, 13), 35);
    EXPECT_EQ(hm.GetConfigStore().GetConfigValue(1, kSoldier, 14), 120);
    EXPECT_EQ(hm.GetConfigStore().GetConfigData(HANDLE_LIST_TREES, kTree)->GetInt(14), 60);
    EXPECT_EQ(hm.GetConfigStore().GetConfigValue(0, kHouse, 27), 8);

    const CProjectCatalog& catalog = engine.GetProjectCatalog();
    // Soldier, bearer, pikeman, archer, hunter, fire guard, deer, worker, house, farm, oak, gold
    // vein, fishing ground, keep, barracks, wall piece, gate, well and the rest of the nature;
    // farmstead, mason's lodge, tent and travois; the gate that the castle's gate tool shows;
    // rider, scout, ferryman, boat, ship and horse; the second nation's healer, assassin and smith;
    // the standard bearer of rank; the market, the trader and the two nations' headquarters; the
    // ram, the sapper and the cannon; locomotive, goods wagon and track; the horse and cart; the
    // start marker; the markers of the castle tools for corners, towers and stairs, the two towers
    // and the stairs of a tower; the head hunter, the stable and the horse it keeps; the fever
    // swamp's reeds; the medicine man, the fertile land and the banisher.
    EXPECT_EQ(catalog.GetObjectCount(), 67);
    ASSERT_NE(catalog.GetObjectEntry(5541), nullptr);
    EXPECT_EQ(catalog.GetObjectEntry(5541)->m_FileName, "data\\q3d\\demo\\karren.qmo");
    ASSERT_NE(catalog.GetObjectEntry(1810), nullptr);
    EXPECT_EQ(catalog.GetObjectEntry(1810)->m_FileName, "data\\q3d\\demo\\burg_treppe.qmo");
    // Grass, rock, river bed, meadow, sand, dirt path and the water of the river.
    EXPECT_EQ(catalog.GetTextureCount(), 7);
    EXPECT_EQ(catalog.GetColorCount(), 2);
    ASSERT_NE(catalog.GetObjectEntry(kHouse), nullptr);
    EXPECT_EQ(catalog.GetObjectEntry(kHouse)->m_FileName, "data\\q3d\\demo\\huette.qmo");
    std::vector<GUID> upgraded;
    EXPECT_TRUE(catalog.GetObjectUpgrades(9100, upgraded));
    EXPECT_EQ(upgraded, (std::vector<GUID>{kSoldier, kWorker, kBearer, kPikeman, 5105}));

    const CTerrainGround* terrain = engine.GetGround();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->GetDimX(), 128);
    EXPECT_EQ(terrain->GetDimZ(), 128);
    EXPECT_EQ(terrain->GetSizeX(), 128);
    EXPECT_EQ(hm.GetLevelXSize(), 128);
    EXPECT_EQ(engine.GetCellCount(), 128 * 128);
    EXPECT_EQ(engine.GetCameraBoundsMaxX(), 128.0f * 128.0f);
    ASSERT_NE(engine.FindArea("  FURT "), nullptr);
    EXPECT_EQ(*engine.FindArea("furt"), (SArea{60, 60, 68, 68}));
    EXPECT_EQ(engine.GetCameras().size(), 2u);
}

TEST_F(DemoLevel, RiverBlocksWalkingExceptAtTheFord)
{
    CGameEngine engine;
    LoadWholeLevel(engine, kDemoLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    struct Cell {
        const char* name;
        int32_t x, z;
        bool walkable, buildable;
    };
    // The river runs near x = 62..66; the ford is at (64, 64).
    const Cell cells[] = {
        {"river north of the ford", 65, 30, false, false},
        {"river south of the ford", 64, 100, false, false},
        {"ford", 64, 64, true, false},
        {"western meadow", 20, 40, true, true},
        {"eastern meadow", 108, 50, true, true},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!engine.IsCellBlocked(0, c.x, c.z), c.walkable);
        EXPECT_EQ(!engine.GetHandleManager()->World().GetFreeForBuildings()->GetBit(c.x, c.z), c.buildable);
    }
    // A walker reaches the other bank over the ford: both meadows are one region, and a path
    // leads across.
    PathPlanner& planner = *engine.GetHandleManager()->World().GetPathPlanner();
    const uint16_t west = planner.GetRegionId(0, 20, 40);
    EXPECT_NE(west, PATH_CELL_BLOCKED);
    EXPECT_EQ(planner.GetRegionId(0, 108, 50), west);
    int32_t toX = 108, toZ = 50;
    std::vector<PathCell> path;
    ASSERT_TRUE(planner.getdirectpath(0, 20, 40, toX, toZ, path));
    EXPECT_EQ(toX, 108);
    EXPECT_TRUE(std::any_of(path.begin(), path.end(), [](const PathCell& c) { return c.x == 64 && c.z >= 60 && c.z <= 68; }))
        << "the path crosses at the ford";
    // The river bed is water, a few tiles wide along the whole map.
    EXPECT_GT(engine.GetWaterCellCount(), 128 * 4);
    EXPECT_LT(engine.GetWaterCellCount(), 128 * 20);
}

TEST_F(DemoLevel, WhetherAPlaceIsAboveTheWaterIsWhatItsGroundHeightSays)
{
    CGameEngine engine;
    LoadWholeLevel(engine, kDemoLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    const CTerrainGround& ground = *engine.GetGround();
    const float sizeX = static_cast<float>(ground.GetSizeX()), sizeZ = static_cast<float>(ground.GetSizeZ());
    const float water = ground.GetWaterHeight();
    int32_t above = 0, below = 0;
    // Every cell at four places inside it, a line asked from the ground and from far below it,
    // and places beyond the edges.
    for (int32_t z = -1; z <= ground.GetDimZ(); ++z)
        for (int32_t x = -1; x <= ground.GetDimX(); ++x)
            for (const float fx : {0.0f, 0.3f, 0.5f, 0.9f})
                for (const float fz : {0.1f, 0.5f, 0.7f, 0.0f}) {
                    const float wx = (static_cast<float>(x) + fx) * sizeX, wz = (static_cast<float>(z) + fz) * sizeZ;
                    for (const float wy : {ground.GetGroundHeight(wx, 0.0f, wz), -5000.0f}) {
                        const bool expected = ground.GetGroundHeight(wx, wy, wz) >= water;
                        ASSERT_EQ(ground.IsGroundAtOrAboveWater(wx, wy, wz), expected) << wx << " " << wy << " " << wz;
                        ++(expected ? above : below);
                    }
                }
    // The river's bed lies below the water, the meadows above it.
    EXPECT_GT(below, 128 * 4);
    EXPECT_GT(above, 128 * 100);
}

TEST_F(DemoLevel, LevelStartReadsTheRuleFilesHeroesGroupsAndCombatTables)
{
    CGameEngine engine;
    LoadWholeLevel(engine, kDemoLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    struct Armour {
        int32_t armourClass, percent;
    };
    // armorfactors.ini lists classes 0, 1 and 5; any other takes the whole damage.
    for (const Armour& a : {Armour{0, 100}, Armour{1, 80}, Armour{5, 60}, Armour{3, 100}}) {
        SCOPED_TRACE(a.armourClass);
        EXPECT_EQ(hm.Combat().Settings().GetArmorFactor(a.armourClass), a.percent);
    }
    const CCombatSettings& combat = hm.Combat().Settings();
    EXPECT_EQ(combat.GetEndurance(HITPOINT_RUN_THRESHOLD), 20);
    EXPECT_EQ(combat.GetEndurance(ENDURANCE_ATTACK_FACTOR), 1);
    EXPECT_EQ(combat.GetESThreshold(), IntToFixed(50) / 100);
    EXPECT_EQ(combat.GetAttackBonusTable().at(static_cast<int32_t>(ATTACKBONUS_SWORD_PEEK)), 20);
    ASSERT_NE(hm.Combat().GetDamageTables(), nullptr);
    EXPECT_TRUE(hm.Combat().GetDamageTables()->GetBonusTable().IsLoaded());

    // The command rules: attack, fell and mine are defined.
    for (int32_t button : {411, 400, 402})
        EXPECT_NE(hm.GetTargets().FindTargetDefinition(button), nullptr) << button;

    // The bearer is the only hero; the groups count their members (nested groups included).
    EXPECT_EQ(hm.GetGuidGroups().GetHeroIndex(kBearer), 0);
    EXPECT_EQ(hm.GetGuidGroups().GetHeroIndex(kSoldier), -1);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(0, 9001), 10);
    EXPECT_EQ(hm.GetGuidGroups().GetGuidCount(0, 9002), 15);
}

TEST_F(DemoLevel, TheLevelsAreasAnswerCountsSightAndViews)
{
    CGameEngine engine;
    LoadWholeLevel(engine, kDemoLevel);
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    // Each camp holds its own player's house, soldiers and workers.
    const struct {
        int32_t list, target;
        const char* area;
        int32_t count;
    } counts[] = {
        {0, kHouse, "Westlager", 1}, {1, kHouse, "ostlager", 1}, {0, kSoldier, "Westlager", 10},
        {0, kWorker, "Westlager", 5}, {1, kWorker, "Westlager", 0}, {0, 0, "Westlager", 0},
        {0, kWorker, "Nirgendwo", 0},
    };
    for (const auto& c : counts)
        EXPECT_EQ(engine.GetGuidCountInArea(c.list, c.target, c.area), c.count) << c.list << " " << c.area;

    auto run = [&hm]() {
        for (int step = 0; step < 20; ++step)
            hm.DoGameTick(100);
    };
    run();
    EXPECT_TRUE(engine.IsAreaInSight(0, "Westlager", 0));
    EXPECT_FALSE(engine.IsAreaInSight(0, "Ostlager", 0));
    EXPECT_FALSE(engine.IsAreaInSight(0, "Ostlager", 1));
    EXPECT_FALSE(engine.IsAreaInSight(0, "Westlager", 2));  // no such mode
    EXPECT_FALSE(engine.IsAreaInSight(0, "Nirgendwo", 0));
    // A permanent view of the other camp, and taken away again: what was seen stays discovered.
    engine.AddAreaView(0, "Ostlager");
    run();
    EXPECT_TRUE(engine.IsAreaInSight(0, "Ostlager", 0));
    engine.RemoveAreaView(0, "Ostlager");
    run();
    EXPECT_FALSE(engine.IsAreaInSight(0, "Ostlager", 0));
    EXPECT_TRUE(engine.IsAreaInSight(0, "Ostlager", 1));

    EXPECT_TRUE(engine.TestBuildable(0, kHouse));
    EXPECT_FALSE(engine.TestBuildable(0, 4711));  // no build button
    EXPECT_FALSE(engine.TestBuildable(9, kHouse));
}

TEST_F(DemoLevel, LoadsTheSameTwice)
{
    CGameEngine first;
    CGameEngine second;
    LoadWholeLevel(first, kDemoLevel);
    LoadWholeLevel(second, kDemoLevel);
    ASSERT_FALSE(first.HasLevelFailed());
    ASSERT_FALSE(second.HasLevelFailed());
    const std::string a = ArchiveAllHandles(*first.GetHandleManager());
    const std::string b = ArchiveAllHandles(*second.GetHandleManager());
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, b);
    // The savegame root too (players, lights, random position, ...).
    const std::string rootA = ArchiveObject("m_GameEngine", first);
    EXPECT_GT(rootA.size(), 1000u);
    EXPECT_EQ(rootA, ArchiveObject("m_GameEngine", second));
}

} // namespace
