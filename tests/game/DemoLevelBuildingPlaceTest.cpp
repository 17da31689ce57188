// The building-place check that the AI and the console use, on the demo level: a house fits
// near its player's buildings with its footprint on whole cells, never on taken ground, never for
// another player far from its own buildings, never for a type that is no building.
#include "LevelTestSupport.h"
#include "game/HeadlessWorldView.h"
#include "support/HeadlessModels.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "world/Area.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
constexpr const char* kPlaceLevel = "data/levels/multiplayer/riverford.lvl";
constexpr int32_t kPlaceWestmark = 0;
constexpr int32_t kPlaceOther = 1;
constexpr GUID kPlaceSoldier = 5101, kPlaceHouse = 5201, kPlaceKeep = 5202;
// Enough cells around the keep to hold a house's place; the search stays inside it.
constexpr int32_t kPlaceSearchRadius = 12;

CHandle* FirstOfType(CHandleManager& hm, int32_t list, GUID guid)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(list); ++slot)
        if (CHandle* h = hm.Registry().InSlot(list, slot))
            if (h->GetTypeGUID() == guid)
                return h;
    return nullptr;
}
} // namespace

TEST(DemoLevelBuildingPlace, AHouseFitsNearItsPlayersKeepOnlyWhereTheGroundIsFree)
{
    GameFolder folder("demo_building_place");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kPlaceLevel);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    CHandle* keep = FirstOfType(hm, kPlaceWestmark, kPlaceKeep);
    ASSERT_NE(keep, nullptr);
    // The keep stands finished, as its building behaviour marks it: new buildings go near it.
    keep->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
    ASSERT_TRUE(keep->CheckMatchBits(MATCHCODE_FINISHED_BUILDING));
    const int32_t kx = keep->GetRasterPos().x, kz = keep->GetRasterPos().y;

    int32_t x = kx, z = kz;
    EXPECT_FALSE(engine.FindBuildingPlace(x, z, kPlaceSoldier, kPlaceWestmark, -1, -1)) << "no building";
    x = kx;
    z = kz;
    EXPECT_FALSE(engine.FindBuildingPlace(x, z, 4711, kPlaceWestmark, -1, -1)) << "no type";

    bool found = false;
    int32_t fx = 0, fz = 0;
    for (int32_t r = 1; r <= kPlaceSearchRadius && !found; ++r)
        for (int32_t dz = -r; dz <= r && !found; ++dz)
            for (int32_t dx = -r; dx <= r && !found; ++dx) {
                fx = kx + dx;
                fz = kz + dz;
                found = engine.FindBuildingPlace(fx, fz, kPlaceHouse, kPlaceWestmark, -1, -1);
                if (found) {
                    EXPECT_LE(std::abs(fx - (kx + dx)), 1) << "the snap moves by less than a cell";
                    EXPECT_LE(std::abs(fz - (kz + dz)), 1);
                }
            }
    ASSERT_TRUE(found) << "no free place near the keep";
    // Ground taken by a building's footprint refuses the house; the cell is not written back.
    hm.Costs().SetBuildingGridRect(CellRect{fx - 3, fz - 3, fx + 3, fz + 3}, true, false);
    int32_t bx = fx, bz = fz;
    EXPECT_FALSE(engine.FindBuildingPlace(bx, bz, kPlaceHouse, kPlaceWestmark, -1, -1)) << "on taken ground";
    EXPECT_EQ(bx, fx);
    hm.Costs().SetBuildingGridRect(CellRect{fx - 3, fz - 3, fx + 3, fz + 3}, false, false);
    int32_t ox = fx, oz = fz;
    EXPECT_FALSE(engine.FindBuildingPlace(ox, oz, kPlaceHouse, kPlaceOther, -1, -1))
        << "the other player has no building near there";

    // From the free place found for the house the nearest reachable cell lies within the bound;
    // the keep's own cell is blocked by its footprint and has no region to search from.
    int32_t rx = fx, rz = fz;
    ASSERT_TRUE(engine.FindNearestReachable(rx, rz));
    EXPECT_LE(std::abs(rx - fx), KI_REACHABLE_RADIUS);
    EXPECT_LE(std::abs(rz - fz), KI_REACHABLE_RADIUS);
    int32_t bx2 = kx, bz2 = kz;
    EXPECT_FALSE(engine.FindNearestReachable(bx2, bz2)) << "from inside the keep";
    EXPECT_EQ(engine.GetPathPlanner()->GetCellCost(rx, rz, 0), 0) << "a free cell";
}

