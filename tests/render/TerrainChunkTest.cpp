// The chunk pictures of the terrain, computed on the processor: blending of the tile textures
// into the base texture, layer alpha maps and tile lists, and seamless chunk edges.
#include <gtest/gtest.h>

#include <map>

#include "TerrainTestSupport.h"
#include "render/terrain/Terrain.h"
#include "render/terrain/TerrainChunk.h"

namespace {

constexpr int32_t kRed = 7, kBlue = 8, kGreen = 9;

STerrainPicture Uniform(uint32_t colour)
{
    STerrainPicture p;
    p.m_Width = p.m_Height = 2;
    p.m_Texels.assign(4, colour);
    return p;
}

struct Source {
    std::map<int32_t, STerrainPicture> pictures;
    std::map<int32_t, int32_t> groups;
    STerrainTextureSource Get() const
    {
        STerrainTextureSource s;
        s.m_PictureOf = [this](int32_t guid) -> const STerrainPicture* {
            auto it = pictures.find(guid);
            return it == pictures.end() ? nullptr : &it->second;
        };
        s.m_GroupOf = [this](int32_t guid) {
            auto it = groups.find(guid);
            return it == groups.end() ? 0 : it->second;
        };
        return s;
    }
};

void Paint(CTerrain& terrain, int32_t guid, int x0, int z0, int x1, int z1)
{
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            terrain.GetTile(x, z)->m_TextureGUID = guid;
}

TEST(TerrainChunkPictures, OneTextureGivesThatTextureScaledDown)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 4, 10);
    Paint(terrain, kRed, 0, 0, 3, 3);
    Source source;
    // A 4 x 4 picture with a different texel everywhere; row 0 is its top.
    STerrainPicture picture;
    picture.m_Width = picture.m_Height = 4;
    for (uint32_t i = 0; i < 16; ++i)
        picture.m_Texels.push_back(0xFF000000u | (i * 16u) << 16 | (255u - i * 16u));
    source.pictures[kRed] = picture;
    std::vector<uint32_t> texels;
    ComputeChunkBaseTexels(terrain, 0, 0, 4, 4, source.Get(), texels);
    EXPECT_EQ(texels, picture.m_Texels);
}

TEST(TerrainChunkPictures, TexelBetweenTwoTexturesTakesBothWeights)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 4, 10);
    Paint(terrain, kRed, 0, 0, 1, 3);
    Paint(terrain, kBlue, 2, 0, 3, 3);
    Source source;
    source.pictures[kRed] = Uniform(0xFFFF0000u);
    source.pictures[kBlue] = Uniform(0xFF0000FFu);
    std::vector<uint32_t> texels;
    // 8 x 8 texels over 4 tiles: texel (4, 1) lies at tile units (2.0, 0.5), on the edge
    // between tiles 1 and 2 of the first row.
    ComputeChunkBaseTexels(terrain, 0, 0, 8, 8, source.Get(), texels);
    // Red: tiles (1, 0) at squared distance 0.25 and (1, 1) at 1.25. Blue: (2, 0) and (2, 1)
    // likewise, and (3, 0) at 2.25; (3, 1) at 3.25 is out of reach.
    const double f = 16.0 / 49.0;
    const double red = (1 - 0.25 * f) + (1 - 1.25 * f);
    const double blue = red + (1 - 2.25 * f);
    const uint32_t texel = texels[size_t(8 - 1 - 1) * 8 + 4];
    EXPECT_EQ((texel >> 16) & 0xFF, uint32_t(255.0 * red / (red + blue)));
    EXPECT_EQ(texel & 0xFF, uint32_t(255.0 * blue / (red + blue)));
    EXPECT_EQ((texel >> 8) & 0xFF, 0u);
    // Far inside the red half only red reaches.
    EXPECT_EQ(texels[size_t(8 - 1 - 4) * 8 + 0], 0xFFFF0000u);
}

TEST(TerrainChunkPictures, TexelsOutOfReachOfAnyTextureAreBlack)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 8, 10);
    Paint(terrain, kRed, 0, 0, 0, 0);
    Source source;
    source.pictures[kRed] = Uniform(0xFFFF0000u);
    std::vector<uint32_t> texels;
    ComputeChunkBaseTexels(terrain, 0, 0, 8, 8, source.Get(), texels);
    EXPECT_EQ(texels[size_t(8 - 1 - 0) * 8 + 0], 0xFFFF0000u);
    EXPECT_EQ(texels[size_t(8 - 1 - 7) * 8 + 7], 0xFF000000u);
}

