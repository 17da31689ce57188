// The minimap: ground colours shaded by the light, the local player's fog on the texture and
// on the object dots (an undiscovered enemy camp shows nothing), the refresh cycle of the two
// textures, clicks turned back into map cells, signal rings, and the widget's and the in-game
// GUI's answers to clicks.
#include "objects/HandleManagerWorld.h"
#include "hud/Minimap.h"

#include "core/Common.h"
#include "engine/device/RenderDevice.h"
#include "hud/IngameGui.h"
#include "hud/MinimapDots.h"
#include "hud/MinimapWidget.h"
#include "objects/FogState.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PlayerCommandIds.h"
#include "objects/TargetDefinitions.h"
#include "platform/NullGraphicsDevice.h"
#include "render/terrain/Terrain.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandle.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"
#include "support/TestCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include "support/TestPaths.h"

namespace {

// Same number as TEX_GUID in the catalogue text loaded by SetUp, so a tile with this id finds its
// map colour there. Change the two together.
constexpr GUID kMapGrass = 7001;
// Has no entry in the catalogue text loaded by SetUp, so a tile with it falls back to
// CMinimap::UNKNOWN_GROUND_COLOUR.
constexpr GUID kUnknownGround = 7999;
// TEX_MAP_COLOR in SetUp gives the same value in decimal: 0x33 * 65536 + 0x99 * 256 + 0x33 =
// 3381555.
constexpr uint32_t kGrassColour = 0x339933;  // red in the low byte
constexpr float kGroundHeight = 100.0f;

// Looks north from above the map's south edge.
class MinimapCamera : public TestCamera {
public:
    MinimapCamera() { eye = Vector3{0, 1000, -1000}; }
};

// Keeps a copy of each message it hears, in order, so a test can compare the whole sequence at
// once and also notice a message that should not have been sent.
class MinimapListener : public CMessageReceiver {
public:
    int OnMessage(int32_t* block) override
    {
        // A block is an id, a parameter count and then the parameters, so its length is 2 +
        // block[1]. {MINIMAP_CENTER, 2, x, z} is stored as four numbers. The copy stays valid
        // after the sender's block is gone.
        heard.emplace_back(block, block + 2 + block[1]);
        return 0;
    }
    std::vector<std::vector<int32_t>> heard;
};

// Flat, dry, evenly lit grass under a working fog, with a device that needs no real graphics card.
// Tests change one of these conditions and compare the map with the plain grass colour.
class MinimapWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        // The minimap reads the drawn terrain.
        AttachGameWorldView(world.engine, nullptr);
        // The terrain belongs to the world view, so it can be fetched only after the view is
        // attached.
        CTerrain& terrain = *CGameView(world.engine).GetTerrain();
        ASSERT_TRUE(terrain.SetDimensions(kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestMapSize, 1));
        // Vertices are the corners of tiles, so each side has one more of them than it has tiles.
        // That is why this loop runs to kTestMapSize inclusive and the tile loop below does not.
        for (int z = 0; z <= kTestMapSize; ++z)
            for (int x = 0; x <= kTestMapSize; ++x)
                terrain.GetVertex(x, z)->m_Position.y = kGroundHeight;
        for (int z = 0; z < kTestMapSize; ++z)
            for (int x = 0; x < kTestMapSize; ++x)
                terrain.GetTile(x, z)->m_TextureGUID = kMapGrass;
        // Water at 0 lies far under the ground at 100, so every cell starts dry.
        terrain.Water().m_Level = 0.0f;
        // Light from straight above at intensity 100 gives a shade factor of 1 + 1 - 1 = 1 on flat
        // ground, so cells in sight show exactly kGrassColour.
        terrain.GetLight().Pos = Vector3(0.0f, 1.0f, 0.0f);
        terrain.GetLight().Intensity = 100;
        world.engine.GetProjectCatalog().LoadText("TEX_NAME \"Gras\"\nTEX_GUID 7001\nTEX_MAP_COLOR 3381555\n");
        world.PrepareLevel();
        {
            // The rule files are read with the source folder as the working folder. The inner
            // block ends that change before the rest of the setup runs.
            const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
            ASSERT_TRUE(world.hm().GetTargets().ReadRuleFiles());
            ASSERT_TRUE(world.hm().GetEconomy().Toolbar().Read());
        }
        world.SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 12}});
        world.hm().SetLocalPlayer(0);
        // The fog as the player has it (show mode 1 restores it).
        world.hm().GetFog().SetShowMode(1);

        NullGfxConfig config;
        config.displayMode = GfxDisplayMode{320, 240, 60, D3DFMT_X8R8G8B8};
        device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(config));
        ASSERT_TRUE(device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 1));
        // Shown() takes texels apart as 8-bit channels and depends on this format. A test that
        // wants another one must set it before it calls MakeMap.
        device->m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
    }
    // Runs the fog until its cycle is finished, with a limit of 40 updates so that a stuck cycle
    // cannot hang the test. Create the objects first, since their sight has to be there when the
    // fog is worked out. The state is tested before each update, so a cycle already at finished
    // gets none.
    void SeeAll()
    {
        for (int32_t i = 0; i < 40 && world.hm().GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED; ++i)
            world.hm().GetFog().UpdateFog();
    }
    // Pass no device when only cell colours or coordinates matter; pass the fixture's device when
    // textures are read back. The map refers to the world's terrain, so it must not outlive the
    // fixture.
    std::unique_ptr<CMinimap> MakeMap(CRenderDevice* d)
    {
        return std::make_unique<CMinimap>(d, *CGameView(world.engine).GetTerrain(), &world.engine.GetProjectCatalog(), world.hm());
    }
    // The front texture's colour of a cell, red in the low byte as the cell colours keep it.
    uint32_t Shown(const CMinimap& map, int32_t x, int32_t z)
    {
        uint32_t texel = 0;
        int bits = 0;
        // Texture rows run from north to south while z grows to the north, so the row is flipped:
        // on a map 64 cells high, z = 0 is read from row 63.
        EXPECT_TRUE(device->GetTexel(map.GetTexture(map.GetFront()), x, map.GetHeight() - 1 - z, 0, texel, bits));
        // The texel has red in bits 16 to 23, the cell colours have it in the low byte, so red and
        // blue change places and alpha is dropped: 0xFF102030 becomes 0x302010.
        return (texel >> 16 & 0xFF) | (texel & 0xFF00) | (texel & 0xFF) << 16;
    }

    // Declared before the device so that it is destroyed after it.
    ObjectTestWorld world;
    std::unique_ptr<CRenderDevice> device;
};

