// Painting, heights, object placement and the driver of the random-map generator, on small
// scripts whose outcome can be told without running it.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "objects/ProjectCatalog.h"
#include "world/randommap/RandomMap.h"

namespace {

// The GUIDs here are the numbers the tests look for on the finished terrain. Only Stein has
// OBJ_RANDOM_ROT, so the test of turned objects has to place that one.
constexpr const char* kCatalog =
    "PROJECTFILE 1.0\n"
    "OBJ_NAME \"Baum\"\nOBJ_GUID 5301\nOBJ_FILENAME \"data\\q3d\\baum.max\"\nOBJ_BLOCK_PATH 1\n"
    "OBJ_NAME \"Stein\"\nOBJ_GUID 5601\nOBJ_FILENAME \"data\\q3d\\stein.max\"\nOBJ_BLOCK_PATH 1\nOBJ_RANDOM_ROT 1\n"
    "TEX_NAME \"Gras\"\nTEX_GUID 7001\nTEX_FILENAME \"gras.tga\"\n"
    "TEX_NAME \"Wiese\"\nTEX_GUID 7005\nTEX_FILENAME \"wiese.tga\"\n"
    "TEX_NAME \"Sand\"\nTEX_GUID 7006\nTEX_FILENAME \"sand.tga\"\n";

// Put in front of each script by Map::Generate. A script's names are tied to the catalogue by GUID
// and not by name: Wald is 7005, which the catalogue calls Wiese, and Berg is 7006, its Sand. The
// heights 100 and 600 are the ones the height tests expect.
constexpr const char* kTextures = "#Texture Gras\n{\nHEIGHT 100\nGUID 7001\n}\n"
                                  "#Texture Wald\n{\nHEIGHT 100\nGUID 7005\n}\n"
                                  "#Texture Berg\n{\nHEIGHT 600\nGUID 7006\n}\n"
                                  "#Object Baum\n{\nGUID 5301\n}\n#Object Stein\n{\nGUID 5601\n}\n";

// Keeps the calls in order, so a test can compare the whole course of the loading bar and also see
// that it was never opened.
class Progress : public IRandomMapProgress {
public:
    void OpenLoadingScreen(const std::string& description) override { opened.push_back(description); }
    void ShowLoadProgress(int32_t percent) override { shown.push_back(percent); }
    std::vector<std::string> opened;
    std::vector<int32_t> shown;
};

// A terrain, a catalogue and a generator wired together for one test. The constructor has terrain
// and catalogue ready before the first Generate, with cells of 128 world units.
struct Map {
    explicit Map(int32_t size = 64)
    {
        terrain.Reset(size, size, 128, 128);
        catalog.LoadText(kCatalog);
    }
    // The script text is registered under the same name that Run is given, so no script file is
    // needed on disk. The result is that of Run, which lets a test stop at a script that failed.
    bool Generate(const std::string& text, int32_t players = 2, int32_t seed = 1, bool objects = true)
    {
        map.Generator().SetScriptText("s.rnd", std::string(kTextures) + text);
        return map.Run("s.rnd", players, seed, "", objects);
    }
    int32_t CountTexture(uint32_t guid) const
    {
        // The terrain stores textures as signed numbers, so the GUID is cast the same way.
        // 0xFFFFFFFF is thus looked up as -1, the mark of a cell without texture.
        return static_cast<int32_t>(std::count(terrain.Textures().begin(), terrain.Textures().end(), static_cast<int32_t>(guid)));
    }
    std::vector<int32_t> Owners() const
    {
        std::vector<int32_t> out;
        for (const auto& o : map.Objects())
            out.push_back(o->Owner());
        return out;
    }