TEST(TerrainChunkPictures, NeighbouringChunksShareTheirEdgeTexels)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 8, 10);
    terrain.SetDimensions(8, 8, 10, 10, 4, 1);
    Paint(terrain, kRed, 0, 0, 3, 3);
    Paint(terrain, kBlue, 4, 0, 7, 3);
    Paint(terrain, kGreen, 0, 4, 7, 7);
    Source source;
    source.pictures[kRed] = Uniform(0xFFFF0000u);
    source.pictures[kBlue] = Uniform(0xFF0000FFu);
    source.pictures[kGreen] = Uniform(0xFF00FF00u);
    const int b = 8;
    std::vector<STerrainChunk> chunks(4);
    for (int i = 0; i < 4; ++i) {
        chunks[size_t(i)].m_FirstX = (i % 2) * 4;
        chunks[size_t(i)].m_FirstZ = (i / 2) * 4;
        ComputeChunkBaseTexels(terrain, chunks[size_t(i)].m_FirstX, chunks[size_t(i)].m_FirstZ, b, b, source.Get(),
                               chunks[size_t(i)].m_BaseTexels);
    }
    StitchChunkEdges(chunks, 2, b, b, b, b);
    // A corner texel belongs to an x pair and a z pair and keeps the later average; the edges
    // between the corners match exactly.
    for (int r = 1; r < b - 1; ++r) {
        SCOPED_TRACE(r);
        // Along x: last column of the left chunk, first of the right.
        EXPECT_EQ(chunks[0].m_BaseTexels[size_t(r * b + b - 1)], chunks[1].m_BaseTexels[size_t(r * b)]);
        // Along z: first row of the lower chunk (its high-z edge), last row of the upper.
        EXPECT_EQ(chunks[0].m_BaseTexels[size_t(r)], chunks[2].m_BaseTexels[size_t((b - 1) * b + r)]);
    }
}

TEST(TerrainChunkPictures, LayersHaveAlphaMapsAndTileListsReachingOverOtherGroups)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 4, 10);
    Paint(terrain, kRed, 0, 0, 1, 3);
    Paint(terrain, kBlue, 2, 0, 3, 3);
    Source source;
    source.groups = {{kRed, 1}, {kBlue, 2}};
    std::vector<STerrainLayer> layers;
    ComputeChunkLayers(terrain, 0, 0, 8, 8, source.Get(), layers);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].m_GroupID, 1);
    EXPECT_EQ(layers[1].m_GroupID, 2);
    // Deep in the red half the red group has all the weight, the blue none.
    const size_t leftTexel = size_t(8 - 1 - 4) * 8 + 0;
    EXPECT_EQ(layers[0].m_Alpha[leftTexel], 15);
    EXPECT_EQ(layers[1].m_Alpha[leftTexel], 0);
    // The red texture is splatted on its own tiles (x 0..1) and on the blue tiles with red
    // within the four by four window x-2..x+1: the blue column x = 2 and x = 3.
    ASSERT_EQ(layers[0].m_Textures.size(), 1u);
    EXPECT_EQ(layers[0].m_Textures[0].m_Tiles.size(), 16u);
    // Blue reaches the red tiles with blue within x-2..x+1: only x = 1.
    ASSERT_EQ(layers[1].m_Textures.size(), 1u);
    std::vector<int32_t> expected;
    for (int k = 4; k < 16; ++k)
        expected.push_back(k);
    EXPECT_EQ(layers[1].m_Textures[0].m_Tiles, expected);
}

TEST(TerrainChunkPictures, GroupZeroCoversEverythingWithFullAlpha)
{
    CTerrain terrain(true);
    terraintest::MakeFlat(terrain, 4, 10);
    Paint(terrain, kRed, 0, 0, 3, 3);
    Source source;
    std::vector<STerrainLayer> layers;
    ComputeChunkLayers(terrain, 0, 0, 4, 4, source.Get(), layers);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].m_GroupID, 0);
    for (uint8_t a : layers[0].m_Alpha)
        EXPECT_EQ(a, 15);
}

TEST(TerrainChunks, SimpleQualityHasSmallBaseTexturesAndNoLayers)
{
    for (bool layered : {false, true}) {
        SCOPED_TRACE(layered);
        CTerrain terrain(layered);
        terrain.SetDimensions(8, 8, 10, 10, 4, 2);
        Paint(terrain, kRed, 0, 0, 7, 7);
        terrain.BuildChunks(nullptr);
        ASSERT_EQ(terrain.GetChunks().size(), 4u);
        const STerrainChunk& last = terrain.GetChunks()[3];
        EXPECT_EQ(last.m_FirstX, 4);
        EXPECT_EQ(last.m_FirstZ, 4);
        EXPECT_EQ(last.m_BaseTexels.size(), size_t(TERRAIN_SIMPLE_BASE_TEXTURE_SIZE * TERRAIN_SIMPLE_BASE_TEXTURE_SIZE));
        // Tile k of the chunk is (firstX + k / 4, firstZ + k % 4), at x + z * 8.
        EXPECT_EQ(last.m_TileList[5], (4 + 1) + (4 + 1) * 8);
        EXPECT_EQ(last.m_TileList[3], 4 + (4 + 3) * 8);
        EXPECT_EQ(last.m_Layers.empty(), !layered);
        EXPECT_FALSE(terrain.GetQuadtree().IsEmpty());
    }
}

TEST(TerrainChunks, ANewGridDropsTheChunksOfTheOldOne)
{
    CTerrain terrain(true);
    terrain.SetDimensions(8, 8, 10, 10, 4, 2);
    Paint(terrain, kRed, 0, 0, 7, 7);
    terrain.BuildChunks(nullptr);
    ASSERT_EQ(terrain.GetChunks().size(), 4u);
    // The old chunks' tile lists reach tile 63, which a 4 x 4 grid no longer has.
    terrain.SetDimensions(4, 4, 10, 10, 4, 2);
    EXPECT_TRUE(terrain.GetChunks().empty());
    terrain.BuildChunks(nullptr);
    ASSERT_EQ(terrain.GetChunks().size(), 1u);
    for (int32_t tile : terrain.GetChunks()[0].m_TileList)
        EXPECT_LT(tile, 16);
}

}  // namespace
