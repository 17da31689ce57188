// Siege engines on the castle level's towers: the west's cannon, clicked onto the large tower of
// its castle, stands on the tower's top and sets itself up; a second one, one beside the tower,
// one on the small tower, one on a broken tower and one on another player's tower are refused
// and cost nothing.
#include "LevelTestSupport.h"

#include "behaviours/walls/PropertySiegeEngine.h"
#include "behaviours/walls/SiegeEngineTower.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <gtest/gtest.h>

#include <vector>

namespace demo_siege_tower_test {

// Clicks a cannon onto cells of a castle's wall row and checks where it ends up, or that nothing
// was created or charged. Each scenario builds its own CastleLevel, so a cannon or a broken tower
// from one cannot affect the next. A click runs as a player command and its result is read without
// a tick in between; only the cannon's assembly needs game time.
constexpr const char* kBurgtal = "data/levels/multiplayer/burgtal.lvl";
constexpr int32_t kWest = 0, kEast = 1;
constexpr GUID kCannon = 5505, kLargeTower = 1780, kSmallTower = 1790;
// The west castle's wall row: the large tower stands on the cell at 4416/5952, the small one at
// 5568/5952, a plain wall at 4032/5952.
constexpr int32_t kLargeX = 4416 / 128, kSmallX = 5568 / 128, kPlainX = 4032 / 128, kWallZ = 5952 / 128;

// The cell is sent twice, as whole numbers and in fixed point, and the player is both a parameter
// and the sender. The fixed-point values name the cell's edge, not its centre.
bool Click(CHandleManager& hm, int32_t player, int32_t x, int32_t z)
{
    const std::vector<int32_t> words{player, x, z, kCannon, IntToFixed(x), IntToFixed(z), 0, 0, 0, 0, 0};
    CMessageBlock block = CMessageBlock::WithCount(PCMD_SET_BUILDING_CLICK, static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i), words[i]);
    return hm.Commands().ExecuteCommandFrom(block, player, true, true);
}

// Searches the lists of both players, so a cannon created for the wrong side is found as well.
std::vector<CHandle*> Cannons(CHandleManager& hm)
{
    std::vector<CHandle*> found;
    for (int32_t list = 0; list < 2; ++list)
        for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
            if (CHandle* h = hm.Registry().InSlot(list, slot); h && h->GetTypeGUID() == kCannon)
                found.push_back(h);
    return found;
}

// Returns the match in the lowest slot, or null if the list has none.
CHandle* TowerOf(CHandleManager& hm, GUID guid, int32_t list)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = hm.Registry().InSlot(list, slot); h && h->GetTypeGUID() == guid)
            return h;
    return nullptr;
}

// Members are initialised in the order of their declaration: the folder exists before the game
// loads its level, and hm is bound last, to a manager that game owns. Reordering them would break
// this.
struct CastleLevel {
    CastleLevel() : folder("demo_siege_tower"), game(kBurgtal), hm(*game.engine.GetHandleManager())
    {
        // Lets the level run for two seconds before a test touches it.
        for (int32_t t = 0; t < 20; ++t)
            hm.DoGameTick(100);
    }
    GameFolder folder;
    HeadlessLevelGame game;
    CHandleManager& hm;
};

