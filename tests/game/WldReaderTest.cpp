// The level description reader on the fixture level: its blocks, its refusals, the one-go mode
// of savegames, and the castle templates in the same dialect.
#include "LevelTestSupport.h"

#include "game/WldBlocks.h"
#include "game/WldFile.h"
#include "support/GameEngineProbe.h"
#include "world/TerrainGround.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

bool Logged(const LogCapture& log, const std::string& part)
{
    return log.Contains(part);
}

TEST(WldReader, FixtureBlocksFillTheEngine)
{
    FixtureFolder folder("wld_blocks");
    ASSERT_TRUE(folder.TerrainOk());
    LogCapture log;
    // The recorder is declared before the engine, so C++ destroys it after the engine and the
    // pointer given to SetLevelServices stays valid for the engine's whole life. It has to be set
    // before loading, because the ambient sound starts while the level is read.
    RecordingLevelServices services;
    CGameEngine engine;
    engine.SetLevelServices(&services);
    bool opened = false;
    const std::vector<int32_t> progress = LoadWholeLevel(engine, FixtureFolder::kLevel, &opened);
    ASSERT_TRUE(opened);
    ASSERT_FALSE(engine.HasLevelFailed()) << log.All();
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);

    // Areas: names lower-cased and trimmed, the second rectangle of a name wins, an ambient
    // area is kept and starts its sound, a no-shadow area becomes an exclusive rectangle, and a
    // header with a blank before it is no area header.
    EXPECT_EQ(*engine.FindArea("NORDUFER"), (SArea{0, 0, 15, 6}));
    EXPECT_EQ(*engine.FindArea("doppelt"), (SArea{3, 3, 4, 4}));
    EXPECT_NE(engine.FindArea("ambient01wind"), nullptr);
    EXPECT_EQ(engine.FindArea("kein bereich"), nullptr);
    EXPECT_EQ(engine.FindArea("noshadow_wald"), nullptr);
    EXPECT_EQ(engine.GetNoShadowRects(), (std::vector<SArea>{{2, 2, 5, 6}}));
    // The area stays findable under its full name ambient01wind, while the service is handed just
    // the part behind that prefix.
    EXPECT_EQ(services.ambients, (std::vector<std::string>{"wind"}));
    EXPECT_TRUE(Logged(log, "starte ambient wind"));

    // Cameras: each CAMERA_ROLL stores what was read so far; a camera without one is lost.
    ASSERT_EQ(engine.GetCameras().size(), 2u);
    const SCameraRecord& eins = engine.GetCameras().at("eins");
    EXPECT_EQ(eins.m_From.x, 100.0f);
    EXPECT_EQ(eins.m_At.z, 500.0f);
    EXPECT_EQ(eins.m_Roll, 5.0f);
    EXPECT_EQ(eins.m_One, 1);
    const SCameraRecord& zwei = engine.GetCameras().at("zwei");
    EXPECT_EQ(zwei.m_From.y, 2.0f);
    EXPECT_EQ(zwei.m_At.x, 400.0f);
    EXPECT_EQ(engine.GetCameras().count("ohne"), 0u);

    // Light colour red in the low byte, fog colour blue in the low byte with full alpha; the
    // shadow block after the light block keeps its own position, normalised.
    EXPECT_EQ(GameEngineProbe(engine).m_Light.Color, 0x001E140Au);
    EXPECT_EQ(GameEngineProbe(engine).m_Light.Intensity, 60);
    EXPECT_EQ(GameEngineProbe(engine).m_LevelLight.Color, GameEngineProbe(engine).m_Light.Color);
    // The expected y and z already make a unit vector, 0.36 + 0.64 = 1, which leaves 0 for x.
    EXPECT_FLOAT_EQ(GameEngineProbe(engine).m_ShadowLight.Pos.y, 0.6f);
    EXPECT_FLOAT_EQ(GameEngineProbe(engine).m_ShadowLight.Pos.z, 0.8f);
    EXPECT_EQ(GameEngineProbe(engine).m_ShadowLight.Intensity, 25);
    // The bytes of the two colours run in opposite order. 0x001E140A has red 0x0A = 10 lowest,
    // then green 20 and blue 30, with 0 on top; 0xFF0A141E has blue 0x1E = 30 lowest, then green
    // 20, red 10 and alpha 255. Using one packing for the other would exchange red and blue.
    EXPECT_EQ(engine.GetFog().m_Color, 0xFF0A141Eu);
    EXPECT_EQ(engine.GetFog().m_End, 900.5f);

    // Objects: the good records, the one of OBJ_COLOR 9 in the list its type chooses, and the
    // last block that the file never closes.
    CHandleManager& hm = *engine.GetHandleManager();
    EXPECT_EQ(CountObjects(hm, 0, 5101), 2);
    EXPECT_EQ(CountObjects(hm, 1, 5201), 1);
    EXPECT_EQ(CountObjects(hm, 1, 5101), 1);
    // The red fort round cells 10..14: a ring of 16 wall pieces of player 3, besides the four.
    EXPECT_EQ(CountObjects(hm, 3, 5204), 16);
    // A ring round 5 x 5 cells has 25 - 9 = 16 pieces, and the single objects counted above are 2
    // + 1 + 1 = 4. The total is checked as well, so that a bad record which landed in a list not
    // asked for would still show.
    EXPECT_EQ(hm.Registry().GetCount(-1), 4 + 16);
    // The sizes are asserted first, because index 0 of an empty list would be read out of range
    // below.
    ASSERT_EQ(engine.GetWallStartList(0).size(), 1u);
    ASSERT_EQ(engine.GetWallStartList(1).size(), 1u);
    EXPECT_EQ(hm.GetHandle(engine.GetWallStartList(1)[0], false)->GetTypeGUID(), 5201);
    // Each bad record is named in the log and left out.
    for (const char* part : {"GUID unbekannt", "init.Pos.x", "OBJ_GUID ohne", "[OBJECT] ohne OBJ_GUID",
                             "Muster 6001: Farbe -1 hat keinen Bauplatz",
                             "Festungsbereich fort: red: 16 Mauerteile f\xfcr Spieler 3\n"})
        EXPECT_TRUE(Logged(log, part)) << part << "\n" << log.All();

    // The players of the .lvl file with the level's start gold.
    EXPECT_EQ(engine.GetPlayer(0)->GetName(), u"Erster");
    EXPECT_EQ(engine.GetPlayer(1)->GetResource(RESOURCE_GOLD), 250);
}

