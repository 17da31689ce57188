// The start objects of a player: the resource configuration, the default objects by game type
// and nation, and a level's start markers that place them.
#include "LevelTestSupport.h"

#include "core/DataLines.h"
#include "game/Player.h"
#include "game/StartObjects.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Turns the text after NATION into a nation's number for the parser: "1" gives 1, while "Westmark"
// gives -1, which the parser reports as no valid nation.
int32_t NationNumber(std::string& name)
{
    int value = -1;
    return ScanInt(name, value) ? value : -1;
}

// A CONFIG_GUID inside a GUID block belongs to that object and is found by the object's GUID. One
// standing alone goes to the list, so the list has two records here and not three.
TEST(StartObjects, ResourceConfigRecordsGoToTheirObjectAndToTheListInFileOrder)
{
    CDataLines lines("GUID 6001\n"
                     "CONFIG_GUID 20\n"
                     "CONFIG_VALUE 0 900\n"
                     "  CONFIG_VALUE 3 100\n"
                     "CONFIG_VALUE 4 555\n"  // no fifth level: changes nothing
                     "CONFIG_VALUE x 555\n"
                     "/GUID\n"
                     "CONFIG_GUID 1\n"
                     "CONFIG_VALUE 1 2000\n"
                     "/CONFIG_GUID\n"
                     "CONFIG_GUID 0\n"
                     "CONFIG_VALUE 2 70\n"
                     "/CONFIG_GUID\n");
    LogCapture log;
    CStartObjects objects;
    objects.ParseResourceConfig(lines);
    const ResourceConfigRecord* vein = objects.FindResourceConfig(6001);
    ASSERT_NE(vein, nullptr);
    EXPECT_EQ(vein->configGuid, 20);
    // The first number of CONFIG_VALUE is the index, 0 to 3. Indices 1 and 2 were not given and
    // stay 0; the lines with index 4 and x are logged and skipped without ending the block.
    EXPECT_EQ(vein->values, (std::array<int32_t, 4>{900, 0, 0, 100}));
    EXPECT_EQ(objects.FindResourceConfig(6002), nullptr);
    ASSERT_EQ(objects.ResourceConfigList().size(), 2u);
    // Record 1 comes before record 0 as in the text, so the list isn't sorted by its GUIDs.
    EXPECT_EQ(objects.ResourceConfigList()[0].configGuid, 1);
    EXPECT_EQ(objects.ResourceConfigList()[0].values[1], 2000);
    EXPECT_EQ(objects.ResourceConfigList()[1].configGuid, 0);
    EXPECT_EQ(objects.ResourceConfigList()[1].values[2], 70);
    EXPECT_TRUE(log.Contains("CONFIG_VALUE 4 555")) << log.All();
    EXPECT_TRUE(log.Contains("CONFIG_VALUE x 555")) << log.All();
}