    CRandomMapTerrain terrain;
    CProjectCatalog catalog;
    Progress progress;
    // Declared last because it is given the addresses of the three members above: they are
    // constructed before it and destroyed after it. Moving it up would break that order.
    CRandomMap map{&terrain, &catalog, nullptr, &progress};
};

// Uses each painting step and both kinds of ground for objects, so the tests that share it cover
// the generator as a whole. The lots are painted with Wald too, so a count of 7005 takes in woods
// and lots together.
constexpr const char* kLandscape = "BaseTexture Gras\nSmoothFactor 3\nBuildinglotXSize 5\nBuildinglotYSize 4\n"
                                   "BuildinglotTexture Wald\n"
                                   "create_PlayerAreas\n{\nTexture Gras\nminSize 4\nnumTiles 60\nAvoidOther 2\n}\n"
                                   "create_LandArea\n{\nTexture Berg\nLeftBorder 40\nRightBorder 40\nnumTiles 80\n"
                                   "BorderRoughness 2\nAvoidOther 2\nAvoidRoughness 1\n}\n"
                                   "create_TerrainArea\n{\nTexture Wald\nPutOnto Gras\nnumClumps 4\nnumTiles 60\n"
                                   "minSize 3\nAvoidPlayerAreas\n}\n"
                                   "place_Object Baum\n{\nnumber 4\nnumGroups 3\nmaxGroupRadius 2\nPutOnto Wald\n}\n"
                                   "place_Object Stein\n{\nnumber 6\nPutOnto Berg\n}\n";

} // namespace

TEST(RandomMapGenerator, TheSameInputsGiveTheSameMap)
{
    Map a, b, c;
    ASSERT_TRUE(a.Generate(kLandscape, 2, 77));
    ASSERT_TRUE(b.Generate(kLandscape, 2, 77));
    ASSERT_TRUE(c.Generate(kLandscape, 2, 78));
    // Textures, heights and positions are compared exactly, without a tolerance: the same seed has
    // to repeat each calculation, not just come close.
    EXPECT_EQ(a.terrain.Textures(), b.terrain.Textures());
    EXPECT_EQ(a.terrain.Heights(), b.terrain.Heights());
    ASSERT_EQ(a.map.Objects().size(), b.map.Objects().size());
    for (size_t i = 0; i < a.map.Objects().size(); ++i) {
        EXPECT_EQ(a.map.Objects()[i]->Position(), b.map.Objects()[i]->Position());
        EXPECT_EQ(a.map.Objects()[i]->YRot(), b.map.Objects()[i]->YRot());
    }
    EXPECT_NE(a.terrain.Textures(), c.terrain.Textures()) << "another seed, another map";
}

TEST(RandomMapGenerator, PaintedTexturesBecomeCatalogueGuidsAndHeights)
{
    Map m;
    ASSERT_TRUE(m.Generate(kLandscape));
    const int32_t cells = 64 * 64;
    // The three counts add up to all 4096 cells, which shows that no cell was left without a
    // texture.
    EXPECT_EQ(m.CountTexture(7001) + m.CountTexture(7005) + m.CountTexture(7006), cells);
    EXPECT_GT(m.CountTexture(7006), 40) << "the mountain grew";
    EXPECT_GT(m.CountTexture(7005), 0) << "woods and lots";
    // Heights follow the textures and are smoothed: between 100 and 600, both reached.
    const auto [low, high] = std::minmax_element(m.terrain.Heights().begin(), m.terrain.Heights().end());
    // The lowest height is exact, as large parts of the map keep the base texture's 100. The top
    // is only held to a range, since smoothing may take the mountain below its full 600.
    EXPECT_FLOAT_EQ(*low, 100.0f);
    EXPECT_GT(*high, 300.0f);
    EXPECT_LE(*high, 600.0f);
}

TEST(RandomMapGenerator, WithoutSmoothingTheHeightsAreSteps)
{
    Map m;
    ASSERT_TRUE(m.Generate("BaseTexture Gras\nSmoothFactor 0\ncreate_LandArea\n{\nTexture Berg\nnumTiles 30\n}\n"));
    // A set keeps each height once, so this compares which heights occur at all. A single smoothed
    // cell between 100 and 600 would add a third value.
    std::set<float> heights(m.terrain.Heights().begin(), m.terrain.Heights().end());
    EXPECT_EQ(heights, (std::set<float>{100.0f, 600.0f}));
}

TEST(RandomMapGenerator, ALandAreaOfNoTilesStillClaimsItsCentre)
{
    Map m;
    // LeftBorder is a percentage of the map: 10 percent of 64 cells is 6.4, cut to 6. The centre
    // is then (6 + 64) / 2 = 35 across and (0 + 64) / 2 = 32 down.
    ASSERT_TRUE(m.Generate("BaseTexture Gras\ncreate_LandArea\n{\nTexture Berg\nnumTiles 0\nLeftBorder 10\n}\n"));
    EXPECT_EQ(m.CountTexture(7006), 1);
    // Bounds 6..64: the centre is (35, 32).
    EXPECT_EQ(m.terrain.Texture(35, 32), 7006);
}