TEST_F(MinimapWorld, GroundColoursAreShadedByTheLightAndWaterIsBlue)
{
    CTerrain& terrain = *CGameView(world.engine).GetTerrain();
    struct Row {
        const char* name;
        Vector3 light;
        int32_t intensity;
        float water;
        uint32_t expected;
    };
    // Flat ground: n = (0, 1, 0); f = n . L + 1 - I / 100; each channel f x colour, at most the colour.
    const Row rows[] = {
        {"light from above, full intensity", {0, 1, 0}, 100, 0.0f, kGrassColour},
        {"weaker light brightens but never above the colour", {0, 1, 0}, 70, 0.0f, kGrassColour},
        // f = 0 + 1 - 0.7 = 0.3: 0x33 * 0.3 = 15.3, 0x99 * 0.3 = 45.9.
        {"light from the side", {1, 0, 0}, 70, 0.0f, 0x0F2D0F},
        {"light from below", {0, -1, 0}, 100, 0.0f, 0x000000},
        {"every corner under water", {0, 1, 0}, 100, kGroundHeight + 1.0f, CMinimap::WATER_COLOUR},
        {"corners exactly at the water level are dry", {0, 1, 0}, 100, kGroundHeight, kGrassColour},
    };
    // The remaining rows follow from the same formula. Intensity 70 from above gives f = 1.3,
    // which is capped at the colour; light from below gives f = -1 + 1 - 1 = -1, which is held at
    // black. In the side-light row the fractions are cut off, not rounded: 45.9 becomes 0x2D.
    for (const Row& row : rows) {
        terrain.GetLight().Pos = row.light;
        terrain.GetLight().Intensity = row.intensity;
        terrain.Water().m_Level = row.water;
        // A new map for each row, so that no colour worked out under the previous row's light or
        // water can be reused.
        const auto map = MakeMap(nullptr);
        EXPECT_EQ(map->GetCellColor(10, 20), row.expected) << row.name;
    }
    // Only this tile changes. Light and water are set again below because the loop leaves the
    // values of its last row behind.
    terrain.GetTile(3, 4)->m_TextureGUID = int32_t(kUnknownGround);
    terrain.GetLight().Pos = Vector3(0.0f, 1.0f, 0.0f);
    terrain.Water().m_Level = 0.0f;
    EXPECT_EQ(MakeMap(nullptr)->GetCellColor(3, 4), CMinimap::UNKNOWN_GROUND_COLOUR);
}

