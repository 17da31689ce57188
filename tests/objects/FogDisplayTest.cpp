// What the local player's fog display shows of the fog grids, and the fog show mode a savegame
// keeps.
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "ObjectTestWorld.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include "objects/FogState.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"
#include "world/ByteGrid.h"
#include "world/CastleLots.h"
#include "world/FogMap.h"

#include <gtest/gtest.h>

namespace fog_display_test {

constexpr uint16_t kUnknown = 0, kDiscovered = 128, kVisible = 255;

class FogDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        hm().SetLocalPlayer(0);
        hm().GetFog().SetDebugShowMode(1);  // the normal fog display
    }
    CHandleManager& hm() { return world.hm(); }
    void Mark(CByteGrid& grid, int32_t x, int32_t z, int32_t player)
    {
        grid.Set(x, z, uint8_t(grid.Get(x, z) | (1u << player)));
    }
    const FogCell& Cell(int32_t x, int32_t z)
    {
        const CFogMap& map = *hm().World().GetFogMap();
        return *map.CellAt(x, z);
    }
    ObjectTestWorld world;
};

TEST_F(FogDisplay, CellsShowWhatTheLocalPlayerAndThoseWhoseViewItSharesKnow)
{
    CByteGrid& visible = *hm().World().GetFOGVisible();
    CByteGrid& discovered = *hm().World().GetFOGDiscovered();
    Mark(discovered, 1, 1, 0);
    Mark(discovered, 2, 1, 0);
    Mark(visible, 2, 1, 0);
    Mark(discovered, 3, 1, 1);
    Mark(discovered, 4, 1, 1);
    Mark(visible, 4, 1, 1);
    struct Case {
        int32_t x;
        uint16_t alone, shared;
    };
    const Case cases[] = {
        {0, kUnknown, kUnknown},  {1, kDiscovered, kDiscovered}, {2, kVisible, kVisible},
        {3, kUnknown, kDiscovered}, {4, kUnknown, kVisible},
    };
    hm().FogDisplay().UpdateFogDisplay(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Cell(c.x, 1).m_TargetLevel, c.alone);
        EXPECT_EQ(Cell(c.x, 1).m_Level, c.alone) << "immediate sets the shown value too";
    }
    // Player 0 shares player 1's view: the next cycle's display fades toward what 1 knows.
    hm().GetFog().SetSharedView(0, 1, true);
    hm().FogDisplay().UpdateFogDisplay(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Cell(c.x, 1).m_TargetLevel, c.shared);
        EXPECT_EQ(Cell(c.x, 1).m_Level, c.alone) << "not immediate: only the target moves";
    }
}

// Drawing reads the brightness: the shown level follows the target one step per 10 ms of the
// animation clock, up when the cell comes into sight and down when it leaves it.
TEST_F(FogDisplay, DrawingFadesTheShownLevelByTheAnimationClock)
{
    CByteGrid& visible = *hm().World().GetFOGVisible();
    CByteGrid& discovered = *hm().World().GetFOGDiscovered();
    Mark(discovered, 6, 6, 0);
    Mark(visible, 6, 6, 0);
    hm().GetFog().SetDisplayClock(0);
    hm().FogDisplay().UpdateFogDisplay(false);
    struct Step {
        uint32_t clockMs;
        bool inSight;
        uint16_t shown;
    };
    const Step steps[] = {
        {0, true, 0},       {500, true, 50},     {509, true, 50},    {510, true, 51},
        {5000, true, 255},  {5000, false, 255},  {5500, false, 205}, {9000, false, kDiscovered},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clockMs);
        visible.Set(6, 6, step.inSight ? 1 : 0);
        hm().FogDisplay().UpdateFogDisplay(false);
        hm().GetFog().SetDisplayClock(step.clockMs);
        EXPECT_FLOAT_EQ(hm().FogDisplay().GetFogBrightness(6, 6), float(step.shown) / 255.0f);
        EXPECT_EQ(Cell(6, 6).m_Level, step.shown);
    }
    EXPECT_FLOAT_EQ(hm().FogDisplay().GetFogBrightness(-1, 6), 1.0f) << "outside the map nothing is hidden";
}