TEST(WldReader, SavegameLoadSkipsObjectsPatternsAndForts)
{
    FixtureFolder folder("wld_savegame");
    LogCapture log;
    CGameEngine engine;
    // One call reads the whole description here, where the test above goes through LoadWholeLevel.
    // Areas and cameras are filled as before, but the blocks that would create handles are passed
    // over.
    ASSERT_TRUE(engine.LoadLevel(FixtureFolder::kLevel)) << log.All();
    EXPECT_EQ(engine.GetHandleManager()->Registry().GetCount(-1), 0);
    EXPECT_TRUE(engine.GetWallStartList(0).empty());
    // The other way of loading logs both texts for this same fixture. Their absence shows that the
    // pattern and fort blocks were not even tried, which an empty registry alone would not tell.
    EXPECT_FALSE(Logged(log, "Muster 6001"));
    EXPECT_FALSE(Logged(log, "Festungsbereich"));
    EXPECT_NE(engine.FindArea("nordufer"), nullptr);
    EXPECT_EQ(engine.GetCameras().size(), 2u);
}

TEST(WldReader, RefusedLevelsLeaveNoHalfBuiltGame)
{
    const std::string wld = ReadSourceFile("tests/data/levels/fixture/fixture.wld");
    // Replaces the first place where the text occurs. If the fixture no longer contains it, find
    // gives npos and replace throws std::out_of_range, so the test fails instead of running with
    // an unchanged level.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = wld;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string wldText;  // empty: the .wld is missing
        std::string heightMap;  // replaces the generated height map when not empty
        // What LoadWholeLevel reports through its last argument. Of these cases only the missing
        // .wld stops the opening; faults in the contents are found afterwards, so those levels
        // open and then fail.
        bool opens;
    };
    const Case cases[] = {
        {"missing .wld", "", "", false},
        {"terrain block out of range", replaced("TERRAIN_DIM_X 16", "TERRAIN_DIM_X 0"), "", true},
        {"terrain block with a bad number", replaced("WATER_LEVEL 400", "WATER_LEVEL nan"), "", true},
        {"no terrain block", replaced("[TERRAIN]", "[TERRAINS"), "", true},
        {"height map cut short", wld, std::string(100, '\0'), true},
        {"a map size the path planes cannot hold",
         replaced("TERRAIN_DIM_X 16\nTERRAIN_DIM_Z 16", "TERRAIN_DIM_X 20\nTERRAIN_DIM_Z 20"), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps a file removed or overwritten for one case from reaching the
        // next.
        FixtureFolder folder("wld_refused");
        if (c.wldText.empty())
            std::filesystem::remove(folder.Scratch().Absolute() / FixtureFolder::kWld);
        else
            folder.Write(FixtureFolder::kWld, c.wldText);
        // The cut-short case passes 100 zero bytes. Such a string is not empty, since std::string
        // goes by its length and does not stop at a zero.
        if (!c.heightMap.empty())
            folder.Write("data/levels/fixture/fixture.hlm", c.heightMap);
        // The two map files belong to a terrain of 16 x 16 cells. They are taken away for the 20 x
        // 20 case so that a mismatch of their sizes is not what makes the load fail.
        if (c.wldText.find("TERRAIN_DIM_X 20") != std::string::npos)
            for (const char* side : {"fixture.hlm", "fixture.tlm"})
                std::filesystem::remove(folder.Scratch().Absolute() / "data/levels/fixture" / side);
        LogCapture log;
        CGameEngine engine;
        bool opened = false;
        LoadWholeLevel(engine, FixtureFolder::kLevel, &opened);
        EXPECT_EQ(opened, c.opens);
        EXPECT_TRUE(engine.HasLevelFailed());
        EXPECT_GE(log.ErrorCount(), 1u);
        EXPECT_EQ(engine.GetHandleManager()->Registry().GetCount(-1), 0);
        // After a failed load the ground is an object of size 0 and not a null pointer. The assert
        // must stay ahead of the next line, which dereferences it.
        ASSERT_NE(engine.GetGround(), nullptr);
        EXPECT_EQ(engine.GetGround()->GetDimX(), 0) << "the engine keeps an empty terrain";
        EXPECT_TRUE(engine.GetAreas().empty());
        EXPECT_EQ(engine.GetProjectCatalog().GetObjectCount(), 0);
        // A further step on the failed level answers -1 and does not go on with the sections
        // behind the fault.
        EXPECT_EQ(engine.LoadNextWldSection(false), -1);
    }
}