// Separates two kinds of trouble. An unknown game type, a nation without a number and a short line
// are logged and skipped, and parsing still succeeds. An object outside a nation or a block left
// open breaks the structure and makes it fail.
TEST(StartObjects, DefaultObjectsFollowTheirBlocks)
{
    struct Row {
        const char* name;
        const char* text;
        bool ok;
        // The number of objects expected in DefaultObjects(0, 1), DefaultObjects(6, 0) and
        // SupplyGroup(0, 1). In the row with a nation left open the first is 1 although parsing
        // fails: objects read before the error stay in the list.
        size_t skirmishNation1, gameType6Nation0, supplyNation1;
        // Null where no message is expected; the log is then not checked.
        const char* logged;
    } rows[] = {
        {"a game type's nation", "GAMETYPE 0\nNATION 1\nPLACEOBJECT 5202 0 0\nPLACEOBJECT 5102 3 -2\n/NATION\n/GAMETYPE\n",
         true, 2, 0, 0, nullptr},
        {"inside a game type and a supply block: both lists",
         "SUPPLY 0\n GAMETYPE 0\n  NATION 1\n   PLACEOBJECT 5101 1 1\n  /NATION\n /GAMETYPE\n/SUPPLY\n", true, 1, 0, 1,
         nullptr},
        {"the last game type", "GAMETYPE 6\nNATION 0\nPLACEOBJECT 5101 0 0\n/NATION\n/GAMETYPE\n", true, 0, 1, 0, nullptr},
        {"a game type beyond the last", "GAMETYPE 7\nNATION 0\nPLACEOBJECT 5101 0 0\n/NATION\n/GAMETYPE\n", true, 0, 0, 0,
         "Spieltyp 7"},
        {"a nation without a number", "GAMETYPE 0\nNATION Westmark\nPLACEOBJECT 5101 0 0\n/NATION\n/GAMETYPE\n", true, 0,
         0, 0, "no valid nationid selected"},
        {"an object outside a nation", "GAMETYPE 0\nPLACEOBJECT 5101 0 0\n/GAMETYPE\n", false, 0, 0, 0,
         "parsing error in LoadDefaultsUnits"},
        {"a nation left open", "GAMETYPE 0\nNATION 1\nPLACEOBJECT 5101 0 0\n/GAMETYPE\n", false, 1, 0, 0,
         "parsing error in LoadDefaultsUnits"},
        {"a short object line", "GAMETYPE 0\nNATION 1\nPLACEOBJECT 5101 0\n/NATION\n/GAMETYPE\n", true, 0, 0, 0,
         "Zeile 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        CStartObjects objects;
        CDataLines lines(row.text);
        EXPECT_EQ(objects.ParseDefaultsUnits(lines, NationNumber), row.ok);
        EXPECT_EQ(objects.DefaultObjects(0, 1).size(), row.skirmishNation1);
        EXPECT_EQ(objects.DefaultObjects(6, 0).size(), row.gameType6Nation0);
        EXPECT_EQ(objects.SupplyGroup(0, 1).size(), row.supplyNation1);
        // Asking for game type 7 or nation 3 gives an empty list, so callers need no range check
        // of their own.
        EXPECT_TRUE(objects.DefaultObjects(7, 0).empty());
        EXPECT_TRUE(objects.DefaultObjects(0, 3).empty());
        if (row.logged) {
            EXPECT_TRUE(log.Contains(row.logged)) << log.All();
        }
    }
    // The table compares only the numbers of objects. This block checks the contents: PLACEOBJECT
    // gives GUID, column and row, and a negative offset keeps its sign.
    CStartObjects objects;
    CDataLines lines("GAMETYPE 0\nNATION 1\nPLACEOBJECT 5102 3 -2\n/NATION\n/GAMETYPE\n");
    ASSERT_TRUE(objects.ParseDefaultsUnits(lines, NationNumber));
    ASSERT_EQ(objects.DefaultObjects(0, 1).size(), 1u);
    EXPECT_EQ(objects.DefaultObjects(0, 1)[0].guid, 5102);
    EXPECT_EQ(objects.DefaultObjects(0, 1)[0].column, 3);
    EXPECT_EQ(objects.DefaultObjects(0, 1)[0].row, -2);
}

// Reads the configuration that comes with the game instead of text written for the test, so a
// change to those data files can make it fail.
TEST(StartObjects, TheDemoFilesReadWhole)
{
    FixtureFolder folder("start_objects_demo");
    LogCapture log;
    CStartObjects objects;
    objects.ReadResourceConfig("data/gifcon/resourcenconfig.ini");
    ASSERT_TRUE(objects.LoadDefaultsUnits("data/gifcon/defaultobjects.ini", NationNumber))
        << log.All();
    EXPECT_EQ(objects.ResourceConfigList().size(), 4u);
    // A generated map's gold veins hold the gold of their record.
    const ResourceConfigRecord* gold = objects.FindResourceConfig(5401);
    // Ends the test if the record is missing, because the lines below read through the pointer.
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->configGuid, 26);
    EXPECT_EQ(gold->values[0], 2000);
    EXPECT_EQ(gold->values[3], 500);
    // Every pair of game type and nation needs its objects; a block missing from the file would
    // show up as a count of 0 for the pair printed.
    for (int32_t type = 0; type < START_OBJECT_GAME_TYPES; ++type)
        for (int32_t nation = 0; nation < START_OBJECT_NATIONS; ++nation)
            EXPECT_EQ(objects.DefaultObjects(type, nation).size(), 12u) << type << " " << nation;
    EXPECT_EQ(objects.SupplyGroup(0, 2).size(), 5u);
    // Structural faults are logged as "parsing error", so this also catches those that leave the
    // counts right.
    EXPECT_FALSE(log.Contains("error")) << log.All();
}

// The fixture level with a start marker for each of the given players, and default objects of
// its own: a soldier on the marker and a worker a cell east for the first nation in a skirmish.
class StartMarkers : public ::testing::Test {
protected:
    // Rebuilds the gifcon folder from links to the source tree and leaves out defaultobjects.ini,
    // which is then written as a file of its own.
    void SetUp() override
    {
        const fs::path data = m_Folder.Scratch().Absolute() / "data";
        const fs::path gifcon = data / "gifcon";
        // Takes away the link and not what it points to. A folder with files in it would make
        // fs::remove throw.
        fs::remove(gifcon);
        fs::create_directory(gifcon);
        for (const auto& entry : fs::directory_iterator(fs::path(KORVANTH_SOURCE_DIR) / "data" / "gifcon"))
            if (entry.path().filename() != "defaultobjects.ini")
                fs::create_symlink(entry.path(), gifcon / entry.path().filename());
        // Must be a new file. Had the loop linked this name too, the text would be written through
        // the link into the source tree.
        m_Folder.Write("data/gifcon/defaultobjects.ini",
                       "GAMETYPE 0\nNATION 0\nPLACEOBJECT 5101 0 0\nPLACEOBJECT 5102 1 0\n/NATION\n/GAMETYPE\n");
    }
    // Starts from the source file on each call, so markers of an earlier row do not pile up. Each
    // player's marker stands 256 further along x: player 0 at 640, player 5 at 1920.
    void WriteMarkers(const std::vector<int>& players)
    {
        std::string wld = ReadSourceFile("tests/data/levels/fixture/fixture.wld");
        for (int player : players)
            wld += "[OBJECT]\n{\nOBJ_GUID 9999\nOBJ_POSITION " + std::to_string(640 + 256 * player) +
                   ".0 560.0 320.0\nOBJ_COLOR " + std::to_string(player) + "\n}\n";
        m_Folder.Write(FixtureFolder::kWld, wld);
    }
    FixtureFolder m_Folder{"start_markers"};
};