TEST(DemoLevelBuildingPlace, ABuildingPositionSnapsItsTurnedCornerOntoACellOnce)
{
    GameFolder folder("demo_building_snap");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    HeadlessLevelGame game(kPlaceLevel);
    CGameEngine& engine = game.engine;
    ASSERT_FALSE(engine.HasLevelFailed());
    CHandleManager& hm = *engine.GetHandleManager();
    const float tileX = static_cast<float>(hm.GetTileSize(0)), tileZ = static_cast<float>(hm.GetTileSize(2));
    const Vector3 asked(40.0f * tileX + 37.0f, 560.0f, 50.0f * tileZ + 53.0f);

    Vector3 unchanged = asked;
    EXPECT_FALSE(engine.SnapBuildingPosition(kPlaceSoldier, unchanged, 0.0f)) << "no building";
    EXPECT_FALSE(engine.SnapBuildingPosition(4711, unchanged, 0.0f)) << "no type";
    EXPECT_EQ(unchanged.x, asked.x);
    EXPECT_EQ(unchanged.z, asked.z);

    struct Case {
        const char* name;
        float angle;
    };
    const Case cases[] = {{"unturned", 0.0f}, {"a quarter turn", 1.5707964f}, {"half a turn", 3.1415927f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 p = asked;
        ASSERT_TRUE(engine.SnapBuildingPosition(kPlaceHouse, p, c.angle));
        EXPECT_EQ(p.y, asked.y) << "the height stays";
        // Backwards by less than a cell: only the corner's part of a cell goes.
        EXPECT_LE(p.x, asked.x);
        EXPECT_GT(p.x, asked.x - tileX);
        EXPECT_LE(p.z, asked.z);
        EXPECT_GT(p.z, asked.z - tileZ);
        Vector3 again = p;
        ASSERT_TRUE(engine.SnapBuildingPosition(kPlaceHouse, again, c.angle));
        EXPECT_NEAR(again.x, p.x, 0.01f) << "a snapped position stays";
        EXPECT_NEAR(again.z, p.z, 0.01f);
    }
    // The placement search snaps its cell the same way, unturned.
    CHandle* keep = FirstOfType(hm, kPlaceWestmark, kPlaceKeep);
    ASSERT_NE(keep, nullptr);
    keep->SetMatchBits(MATCHCODE_FINISHED_BUILDING);
    const int32_t kx = keep->GetRasterPos().x, kz = keep->GetRasterPos().y;
    for (int32_t dx = -kPlaceSearchRadius; dx <= kPlaceSearchRadius; ++dx) {
        int32_t x = kx + dx, z = kz + 6;
        if (!engine.FindBuildingPlace(x, z, kPlaceHouse, kPlaceWestmark, -1, -1))
            continue;
        Vector3 p(static_cast<float>(kx + dx) * tileX, 0.0f, static_cast<float>(kz + 6) * tileZ);
        ASSERT_TRUE(engine.SnapBuildingPosition(kPlaceHouse, p, 0.0f));
        EXPECT_EQ(x, FixedToInt(FloatToFixed(p.x / tileX)));
        EXPECT_EQ(z, FixedToInt(FloatToFixed(p.z / tileZ)));
        return;
    }
    ADD_FAILURE() << "no free place beside the keep";
}