TEST(WldReader, ObjectsBeforeTheTerrainAreSkippedWholly)
{
    FixtureFolder folder("wld_early_object");
    // The early object nests a config block, which makes three opening and three closing braces.
    // The skip has to count them: stopping at the first closing brace would leave two stray ones
    // before the fixture's own headers.
    folder.Write(FixtureFolder::kWld, "[OBJECT]\n{\nOBJ_GUID 5101\nOBJ_POSITION 100 0 100\nOBJ_COLOR 0\n"
                                      "[CONFIG]\n{\nCONFIG_GUID 1\n{\n}\n}\n}\n" +
                                          ReadSourceFile("tests/data/levels/fixture/fixture.wld"));
    LogCapture log;
    CGameEngine engine;
    LoadWholeLevel(engine, FixtureFolder::kLevel);
    ASSERT_FALSE(engine.HasLevelFailed()) << log.All();
    EXPECT_TRUE(log.Contains("[OBJECT] vor [TERRAIN]"));
    // The fixture's four objects and its fort's 16 pieces.
    EXPECT_EQ(engine.GetHandleManager()->Registry().GetCount(-1), 4 + 16);
}

TEST(WldReader, LevelFilesNamedOutsideTheDataFolderAreRefused)
{
    // Four ways out of the data folder: a leading "..", an absolute path, a drive letter, and a
    // path that begins with data/ but climbs out again, since the first ".." cancels data and the
    // second goes one level above. A check of the prefix alone would let the last one through.
    const char* names[] = {"../secret.prj", "/etc/passwd", "C:\\level.prj", "data/../../x.prj"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        FixtureFolder folder("wld_names");
        std::string lvl = ReadSourceFile("tests/data/levels/fixture/fixture.lvl");
        // Just the project file's name is exchanged, so the rest of the level can load and the
        // empty catalogue can be put down to the refused name.
        lvl.replace(lvl.find("data/levels/fixture/fixture.prj"), std::strlen("data/levels/fixture/fixture.prj"),
                    name);
        folder.Write(FixtureFolder::kLevel, lvl);
        LogCapture log;
        CGameEngine engine;
        LoadWholeLevel(engine, FixtureFolder::kLevel);
        EXPECT_TRUE(Logged(log, "PROJECT_FILE")) << log.All();
        EXPECT_EQ(engine.GetProjectCatalog().GetObjectCount(), 0);
        // The level itself still loads, without its catalogue.
        EXPECT_FALSE(engine.HasLevelFailed());
    }
}