TEST(RandomMapGenerator, AnUndefinedTextureLeavesCellsWithoutTexture)
{
    Map m;
    // The texture name Nichts is defined nowhere, yet the run still succeeds; only the cells
    // painted with it show the difference.
    ASSERT_TRUE(m.Generate("BaseTexture Gras\nBuildinglotXSize 4\nBuildinglotYSize 4\nBuildinglotTexture Nichts\n"
                           "create_PlayerAreas\n{\nTexture Gras\nminSize 3\n}\n"));
    EXPECT_EQ(m.CountTexture(0xFFFFFFFFu), 2 * 5 * 5) << "two lots of 5 x 5 cells";
}

TEST(RandomMapGenerator, BuildingLotsSpanTheirSizeRoundedUpToOdd)
{
    // The spans equal 2 * (size / 2) + 1 in whole numbers, the same count of cells on both sides
    // of a centre: 4 gives 2 + 1 + 2 = 5, and 2 gives 1 + 1 + 1 = 3.
    struct Row {
        int32_t size;
        int32_t span;
    } rows[] = {{5, 5}, {4, 5}, {2, 3}};
    for (const Row& row : rows) {
        Map m;
        const std::string n = std::to_string(row.size);
        ASSERT_TRUE(m.Generate("BaseTexture Gras\nBuildinglotXSize " + n + "\nBuildinglotYSize " + n +
                               "\ncreate_PlayerAreas\n{\nTexture Gras\nminSize 4\n}\n", 3));
        const auto& lots = m.map.Generator().BuildingLots();
        ASSERT_EQ(lots.size(), 3u) << row.size;
        // The lots come in player order, and the colour in the name follows that order.
        EXPECT_EQ(lots[0].name, "buildinglotyellow01");
        EXPECT_EQ(lots[1].name, "buildinglotblue01");
        EXPECT_EQ(lots[2].name, "buildinglotgreen01");
        // x2 and y2 are the last cells inside the lot, hence the added 1.
        EXPECT_EQ(lots[0].x2 - lots[0].x1 + 1, row.span) << row.size;
        EXPECT_EQ(lots[0].y2 - lots[0].y1 + 1, row.span) << row.size;
    }
    Map none;
    // With a width of 1 and no YSize line there are no lots at all, though the script still asks
    // for player areas.
    ASSERT_TRUE(none.Generate("BuildinglotXSize 1\ncreate_PlayerAreas\n{\nminSize 4\n}\n"));
    EXPECT_TRUE(none.map.Generator().BuildingLots().empty());
}

TEST(RandomMapGenerator, PlayersSitOnAnEllipseEvenlySpacedFromARandomAngle)
{
    for (int32_t players : {2, 3, 8}) {
        Map m;
        ASSERT_TRUE(m.Generate("create_PlayerAreas\n{\nminSize 6\n}\n", players, 5));
        // The first draw of seed 5 is the start angle.
        const uint32_t state = 5u * 214013u + 2531011u;
        Fixed angle = IntToFixed(static_cast<int32_t>((state >> 16) & 0x7FFF) % 361);
        const auto& areas = m.map.Generator().PlayerAreas();
        ASSERT_EQ(areas.size(), static_cast<size_t>(players));
        for (int32_t p = 0; p < players; ++p) {
            // Bounds 0..64, 6 cells in from the border: a circle of radius 26 about (32, 32).
            EXPECT_EQ(areas[p].m_CentreX, FixedToInt(FixedMul(IntToFixed(26), FixedSin(angle))) + 32) << players << " " << p;
            EXPECT_EQ(areas[p].m_CentreY, FixedToInt(FixedMul(IntToFixed(26), FixedCos(angle))) + 32) << players << " " << p;
            EXPECT_EQ(areas[p].m_Id, p + 1);
            // A division of whole numbers, exact for the three player counts used: 180, 120 and 45
            // degrees.
            angle += IntToFixed(360 / players);
        }
    }
}