TEST(MinimapFog, UnknownIsBlackDiscoveredIsHalfAndSeenIsFull)
{
    struct Row {
        int32_t state;
        uint32_t expected;
    };
    // Half is taken channel by channel and rounded down: 0x33 = 51 gives 25 = 0x19, and 0x99 = 153
    // gives 76 = 0x4C. The alpha byte of the input does not reach the result.
    const Row rows[] = {{0, 0x000000}, {1, 0x194C19}, {3, 0x339933}, {7, 0x339933}};
    for (const Row& row : rows)
        EXPECT_EQ(CMinimap::FoggedColour(0xFF339933, row.state), row.expected) << row.state;
}

TEST_F(MinimapWorld, AFoggedEnemyCampShowsNothingOnTheMap)
{
    CHandle* scout = world.Create(GUID_SOLDIER, 0, 5, 5);
    std::vector<CHandle*> camp;
    for (int32_t i = 0; i < 3; ++i)
        camp.push_back(world.Create(GUID_SOLDIER, 1, 50 + i, 50));
    camp.push_back(world.Create(GUID_HOUSE, 1, 54, 54, CREATE_COUNTS_FOR_PLAYER));
    ASSERT_TRUE(scout && std::all_of(camp.begin(), camp.end(), [](CHandle* h) { return h != nullptr; }));
    SeeAll();
    // Checked first, because the black cells below prove something about the fog only if the camp
    // really is undiscovered.
    ASSERT_EQ(world.hm().FogQueries().GetFogState(50, 50, 0) & FOG_DISCOVERED, 0) << "the camp lies in the fog";

    const auto map = MakeMap(device.get());
    map->RefreshAll();
    // The block from 48 to 56 covers the three soldiers at (50..52, 50) and the house at (54, 54)
    // with a margin around them.
    for (int32_t z = 48; z < 57; ++z)
        for (int32_t x = 48; x < 57; ++x)
            ASSERT_EQ(Shown(*map, x, z), 0u) << x << "," << z;
    EXPECT_EQ(Shown(*map, 5, 5), kGrassColour) << "the scout's own cell is in sight";

    // Dots are in world units, so the limit of cell 45 is multiplied by the tile size. The scout
    // at (5, 5) is far outside it and never counted.
    auto dotsNearCamp = [&] {
        int32_t n = 0;
        for (const MinimapDot& d : CollectMinimapDots(world.hm()))
            if (d.x >= 45.0f * kTestTile && d.z >= 45.0f * kTestTile)
                ++n;
        return n;
    };
    const std::vector<MinimapDot> dots = CollectMinimapDots(world.hm());
    ASSERT_EQ(dots.size(), 1u) << "only the scout";
    EXPECT_EQ(dots[0].colour, MinimapPlayerColour(0));
    EXPECT_EQ(dotsNearCamp(), 0);

    // Showing everything lifts the fog from the texture and the dots alike.
    world.hm().GetFog().SetShowMode(7);
    // The texture keeps the fog it was drawn with, so it must be refreshed after the mode changes.
    // The dots are collected anew on each call and need nothing.
    map->RefreshAll();
    EXPECT_EQ(Shown(*map, 50, 50), kGrassColour);
    // Three soldiers and the house.
    EXPECT_EQ(dotsNearCamp(), 4);
}

