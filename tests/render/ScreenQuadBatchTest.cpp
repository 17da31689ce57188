// Screen quads batched into runs of one texture and state: how runs split, that the vertices
// reach the draw as they were given, and the GUI's runs on a device.
#include "engine/device/ScreenQuadBatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/GuiDraw.h"
#include "gui/GuiTestSupport.h"
#include "platform/GfxDeviceBase.h"

namespace {

struct DrawnRun {
    IGfxTexture* texture;
    std::vector<ScreenVertex> vertices;
};

// Quad n: a small square at n * 10 with its own colour, so runs can be told apart.
void QuadStrip(int n, ScreenVertex out[4])
{
    const float x = float(n * 10), y = float(n * 3);
    const uint32_t colour = 0xFF000000u | uint32_t(n);
    out[0] = {x, y, 0.0f, 1.0f, colour, 0x11u, 0.0f, 0.0f};
    out[1] = {x, y + 8, 0.0f, 1.0f, colour, 0x22u, 0.0f, 0.5f};
    out[2] = {x + 8, y, 0.0f, 1.0f, colour, 0x33u, 0.25f, 0.0f};
    out[3] = {x + 8, y + 8, 0.0f, 1.0f, colour, 0x44u, 0.25f, 0.5f};
}

IGfxTexture* FakeTexture(int n)
{
    // Only compared, never used.
    static char slots[4];
    return n == 0 ? nullptr : reinterpret_cast<IGfxTexture*>(&slots[n]);
}

bool SameVertex(const ScreenVertex& a, const ScreenVertex& b)
{
    return std::memcmp(&a, &b, sizeof(ScreenVertex)) == 0;
}

TEST(ScreenQuadBatch, RunsEndWhereTextureOrStateChanges)
{
    struct Add {
        int texture;
        uint64_t state;
        bool flushBefore = false;
    };
    struct Row {
        const char* name;
        std::vector<Add> adds;
        std::vector<std::pair<int, uint32_t>> runs; // texture, quads
    };
    const Row rows[] = {
        {"nothing added draws nothing", {}, {}},
        {"one texture is one draw", {{1, 0}, {1, 0}, {1, 0}}, {{1, 3}}},
        {"texture change between two quads", {{1, 0}, {2, 0}}, {{1, 1}, {2, 1}}},
        {"back to the first texture keeps the order", {{1, 0}, {2, 0}, {1, 0}}, {{1, 1}, {2, 1}, {1, 1}}},
        {"state change with the same texture", {{1, 0}, {1, 0}, {1, 7}}, {{1, 2}, {1, 1}}},
        {"untextured quads batch too", {{0, 0}, {0, 0}, {2, 0}}, {{0, 2}, {2, 1}}},
        {"an explicit flush ends the run", {{1, 0}, {1, 0, true}}, {{1, 1}, {1, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<DrawnRun> runs;
        {
            CScreenQuadBatch batch([&runs](IGfxTexture* texture, const ScreenVertex* v, uint32_t count) {
                runs.push_back(DrawnRun{texture, std::vector<ScreenVertex>(v, v + count)});
            });
            int n = 0;
            for (const Add& add : row.adds) {
                if (add.flushBefore)
                    batch.Flush();
                ScreenVertex strip[4];
                QuadStrip(n++, strip);
                batch.Add(strip, FakeTexture(add.texture), add.state);
            }
        } // the end of the batch draws what is pending
        ASSERT_EQ(runs.size(), row.runs.size());
        uint32_t quads = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].texture, FakeTexture(row.runs[i].first)) << "run " << i;
            ASSERT_EQ(runs[i].vertices.size(), size_t(row.runs[i].second) * 6) << "run " << i;
            // Quads stay in the order they were added, across runs.
            for (uint32_t q = 0; q < row.runs[i].second; ++q, ++quads)
                EXPECT_EQ(runs[i].vertices[q * 6].diffuse & 0xFFu, quads) << "run " << i;
        }
    }
}

TEST(ScreenQuadBatch, VerticesReachTheDrawUnchangedAsTheStripsTriangles)
{
    std::vector<ScreenVertex> drawn;
    CScreenQuadBatch batch([&drawn](IGfxTexture*, const ScreenVertex* v, uint32_t count) {
        drawn.assign(v, v + count);
    });
    ScreenVertex first[4], second[4];
    QuadStrip(1, first);
    QuadStrip(2, second);
    batch.Add(first, nullptr);
    batch.Add(second, nullptr);
    EXPECT_EQ(batch.PendingQuads(), 2u);
    batch.Flush();
    EXPECT_EQ(batch.PendingQuads(), 0u);
    // A strip's triangles are (0 1 2) and (1 3 2) turned as (2 1 3): the same faces, the same turn.
    const int corners[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(drawn.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(SameVertex(drawn[size_t(i)], first[corners[i]])) << "first quad, vertex " << i;
        EXPECT_TRUE(SameVertex(drawn[size_t(6 + i)], second[corners[i]])) << "second quad, vertex " << i;
    }
}

// The GUI's quads on a device: a run of one texture is one draw call, a state block between
// two quads flushes, and without a run every quad is its own draw.
TEST(ScreenQuadBatch, GuiRunsDrawOnTheDeviceOncePerTextureAndState)
{
    guitest::DeviceScope scope(320, 240);
    auto* base = dynamic_cast<CGfxDeviceBase*>(scope.Device().GetD3DDevice());
    ASSERT_NE(base, nullptr);
    const GuiQuad quad{1, 2, 30, 40, 0, 0, 1, 1};
    auto drawsOf = [&](const std::function<void()>& draw) {
        const uint64_t before = base->GetDrawCalls();
        draw();
        return base->GetDrawCalls() - before;
    };
    std::vector<std::string> observed;
    SetGuiQuadObserver([&observed](const GuiQuad&, uint32_t, const std::string& block) { observed.push_back(block); });
    EXPECT_EQ(drawsOf([&] {
                  GuiApplyStateBlock("Font");
                  for (int i = 0; i < 3; ++i) GuiDrawQuad(quad, 0xFFFFFFFFu, nullptr);
              }),
              3u);
    EXPECT_EQ(drawsOf([&] {
                  CGuiQuadRun run;
                  GuiApplyStateBlock("Font");
                  for (int i = 0; i < 5; ++i) GuiDrawQuad(quad, 0xFFFFFFFFu, nullptr);
              }),
              1u);
    // Icon parts apply their block before every quad: the block already on keeps the run.
    EXPECT_EQ(drawsOf([&] {
                  CGuiQuadRun run;
                  for (int i = 0; i < 4; ++i) {
                      GuiApplyStateBlock("Font");
                      GuiDrawQuad(quad, 0xFFFFFFFFu, nullptr);
                  }
              }),
              1u);
    uint64_t drawnBeforeTheBlock = 0;
    EXPECT_EQ(drawsOf([&] {
                  CGuiQuadRun run;
                  GuiApplyStateBlock("Font");
                  const uint64_t start = base->GetDrawCalls();
                  GuiDrawQuad(quad, 0xFFFFFFFFu, nullptr);
                  GuiDrawQuad(quad, 0xFFFFFFFFu, nullptr);
                  GuiApplyStateBlock("console");
                  drawnBeforeTheBlock = base->GetDrawCalls() - start;
                  GuiDrawQuad(quad, 0xFFFFFFFFu, nullptr);
              }),
              2u);
    // The pending quads were drawn with the state they were added under.
    EXPECT_EQ(drawnBeforeTheBlock, 1u);
    SetGuiQuadObserver({});
    // The observer still sees every quad with the block it is drawn with.
    EXPECT_EQ(observed.size(), 15u);
    EXPECT_EQ(observed.back(), "console");
}

}  // namespace