TEST(RandomMapGenerator, ObjectsForAllPlayersGoToThePlayersInSlotOrder)
{
    // Player areas without lots or other ground, so that distance to the players is what limits
    // where the trees may go.
    const std::string players = "BaseTexture Gras\ncreate_PlayerAreas\n{\nTexture Gras\nminSize 10\n}\n";
    struct Row {
        const char* name;
        int32_t players;
        int32_t number;
        std::vector<int32_t> owners;
    } rows[] = {
        {"one each", 4, 1, {0, 1, 2, 3}},
        {"two each: the slots count on", 5, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 8}},
    };
    // Owners are compared in the order of placement. In the second row, five players with two
    // objects make ten, and the slot does not start again at 0 for the second round: it runs on to
    // 8 and then stays there for the tenth object.
    for (const Row& row : rows) {
        Map m;
        ASSERT_TRUE(m.Generate(players + "place_Object Baum\n{\nForAllPlayers\nIsPlayer\nnumber " + std::to_string(row.number) +
                                   "\nminDistToPlayers 2\nmaxDistToPlayers 5\n}\n",
                               row.players));
        EXPECT_EQ(m.Owners(), row.owners) << row.name;
        // Being given an object makes a player present. Four players with one object each leave
        // slots 0 to 3 present, while five with two each reach max(5, min(8, 10)) = 8, so all
        // eight slots are present.
        for (int32_t p = 0; p < 8; ++p)
            EXPECT_EQ(m.map.IsPlayerPresent(p), p < std::max(row.players, std::min(8, row.players * row.number))) << row.name;
    }
}

TEST(RandomMapGenerator, AFillPutsOneObjectOnEveryFreeCellOfItsGround)
{
    Map m;
    ASSERT_TRUE(m.Generate("BaseTexture Gras\ncreate_LandArea\n{\nTexture Wald\nnumTiles 50\n}\n"
                           "place_Object Baum\n{\nFill\nPutOnto Wald\n}\nplace_Object Baum\n{\nFill\nPutOnto Wald\n}\n"));
    EXPECT_EQ(m.CountTexture(7005), 50);
    // The second fill finds every forest cell taken.
    EXPECT_EQ(m.map.Objects().size(), 50u);
    for (const auto& o : m.map.Objects()) {
        // Turns the world position back into a cell by cutting off the fraction: a tree in cell 3
        // stands at 3 * 128 + 64 = 448, and 448 / 128 = 3.5 gives 3 again.
        const int32_t x = static_cast<int32_t>(o->Position().x / 128.0f), y = static_cast<int32_t>(o->Position().z / 128.0f);
        EXPECT_EQ(m.terrain.Texture(x, y), 7005);
        EXPECT_EQ(o->Position().x, 128.0f * static_cast<float>(x) + 64.0f) << "a small object stands in its cell's middle";
    }
}

TEST(RandomMapGenerator, RandomlyTurnedObjectsTakeTheAngleDrawnAfterThePreviousOne)
{
    Map m;
    ASSERT_TRUE(m.Generate("BaseTexture Gras\nplace_Object Stein\n{\nnumber 3\n}\n"));
    ASSERT_EQ(m.map.Objects().size(), 3u);
    // An angle is drawn only once an object has been placed and serves the next one, so the first
    // stone still has the catalogue's angle, which is 0 as its entry names none.
    EXPECT_EQ(m.map.Objects()[0]->YRot(), 0.0f) << "the catalogue's angle";
    EXPECT_NE(m.map.Objects()[1]->YRot(), 0.0f);
    EXPECT_NE(m.map.Objects()[2]->YRot(), m.map.Objects()[1]->YRot());
}