TEST_F(MinimapWorld, ABuildingSeenOnceStaysOnTheMapAsRememberedAfterItIsGone)
{
    CHandle* scout = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* seen = world.Create(GUID_HOUSE, 1, 30, 30, CREATE_COUNTS_FOR_PLAYER);
    CHandle* neverSeen = world.Create(GUID_HOUSE, 1, 40, 40, CREATE_COUNTS_FOR_PLAYER);
    CHandle* unknown = world.Create(GUID_HOUSE, 1, 50, 50, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_TRUE(scout && seen && neverSeen && unknown);
    SeeAll();
    // The scout passed the first two houses' ground once, and saw only the first.
    world.hm().World().GetFOGDiscovered()->Set(30, 30, 1u << 0);
    // Bit 0 stands for player 0. This ground is discovered just like that at (30, 30), but no
    // snapshot of its house is taken, and that alone must keep the house off the map.
    world.hm().World().GetFOGDiscovered()->Set(40, 40, 1u << 0);
    ASSERT_TRUE(seen->GetDiscoveredHandle());
    // Stores what the player saw of the house. It has to happen while the house still exists, as
    // the remembered dot is drawn from this after the deletion.
    seen->GetDiscoveredHandle()->TakeSnapshot(*seen);
    // Exactly discovered, with no other bit set: the ground is known but not in sight now, which
    // is the case where a remembered building counts.
    ASSERT_EQ(world.hm().FogQueries().GetFogState(30, 30, 0), FOG_DISCOVERED);
    ASSERT_EQ(world.hm().FogQueries().GetFogState(50, 50, 0), 0);
    // Burnt down since: the player does not know it.
    const HID seenHid = seen->GetHID();
    world.hm().DeleteHandle(seenHid);
    ASSERT_EQ(world.hm().GetHandle(seenHid, false), nullptr);

    // A house's dot is expected at the middle of its cell, so cell 30 means 30.5 tiles. One world
    // unit of difference is allowed for rounding.
    auto near = [](const MinimapDot& d, int32_t cx, int32_t cz) {
        return std::abs(d.x - (float(cx) + 0.5f) * kTestTile) < 1.0f && std::abs(d.z - (float(cz) + 0.5f) * kTestTile) < 1.0f;
    };
    struct Row {
        const char* name;
        int32_t filter;
        bool rememberedShown;
    };
    // Remembered buildings belong to the unfiltered view alone; both narrower filters leave them
    // out.
    const Row rows[] = {{"every object", 0, true}, {"economy only", 1, false}, {"fighters only", 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.hm().World().SetOverlayFilter(row.filter);
        const std::vector<MinimapDot> dots = CollectMinimapDots(world.hm());
        const auto remembered = std::find_if(dots.begin(), dots.end(), [&](const MinimapDot& d) { return near(d, 30, 30); });
        ASSERT_EQ(remembered != dots.end(), row.rememberedShown);
        if (row.rememberedShown) {
            // The dot keeps the owner's colour although the house itself no longer exists.
            EXPECT_EQ(remembered->colour, MinimapPlayerColour(world.hm().Services().GetPlayerColor(1)));
        }
        EXPECT_TRUE(std::none_of(dots.begin(), dots.end(), [&](const MinimapDot& d) { return near(d, 40, 40); }))
            << "built on discovered ground but never seen: not on the map";
        EXPECT_TRUE(std::none_of(dots.begin(), dots.end(), [&](const MinimapDot& d) { return near(d, 50, 50); }))
            << "never discovered: not on the map";
    }
}

TEST_F(MinimapWorld, ASelectedOwnBuildingShowsItsRallyPointInWhiteWhateverTheFilter)
{
    CHandle* own = world.Create(GUID_HOUSE, 0, 10, 10, CREATE_COUNTS_FOR_PLAYER);
    CHandle* enemy = world.Create(GUID_HOUSE, 1, 14, 10, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_TRUE(own && enemy);
    // Both in sight.
    world.hm().GetFog().SetShowMode(7);
    // A point between cells, 20.5 by 12 in fixed point, shows that the fraction survives on the
    // way to the dot.
    const int32_t rally[] = {IntToFixed(20) + FIXED_ONE / 2, IntToFixed(12)};
    own->SendMessage(CMessageBlock(PMSG_BUILDING_SETMEETINGPOINT, {rally[0], rally[1]}));
    enemy->SendMessage(CMessageBlock(PMSG_BUILDING_SETMEETINGPOINT, {IntToFixed(25), IntToFixed(25)}));
    // Counts the dots at the rally point and checks the colour of each one, so a caller tests
    // place, number and colour with a single comparison.
    auto rallyDots = [&] {
        int32_t n = 0;
        for (const MinimapDot& d : CollectMinimapDots(world.hm()))
            if (std::abs(d.x - 20.5f * kTestTile) < 1.0f && std::abs(d.z - 12.0f * kTestTile) < 1.0f) {
                EXPECT_EQ(d.colour, MINIMAP_SELECTED_COLOUR);
                ++n;
            }
        return n;
    };
    EXPECT_EQ(rallyDots(), 0) << "not selected";
    world.hm().GetSelection().SelectHandle(own, false);
    // Filter 3 draws no objects at all, yet the rally point must still appear.
    for (const int32_t filter : {0, 1, 2, 3}) {
        world.hm().World().SetOverlayFilter(filter);
        EXPECT_EQ(rallyDots(), 1) << "filter " << filter;
    }
    // The enemy's building shows no rally point, selected or not.
    world.hm().World().SetOverlayFilter(0);
    // The own house has to leave the selection first, so that the enemy's is the one being tested.
    world.hm().GetSelection().ClearSelection();
    world.hm().GetSelection().SelectHandle(enemy, false);
    for (const MinimapDot& d : CollectMinimapDots(world.hm()))
        EXPECT_FALSE(std::abs(d.x - 25.0f * kTestTile) < 1.0f && std::abs(d.z - 25.0f * kTestTile) < 1.0f);
}

TEST_F(MinimapWorld, SelectedObjectsAreWhiteAndTheOverlayFilterChoosesFighters)
{
    CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
    CHandle* worker = world.Create(GUID_WORKER, 0, 6, 5);
    ASSERT_TRUE(soldier && worker);
    SeeAll();
    world.hm().GetSelection().SelectHandle(worker, false);
    std::vector<MinimapDot> dots = CollectMinimapDots(world.hm());
    // The checks below go by position: the soldier, created first, is expected before the worker.
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].colour, MinimapPlayerColour(0));
    EXPECT_EQ(dots[1].colour, MINIMAP_SELECTED_COLOUR);
    world.hm().World().SetOverlayFilter(3);
    EXPECT_TRUE(CollectMinimapDots(world.hm()).empty()) << "an unknown filter draws no object";
}

TEST_F(MinimapWorld, TheBackTextureIsRefreshedInTenthsAndThenSwapped)
{
    const auto map = MakeMap(device.get());
    const int32_t front = map->GetFront();
    map->RefreshAll();
    // An even number of swaps ends on the starting texture, and both textures now hold the same
    // black picture.
    EXPECT_EQ(map->GetFront(), front) << "two full passes swap twice";
    EXPECT_EQ(map->GetRowsDone(), 0);
    ASSERT_EQ(Shown(*map, 40, 40), 0u);
    // Created after both textures were filled, so the cell can turn to grass only through the
    // stepwise refresh below.
    ASSERT_NE(world.Create(GUID_SOLDIER, 0, 40, 40), nullptr);
    SeeAll();
    int32_t swaps = 0;
    map->Advance(100);
    for (int32_t step = 101; step <= 111; ++step) {
        const int32_t before = map->GetFront();
        map->Advance(step);
        // Adds 1 when this step changed the front texture, and 0 otherwise.
        swaps += map->GetFront() != before;
        // The shown picture changes only when a whole pass is done.
        EXPECT_EQ(Shown(*map, 40, 40), swaps ? kGrassColour : 0u) << step;
    }
    // 64 rows, 6 a step: the eleventh step finishes the pass.
    EXPECT_EQ(swaps, 1);
}

TEST_F(MinimapWorld, SixteenBitTexturesKeepTheHighBitsOfEachChannel)
{
    // Must come before MakeMap, which creates the textures in the device's default format.
    device->m_DefaultTextureFormat = D3DFMT_A4R4G4B4;
    world.hm().GetFog().SetShowMode(7);
    const auto map = MakeMap(device.get());
    map->RefreshAll();
    uint32_t texel = 0;
    int bits = 0;
    ASSERT_TRUE(device->GetTexel(map->GetTexture(map->GetFront()), 1, 1, 0, texel, bits));
    EXPECT_EQ(bits, 16);
    // Four bits remain of each channel: 0x33 keeps 3 and 0x99 keeps 9. The mask drops alpha. All
    // ground is grass in full sight, so any texel would do.
    EXPECT_EQ(texel & 0x0FFF, 0x393u);
}

TEST_F(MinimapWorld, ScreenPointsGoBackToCellsOnlyOnTheTurnedMap)
{
    const auto map = MakeMap(nullptr);
    // ScreenToMap answers for the placement given in the last DrawMap call, so a draw must come
    // first, even without a device. Here the centre is (100, 100) at 2 pixels a cell, so 64 cells
    // reach from 36 to 164 on both axes.
    map->DrawMap(100.0f, 100.0f, 2.0f, 2.0f, 0.0f);
    struct Row {
        const char* name;
        float px, py;
        bool on;
        float x, z;
    };
    // Screen y grows downwards and z upwards: (37, 163) gives x = (37 - 36) / 2 = 0.5 and z = (164
    // - 163) / 2 = 0.5.
    const Row rows[] = {
        {"centre", 100, 100, true, 32, 32},
        {"near the south-west corner", 37, 163, true, 0.5f, 0.5f},
        {"north-east", 160, 40, true, 62, 62},
        {"right of the map", 170, 100, false, 0, 0},
        {"above the map", 100, 30, false, 0, 0},
    };
    for (const Row& row : rows) {
        float x = -1.0f, z = -1.0f;
        ASSERT_EQ(map->ScreenToMap(row.px, row.py, x, z), row.on) << row.name;
        if (row.on) {
            EXPECT_NEAR(x, row.x, 1e-3) << row.name;
            EXPECT_NEAR(z, row.z, 1e-3) << row.name;
        }
    }
    // Turned by 45 degrees, the corner of the unturned square lies off the map.
    map->DrawMap(100.0f, 100.0f, 2.0f, 2.0f, 0.7853982f);
    float x = 0.0f, z = 0.0f;
    // The point is 62 pixels from the centre on both axes, about 87.7 along the diagonal. After
    // the turn that diagonal is an axis of the square, which ends at 64.
    EXPECT_FALSE(map->ScreenToMap(162.0f, 162.0f, x, z));
    // Looking east, the east edge lies at the top.
    map->DrawMap(100.0f, 100.0f, 2.0f, 2.0f, -1.5707964f);
    // 60 pixels above the centre are 30 cells, which now count to the east: x = 32 + 30 = 62,
    // while z stays at the middle, 32.
    ASSERT_TRUE(map->ScreenToMap(100.0f, 40.0f, x, z));
    EXPECT_NEAR(x, 62.0f, 1e-3);
    EXPECT_NEAR(z, 32.0f, 1e-3);
}

TEST_F(MinimapWorld, SignalRingsGrowForTwoSecondsEachAndThenEnd)
{
    CHandleManagerEconomy& economy = world.hm().GetEconomy();
    economy.AddMapSignal(10, 20, 0xFF00FF00, 3);
    economy.AddMapSignal(10, 20, 0xFF00FF00, 3);
    ASSERT_EQ(economy.GetMapSignals().size(), 1u) << "a second signal at the same cell adds no ring";
    EXPECT_EQ(economy.GetSignalPoints().size(), 2u) << "but the cell goes to the recent ones again";
    int32_t frames = 0;
    // The frame limit ends the loop if a signal never runs out; the count checked below would then
    // be wrong.
    while (!economy.GetMapSignals().empty() && frames < 1000) {
        economy.AgeMapSignals(100);
        ++frames;
    }
    // Three rings of 2000 ms; a ring ends in the frame past 2000.
    EXPECT_EQ(frames, 3 * 21);

    economy.AddMapSignal(0, 0, 0xFF102030, 1);
    // Aged to the last moment at which the ring still exists, when it is at its largest.
    economy.AgeMapSignals(CHandleManagerEconomy::SIGNAL_RING_MS);
    // After two seconds, faded out, the ring reaches factor x 2000 x 0.0025 cells: the factor is
    // 2, 4 or 8 on the three map sizes, 1 on any other.
    const struct {
        int32_t width;
        float radius;
    } sizes[] = {{256, 40.0f}, {128, 20.0f}, {64, 10.0f}, {100, 5.0f}, {512, 5.0f}};
    // The width is passed in and need not match the test map, so all the sizes are tried on one
    // signal. Width 64 has factor 2: 2 x 2000 x 0.0025 = 10 cells.
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        const std::vector<MinimapDot> ring = CollectSignalDots(world.hm(), size.width);
        // About ten dots per cell of radius.
        EXPECT_NEAR(double(ring.size()), 10.0 * size.radius, 2.0);
        for (const MinimapDot& d : ring) {
            // The signal lies at (0, 0), so a dot's distance from the origin is the ring's radius.
            EXPECT_NEAR(std::hypot(d.x, d.z), size.radius * kTestTile, 1.0f);
            // The alpha byte has gone from 0xFF to 0 while the colour itself is unchanged.
            EXPECT_EQ(d.colour, 0x00102030u);
        }
    }
    for (int32_t i = 0; i < 7; ++i)
        economy.AddMapSignal(i, i, 0, 1);
    // Together with the three signals above, ten have been added; the list stops at its limit and
    // keeps the newest at the front.
    EXPECT_EQ(economy.GetSignalPoints().size(), CHandleManagerEconomy::RECENT_SIGNALS);
    EXPECT_EQ(economy.GetSignalPoints().front(), CPoint2D(6, 6));
}

