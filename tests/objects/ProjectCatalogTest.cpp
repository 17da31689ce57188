// The project catalogue: entries by GUID from the level editor's project file, upgrade lists
// and their targets, and what a bad file does.
#include "objects/ProjectCatalog.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Feeds project text to a CProjectCatalog and looks the results up by GUID. kProject is the
// well-formed sample for the first two tests and the one on a missing file; the others bring short
// texts of their own. Objects, textures, colours and patterns come back as entries, upgrade lists
// as vectors, and the same lists can be asked backwards for the types that name an upgrade. Being
// a raw string, kProject reaches the reader with its backslashes and quotes just as written, which
// the path checks rely on.
const char* const kProject = R"(PROJECTFILE 1.0
OBJ_NAME "Haus"
OBJ_GUID 5201
OBJ_FILENAME "data\q3d\haus.max"
OBJ_SHADOW_FILENAME "data\q3d\haus_schatten.max"
OBJ_GROUNDPLANE_FILENAME "data\textures\boden.tga"
OBJ_SELECTION_RADIUS 160.5
OBJ_SELECTION_USE_BBOX 1
OBJ_XROT 1.5
OBJ_YROT 90
OBJ_ONSURFACE 1
OBJ_ONWATER 0
OBJ_BLOCK_PATH 1
OBJ_RANDOM_ROT 0
OBJ_UPGRADES
{
UPG_GUID 9100
UPG_GUID 9100
UPG_GUID 0
UPG_GUID x
}
OBJ_NAME "Turm"
OBJ_GUID 5202
OBJ_FILENAME "turm.max"
OBJ_GAME_FILENAME "t"
OBJ_UPGRADES
{
}
OBJ_NAME "Mauer"
OBJ_GUID 5203
OBJ_FILENAME "data\q3d\mauer.max"
OBJ_GAME_FILENAME "data\q3d\mauer_spiel.qmx"
TEX_NAME "Sand"
TEX_GUID 7002
TEX_FILENAME "data/textures/sand.tga"
TEX_NAME "Gras"
TEX_GUID 7001
TEX_FILENAME "data\textures\gras.tga"
TEX_BITS 4
TEX_GROUP_ID 3
TEX_MAP_COLOR 255
[COLOR]
COLOR_NAME "Rot"
COLOR_GUID 8003
COLOR_DIFFUSE 255
}
PTN_GUID 6001
PTN_FILENAME "data\q3d\ptn.qmo"
PTN_SHADOW_FILENAME "data\q3d\ptn_s.qmo"
PTN_UPGRADES
{
UPG_GUID 9100
UPG_GUID 9200
}
)";

TEST(ProjectCatalog, EntriesCarryTheirFieldsByGuid)
{
    CProjectCatalog catalog;
    catalog.LoadText(kProject);
    const ProjectObjectEntry* house = catalog.GetObjectEntry(5201);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->m_Name, "Haus");
    // The model and its shadow are written with .max in the text and come back with .qmo; the
    // ground plane below is a texture and keeps .tga.
    EXPECT_EQ(house->m_FileName, "data\\q3d\\haus.qmo");
    EXPECT_EQ(house->m_ShadowFileName, "data\\q3d\\haus_schatten.qmo");
    EXPECT_EQ(house->m_GroundPlaneFileName, "data\\textures\\boden.tga");
    // 160.5, like the 1.5 below, has an exact binary form, so comparing floats for equality holds
    // here.
    EXPECT_EQ(house->m_SelectionRadius, 160.5f);
    EXPECT_EQ(house->m_SelectionUseBBox, 1);
    EXPECT_EQ(house->m_XRot, 1.5f);
    EXPECT_EQ(house->m_YRot, 90.0f);
    EXPECT_EQ(house->m_OnSurface, 1);
    EXPECT_EQ(house->m_BlockPath, 1);

    struct FileCase {
        const char* name;
        GUID guid;
        const char* file;
    };
    const FileCase files[] = {
        {"a one-character game file leaves the model file", 5202, "turm.qmo"},
        {"a longer game file replaces it, keeping its extension", 5203, "data\\q3d\\mauer_spiel.qmx"},
    };
    for (const FileCase& f : files) {
        SCOPED_TRACE(f.name);
        // ASSERT leaves the whole test at a missing entry, so the line below has no null pointer
        // to follow.
        ASSERT_NE(catalog.GetObjectEntry(f.guid), nullptr);
        EXPECT_EQ(catalog.GetObjectEntry(f.guid)->m_FileName, f.file);
    }

    const ProjectTextureEntry* grass = catalog.GetTextureEntry(7001);
    ASSERT_NE(grass, nullptr);
    // TEX_BITS 4 has to come out as this flag, which ties the number in project files to the
    // constant's value: renumbering the constant would change what existing files mean.
    EXPECT_EQ(grass->m_Bits, TEXTURE_BIT_BLOCKS_PATH);
    EXPECT_EQ(grass->m_GroupID, 3u);
    EXPECT_EQ(grass->m_FileName, "data\\textures\\gras.tga");
    // A slash starts a comment: the value loses its closing quote and reads as empty.
    ASSERT_NE(catalog.GetTextureEntry(7002), nullptr);
    // Cut at the first slash, the line ends in "data with a single quote mark, the same shape as
    // the unclosed case in QuotesAndExtensions.
    EXPECT_EQ(catalog.GetTextureEntry(7002)->m_FileName, "");
    // The colour block is opened by [COLOR] alone, without a brace, and closed by a lone }; the
    // PTN lines after it are read as normal lines again.
    ASSERT_NE(catalog.GetColorEntry(8003), nullptr);
    EXPECT_EQ(catalog.GetColorEntry(8003)->m_Name, "Rot");
    EXPECT_EQ(catalog.GetColorEntry(8003)->m_Diffuse, 255u);
    ASSERT_NE(catalog.GetPatternEntry(6001), nullptr);
    EXPECT_EQ(catalog.GetPatternEntry(6001)->m_ShadowFileName, "data\\q3d\\ptn_s.qmo");
    // A GUID that was not in the text gives null, so callers have to test the pointer before use.
    EXPECT_EQ(catalog.GetObjectEntry(9999), nullptr);
}