TEST(RandomMapGenerator, PlacedObjectsBlockTheirCellsUntilTheyGo)
{
    Map m;
    ASSERT_TRUE(m.Generate("BaseTexture Gras\nplace_Object Baum\n{\nnumber 20\n}\n"));
    ASSERT_EQ(m.map.Objects().size(), 20u);
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const auto& o : m.map.Objects()) {
        // One corner per tree is enough to tell the cells apart. The set drops repeated corners,
        // so two trees on one cell would leave fewer than 20 entries.
        cells.insert({o->Footprint().x1, o->Footprint().y1});
        EXPECT_EQ(m.terrain.Blocking(o->Footprint().x1, o->Footprint().y1), 1);
    }
    EXPECT_EQ(cells.size(), 20u) << "no two objects share a cell";
    // Copied before the objects are cleared, because the object it comes from is gone afterwards
    // and its cell still has to be looked up.
    const RandomMapFootprint first = m.map.Objects()[0]->Footprint();
    m.map.ClearObjects();
    EXPECT_EQ(m.terrain.Blocking(first.x1, first.y1), 0);
}

TEST(RandomMapGenerator, WithoutObjectsThereIsNoLoadingScreenButTheSameGround)
{
    // Both maps get the same seed, so a difference in the ground could only come from the objects
    // being left out.
    Map with, without;
    ASSERT_TRUE(with.Generate(kLandscape, 2, 9, true));
    ASSERT_TRUE(without.Generate(kLandscape, 2, 9, false));
    EXPECT_TRUE(without.map.Objects().empty());
    EXPECT_TRUE(without.progress.opened.empty());
    EXPECT_TRUE(without.progress.shown.empty());
    EXPECT_EQ(with.progress.opened, (std::vector<std::string>{"data/gifcon/randommap.ldg"}));
    // Seven steps: three player and land areas, one terrain area, two placements (and 50 last).
    EXPECT_EQ(with.progress.shown.back(), 50);
    // The ground is painted before the objects; only their ground textures would differ.
    EXPECT_EQ(with.terrain.Heights(), without.terrain.Heights());
}

TEST(RandomMapGenerator, TheObjectHalfOfTheLoadingBarRunsFromFiftyToAHundred)
{
    CRandomMapTerrain terrain;
    terrain.Reset(64, 64, 128, 128);
    Progress progress;
    CRandomMap map(&terrain, nullptr, nullptr, &progress);
    // Four steps share the first half of the bar, so step s shows s * 50 / 4 in whole numbers: 12,
    // 25, 37 and 50.
    map.OpenLoadingScreen(4);
    for (int32_t s = 1; s <= 4; ++s)
        map.ShowProgress(s);
    // Ten objects share the second half, and object n shows 50 + n * 50 / 10. Counting from 0 to 9
    // the bar ends at 95; 100 would need n = 10.
    map.StartObjectProgress(10);
    for (int32_t n = 0; n < 10; ++n)
        map.ShowProgress(n);
    EXPECT_EQ(progress.shown, (std::vector<int32_t>{12, 25, 37, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95}));
}

TEST(RandomMapGenerator, TheGrowthFrontierKeepsTheOrderOfAList)
{
    // The tree against a plain list, over appends, picks by position and drops.
    CGrowthFrontier frontier;
    // Room for more points than the 4000 rounds can append, so Append has no reason to fail.
    frontier.Reset(5000);
    std::vector<int32_t> list;  // slots in order
    // Slots are handed out in order of appending and not used again after a removal, so this
    // counter is also the next slot. Each point carries it in x, which lets the test check that a
    // slot still holds its own point.
    int32_t appended = 0;
    uint32_t state = 12345;
    auto draw = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    };
    for (int32_t i = 0; i < 4000; ++i) {
        // Two of three draws append on average, so the list grows while points keep dropping out
        // of its middle. An empty list appends without a draw, as there is nothing to pick.
        if (list.empty() || draw() % 3 != 0) {
            GrowthPoint p;
            p.x = appended;
            ASSERT_TRUE(frontier.Append(p));
            list.push_back(appended++);
        } else {
            const int32_t k = draw() % static_cast<int32_t>(list.size());
            // Position and slot differ once something has been removed: with slots 0, 1 and 2,
            // removing slot 1 makes position 1 mean slot 2. The plain list shows the same by
            // closing the gap on erase.
            const int32_t slot = frontier.SlotAt(k);
            ASSERT_EQ(slot, list[static_cast<size_t>(k)]);
            EXPECT_EQ(frontier.Slot(slot).x, slot);
            frontier.Remove(slot);
            list.erase(list.begin() + k);
        }
        ASSERT_EQ(frontier.Size(), static_cast<int32_t>(list.size()));
    }
}