TEST_F(FogDisplay, WithTheFogShownOffTheMapKeepsItsValuesUntilSwitchedBack)
{
    CByteGrid& visible = *hm().World().GetFOGVisible();
    CByteGrid& discovered = *hm().World().GetFOGDiscovered();
    Mark(discovered, 5, 5, 0);
    Mark(visible, 5, 5, 0);
    hm().FogDisplay().UpdateFogDisplay(true);
    ASSERT_EQ(Cell(5, 5).m_Level, kVisible);
    visible.Set(5, 5, 0);
    hm().GetFog().SetDebugShowMode(0);  // show mode 7
    hm().FogDisplay().UpdateFogDisplay(true);
    EXPECT_EQ(Cell(5, 5).m_Level, kVisible);
    EXPECT_EQ(Cell(5, 5).m_TargetLevel, kVisible);
    hm().GetFog().SetDebugShowMode(1);
    hm().FogDisplay().UpdateFogDisplay(true);
    EXPECT_EQ(Cell(5, 5).m_Level, kDiscovered);
}

TEST_F(FogDisplay, TheEndOfAFogCycleUpdatesTheDisplayTargets)
{
    world.SetDefaults(GUID_SOLDIER, {{14, 120}, {18, 12}});
    ASSERT_NE(world.Create(GUID_SOLDIER, 0, 10, 10), nullptr);
    int32_t calls = 0;
    // Finished, then the display step of the next call.
    while (hm().GetFog().GetFogCycleState() != FOG_CYCLE_FINISHED && ++calls < 1000)
        hm().GetFog().UpdateFog();
    EXPECT_EQ(Cell(10, 10).m_TargetLevel, kUnknown) << "the grids changed, the display not yet";
    hm().GetFog().UpdateFog();
    hm().GetFog().UpdateFog();
    EXPECT_EQ(Cell(10, 10).m_TargetLevel, kVisible);
    EXPECT_EQ(Cell(10, 10).m_Level, kUnknown) << "the renderers fade toward it";
}