TEST(ProjectCatalog, UpgradeListsAndTheirTargets)
{
    CProjectCatalog catalog;
    catalog.LoadText(kProject);
    // Filled beforehand, so the check below shows that the call replaces the list instead of
    // adding to it.
    std::vector<GUID> list = {1};
    EXPECT_TRUE(catalog.GetUpgradeList(5201, list));
    // Of the four UPG_GUID lines the doubled 9100 is kept twice, while 0 and the non-number x are
    // dropped.
    EXPECT_EQ(list, (std::vector<GUID>{9100, 9100}));
    // An empty block stores nothing.
    EXPECT_FALSE(catalog.GetUpgradeList(5202, list));
    // The list still held two entries from the call for 5201: a false result has to empty it as
    // well.
    EXPECT_TRUE(list.empty());
    // Patterns are asked through the same call as objects, so both kinds share one range of GUID
    // keys for their upgrade lists.
    EXPECT_TRUE(catalog.GetUpgradeList(6001, list));
    EXPECT_EQ(list, (std::vector<GUID>{9100, 9200}));
    // A type named twice is a target twice; keys in the map's order.
    EXPECT_TRUE(catalog.GetObjectUpgrades(9100, list));
    EXPECT_EQ(list, (std::vector<GUID>{5201, 5201, 6001}));
    EXPECT_TRUE(catalog.GetObjectUpgrades(9200, list));
    EXPECT_EQ(list, (std::vector<GUID>{6001}));
    EXPECT_FALSE(catalog.GetObjectUpgrades(9300, list));
    EXPECT_TRUE(list.empty());
}