// Puts the widget in a root as wide and high as the design, so design units equal pixels and the
// expected cells can be worked out by hand.
class MinimapClicks : public MinimapWorld {
protected:
    void SetUp() override
    {
        MinimapWorld::SetUp();
        widget.AddListener(&listener);
        // The widget is constructed with the fixture, before SetUp has attached a terrain. Its map
        // is there after this update, and the layout below comes after that.
        widget.Update();
        ASSERT_NE(widget.GetMinimap(), nullptr);
        widget.LayOut();
    }
    // 256 x 256 design units on a screen of the design size: the map (128 units for 64 cells,
    // 2 pixels a cell) is centred at (128, 128).
    CWidget root{GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1};
    // The root owns the widget; this is only a reference for the tests. The root must therefore be
    // declared first.
    CMinimapWidget& widget = *root.Add(std::make_unique<CMinimapWidget>(0, 0, 256, 256, &world.engine));
    MinimapListener listener;
};

TEST_F(MinimapClicks, LeftClicksCentreRightClicksOrderAndClicksBesideTheMapSendNothing)
{
    // The map spans 64 to 192 on both axes, so the middle is cell 32. In the next two clicks 65
    // gives (65 - 64) / 2 = 0.5 and 191 gives 63.5, written as 127 / 2; y is counted from the
    // bottom edge.
    widget.OnLClick(GuiPoint{128, 128});
    widget.OnRClick(GuiPoint{65, 191});
    widget.OnRButtonDblClk(GuiPoint{191, 65});
    EXPECT_TRUE(widget.OnLClick(GuiPoint{250, 250})) << "answered, though off the map";
    EXPECT_TRUE(widget.OnRClick(GuiPoint{10, 128}));
    const std::vector<std::vector<int32_t>> expected = {
        {MINIMAP_CENTER, 2, IntToFixed(32), IntToFixed(32)},
        {MINIMAP_ORDER, 3, IntToFixed(1) / 2, IntToFixed(1) / 2, 1},
        {MINIMAP_ORDER_DIRECT, 3, IntToFixed(127) / 2, IntToFixed(127) / 2, 1},
    };
    // Compares the full list, which also proves that the two clicks beside the map sent nothing.
    EXPECT_EQ(listener.heard, expected);
}