// Objects are drawn with the brightness of their cell: reading it for drawing fades the shown
// value toward the target, so what comes into sight does not stay as dark as unknown ground.
TEST_F(FogDisplay, DrawingBrightensACellThatCameIntoSight)
{
    Mark(*hm().World().GetFOGVisible(), 6, 6, 0);
    Mark(*hm().World().GetFOGDiscovered(), 6, 6, 0);
    Mark(*hm().World().GetFOGDiscovered(), 7, 6, 0);
    hm().FogDisplay().UpdateFogDisplay(false);
    ASSERT_EQ(Cell(6, 6).m_Level, kUnknown);
    // The animation clock has run beyond the 255 steps of 10 ms a full fade takes.
    hm().GetFog().SetDisplayClock(5000);
    EXPECT_FLOAT_EQ(hm().FogDisplay().GetFogBrightness(6, 6), 1.0f);
    EXPECT_EQ(Cell(6, 6).m_Level, kVisible);
    EXPECT_NEAR(hm().FogDisplay().GetFogBrightness(7, 6), 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(hm().FogDisplay().GetFogBrightness(8, 6), 0.0f) << "unknown ground stays dark";
}

TEST_F(FogDisplay, ChangingTheLocalPlayerShowsTheNewPlayersViewAtOnce)
{
    CByteGrid& visible = *hm().World().GetFOGVisible();
    CByteGrid& discovered = *hm().World().GetFOGDiscovered();
    Mark(discovered, 1, 2, 0);
    Mark(visible, 1, 2, 0);
    Mark(discovered, 3, 2, 2);
    Mark(discovered, 4, 2, 2);
    Mark(visible, 4, 2, 2);
    world.engine.SetAktPlayer(0);
    hm().FogDisplay().UpdateFogDisplay(true);
    auto setPlayer = [&](int32_t player) {
        return hm().Commands().ExecuteCommandFrom(CMessageBlock(PCMD_SET_AKT_PLAYER, {player}), 0, true, false);
    };
    struct Case {
        int32_t x;
        uint16_t before, after;
    };
    const Case cases[] = {{1, kVisible, kUnknown}, {3, kUnknown, kDiscovered}, {4, kUnknown, kVisible}};

    // A networked game keeps its local player.
    hm().GetEconomy().Settings().m_IsNetworkGame = true;
    setPlayer(2);
    EXPECT_EQ(world.engine.GetAktPlayerIndex(), 0);
    EXPECT_EQ(hm().GetLocalPlayer(), 0);
    hm().GetEconomy().Settings().m_IsNetworkGame = false;
    for (const Case& c : cases)
        EXPECT_EQ(Cell(c.x, 2).m_Level, c.before) << c.x;

    // The shown values themselves change, not only the targets the renderers fade toward.
    setPlayer(2);
    EXPECT_EQ(world.engine.GetAktPlayerIndex(), 2);
    EXPECT_EQ(hm().GetLocalPlayer(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Cell(c.x, 2).m_Level, c.after);
        EXPECT_EQ(Cell(c.x, 2).m_TargetLevel, c.after);
    }

    // The player that is local already: the display waits for the next fog cycle.
    Mark(visible, 3, 2, 2);
    setPlayer(2);
    EXPECT_EQ(Cell(3, 2).m_Level, kDiscovered);
    // Players outside 0..7 change nothing.
    setPlayer(8);
    setPlayer(-1);
    EXPECT_EQ(world.engine.GetAktPlayerIndex(), 2);
    EXPECT_EQ(hm().GetLocalPlayer(), 2);
}

// The demo types and a headquarters of nation 0.
std::string TypesWithHeadquarters()
{
    return ReadDemoFile("data/gifcon/property.ini") + "\nGUID 1500\nNAME Burg\n";
}

TEST(FogDisplayWallTool, EachModeShowsItsOverlayAndThePlotsOverIt)
{
    // Cells: A in the own lot, seen; B in the own lot, unknown; C in player 1's lot, seen;
    // D there, unknown; E seen, far from the house; F seen next to the house; G next to the
    // house, never seen.
    struct Cell {
        int32_t x, z;
        bool seen;
    };
    const Cell cells[] = {{3, 10, true}, {3, 9, false}, {9, 10, true}, {9, 9, false},
                          {20, 20, true}, {31, 31, true}, {30, 36, false}};
    enum Modes { OFF, OWN_LOTS, VISIBLE, LOT_1, NEAR_BUILDINGS, NO_BUILDING, NEAR_HEADQUARTERS };
    const struct {
        Modes kind;
        int32_t mode;
        uint16_t shown[7];
    } cases[] = {
        {OFF, LINETOOL_OFF, {kVisible, kUnknown, kVisible, kUnknown, kVisible, kVisible, kUnknown}},
        {OWN_LOTS, LINETOOL_OWN_LOTS, {kVisible, kVisible, kDiscovered, kUnknown, kDiscovered, kDiscovered, kUnknown}},
        {VISIBLE, LINETOOL_VISIBLE, {kDiscovered, kUnknown, kDiscovered, kUnknown, kVisible, kVisible, kUnknown}},
        {LOT_1, 1, {kDiscovered, kUnknown, kVisible, kVisible, kDiscovered, kDiscovered, kUnknown}},
        // Around finished buildings, seen or not.
        {NEAR_BUILDINGS, LINETOOL_NEAR_BUILDINGS,
         {kDiscovered, kUnknown, kDiscovered, kUnknown, kDiscovered, kVisible, kVisible}},
        // Without one: what is in sight.
        {NO_BUILDING, LINETOOL_NEAR_BUILDINGS,
         {kDiscovered, kUnknown, kDiscovered, kUnknown, kVisible, kVisible, kUnknown}},
        // Around the headquarters only what is in sight.
        {NEAR_HEADQUARTERS, LINETOOL_NEAR_HEADQUARTERS,
         {kDiscovered, kUnknown, kDiscovered, kUnknown, kVisible, kVisible, kUnknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ObjectTestWorld world(TypesWithHeadquarters());
        ASSERT_TRUE(world.ready);
        CHandleManager& hm = world.hm();
        hm.SetLocalPlayer(0);
        hm.GetFog().SetDebugShowMode(1);
        CCastleLots& lots = hm.Castle().Lots();
        ASSERT_TRUE(lots.SetupLot(0, 0, 2, 12, 1, 1));
        ASSERT_TRUE(lots.SetupLot(1, 1, 8, 12, 1, 1));
        if (c.kind == NEAR_BUILDINGS) {
            for (CHandle* house : {world.Create(GUID_HOUSE, 0, 30, 30), world.Create(GUID_HOUSE, 1, 50, 50)}) {
                ASSERT_NE(house, nullptr);
                house->SetMatchBits(0x403);  // finished
            }
        }
        if (c.kind == NO_BUILDING) {
            ASSERT_NE(world.Create(GUID_HOUSE, 0, 30, 30), nullptr) << "under construction";
        }
        if (c.kind == NEAR_HEADQUARTERS) {
            ASSERT_NE(world.Create(1500, 0, 45, 45), nullptr);
        }
        for (const Cell& cell : cells)
            if (cell.seen) {
                hm.World().GetFOGVisible()->Set(cell.x, cell.z, 1);
                hm.World().GetFOGDiscovered()->Set(cell.x, cell.z, 1);
            }
        lots.SetLineToolMode(c.mode);
        hm.FogDisplay().UpdateFogDisplay(true);
        const CFogMap& map = *hm.World().GetFogMap();
        for (size_t i = 0; i < std::size(cells); ++i) {
            const FogCell& shown = *map.CellAt(cells[i].x, cells[i].z);
            EXPECT_EQ(shown.m_Level, c.shown[i]) << "cell " << char('A' + i);
        }
        // The overlay is the display's alone: the fog grids stay as they were.
        EXPECT_EQ(hm.World().GetFOGVisible()->Get(3, 9), 0);
        EXPECT_EQ(hm.World().GetFOGVisible()->Get(30, 36), 0);
    }
}

std::string SaveText(CHandleManager& manager)
{
    return SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", manager, 0); });
}

// False when the archive found the text damaged.
bool LoadText(const std::string& text, CHandleManager& manager)
{
    return LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", manager, 0); });
}

TEST(FogShowModeSavegame, KnownModesComeBackUnknownOnesGiveTheNormalDisplay)
{
    ObjectTestWorld original;
    ASSERT_TRUE(original.ready);
    original.hm().GetFog().SetDebugShowMode(0);
    const std::string text = SaveText(original.hm());
    const std::string key = "<m_FogShowMode>7</>";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    struct Case {
        const char* value;
        int32_t loaded;
        size_t warnings;
    };
    for (const Case& c : {Case{"7", 7, 0}, Case{"0", 0, 0}, Case{"1", 1, 0}, Case{"3", 3, 0}, Case{"5", 0, 1},
                          Case{"-1", 0, 1}, Case{"255", 0, 1}}) {
        SCOPED_TRACE(c.value);
        std::string changed = text;
        changed.replace(at, key.size(), std::string("<m_FogShowMode>") + c.value + "</>");
        ObjectTestWorld fresh;
        fresh.hm().GetFog().SetDebugShowMode(2);
        LogCapture log;
        EXPECT_TRUE(LoadText(changed, fresh.hm())) << log.All();
        EXPECT_EQ(fresh.hm().GetFog().GetShowMode(), c.loaded);
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), c.warnings) << log.All();
    }
}

}  // namespace fog_display_test