TEST(DemoLevelSiegeTower, ACannonClickedOntoTheLargeTowerStandsOnItsTopAndSetsItselfUp)
{
    CastleLevel level;
    ASSERT_TRUE(level.folder.HasArchive()) << "the demo_data target was not built";
    ASSERT_FALSE(level.game.engine.HasLevelFailed());
    CHandleManager& hm = level.hm;
    CHandle* tower = TowerOf(hm, kLargeTower, kWest);
    ASSERT_NE(tower, nullptr);
    // 4416 / 128 is 34.5, and integer division keeps 34: the tower stands in the middle of that
    // cell.
    ASSERT_EQ(FixedToInt(tower->GetPos().m_x), kLargeX);
    // This height is relative to the terrain, which is why the ground height is added to it
    // further down.
    const Fixed top = tower->SendMessage(CMessageBlock(PMSG_TOWER_WALLPOINT, {}));
    EXPECT_GT(top, IntToFixed(3)) << "the large tower's walk is some cells high";
    // The same lookup returns null once the cannon stands there, so this first result shows that
    // the cannon causes the change.
    ASSERT_EQ(FindSiegeEngineTower(hm, kWest, kLargeX, kWallZ), tower);

    ASSERT_TRUE(Click(hm, kWest, kLargeX, kWallZ));
    std::vector<CHandle*> cannons = Cannons(hm);
    ASSERT_EQ(cannons.size(), 1u);
    CHandle* cannon = cannons[0];
    EXPECT_EQ(cannon->GetHandleList(), kWest);
    // The click named the cell's edge, yet the cannon has to take over the tower's exact position.
    EXPECT_EQ(cannon->GetPos().m_x, tower->GetPos().m_x);
    EXPECT_EQ(cannon->GetPos().m_z, tower->GetPos().m_z);
    const Fixed ground = level.game.engine.GetTerrainHeightAt(tower->GetPos());
    EXPECT_EQ(cannon->GetPos().m_y, ground + top) << "on the tower's top";
    EXPECT_EQ(tower->SendMessage(CMessageBlock(PMSG_TOWER_GET_SIEGEENGINE, {})), static_cast<int32_t>(cannon->GetHID()));
    EXPECT_EQ(FindSiegeEngineTower(hm, kWest, kLargeX, kWallZ), nullptr) << "the tower carries one engine";
    EXPECT_TRUE(cannon->HasStatus(STATUS_ONWALL));
    // Ten seconds of game time for the engine to go through its assembly stages.
    for (int32_t t = 0; t < 100; ++t)
        hm.DoGameTick(100);
    const auto* engine = dynamic_cast<CPropertySiegeEngine*>(cannon->GetProperty(PROPERTY_SIEGE_ENGINE));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetAssembleStage(), 4) << "set up on the tower";
    // Checked again after assembly, since the ticks in between could have put the cannon back on
    // the ground.
    EXPECT_EQ(cannon->GetPos().m_y, ground + top) << "and still up there";
}

TEST(DemoLevelSiegeTower, CannonsAreRefusedWhereNoFreeLargeTowerOfThePlayerStands)
{
    const struct {
        const char* name;
        // Only the column varies; every click uses the row kWallZ.
        int32_t player, x;
        bool breakTower;
    } cases[] = {
        {"beside the tower", kWest, kPlainX, false},
        {"on the small tower", kWest, kSmallX, false},
        {"on another player's tower", kEast, kLargeX, false},
        {"on a broken tower", kWest, kLargeX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CastleLevel level;
        CHandleManager& hm = level.hm;
        // Makes sure the small tower exists, so that its case is not refused merely because the
        // cell is empty.
        ASSERT_NE(TowerOf(hm, kSmallTower, kWest), nullptr);
        if (c.breakTower) {
            CHandle* tower = TowerOf(hm, kLargeTower, kWest);
            ASSERT_NE(tower, nullptr);
            // The demolition stage belongs to the pattern and not to the tower's handle, so the
            // way leads from the tower's pattern ID through the pattern engine to the tower
            // pattern. Stage 0 is the broken state here.
            const CPattern* pattern = hm.Castle().PatternEngine().FindPattern(tower->SendMessage(CMessageBlock(PMSG_TOWER_GET_PID, {})));
            ASSERT_TRUE(pattern && pattern->GetTowerPattern());
            pattern->GetTowerPattern()->SetObjectDemolitionStage(0);
        }
        CPlayer& player = *level.game.engine.GetPlayer(c.player);
        // Taken from the player who clicks, which is the east in the third case.
        const int32_t wood = player.GetResource(RESOURCE_WOOD), stone = player.GetResource(RESOURCE_STONE);
        Click(hm, c.player, c.x, kWallZ);
        EXPECT_TRUE(Cannons(hm).empty());
        EXPECT_EQ(player.GetResource(RESOURCE_WOOD), wood);
        EXPECT_EQ(player.GetResource(RESOURCE_STONE), stone);
    }
    // The first click must succeed; otherwise a count of one could come from the second click and
    // would prove no refusal.
    CastleLevel level;
    ASSERT_TRUE(Click(level.hm, kWest, kLargeX, kWallZ));
    Click(level.hm, kWest, kLargeX, kWallZ);
    EXPECT_EQ(Cannons(level.hm).size(), 1u) << "a second cannon on the same tower";
}

} // namespace demo_siege_tower_test