TEST_F(MinimapClicks, DraggingWithTheLeftButtonKeepsCentring)
{
    widget.OnMouseMove(GuiPoint{128, 128});
    EXPECT_TRUE(listener.heard.empty()) << "no button held";
    CGuiEvent down(CGuiEvent::GUIEVENT_LEFT_DOWN, 250, 250);
    // Press and move go through the root, as real input would, so that the widget knows the button
    // is down when the move arrives.
    root.DispatchEvent(&down);
    EXPECT_TRUE(listener.heard.empty()) << "pressed beside the map";
    CGuiEvent move(CGuiEvent::GUIEVENT_MOVE, 128, 160);
    root.DispatchEvent(&move);
    ASSERT_EQ(listener.heard.size(), 1u) << "over the map while held";
    // y = 160 is 32 pixels above the bottom edge at 192, which makes z = 16.
    EXPECT_EQ(listener.heard[0], (std::vector<int32_t>{MINIMAP_CENTER, 2, IntToFixed(32), IntToFixed(16)}));
}

TEST_F(MinimapClicks, TheInGameGuiCentresTheCameraAndWalksTheSelection)
{
    auto camera = std::make_unique<MinimapCamera>();
    // The engine takes ownership of the camera in the next line; this pointer is kept to read
    // where it looks afterwards.
    MinimapCamera* cam = camera.get();
    world.engine.SetCamera(std::move(camera));
    RecordingNetwork network;
    world.engine.SetNetwork(&network);
    {
        CIngameGui hud(&world.engine);
        // Replaced by an empty function so that giving an order plays no sound.
        hud.GetCommandController().m_PlaySound = [](int32_t, int32_t, GUID, int32_t, int32_t) {};
        CHandle* soldier = world.Create(GUID_SOLDIER, 0, 5, 5);
        ASSERT_NE(soldier, nullptr);
        SeeAll();
        world.hm().GetSelection().SelectHandle(soldier, false);
        hud.Update();
        // The build menu asks once to preload the models of the buildings it offers; only the
        // minimap's orders are looked at here.
        ASSERT_TRUE(std::all_of(network.posted.begin(), network.posted.end(),
                                [](const std::vector<int32_t>& c) { return c[0] == PCMD_PRELOAD_MODEL; }));
        // Leaves an empty list, so the order below is the first entry and the counts can be exact.
        network.posted.clear();

        int32_t centre[] = {MINIMAP_CENTER, 2, IntToFixed(10), IntToFixed(20)};
        hud.OnMessage(centre);
        EXPECT_FLOAT_EQ(cam->at.x, 10.0f * kTestTile);
        EXPECT_FLOAT_EQ(cam->at.z, 20.0f * kTestTile);

        int32_t order[] = {MINIMAP_ORDER, 3, IntToFixed(40), IntToFixed(12), 1};
        hud.OnMessage(order);
        ASSERT_EQ(network.posted.size(), 1u);
        const std::vector<int32_t>& walk = network.posted[0];
        EXPECT_EQ(walk[0], PCMD_GROUP_ORDER);
        // The values are searched for anywhere in the command, so the test does not depend on the
        // order of its fields after the id.
        EXPECT_NE(std::find(walk.begin(), walk.end(), IntToFixed(40)), walk.end());
        EXPECT_NE(std::find(walk.begin(), walk.end(), IntToFixed(12)), walk.end());
        EXPECT_NE(std::find(walk.begin(), walk.end(), int32_t(soldier->GetHID())), walk.end());

        // An enemy selection is not ordered.
        world.hm().GetSelection().ClearSelection();
        CHandle* enemy = world.Create(GUID_SOLDIER, 1, 6, 5);
        SeeAll();
        world.hm().GetSelection().SelectHandle(enemy, false);
        // Lets the GUI take up the new selection before the same order is sent again.
        hud.Update();
        hud.OnMessage(order);
        // Still the one command from the player's own soldier.
        EXPECT_EQ(network.posted.size(), 1u);
    }
    world.engine.SetNetwork(nullptr);
}

}  // namespace
