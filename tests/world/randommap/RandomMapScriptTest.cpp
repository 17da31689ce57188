// The random-map script language: its preprocessor, its keyword tables and the limits that
// refuse a script asking for too much.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ProjectCatalog.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/RandomMapTypes.h"
#include "world/randommap/RandomMap.h"

namespace {

// The first draw of the script's generator after seeding, as its formula gives it.
int32_t FirstDraw(uint32_t seed)
{
    // Unsigned arithmetic wraps at 32 bits, which the formula needs for large seeds, and the mask
    // leaves 0 to 32767, so the cast to int32_t cannot go negative. Seed 1 gives 2745024, shifted
    // down to 41.
    return static_cast<int32_t>(((seed * 214013u + 2531011u) >> 16) & 0x7FFF);
}

// A seed whose first "#random" roll is the given one.
uint32_t SeedForRoll(int32_t roll)
{
    // Tries seeds upwards from 1 and returns the first match, so a given roll yields the same seed
    // on each run; roll 41 returns 1 at once. The roll must lie in 0..99, because the remainder
    // takes no other value and the loop has no other exit.
    for (uint32_t seed = 1;; ++seed)
        if (FirstDraw(seed) % 100 == roll)
            return seed;
}

// Owns what one script run needs. The terrain and catalog are declared before the map because the
// map is built with their addresses, and members are constructed in declaration order and
// destroyed in reverse.
struct Script {
    // The body runs after the members are built, so the map receives its terrain pointer first and
    // the terrain gets its size afterwards, still ahead of any Read.
    explicit Script(int32_t size = 64) { terrain.Reset(size, size, 128, 128); }
    bool Read(const std::string& text, int32_t players = 2, uint32_t seed = 1, const std::string& defines = "")
    {
        // The text is registered under the same name that is read next, so these tests need no
        // script on disk.
        map.Generator().SetScriptText("s.rnd", text);
        return map.Generator().ReadScript("s.rnd", players, static_cast<int32_t>(seed), defines);
    }
    const CRandomMapGenerator& g() const { return map.Generator(); }

    CRandomMapTerrain terrain;
    CProjectCatalog catalog;
    CRandomMap map{&terrain, &catalog, nullptr};
};

} // namespace

// A smooth factor of 1 is what remains when no line sets it, so the rows expecting 1 show that
// their SmoothFactor line was dropped. In the row with the closing mark, the cut at the star
// leaves nothing of the line, although the block comment ends there.
TEST(RandomMapScript, CommentsCutALineAtItsFirstSlashSemicolonOrStar)
{
    struct Row {
        const char* name;
        const char* text;
        int32_t smooth;
    } rows[] = {
        {"value then ; comment", "SmoothFactor 3 ; three passes\n", 3},
        {"value then / comment", "SmoothFactor 4 // four\n", 4},
        {"block comment closed on its line", "SmoothFactor 5 /* five */\n", 5},
        {"line closing a block comment is cut at its star", "/* open\nstill open\n*/ SmoothFactor 6\n", 1},
        {"unterminated block comment swallows the rest", "/* open\nSmoothFactor 7\n", 1},
        {"leading blanks are dropped", "   \tSmoothFactor 8\n", 8},
        {"unreadable value keeps the old one", "SmoothFactor x\n", 1},
    };
    for (const Row& row : rows) {
        // A fresh Script per row keeps a factor set by one row from hiding a dropped line in the
        // next.
        Script s;
        ASSERT_TRUE(s.Read(row.text)) << row.name;
        EXPECT_EQ(s.g().SmoothFactor(), row.smooth) << row.name;
    }
}

TEST(RandomMapScript, ConstantsReplaceTheNameThatEndsTheLine)
{
    Script s;
    // The last line names an unknown constant, so its value is unreadable and the 9 set by the
    // second line has to survive it.
    ASSERT_TRUE(s.Read("#const Glatt 9\nSmoothFactor $Glatt\n#define $Glatt\nSmoothFactor $Unbekannt\n"));
    EXPECT_EQ(s.g().SmoothFactor(), 9);
    // "#define $Glatt" became "#define  9".
    EXPECT_TRUE(s.g().IsDefined("9"));
}

