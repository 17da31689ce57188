// Skinned batches drawn by index: which corners are shared, what the indices give back, where
// the 16-bit indices end, and which vertex programs need every face's own corners.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/models/SkinIndexing.h"
#include "support/TestPaths.h"

namespace {

// Corners of 8 bytes: the first 4 are compared (a, b, c, d), the last 4 stand for the face normal.
std::vector<uint8_t> Corners(const std::vector<std::string>& compared, uint8_t faceNormal = 0)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < compared.size(); ++i) {
        for (int j = 0; j < 4; ++j)
            bytes.push_back(uint8_t(compared[i][size_t(j)]));
        for (int j = 0; j < 4; ++j)
            bytes.push_back(uint8_t(faceNormal + i));
    }
    return bytes;
}

}  // namespace

TEST(SkinIndexing, CornersEqualButForTheFaceNormalAreOneAndTheIndicesGiveEveryCornerBack)
{
    const struct {
        const char* name;
        std::vector<std::string> corners;
        int32_t distinct;
    } cases[] = {
        {"two faces sharing an edge", {"aaaa", "bbbb", "cccc", "cccc", "bbbb", "dddd"}, 4},
        {"a face of one point three times", {"aaaa", "aaaa", "aaaa"}, 1},
        {"no shared corner", {"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff"}, 6},
        {"one byte apart in the compared part", {"aaaa", "aaab", "aaba", "abaa", "baaa", "aaaa"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> corners = Corners(c.corners);
        // What an earlier batch left in the lists stays; the new indices count from the batch.
        std::vector<uint8_t> vertices(16, 0xEE);
        std::vector<uint16_t> indices = {7, 7};
        const int32_t count = int32_t(c.corners.size());
        ASSERT_EQ(AppendIndexedSkinBatch(corners.data(), count, 8, 4, vertices, indices), c.distinct);
        ASSERT_EQ(vertices.size(), 16 + size_t(c.distinct) * 8);
        ASSERT_EQ(indices.size(), 2 + size_t(count));
        EXPECT_EQ(std::vector<uint8_t>(vertices.begin(), vertices.begin() + 16), std::vector<uint8_t>(16, 0xEE));
        EXPECT_EQ(indices[0], 7);
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t index = indices[2 + size_t(i)];
            ASSERT_LT(index, c.distinct) << i;
            const uint8_t* shared = vertices.data() + 16 + size_t(index) * 8;
            EXPECT_EQ(std::memcmp(shared, corners.data() + size_t(i) * 8, 4), 0) << i;
        }
        // The first corner of each kind is the one kept, face normal and all.
        EXPECT_EQ(std::memcmp(vertices.data() + 16, corners.data(), 8), 0);
    }
}

TEST(SkinIndexing, ABatchBeyondSixteenBitIndicesIsLeftUnindexedAndAddsNothing)
{
    const int32_t count = 0x10001;
    std::vector<uint8_t> corners(size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(corners.data() + size_t(i) * 4, &i, 4);
    std::vector<uint8_t> vertices = {1, 2, 3, 4};
    std::vector<uint16_t> indices = {9};
    EXPECT_EQ(AppendIndexedSkinBatch(corners.data(), count, 4, 4, vertices, indices), 0);
    EXPECT_EQ(vertices, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(indices, (std::vector<uint16_t>{9}));
    // One corner fewer fits: 65,536 distinct corners, the last at index 0xFFFF.
    EXPECT_EQ(AppendIndexedSkinBatch(corners.data(), count - 1, 4, 4, vertices, indices), 0x10000);
    EXPECT_EQ(indices.back(), 0xFFFF);
    EXPECT_EQ(AppendIndexedSkinBatch(nullptr, 3, 4, 4, vertices, indices), 0);
    EXPECT_EQ(AppendIndexedSkinBatch(corners.data(), 3, 4, 8, vertices, indices), 0);
}

TEST(SkinIndexing, AProgramReadsTheFaceNormalOnlyWhereAnInstructionNamesV5)
{
    const struct {
        const char* text;
        bool reads;
    } cases[] = {
        {"vs.1.1\nmov r0, v5\n", true},
        {"vs.1.1\ndp3 r1.x, V5.xyz, c1\n", true},
        {"vs.1.1\nmul r0, v3, v5.x", true},
        {"vs.1.1\n; v5 face normal\nmov r0, v3\n", false},
        {"vs.1.1\nmov r0, v3 // v5 unused\n", false},
        {"vs.1.1\nmov r0, c[a0.x + 5]\n", false},
        {"vs.1.1\nmov r0, v50\nmov r1, rv5\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VertexProgramReadsFaceNormal(c.text), c.reads) << c.text;
}

TEST(SkinIndexing, NoSkinningProgramOfTheDemoDataReadsTheFaceNormal)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KORVANTH_SOURCE_DIR) / "data" / "shader";
    int programs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".vsh")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(VertexProgramReadsFaceNormal(text.str())) << entry.path();
        ++programs;
    }
    EXPECT_GE(programs, 12);
}