TEST(WldReader, ConfigBlockTakesEnabledValuesAtTheirLevel)
{
    struct Case {
        const char* name;
        const char* text;
        std::map<GUID, int32_t> expected;
        // What ReadWldConfigBlock returns: true once the block's own brace is closed, false when
        // the text ends first.
        bool closed;
    };
    // Depth decides which keys count: CONFIG_GUID belongs behind the first brace, CONFIG_ENABLE
    // and CONFIG_VALUE behind the second. With the GUID one level too deep, the value 5 has no
    // owner and is dropped. In the last case 13 keeps its 5 although neither brace closes, so
    // keeping a value does not depend on the closing brace.
    const Case cases[] = {
        {"enabled value", "{\nCONFIG_GUID 13\n{\nCONFIG_ENABLE TRUE\nCONFIG_VALUE \"5\"\n}\n}\n", {{13, 5}}, true},
        {"disabled in any case", "{\nCONFIG_GUID 13\n{\nCONFIG_ENABLE FaLsE\nCONFIG_VALUE \"5\"\n}\n}\n", {}, true},
        {"values below 1 are not kept", "{\nCONFIG_GUID 13\n{\nCONFIG_ENABLE TRUE\nCONFIG_VALUE \"0\"\n}\n}\n", {},
         true},
        {"a GUID at the wrong level", "{\n{\nCONFIG_GUID 13\nCONFIG_ENABLE TRUE\nCONFIG_VALUE \"5\"\n}\n}\n", {}, true},
        {"file ends inside", "{\nCONFIG_GUID 13\n{\nCONFIG_ENABLE TRUE\nCONFIG_VALUE \"5\"\n", {{13, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWldFile file;
        // The text starts at the opening brace, without a [CONFIG] line: the reader expects that
        // its caller has already consumed the header.
        file.OpenText("config", c.text);
        std::map<GUID, int32_t> config;
        EXPECT_EQ(ReadWldConfigBlock(file, config), c.closed);
        EXPECT_EQ(config, c.expected);
    }
}

// Gives the bits of a float as an integer, the form in which the template entries hold a rotation.
// 90.0f becomes 0x42B40000 = 1119092736, whereas a cast would give 90. memcpy is used because
// reading a float through an int32_t pointer is undefined behaviour.
int32_t FloatWord(float f)
{
    int32_t word = 0;
    std::memcpy(&word, &f, sizeof word);
    return word;
}

TEST(WldReader, CastleTemplatesGiveOffsetsInsideTheirArea)
{
    FixtureFolder folder("wld_castles");
    // The first object lies inside the area. The second is nine times as far out and falls outside
    // it. The last has one coordinate that is no number and one far beyond int32_t, neither of
    // which can be converted to a cell number with a defined result.
    folder.Write("castles.wld", "[AREA]\nAREA_RECT 2 2 13 10\n}\n"
                                "[OBJECT]\n{\nOBJ_GUID 5201\nOBJ_POSITION 1000.0 0.0 1000.0\n}\n"
                                "[OBJECT]\n{\nOBJ_POSITION 9000.0 0.0 9000.0\n}\n"
                                "[PATTERN]\n{\nPTN_GUID 6001\nPTN_POSITION 640.0 0.0 640.0\nPTN_YROT 90.0\n"
                                "PTN_TOWER_GUID 6101\nPTN_TOWER_TYPE 1\n}\n"
                                "[OBJECT]\n{\nOBJ_POSITION nan 0.0 1.0e30\n}\n");
    CGameEngine engine;
    ASSERT_TRUE(engine.ReadCastleTemplates("castles.wld"));
    ASSERT_EQ(engine.GetCastleAreaCount(), 1);
    // Cell (7, 7): row 10 - 7, column 7 - 2; the pattern at cell (5, 5) in thirds.
    const std::vector<SCastleAreaEntry> expected = {
        {0, 0, 8, 11, -1, -1, -1},
        {0, 0, 3, 5, -1, -1, -1},
        {6001, FloatWord(90.0f), 1, 1, 6101, 1, -1},
    };
    // The frame entry holds the area's extent, 10 - 2 = 8 and 13 - 2 = 11. The pattern gets (10 -
    // 5) / 3 = 1 and (5 - 2) / 3 = 1 in integer division. Comparing whole vectors also checks
    // order and number, so an object that should have been left out would show as an extra entry.
    EXPECT_EQ(engine.GetCastleAreaList(0), expected);
    // A read that fails also drops the areas of the successful one before it.
    EXPECT_FALSE(engine.ReadCastleTemplates("missing.wld"));
    EXPECT_EQ(engine.GetCastleAreaCount(), 0);
}

TEST(WldReader, DemoCastleTemplatesRead)
{
    GameFolder folder("wld_demo_castles");
    CGameEngine engine;
    ASSERT_TRUE(engine.ReadCastleTemplates());
    EXPECT_EQ(engine.GetCastleAreaCount(), 1);
    // The frame, the main building and four wall pieces.
    EXPECT_EQ(engine.GetCastleAreaList(0).size(), 6u);
}

} // namespace

namespace {
// One line of a block and whether the reader accepts it. The two tests below put the line into an
// otherwise valid block.
struct WldLineCase {
    const char* name;
    const char* line;
    bool taken;
};
} // namespace

TEST(WldReader, AreaRectanglesAtTheIntegerLimitsAreRefusedWithALogLine)
{
    // The last two lines use the limits of int32_t. Adding 1 to 2147483647 or negating -2147483648
    // overflows, so such rectangles have to be refused before a width or an edge is worked out
    // from them.
    const WldLineCase cases[] = {
        {"cells of the map", "AREA_RECT 2 3 13 14", true},
        {"a little beyond the edge", "AREA_RECT -2 -3 70000 14", false},
        {"the largest integer", "AREA_RECT 0 0 2147483647 10", false},
        {"the smallest integer", "AREA_RECT -2147483648 0 10 10", false},
    };
    for (const WldLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWldFile file;
        file.OpenText("areas.wld", std::string("AREA_NAME \"feld\"\n") + c.line + "\n}\n");
        LogCapture log;
        int32_t areas = 0;
        // The reader hands a finished area to this callback. Counting the calls shows that a
        // refused rectangle is not passed on at all, not even clipped to the map.
        ReadWldAreaBlock(file, [&](const std::string&, const SArea&) { ++areas; });
        EXPECT_EQ(areas, c.taken ? 1 : 0);
        EXPECT_EQ(log.Contains("AREA_RECT ohne g"), !c.taken) << log.All();
    }
}

TEST(WldReader, ObjectColoursOutsideTheHandleListsAreRefusedWithALogLine)
{
    const WldLineCase cases[] = {
        {"a player", "OBJ_COLOR 1", true},
        {"the trees' colour", "OBJ_COLOR 9", true},
        {"past the lists", "OBJ_COLOR 11", false},
        {"the largest integer", "OBJ_COLOR 2147483647", false},
        {"a negative number", "OBJ_COLOR -2147483648", false},
    };
    for (const WldLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWldFile file;
        file.OpenText("objects.wld", std::string("OBJ_GUID 5101\n") + c.line + "\n}\n");
        LogCapture log;
        SLevelObjectRecord record;
        std::string name;
        std::map<GUID, int32_t> config;
        int32_t asked = 0;
        // The callback returns the colour unchanged and counts how often it is asked. A refused
        // colour must not get this far, because the answer chooses a handle list. The block has no
        // position, which does not keep the colour from being looked up.
        ReadWldObjectBlock(file, "[OBJECT]", record, name, [&](int32_t player) { ++asked; return player; }, config);
        EXPECT_EQ(asked, c.taken ? 1 : 0);
        EXPECT_EQ(log.Contains("OBJ_COLOR ohne g"), !c.taken) << log.All();
    }
}