// There is one active state and no stack. In the nested row A and B are both undefined, yet the
// first #endif switches reading back on, so SmoothFactor 6 is read although the outer #ifdef A
// failed. The second #endif then has nothing left to change.
TEST(RandomMapScript, ConditionalsDoNotNestAndTheFirstEndifActivatesEverything)
{
    struct Row {
        const char* name;
        const char* text;
        const char* defines;
        int32_t smooth;
    } rows[] = {
        {"ifdef taken", "#ifdef A\nSmoothFactor 2\n#endif\n", "A", 2},
        {"ifdef skipped", "#ifdef A\nSmoothFactor 2\n#endif\n", "", 1},
        {"ifndef", "#ifndef A\nSmoothFactor 3\n#endif\n", "", 3},
        {"elseif after a taken branch", "#ifdef A\n#elseif B\nSmoothFactor 4\n#endif\n", "A,B", 1},
        {"elseif after a branch not taken", "#ifdef A\n#elseif B\nSmoothFactor 4\n#endif\n", "B", 4},
        {"else", "#ifdef A\nSmoothFactor 2\n#else\nSmoothFactor 5\n#endif\n", "", 5},
        {"inner ifdef replaces the outer state", "#ifdef A\n#ifdef B\n#endif\nSmoothFactor 6\n#endif\n", "", 6},
        {"size define of a small map", "#ifdef MAP_SIZE_SMALL\nSmoothFactor 7\n#endif\n", "", 7},
        {"defines lose their blanks", "#ifdef B\nSmoothFactor 8\n#endif\n", " A , , B ", 8},
    };
    for (const Row& row : rows) {
        Script s;
        ASSERT_TRUE(s.Read(row.text, 2, 1, row.defines)) << row.name;
        EXPECT_EQ(s.g().SmoothFactor(), row.smooth) << row.name;
    }
}

TEST(RandomMapScript, DefinesAreTheSizeThenTheCallersNamesWithoutBlanks)
{
    Script s(96);
    ASSERT_TRUE(s.Read("", 2, 1, " LAND_ROCKY , ,DAY_EVENING"));
    EXPECT_EQ(s.g().Defines(), (std::vector<std::string>{"MAP_SIZE_SMALL", "LAND_ROCKY", "DAY_EVENING"}));
    // The expected scales match size / 64 in whole numbers: 96 gives 1 and 256 gives 4.
    EXPECT_EQ(s.g().MapScale(), IntToFixed(1));
    Script large(256);
    ASSERT_TRUE(large.Read(""));
    EXPECT_EQ(large.g().Defines().front(), "MAP_SIZE_LARGE");
    EXPECT_EQ(large.g().MapScale(), IntToFixed(4));
}

// The rows fix this rule: each #chance adds to a sum, and its section is taken when the sum is at
// least the roll. After a taken section the sum must reach 101 instead. With 30 and 70 at roll 30,
// the first is taken at 30 and the second stops at 100. With two sixties at roll 60, the first is
// taken at 60 and the second at 120.
TEST(RandomMapScript, RandomSectionsAreTakenWhenTheRunningSumReachesTheRoll)
{
    const char* twoSixties = "#random\n#chance 60\n#define FIRST\n#chance 60\n#define SECOND\n#endrandom\n";
    struct Row {
        const char* name;
        const char* text;
        int32_t roll;
        bool first, second;
    } rows[] = {
        {"chance 0 with roll 0", "#random\n#chance 0\n#define FIRST\n#endrandom\n", 0, true, false},
        {"chance 0 with roll 1", "#random\n#chance 0\n#define FIRST\n#endrandom\n", 1, false, false},
        {"two sixties, roll 60: both (the sum 120 reaches 101)", twoSixties, 60, true, true},
        {"two sixties, roll 61: the second", twoSixties, 61, false, true},
        {"two sixties, roll 0", twoSixties, 0, true, true},
        {"thirty and seventy, roll 30: the first", "#random\n#chance 30\n#define FIRST\n#chance 70\n#define SECOND\n#endrandom\n",
         30, true, false},
        {"thirty and seventy, roll 31: the second", "#random\n#chance 30\n#define FIRST\n#chance 70\n#define SECOND\n#endrandom\n",
         31, false, true},
        {"lines before the first chance are taken", "#random\n#define FIRST\n#chance 10\n#endrandom\n", 99, true, false},
        {"endrandom ends the skipping", "#random\n#chance 0\n#endrandom\n#define SECOND\n", 50, false, true},
    };
    for (const Row& row : rows) {
        Script s;
        // The chosen seed fixes only the first draw, so each row's text holds a single #random.
        ASSERT_TRUE(s.Read(row.text, 2, SeedForRoll(row.roll))) << row.name;
        EXPECT_EQ(s.g().IsDefined("FIRST"), row.first) << row.name;
        EXPECT_EQ(s.g().IsDefined("SECOND"), row.second) << row.name;
    }
}