TEST_F(StartMarkers, AMarkerGetsItsPlayersDefaultObjectsForTheGameType)
{
    struct Row {
        const char* name;
        int32_t gameType;
        std::vector<int> markers;
        // Objects player 0 has beyond those the fixture level already gives him.
        int32_t soldiers0, workers0;
    } rows[] = {
        {"a skirmish", 0, {0}, 1, 1},
        {"a game type without objects", 3, {0}, 0, 0},
        {"a single level", GAMETYPE_SINGLE_LEVEL, {0}, 0, 0},
        {"a marker of a player the level does not hold", 0, {5}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteMarkers(row.markers);
        // Loads the same level with the same marker but without game type or lobby. Its counts are
        // subtracted below, which leaves only what the marker brought.
        CGameEngine plain;
        LoadWholeLevel(plain, FixtureFolder::kLevel);
        ASSERT_FALSE(plain.HasLevelFailed());
        CGameEngine engine;
        engine.SetGameType(row.gameType);
        // The lobby's two players, the first of the first nation.
        SLobbyRecord human, computer;
        human.m_NetId = -1;
        human.m_Kind = LOBBY_KIND_HUMAN;
        computer.m_NetId = 0;
        computer.m_Kind = LOBBY_KIND_COMPUTER_FIRST;
        computer.m_Nation = 1;
        // Game type and lobby have to be in place before the load, since the default objects are
        // chosen and placed while the level loads.
        engine.SetLobbyRecords({human, computer});
        LoadWholeLevel(engine, FixtureFolder::kLevel);
        ASSERT_FALSE(engine.HasLevelFailed());
        CHandleManager& manager = *engine.GetHandleManager();
        EXPECT_EQ(CountObjects(manager, 0, 5101) - CountObjects(*plain.GetHandleManager(), 0, 5101), row.soldiers0);
        EXPECT_EQ(CountObjects(manager, 0, 5102) - CountObjects(*plain.GetHandleManager(), 0, 5102), row.workers0);
        EXPECT_EQ(CountObjects(manager, 0, 9999), 0) << "the marker is no object";
    }
}

// Level 0 means "keep the level's own resources" for a made level, but is a real choice for a
// generated map. Level 4 lies beyond the last one and changes nothing.
TEST(StartResources, AGeneratedMapAlwaysTakesThemALevelOnlyAboveLevelZero)
{
    struct Row {
        const char* name;
        bool randomMap;
        int32_t level;
        int32_t gold;  // -1: the level's own
    } rows[] = {
        {"a level at level 0", false, 0, -1},
        {"a level at level 2", false, 2, 10000},
        {"a generated map at level 0", true, 0, 30000},
        {"a generated map at level 3", true, 3, 3000},
        {"a level beyond the last", false, 4, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FixtureFolder folder("start_resources");
        // The comparison for rows with -1: the same level and game type, loaded without start
        // settings.
        CGameEngine plain;
        plain.SetGameType(0);
        LoadWholeLevel(plain, FixtureFolder::kLevel);
        GameStartSettings settings;
        settings.gameType = 0;
        settings.randomMap = row.randomMap;
        settings.resourceLevel = row.level;
        CGameEngine engine;
        // Only takes effect on a level loaded afterwards, so it has to come before LoadWholeLevel.
        engine.ApplyStartSettings(settings);
        LoadWholeLevel(engine, FixtureFolder::kLevel);
        ASSERT_FALSE(engine.HasLevelFailed());
        const int32_t own = plain.GetPlayer(0)->GetResource(RESOURCE_GOLD);
        EXPECT_EQ(engine.GetPlayer(0)->GetResource(RESOURCE_GOLD), row.gold < 0 ? own : row.gold);
        // Looks at another player and another resource, since the chosen amount applies to wood as
        // well as gold and not just to the first player.
        EXPECT_EQ(engine.GetPlayer(1)->GetResource(RESOURCE_WOOD),
                  row.gold < 0 ? plain.GetPlayer(1)->GetResource(RESOURCE_WOOD) : row.gold);
    }
}

} // namespace