TEST(ProjectCatalog, BadLinesAreSkippedAndLogged)
{
    struct Case {
        const char* name;
        const char* text;
        const char* logged;  // null: nothing logged
        // Tells a lost entry from a lost value: an object without a usable GUID is not counted
        // (0), one with a refused file name still is (1).
        int32_t objects;
    };
    // The literals are split after \xdf because the e that follows is a hex digit too and would be
    // drawn into the escape. 99999999999 is above 4294967295, the largest 32-bit number, and
    // counts as no number at all.
    const Case cases[] = {
        {"object line before any OBJ_NAME", "OBJ_FILENAME \"a.max\"\nOBJ_GUID 5\n", "vor dem ersten OBJ_NAME", 0},
        {"GUID without a number", "OBJ_NAME \"a\"\nOBJ_GUID\n", "OBJ_GUID ohne", 0},
        {"GUID beyond 32 bits", "OBJ_NAME \"a\"\nOBJ_GUID 99999999999\n", "OBJ_GUID ohne", 0},
        {"model file outside the data folder", "OBJ_NAME \"a\"\nOBJ_GUID 5\nOBJ_FILENAME \"..\\..\\x.max\"\n",
         "au\xdf" "erhalb von data", 1},
        {"absolute model file", "OBJ_NAME \"a\"\nOBJ_GUID 5\nOBJ_SCAFFOLD_FILENAME \"\\etc\\x\"\n",
         "au\xdf" "erhalb von data", 1},
        // Logged as written, not with the model extension put in place of its last dot.
        {"model file without an extension outside the data folder",
         "OBJ_NAME \"a\"\nOBJ_GUID 5\nOBJ_FILENAME \"..\\..\\..\\x\"\n", "Dateiname \"..\\..\\..\\x\" liegt au\xdf" "erhalb von data", 1},
        {"shadow model outside the data folder", "OBJ_NAME \"a\"\nOBJ_GUID 5\nOBJ_SHADOW_FILENAME \"..\\..\\s.max\"\n",
         "Dateiname \"..\\..\\s.max\" liegt", 1},
        {"colour block without GUID", "[COLOR]\nCOLOR_NAME \"x\"\n}\n", "ohne COLOR_GUID", 0},
        {"upgrades before any pattern", "PTN_UPGRADES\n{\nUPG_GUID 5\n}\n", "vor dem ersten PTN_GUID", 0},
        {"comment and unknown lines", "// OBJ_NAME \"a\"\nSOMETHING 5\n; TEX_GUID 3\n", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capture and catalogue are made anew for each case, so neither log lines nor objects of
        // one row count in the next.
        LogCapture log;
        CProjectCatalog catalog;
        catalog.LoadText(c.text);
        EXPECT_EQ(catalog.GetObjectCount(), c.objects);
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        else
            EXPECT_EQ(log.Count(), 0u) << log.All();
    }
    CProjectCatalog catalog;
    catalog.LoadText("OBJ_NAME \"a\"\nOBJ_GUID 5\nOBJ_FILENAME \"..\\x.max\"\n");
    // The refused name leaves the field empty rather than holding the path, so nothing later can
    // open a file outside the data folder through it.
    EXPECT_EQ(catalog.GetObjectEntry(5)->m_FileName, "");
}

TEST(ProjectCatalog, UnclosedBlocksEndWithTheFile)
{
    CProjectCatalog catalog;
    // No } follows the list. It is stored all the same when the text ends, and the [COLOR] and
    // COLOR_GUID lines swallowed by the open block add nothing to it.
    catalog.LoadText("OBJ_NAME \"a\"\nOBJ_GUID 5\nOBJ_UPGRADES\n{\nUPG_GUID 9100\n[COLOR]\nCOLOR_GUID 3\n");
    std::vector<GUID> list;
    EXPECT_TRUE(catalog.GetUpgradeList(5, list));
    EXPECT_EQ(list, (std::vector<GUID>{9100}));
    CProjectCatalog colours;
    colours.LoadText("[COLOR]\nCOLOR_GUID 3\nCOLOR_DIFFUSE 7\n");
    ASSERT_NE(colours.GetColorEntry(3), nullptr);
    EXPECT_EQ(colours.GetColorEntry(3)->m_Diffuse, 7u);
}

TEST(ProjectCatalog, ReplacedAndMovedEntries)
{
    CProjectCatalog catalog;
    // A later entry of the same GUID replaces the first; a second OBJ_GUID line moves an entry.
    catalog.LoadText("OBJ_NAME \"erst\"\nOBJ_GUID 5\nOBJ_NAME \"dann\"\nOBJ_GUID 5\n"
                     "OBJ_NAME \"wandert\"\nOBJ_GUID 6\nOBJ_GUID 7\n");
    EXPECT_EQ(catalog.GetObjectEntry(5)->m_Name, "dann");
    // Moving to 7 has to free the old key, or one object would be found under two GUIDs.
    EXPECT_EQ(catalog.GetObjectEntry(6), nullptr);
    EXPECT_EQ(catalog.GetObjectEntry(7)->m_Name, "wandert");
    // The GUID inside the entry moves along with the key it is stored under.
    EXPECT_EQ(catalog.GetObjectEntry(7)->m_GUID, 7u);
    // Three OBJ_NAME lines leave two objects: "dann" under 5 and "wandert" under 7.
    EXPECT_EQ(catalog.GetObjectCount(), 2);
}

TEST(ProjectCatalog, MissingFileKeepsTheCatalogue)
{
    CProjectCatalog catalog;
    catalog.LoadText(kProject);
    // The failure has to be noticed before the old contents are dropped, as the lookup below still
    // finds the house.
    EXPECT_FALSE(catalog.Load("no/such/project.prj"));
    EXPECT_NE(catalog.GetObjectEntry(5201), nullptr);
    catalog.Clear();
    EXPECT_EQ(catalog.GetObjectEntry(5201), nullptr);
    std::vector<GUID> list;
    // Clear has to drop the upgrade lists too, not just the entries they belong to.
    EXPECT_FALSE(catalog.GetUpgradeList(5201, list));
}

TEST(ProjectCatalog, QuotesAndExtensions)
{
    struct Case {
        const char* line;
        const char* unquoted;
    };
    // The value runs from the first quote to the last, so "a"b" keeps its inner quote; with one
    // quote or none there is no value.
    const Case quotes[] = {{"X \"abc\"", "abc"}, {"X \"a\"b\"", "a\"b"}, {"X \"abc", ""}, {"X", ""}, {"\"\"", ""}};
    for (const Case& c : quotes)
        EXPECT_EQ(CProjectCatalog::UnquoteString(c.line), c.unquoted) << c.line;
    EXPECT_EQ(CProjectCatalog::ChangeExtension("house.max", ".qmo"), "house.qmo");
    EXPECT_EQ(CProjectCatalog::ChangeExtension("a.b.max", ".qmo"), "a.b.qmo");
    // Just the last dot counts, as a.b.max shows; without a dot the whole name gives way to the
    // extension, so house becomes .qmo.
    EXPECT_EQ(CProjectCatalog::ChangeExtension("house", ".qmo"), ".qmo");
}

} // namespace