TEST(RandomMapScript, AreaBlocksReadTheirKeywordsInTheirOrder)
{
    Script s;
    // Keywords are looked for anywhere in a line and in a fixed order, so one line can match
    // several and the first test wins. "PutOnto WaterTexture" and "AVID 7" depend on that order.
    ASSERT_TRUE(s.Read("create_LandArea\n{\nPutOnto WaterTexture\nnumClumps 3\nAVID 7\n}\n"
                       "create_TerrainArea\n{\nLeftBorder 60\nRightBorder 40\nPercent 10\n}\n"
                       "create_TerrainArea\n{\nLeftBorder 10\nRightBorder 20\nTopBorder 30\nBottomBorder 5\n}\n"));
    ASSERT_EQ(s.g().LandAreas().size(), 1u);
    const RandomMapArea& land = s.g().LandAreas()[0];
    EXPECT_EQ(land.m_Texture, "WaterTexture") << "a PutOnto line naming a Texture is a Texture line";
    EXPECT_EQ(land.m_PutOnto, "");
    EXPECT_EQ(land.m_NumClumps, 3);
    EXPECT_EQ(land.m_Id, 7) << "a line holding ID anywhere is an ID line";
    ASSERT_EQ(s.g().TerrainAreas().size(), 2u);
    const RandomMapArea& whole = s.g().TerrainAreas()[0];
    // Borders of 60 and 40 percent use up the full width. The area is then expected to span the
    // whole map, not the 38 to 39 that the truncated percentages would give.
    EXPECT_EQ(whole.m_MinX, 0);
    EXPECT_EQ(whole.m_MaxX, 64);
    EXPECT_EQ(whole.m_MinY, 0);
    EXPECT_EQ(whole.m_MaxY, 64);
    EXPECT_EQ(whole.m_NumTiles, 409) << "4096 x 0.1 in fixed point";
    const RandomMapArea& framed = s.g().TerrainAreas()[1];
    EXPECT_EQ(framed.m_MinX, 6);           // trunc(64 x 0.10)
    EXPECT_EQ(framed.m_MaxX, 64 - 12);     // trunc(64 x 0.20)
    // The top border lowers the maximum Y and the bottom border raises the minimum, so Y grows
    // towards the top.
    EXPECT_EQ(framed.m_MaxY, 64 - 19);     // trunc(64 x 0.30)
    EXPECT_EQ(framed.m_MinY, 3);           // trunc(64 x 0.05)
}

TEST(RandomMapScript, ScalingMultipliesByPlayersAndMapSize)
{
    Script s(128);
    ASSERT_TRUE(s.Read("create_LandArea\n{\nminSize 3\nnumTiles 10\nnumClumps 2\nScaleToPlayers\nScaleToMapSize\n}\n"
                       "place_Object Baum\n{\nnumber 2\nnumGroups 3\nScaleToPlayers\nScaleGroupsToMapSize\n}\n",
                       3));
    const RandomMapArea& a = s.g().LandAreas()[0];
    // Three players and a 128 map, whose scale is 2, multiply each of the three amounts by 6.
    EXPECT_EQ(a.m_MinSize, 3 * 3 * 2);
    EXPECT_EQ(a.m_NumTiles, 10 * 3 * 2);
    EXPECT_EQ(a.m_NumClumps, 2 * 3 * 2);
    const RandomMapPlacement& p = s.g().Placements()[0];
    // Only ScaleToPlayers reaches the number, 2 x 3; ScaleGroupsToMapSize leaves it alone.
    EXPECT_EQ(p.m_Number, 6);
    EXPECT_EQ(p.m_NumGroups, 18) << "groups by the players, then by the map";
}

TEST(RandomMapScript, PlayerAreasAreOneCopyOfTheTemplatePerPlayer)
{
    Script s;
    ASSERT_TRUE(s.Read("create_PlayerAreas\n{\nTexture Gras\nID 5\nminSize 4\n}\nplace_Object Niemand\n{\n}\n", 3));
    ASSERT_EQ(s.g().PlayerAreas().size(), 3u);
    for (const RandomMapArea& a : s.g().PlayerAreas()) {
        EXPECT_EQ(a.m_Texture, "Gras");
        EXPECT_EQ(a.m_Id, 5);
    }
    // The placement after the player block shows that making the copies does not disturb the
    // reading that follows, and that an empty block still counts.
    ASSERT_EQ(s.g().Placements().size(), 1u);
    EXPECT_EQ(s.g().Placements()[0].m_ObjectName, "Niemand");
}

