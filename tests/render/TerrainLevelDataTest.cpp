/*
 * Feeds level text and binary side files to the terrain and checks both what is read and what is
 * refused. The block comes first because it sets the size of the grid; the height map then fills
 * the vertices, and reading the tile map computes the tile normals from those heights.
 * LoadLevelTerrain runs this whole sequence for a level on disk, while the earlier tests take its
 * steps one by one. A refused input returns false, logs one error and leaves the terrain
 * unchanged, so the tests for it compare with a known state from before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "TerrainTestSupport.h"
#include "core/EngineFile.h"
#include "render/terrain/TerrainLevelLoader.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

using namespace terraintest;

namespace {

// A sound block; overrides replace a keyword's whole line (an empty text drops it).
std::string Block(const std::map<std::string, std::string>& overrides = {})
{
    // Only keywords in this table are looked up in the overrides; one that is missing here is
    // ignored without a word, and the test would run on the unchanged block.
    const std::pair<const char*, const char*> lines[] = {
        {"TERRAIN_DIM_X", "8"},         {"TERRAIN_DIM_Z", "8"},          {"TERRAIN_SIZE_X", "64"},
        {"TERRAIN_SIZE_Z", "64"},       {"LIGHT_POSITION", "0 1 0"},     {"LIGHT_COLOR", "255 255 255"},
        {"LIGHT_INTENSITY", "100"},     {"WATER_LEVEL", "-4.5"},         {"WATER_MAXDEPTH", "100"},
        {"PATH_NORMAL", "0.9"},         {"BUILD_AREA_NORMAL", "0.95"},   {"CHUNK_SIZE", "4"},
        {"TEXTURE_BASE_XSIZE", "64"},   {"TEXTURE_BASE_YSIZE", "64"},    {"TEXTURE_ALPHA_XSIZE", "32"},
        {"TEXTURE_ALPHA_YSIZE", "32"},  {"TEXTURE_TILING", "4"},
    };
    std::string text;
    for (const auto& [keyword, value] : lines) {
        // An override is the whole line with its keyword, not just the value. That lets a case
        // repeat a keyword, put a comment line before it or add a remark behind it.
        auto it = overrides.find(keyword);
        if (it == overrides.end())
            text += std::string("\t") + keyword + " " + value + "\n";
        else if (!it->second.empty())
            text += it->second + "\n";
    }
    // The brace ends the block; what a test appends after it must not be read.
    return text + "}\n";
}

TEST(TerrainBlock, ReadsEveryKeywordAndBuildsTheFlatGrid)
{
    CTerrain terrain(true);
    // Three things the reader has to skip: a remark after a semicolon, a line starting with
    // slashes, and a keyword behind the closing brace. If one of them were read, DIM_X would not
    // be 8 or the water depth not 50.
    const std::string text = Block({{"TERRAIN_DIM_X", "TERRAIN_DIM_X 8 ; tiles along x"},
                                    {"LIGHT_COLOR", "LIGHT_COLOR 10 20 300"},
                                    {"WATER_MAXDEPTH", "// WATER_MAXDEPTH 5\nWATER_MAXDEPTH 50"}}) +
                             "TERRAIN_DIM_X 99\n";  // after the end: not read
    ASSERT_TRUE(ReadBlock(terrain, text));
    const STerrainDescription& d = terrain.GetDescription();
    EXPECT_EQ(d.m_DimX, 8);
    EXPECT_EQ(d.m_DimZ, 8);
    EXPECT_EQ(d.m_SizeX, 64);
    EXPECT_EQ(d.m_ChunkSize, 4);
    EXPECT_EQ(d.m_BaseTextureXSize, 64);
    EXPECT_EQ(d.m_AlphaTextureYSize, 32);
    EXPECT_EQ(d.m_TextureTiling, 4);
    // 0.9 * 4096 = 3686.4, cut to 3686.
    EXPECT_EQ(d.m_PathNormal, 3686);
    EXPECT_EQ(d.m_BuildAreaNormal, FloatToFixed(0.95f));
    // Red in bits 0-7, each value cut to 8 bits.
    EXPECT_EQ(terrain.GetLight().Color, 10u | 20u << 8 | (300u & 0xFF) << 16);
    EXPECT_EQ(terrain.GetWater().m_Level, -4.5f);
    EXPECT_EQ(terrain.GetWater().m_MaxDepth, 50);
    // 8 x 8 tiles need 9 x 9 = 81 vertices.
    EXPECT_EQ(terrain.Vertices().size(), 81u);
    EXPECT_EQ(terrain.Tiles().size(), 64u);
    EXPECT_EQ(terrain.GetVertex(8, 8)->m_Position, Vector3(512.0f, 0.0f, 512.0f));
}

TEST(TerrainBlock, QualityNormalsAndRepeatedKeywords)
{
    CTerrain simple(false);
    // An alpha map size of 0 is accepted here because this quality has no alpha maps; the layered
    // quality refuses the same line. BUILD_AREA_NORMAL 0.5 would be 2048, below the path
    // threshold, and CHUNK_SIZE is given twice.
    ASSERT_TRUE(ReadBlock(simple, Block({{"BUILD_AREA_NORMAL", "BUILD_AREA_NORMAL 0.5"},
                                         {"TEXTURE_ALPHA_XSIZE", "TEXTURE_ALPHA_XSIZE 0"},
                                         {"CHUNK_SIZE", "CHUNK_SIZE 2\nCHUNK_SIZE 8"}})));
    // The simple quality draws 32 x 32 base textures and no alpha maps.
    EXPECT_EQ(simple.GetDescription().m_BaseTextureXSize, 32);
    EXPECT_EQ(simple.GetDescription().m_BaseTextureYSize, 32);
    // The building threshold is never below the walking one.
    EXPECT_EQ(simple.GetDescription().m_BuildAreaNormal, 3686);
    // The later of two equal keywords counts: 8 rather than 2, so one chunk covers the 8 x 8
    // tiles.
    EXPECT_EQ(simple.GetChunkSize(), 8);
    EXPECT_EQ(simple.GetChunkCount(), 1);

    // Chunks cover whole multiples of CHUNK_SIZE only.
    CTerrain odd(true);
    ASSERT_TRUE(ReadBlock(odd, Block({{"TERRAIN_DIM_X", "TERRAIN_DIM_X 10"},
                                      {"TERRAIN_DIM_Z", "TERRAIN_DIM_Z 10"},
                                      {"CHUNK_SIZE", "CHUNK_SIZE 4"}})));
    // 10 / 4 leaves 2 chunks per side, 4 together; the last two rows and columns of tiles belong
    // to none.
    EXPECT_EQ(odd.GetChunkCount(), 4);
}

// One damaged block and a part of the single log line it must cause, as a rule the keyword with
// the refused value.
struct BadBlockCase {
    const char* what;
    std::map<std::string, std::string> overrides;
    const char* logPart;
    bool fresh = false;  // on a new terrain rather than over a loaded level
};

// Levels may be downloaded: each of these refuses the block with one log line and leaves
// the terrain as it was.
TEST(TerrainBlock, BadBlocksAreRefusedAndChangeNothing)
{
    // A missing keyword counts as 0 on a new terrain, which is why that case runs fresh. The
    // number beyond 32 bits must be reported as unreadable instead of wrapping round to some valid
    // size, and nan and infinity are refused for the float values.
    const BadBlockCase cases[] = {
        {"no TERRAIN_DIM_X", {{"TERRAIN_DIM_X", ""}}, "TERRAIN_DIM_X 0", true},
        {"TERRAIN_DIM_X 0", {{"TERRAIN_DIM_X", "TERRAIN_DIM_X 0"}}, "TERRAIN_DIM_X 0"},
        {"map too large", {{"TERRAIN_DIM_X", "TERRAIN_DIM_X 2048"}, {"TERRAIN_DIM_Z", "TERRAIN_DIM_Z 2048"}},
         "TERRAIN_DIM_X 2048"},
        {"negative TERRAIN_DIM_Z", {{"TERRAIN_DIM_Z", "TERRAIN_DIM_Z -8"}}, "TERRAIN_DIM_Z -8"},
        {"not square", {{"TERRAIN_DIM_Z", "TERRAIN_DIM_Z 16"}}, "verschieden"},
        {"beyond 32 bits", {{"TERRAIN_DIM_X", "TERRAIN_DIM_X 99999999999"}}, "TERRAIN_DIM_X ist keine"},
        {"TERRAIN_SIZE_X 0", {{"TERRAIN_SIZE_X", "TERRAIN_SIZE_X 0"}}, "TERRAIN_SIZE_X 0"},
        {"TERRAIN_SIZE_Z too large", {{"TERRAIN_SIZE_Z", "TERRAIN_SIZE_Z 100000"}}, "TERRAIN_SIZE_Z 100000"},
        {"CHUNK_SIZE 0", {{"CHUNK_SIZE", "CHUNK_SIZE 0"}}, "CHUNK_SIZE 0"},
        {"CHUNK_SIZE 256", {{"CHUNK_SIZE", "CHUNK_SIZE 256"}}, "CHUNK_SIZE 256"},
        {"TEXTURE_TILING 0", {{"TEXTURE_TILING", "TEXTURE_TILING 0"}}, "TEXTURE_TILING 0"},
        {"base texture 0", {{"TEXTURE_BASE_YSIZE", "TEXTURE_BASE_YSIZE 0"}}, "TEXTURE_BASE_YSIZE 0"},
        {"alpha map 0 in layered quality", {{"TEXTURE_ALPHA_XSIZE", "TEXTURE_ALPHA_XSIZE 0"}},
         "TEXTURE_ALPHA_XSIZE 0"},
        {"water level not a number", {{"WATER_LEVEL", "WATER_LEVEL nan"}}, "WATER_LEVEL ist keine"},
        {"light position infinite", {{"LIGHT_POSITION", "LIGHT_POSITION 0 inf 0"}}, "LIGHT_POSITION ist keine"},
        {"path normal infinite", {{"PATH_NORMAL", "PATH_NORMAL -infinity"}}, "PATH_NORMAL ist keine"},
    };
    for (const BadBlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTerrain terrain(true);
        if (!c.fresh) {
            // A 4 x 4 level is loaded first, a different size from the 8 x 8 of the bad block, so
            // that a half applied block shows in the dimensions or in the 5 x 5 = 25 vertices.
            ASSERT_TRUE(ReadBlock(terrain, Block({{"TERRAIN_DIM_X", "TERRAIN_DIM_X 4"}, {"TERRAIN_DIM_Z", "TERRAIN_DIM_Z 4"}})));
        }
        // Created after the good block so that the count covers the refused one alone.
        LogCapture log;
        EXPECT_FALSE(ReadBlock(terrain, Block(c.overrides)));
        // An ASSERT, because the next check reads Texts()[0] and needs that entry to exist.
        ASSERT_EQ(log.ErrorCount(), 1u);
        EXPECT_TRUE(log.Contains(c.logPart)) << log.Texts()[0];
        EXPECT_EQ(terrain.GetDimX(), c.fresh ? 0 : 4);
        EXPECT_EQ(terrain.Vertices().size(), c.fresh ? 0u : 25u);
    }
}

// A water depth no map has still reads (the water is drawn in one colour), with a log line.
TEST(TerrainBlock, WaterDepthsNoMapHasAreLogged)
{
    struct Case {
        const char* value;
        bool logged;
    };
    // Both ends of the 32 bit range are included. A logged depth still lets the block through,
    // unlike the sizes in the test before.
    const Case cases[] = {{"150", false}, {"1", false}, {"0", true}, {"-2147483648", true}, {"2147483647", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CTerrain terrain(true);
        LogCapture log;
        EXPECT_TRUE(ReadBlock(terrain, Block({{"WATER_MAXDEPTH", std::string("WATER_MAXDEPTH ") + c.value}})));
        // Looks for the message with this very value instead of counting lines, so that another
        // message cannot pass for it.
        EXPECT_EQ(log.Contains(std::string("WATER_MAXDEPTH ") + c.value + " ist ung"), c.logged) << log.All();
    }
}

class TerrainFiles : public ::testing::Test {
protected:
    // Puts the water at 0 instead of the usual -4.5, so that a vertex's depth is simply its
    // negative height.
    void SetUp() override { ASSERT_TRUE(ReadBlock(terrain, Block({{"WATER_LEVEL", "WATER_LEVEL 0"}}))); }
    CTerrain terrain{true};
};

TEST_F(TerrainFiles, HeightMapFillsTheGridAndTheWaterAlpha)
{
    // One vertex lies 25 below the water, the others at their x index. As x and z of that vertex
    // differ, swapped axes in the file would show.
    std::string file = HeightMapFile(8, 64, [](int x, int z) { return x == 3 && z == 2 ? -25.0f : float(x); });
    file += "trailing bytes are not read";
    ASSERT_TRUE(ReadHeights(terrain, file));
    const STerrainVertex& v = *terrain.GetVertex(3, 2);
    EXPECT_EQ(v.m_Position, Vector3(192.0f, -25.0f, 128.0f));
    EXPECT_EQ(v.m_Kept[0], 3);
    EXPECT_EQ(v.m_Kept[1], 2);
    EXPECT_EQ(v.m_ColorGUID, -1);
    // 25 units under water of depth 100: sqrt(0.25) * 255 = 127.5.
    EXPECT_EQ(v.m_WaterAlpha, 127);
    // This vertex is 4 units above the water and inside the grid: no alpha, no border.
    EXPECT_EQ(terrain.GetVertex(4, 2)->m_WaterAlpha, 0);
    EXPECT_EQ(terrain.GetVertex(4, 2)->m_IsBorder, 0);
    // Border vertices have 0 or 8 as an index on either axis; the three checks take the low x,
    // high x and high z edge.
    EXPECT_EQ(terrain.GetVertex(0, 5)->m_IsBorder, 1);
    EXPECT_EQ(terrain.GetVertex(8, 5)->m_IsBorder, 1);
    EXPECT_EQ(terrain.GetVertex(5, 8)->m_IsBorder, 1);
}

TEST_F(TerrainFiles, TileMapLoadsEachTextureOnceAndComputesNormals)
{
    FakeCatalog catalog;
    catalog.AddTexture(7);
    // Textures are fetched while the tile map is read, so the catalogue has to be set before
    // ReadTiles.
    terrain.SetCatalog(&catalog);
    // The heights go in before the tiles because ReadTiles computes the normals from them. Rising
    // 64 per tile of 64 gives the 45 degrees expected below.
    ASSERT_TRUE(ReadHeights(terrain, HeightMapFile(8, 64, [](int x, int) { return float(x * 64); })));
    std::vector<int32_t> guids(64, 7);
    // Entry 5 is tile (5, 0), as tiles are stored row by row along x. An unknown texture is no
    // error: the tile keeps its GUID and has a null texture.
    guids[5] = 9;  // not in the catalogue
    ASSERT_TRUE(ReadTiles(terrain, TileMapFile(guids)));
    EXPECT_EQ(terrain.GetTile(0, 0)->m_pTexture, catalog.textures[7]);
    EXPECT_EQ(terrain.GetTile(5, 0)->m_pTexture, nullptr);
    EXPECT_EQ(terrain.GetTile(5, 0)->m_TextureGUID, 9);
    // 63 tiles use the texture, yet the terrain holds one reference to it, not one per tile.
    EXPECT_EQ(catalog.references[catalog.textures[7]], 1);
    // A 45 degree slope along x: both triangles lean the same way.
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(terrain.GetTile(2, 2)->m_Normal1.x, s, 1e-6);
    EXPECT_NEAR(terrain.GetTile(2, 2)->m_Normal1.y, -s, 1e-6);
    EXPECT_NEAR(terrain.GetTile(2, 2)->m_Normal2.x, s, 1e-6);
    // Reading again gives the old reference back before taking a new one.
    ASSERT_TRUE(ReadTiles(terrain, TileMapFile(guids)));
    EXPECT_EQ(catalog.references[catalog.textures[7]], 1);
    // The catalogue is a local of this test and is destroyed before the fixture's terrain, whose
    // destructor must not reach it any more.
    terrain.SetCatalog(nullptr);
    {
        CTerrain owner(true);
        owner.SetCatalog(&catalog);
        ASSERT_TRUE(ReadBlock(owner, Block()));
        ASSERT_TRUE(ReadTiles(owner, TileMapFile(guids)));
        // The fixture's terrain still has its reference after being detached, so the second one
        // makes two. The end of the scope destroys owner, which gives its own back.
        EXPECT_EQ(catalog.references[catalog.textures[7]], 2);
    }
    EXPECT_EQ(catalog.references[catalog.textures[7]], 1);
}

struct BadFileCase {
    const char* what;
    std::string bytes;
    const char* logPart;
};

TEST_F(TerrainFiles, BadHeightAndTileMapsAreRefusedAndChangeNothing)
{
    const std::string good = HeightMapFile(8, 64, [](int, int) { return 3.0f; });
    // Overwrites four bytes of the good file and keeps its length, so the damaged file passes the
    // size check and fails on the value.
    auto withFloat = [&](size_t offset, float value) {
        std::string bytes = good;
        std::string f;
        PutFloat(f, value);
        bytes.replace(offset, 4, f);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A record has 36 bytes, and 81 of them make 2916. The height is the second float, so 40 * 36
    // + 4 is the height of record 40, vertex (4, 4), and record 80 is the last one. 3.0e38 is
    // still a finite float, but the difference of two such heights with opposite signs overflows
    // to infinity; a test for finite values alone would let it in.
    const BadFileCase heightCases[] = {
        {"empty", "", "0 Bytes statt 2916"},
        {"one byte short", good.substr(0, good.size() - 1), "2915 Bytes statt 2916"},
        {"one record short", good.substr(0, good.size() - 36), "2880 Bytes statt 2916"},
        {"height not a number", withFloat(40 * 36 + 4, nan), "Punkt 40 hat keine endliche"},
        {"height infinite", withFloat(80 * 36 + 4, -inf), "Punkt 80 hat keine endliche"},
        {"x infinite", withFloat(0, inf), "Punkt 0 hat keine endliche"},
        {"height near the float limit", withFloat(40 * 36 + 4, 3.0e38f), "Punkt 40 liegt bei"},
        {"height near the negative float limit", withFloat(41 * 36 + 4, -3.0e38f), "Punkt 41 liegt bei"},
    };
    for (const BadFileCase& c : heightCases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(ReadHeights(terrain, c.bytes));
        ASSERT_EQ(log.ErrorCount(), 1u);
        EXPECT_TRUE(log.Contains(c.logPart)) << log.Texts()[0];
        // The good file has 3 at every vertex. With the fault in record 80 the 80 records before
        // it are valid, so a reader that stored them while checking would leave 3 here instead of
        // 0.
        EXPECT_EQ(terrain.GetVertex(4, 4)->m_Position.y, 0.0f);
    }

    const std::string tiles = TileMapFile(std::vector<int32_t>(64, 3));
    // 64 tiles of 4 bytes make 256.
    const BadFileCase tileCases[] = {
        {"empty", "", "0 Bytes statt 256"},
        {"one byte short", tiles.substr(0, 255), "255 Bytes statt 256"},
    };
    for (const BadFileCase& c : tileCases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(ReadTiles(terrain, c.bytes));
        ASSERT_EQ(log.ErrorCount(), 1u);
        EXPECT_TRUE(log.Contains(c.logPart)) << log.Texts()[0];
        EXPECT_EQ(terrain.GetTile(1, 1)->m_TextureGUID, -1);
    }

    // Without a block there is no grid to fill.
    CTerrain fresh(true);
    // Both maps are well formed here; they are refused because the terrain has no dimensions yet,
    // with one error each.
    LogCapture log;
    EXPECT_FALSE(ReadHeights(fresh, good));
    EXPECT_FALSE(ReadTiles(fresh, tiles));
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("noch kein Gitter"));
}

// Stands in for the game map: keeps the arguments of the last SetUpMap and counts the refreshes,
// so that a test can tell that the loader called both.
class RecordingHost : public ITerrainLevelHost {
public:
    std::vector<int> setUp;
    int refreshes = 0;
    void SetUpMap(int dimX, int dimZ, int x, int y, int z) override { setUp = {dimX, dimZ, x, y, z}; }
    void RefreshMapCells(const CTerrain&) override { ++refreshes; }
};

TEST(TerrainLevel, BuildSequenceReadsTheSideFilesBesideTheLevel)
{
    ScratchFolder folder("terrain_level");
    // TERRAIN_SIZE_Z differs from the x size so that the host's arguments show which of the two
    // became the height unit.
    ASSERT_TRUE(folder.Write("ring.lvl", "[TERRAIN]\n" + Block({{"TERRAIN_SIZE_Z", "TERRAIN_SIZE_Z 48"}})));
    ASSERT_TRUE(folder.Write("ring.hlm", HeightMapFile(8, 64, [](int x, int z) { return float(x + z); })));
    ASSERT_TRUE(folder.Write("ring.tlm", TileMapFile(std::vector<int32_t>(64, 2))));
    EXPECT_EQ(TerrainSidePath(folder.File("ring.lvl"), ".hlm"), folder.File("ring.hlm"));
    // The extension is looked for in the file name alone: the dot in the folder name must not cut
    // the path to "maps".
    EXPECT_EQ(TerrainSidePath("maps.v2/ring", ".tlm"), "maps.v2/ring.tlm");

    CEngineFile level;
    ASSERT_TRUE(level.Open(folder.File("ring.lvl")));
    std::string header;
    // LoadLevelTerrain starts at the first keyword, so the section header has to be consumed
    // before the call. The two levels further down are written without a header and go in
    // directly.
    ASSERT_TRUE(level.ReadLine(header));
    CTerrain terrain(true);
    RecordingHost host;
    ASSERT_TRUE(LoadLevelTerrain(terrain, level, folder.File("ring.lvl"), &host));
    // The height unit of a cell is the tile's x size.
    EXPECT_EQ(host.setUp, (std::vector<int>{8, 8, 64, 64, 48}));
    EXPECT_EQ(host.refreshes, 1);
    // 3 + 4 = 7 from the height map. The checks after it cover the later steps: tiles, quadtree
    // and light.
    EXPECT_EQ(terrain.GetVertex(3, 4)->m_Position.y, 7.0f);
    EXPECT_EQ(terrain.GetTile(7, 7)->m_TextureGUID, 2);
    EXPECT_FALSE(terrain.GetQuadtree().IsEmpty());
    EXPECT_NE(terrain.GetVertex(3, 4)->m_LitColor, TERRAIN_UNLIT_COLOR);

    // Without side files the flat grid stays; a short one refuses the level.
    ASSERT_TRUE(folder.Write("flat.lvl", Block()));
    CEngineFile flat;
    ASSERT_TRUE(flat.Open(folder.File("flat.lvl")));
    CTerrain flatTerrain(true);
    // The host is optional; with null the terrain is loaded all the same.
    ASSERT_TRUE(LoadLevelTerrain(flatTerrain, flat, folder.File("flat.lvl"), nullptr));
    EXPECT_EQ(flatTerrain.GetVertex(3, 4)->m_Position.y, 0.0f);

    ASSERT_TRUE(folder.Write("short.lvl", Block()));
    ASSERT_TRUE(folder.Write("short.hlm", "tiny"));
    CEngineFile shortLevel;
    ASSERT_TRUE(shortLevel.Open(folder.File("short.lvl")));
    CTerrain shortTerrain(true);
    LogCapture log;
    EXPECT_FALSE(LoadLevelTerrain(shortTerrain, shortLevel, folder.File("short.lvl"), &host));
    EXPECT_TRUE(log.Contains("4 Bytes statt"));
}

// A map longer than its grid was made for another level: what fits is read, the rest is logged.
TEST(TerrainLevel, MapsLongerThanTheGridAreReadWithALogLine)
{
    const std::string heights = HeightMapFile(8, 64, [](int x, int z) { return float(x + z); });
    const std::string tiles = TileMapFile(std::vector<int32_t>(64, 2));
    struct Case {
        const char* name;
        std::string hlm;
        std::string tlm;
        const char* log;  // null: read without a warning
    };
    // The expected texts are single bytes per character. A hex escape runs on as long as hex
    // digits follow, which works here because h, n and g are none; before a letter from a to f the
    // literal would have to be split.
    const Case cases[] = {
        {"both as long as the grid", heights, tiles, nullptr},
        {"heights twice as long", heights + heights, tiles, "H\xF6henkarte: l\xE4nger als die 81 Eintr\xE4ge"},
        {"tiles one byte longer", heights, tiles + "x", "Kachelkarte: l\xE4nger als die 64 Eintr\xE4ge"},
    };
    ScratchFolder folder("terrain_level_long");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round writes the level and both maps again under the same names, so nothing of the
        // previous case is left over.
        ASSERT_TRUE(folder.Write("long.lvl", Block()));
        ASSERT_TRUE(folder.Write("long.hlm", c.hlm));
        ASSERT_TRUE(folder.Write("long.tlm", c.tlm));
        CEngineFile level;
        ASSERT_TRUE(level.Open(folder.File("long.lvl")));
        CTerrain terrain(true);
        LogCapture log;
        ASSERT_TRUE(LoadLevelTerrain(terrain, level, folder.File("long.lvl"), nullptr)) << log.All();
        // An overlong map must still give the values of its leading part: 3 + 4 = 7, and GUID 2 in
        // the last tile.
        EXPECT_EQ(terrain.GetVertex(3, 4)->m_Position.y, 7.0f);
        EXPECT_EQ(terrain.GetTile(7, 7)->m_TextureGUID, 2);
        if (c.log)
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        else
            EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u) << log.All();
    }
}

}  // namespace