TEST(RandomMapScript, AnUnclosedBlockEndsWithItsFile)
{
    Script s;
    ASSERT_TRUE(s.Read("#Texture Gras\n{\nHEIGHT 5.5\nGUID 7001\nGUID 4294967295\nGUID 4294967296\nGUID -1\n"));
    ASSERT_EQ(s.g().Textures().size(), 1u);
    EXPECT_FLOAT_EQ(s.g().Textures()[0].m_Height, 5.5f);
    // 4294967295 is the largest 32-bit value and is kept. 4294967296 and -1 do not fit and are
    // skipped without failing the script.
    EXPECT_EQ(s.g().Textures()[0].m_Guids, (std::vector<uint32_t>{7001u, 4294967295u}));
}

// Limits apply to the amounts after scaling: 4000 clumps for the default two players become 8000.
// Placements are judged by their product too, 1000 x 1000 objects here.
TEST(RandomMapScript, ScriptsAskingBeyondTheLimitsAreRefusedWithALogLine)
{
    struct Row {
        const char* name;
        std::string text;
    } rows[] = {
        {"area id of the outside mark", "create_LandArea\n{\nID 255\n}\n"},
        {"too many clumps", "create_TerrainArea\n{\nnumClumps 5000\n}\n"},
        {"scaled clumps beyond the limit", "create_TerrainArea\n{\nnumClumps 4000\nScaleToPlayers\n}\n"},
        {"negative tiles", "create_LandArea\n{\nnumTiles -1\n}\n"},
        {"border beyond 100 percent", "create_LandArea\n{\nLeftBorder 101\n}\n"},
        {"avoidance square too wide", "create_LandArea\n{\nAvoidOther 100\n}\n"},
        {"too many objects in one placement", "place_Object Baum\n{\nnumber 1000\nnumGroups 1000\n}\n"},
        {"farthest distance below the nearest", "place_Object Baum\n{\nminDistToPlayers 5\nmaxDistToPlayers 2\n}\n"},
        {"smoothing passes", "SmoothFactor 1000\n"},
        {"building lot", "BuildinglotXSize 100\n"},
        {"connection radius", "connect_Players\n{\nradius 1000\n}\n"},
        {"too many GUIDs", [] {
             std::string t = "#Object Baum\n{\n";
             for (int i = 0; i < 65; ++i)
                 t += "GUID " + std::to_string(i) + "\n";
             return t + "}\n";
         }()},
        {"too many textures", [] {
             std::string t;
             for (int i = 0; i < 257; ++i)
                 t += "#Texture T" + std::to_string(i) + "\n{\n}\n";
             return t;
         }()},
    };
    for (const Row& row : rows) {
        // A new capture per row, so that a refusal logged by an earlier row cannot satisfy this
        // one.
        LogCapture log;
        Script s;
        EXPECT_FALSE(s.Read(row.text)) << row.name;
        EXPECT_TRUE(s.g().WasRefused()) << row.name;
        EXPECT_TRUE(log.Contains("Skript abgewiesen")) << row.name;
    }
}

TEST(RandomMapScript, AMapBeyondTheSizeLimitsIsRefused)
{
    for (int32_t size : {8, 1024}) {
        LogCapture log;
        Script s(size);
        EXPECT_FALSE(s.Read("SmoothFactor 2\n")) << size;
        EXPECT_TRUE(log.Contains("Skript abgewiesen")) << size;
    }
}

TEST(RandomMapScript, IncludesAreReadBesideTheMainScriptAndACycleIsRefused)
{
    GameFolder folder("RandomMapScriptIncludes", false);
    ASSERT_TRUE(folder.Write("maps/main.rnd", "SmoothFactor 3\n#include \"teil.inc\"\n"));
    // The missing nested include must not fail the read: main.rnd is still expected to succeed.
    ASSERT_TRUE(folder.Write("maps/teil.inc", "SmoothFactor 7\n#include \"fehlt.inc\"\n"));
    ASSERT_TRUE(folder.Write("maps/sub/teil.inc", "SmoothFactor 5\n"));
    ASSERT_TRUE(folder.Write("maps/kreis.rnd", "#include \"kreis.rnd\"\n"));
    ASSERT_TRUE(folder.Write("maps/schraeg.rnd", "#include \"sub/teil.inc\"\n"));
    // Backslashes keep the path from being cut as a comment, so the line gets as far as the check
    // on climbing out.
    ASSERT_TRUE(folder.Write("maps/hinaus.rnd", "#include \"..\\..\\main.rnd\"\n"));
    {
        Script s;
        ASSERT_TRUE(s.map.Generator().ReadScript(std::string("maps/main.rnd"), 2, 1, ""));
        EXPECT_EQ(s.g().SmoothFactor(), 7) << "the included file is read where it is named";
    }
    {
        LogCapture log;
        Script s;
        // A script including itself is stopped by the depth limit of 8, and the failure reaches
        // the outermost call.
        EXPECT_FALSE(s.map.Generator().ReadScript(std::string("maps/kreis.rnd"), 2, 1, ""));
        EXPECT_TRUE(log.Contains("#include mehr als 8 Ebenen tief, Skript abgewiesen"));
    }
    {
        // A "/" in the quoted path cuts the line: its quotes enclose nothing, nothing is loaded.
        Script s;
        ASSERT_TRUE(s.map.Generator().ReadScript(std::string("maps/schraeg.rnd"), 2, 1, ""));
        EXPECT_EQ(s.g().SmoothFactor(), 1);
    }
    {
        // A path that climbs out of the scripts' folder is not followed.
        Script s;
        ASSERT_TRUE(s.map.Generator().ReadScript(std::string("maps/hinaus.rnd"), 2, 1, ""));
        EXPECT_EQ(s.g().SmoothFactor(), 1);
    }
    Script missing;
    EXPECT_FALSE(missing.map.Generator().ReadScript(std::string("maps/nichts.rnd"), 2, 1, ""));
    // A missing main script also returns false, but WasRefused stays false, which lets a caller
    // tell it from a script over the limits.
    EXPECT_FALSE(missing.g().WasRefused());
}

TEST(RandomMapTypes, NameLinesPairWithTheValueLinesAfterThem)
{
    CRandomMapTypes types;
    // A name line sets the id for the values of its kind that follow, until the next name line
    // replaces it.
    types.LoadText("MSCRIPT VORHER\nMNAME 15470\nMSCRIPT MAP_A\nMSCRIPT MAP_B\nLNAME 15490\nLTYPE LAND_X \n"
                   "DNAME 15500\nDTYPE DAY_Y\nGNAME 15542\nGTYPE conquest\nNNAME 15120\nNTYPE german\nNTYPE German\n"
                   "unrelated line\n");
    ASSERT_EQ(types.MapOptions().size(), 3u);
    EXPECT_EQ(types.MapOptions()[0].m_NameId, 0) << "a value before any name line";
    EXPECT_EQ(types.MapOptions()[1].m_NameId, 15470);
    EXPECT_EQ(types.MapOptions()[2].m_NameId, 15470) << "two values after one name";
    EXPECT_EQ(types.GetMapValue(2), "MAP_B");
    EXPECT_EQ(types.GetMapValue(3), "");
    EXPECT_EQ(types.GetMapValue(-1), "");
    EXPECT_EQ(types.GetLValue(0), "LAND_X ") << "the rest of the line, untrimmed";
    EXPECT_EQ(types.GetGameType(0), 2);
    EXPECT_EQ(types.GetGameType(1), 0);
    EXPECT_EQ(types.GetGameTypeValue(0), "conquest");
    // The blank after LAND_X survives the joining; the script reader strips it when it splits the
    // defines.
    EXPECT_EQ(types.Defines(1, 0, 0), "MAP_A,LAND_X ,DAY_Y");
    std::vector<std::u16string> names;
    types.GetMapTexts(names, [](int32_t id) { return id == 15470 ? std::u16string(u"Flusstal") : std::u16string(u"?"); });
    EXPECT_EQ(names, (std::vector<std::u16string>{u"?", u"Flusstal", u"Flusstal"}));
    // The comparison is case-sensitive: "german" at index 0 is passed over for "German" at 1, and
    // "GERMAN" matches neither.
    EXPECT_EQ(types.FindNation("German"), 1);
    LogCapture log;
    EXPECT_EQ(types.FindNation("GERMAN"), -1);
    EXPECT_TRUE(log.Contains("no valid nationtag GERMAN"));
}

TEST(RandomMapTypes, TheDemoOptionsNameTheDemoScriptsDefines)
{
    GameFolder folder("RandomMapTypesDemo");
    CRandomMapTypes types;
    ASSERT_TRUE(types.Load());
    EXPECT_EQ(types.Defines(0, 0, 0), "MAP_FLUSSTAL,LAND_GREEN,DAY_NOON");
    // The three indices select independently from the map, land and day lists.
    EXPECT_EQ(types.Defines(2, 1, 1), "MAP_SEEN,LAND_ROCKY,DAY_EVENING");
    CRandomMapTypes none;
    EXPECT_FALSE(none.Load("data/gifcon/fehlt.ini"));
}
