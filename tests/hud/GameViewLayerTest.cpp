// The game view layer: mouse input on the 3D view becomes notifications in screen pixels.
#include "hud/GameViewLayer.h"

#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "gui/GuiClock.h"
#include "gui/GuiEvent.h"
#include "render/effects/GroundDecal.h"
#include "hud/StripKeepingDevice.h"
#include "support/RecordingGfxSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Block = std::vector<int32_t>;

// Listens to the layer and keeps a copy of each block in the order of arrival, so that a test can
// compare whole sequences.
class Heard : public CMessageReceiver {
public:
    int OnMessage(int32_t* block) override
    {
        // A block is its id, the number of its parameters and then the parameters. For {140, 2,
        // 50, 60} the copy takes 2 + 2 = 4 numbers. A wrong count would read past the block.
        blocks.emplace_back(block, block + 2 + block[1]);
        return -1;
    }
    std::vector<Block> blocks;
};

struct Input {
    int type;
    int x, y;
};

// A layer on a 640 x 512 screen (half the design space): screen points are design points / 2.
class Layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The points used by the tests come out with the same numbers as they go in, although this
        // screen is smaller than the design space: the layer must not scale them.
        layer.SetScreenSize(640, 512);
        layer.AddListener(&heard);
    }
    // The marker test installs a source that refers to one of its local variables, so it has to be
    // removed when the test is over.
    void TearDown() override { SetGuiTickSource({}); }
    std::vector<Block> Run(const std::vector<Input>& inputs)
    {
        // Only the record is emptied between runs. The layer itself is kept, so a button left down
        // in one run is still down for the next.
        heard.blocks.clear();
        for (const Input& in : inputs) {
            CGuiEvent event(in.type, in.x, in.y);
            layer.DispatchEvent(&event);
        }
        return heard.blocks;
    }
    CGameViewLayer layer{1};
    Heard heard;
};

// A left press alone sends nothing; the click (140) and the frame (101) follow on release. While
// the left button is held, a move sends the frame so far (100) in place of a plain move (130).
// Frames are sent with the smaller corner first: a drag from 50, 50 to 25, 20 gives 25, 20, 50,
// 50. A right press is reported at once (142).
TEST_F(Layer, NotifiesTheInputAsTheGuiControllerExpectsIt)
{
    using E = CGuiEvent;
    struct Row {
        const char* name;
        std::vector<Input> inputs;
        std::vector<Block> expected;
    };
    const Row rows[] = {
        {"click: left click first, then the empty frame",
         {{E::GUIEVENT_LEFT_DOWN, 50, 60}, {E::GUIEVENT_LEFT_UP, 50, 60}},
         {{140, 2, 50, 60}, {101, 4, 50, 60, 50, 60}}},
        {"a drag up and left arrives normalised",
         {{E::GUIEVENT_LEFT_DOWN, 50, 50}, {E::GUIEVENT_MOVE, 25, 20}, {E::GUIEVENT_LEFT_UP, 25, 20}},
         {{100, 4, 25, 20, 50, 50}, {140, 2, 25, 20}, {101, 4, 25, 20, 50, 50}}},
        {"moves with no button held or only the right one",
         {{E::GUIEVENT_MOVE, 10, 10}, {E::GUIEVENT_RIGHT_DOWN, 10, 10}, {E::GUIEVENT_MOVE, 30, 10}},
         {{130, 2, 10, 10}, {142, 2, 10, 10}, {130, 2, 30, 10}}},
        {"right click: click first, then the button up",
         {{E::GUIEVENT_RIGHT_DOWN, 70, 80}, {E::GUIEVENT_RIGHT_UP, 70, 80}},
         {{142, 2, 70, 80}, {120, 2, 70, 80}, {143, 2, 70, 80}}},
        {"double clicks", {{E::GUIEVENT_LEFT_DBLCLK, 5, 6}, {E::GUIEVENT_RIGHT_DBLCLK, 7, 8}},
         {{141, 2, 5, 6}, {121, 2, 7, 8}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Run(row.inputs), row.expected) << row.name;
}

// The false return tells the caller that the event was not used, so it can be passed on.
TEST_F(Layer, TheWheelIsLeftToTheCamera)
{
    CGuiEvent wheel(CGuiEvent::GUIEVENT_WHEEL_UP, 10, 10);
    EXPECT_FALSE(layer.DispatchEvent(&wheel));
}

// The size falls evenly from 33 to 1 in 300 ms: after 150 ms it is 33 - 32 * 150 / 300 = 17. The
// second message comes in the middle of the first run and must set both the size and the position
// anew.
TEST_F(Layer, TheOrderMarkerRestartsWithEveryMessage)
{
    uint32_t now = 1000;
    SetGuiTickSource([&] { return now; });
    EXPECT_FALSE(layer.IsMarkerRunning());
    // The three parameters are x, y and z of the ordered point, so a block with fewer of them
    // cannot be used.
    int32_t first[] = {250, 3, 100, 0, 200};
    EXPECT_TRUE(layer.HandleMessage(first));
    now += 150;
    EXPECT_FLOAT_EQ(layer.GetMarkerSize(), 17.0f);
    int32_t second[] = {250, 3, 300, 5, 400};
    EXPECT_TRUE(layer.HandleMessage(second));
    EXPECT_FLOAT_EQ(layer.GetMarkerSize(), 33.0f);
    float x = 0, y = 0, z = 0;
    layer.GetMarkerPos(x, y, z);
    EXPECT_EQ(x, 300.0f);
    EXPECT_EQ(y, 5.0f);
    EXPECT_EQ(z, 400.0f);
    now += 300;
    EXPECT_FALSE(layer.IsMarkerRunning());
    // Other blocks and a short one are not the layer's.
    int32_t other[] = {251, 3, 1, 2, 3};
    EXPECT_FALSE(layer.HandleMessage(other));
    int32_t shortBlock[] = {250, 1, 1};
    EXPECT_FALSE(layer.HandleMessage(shortBlock));
}

// The marker is drawn into the world only while its animation runs, shrinking from 33 to 1;
// a point with a height is drawn as a flat square of that half size.
TEST(GameViewMarker, TheMarkerIsDrawnShrinkingWhileItRunsAndThenNoMore)
{
    auto system = std::make_unique<StripKeepingSystem>();
    // The device takes over the system below, so the plain pointer must be fetched before the
    // move. It stays valid as long as the device lives.
    StripKeepingSystem* keeper = system.get();
    CRenderDevice device(std::move(system));
    ASSERT_TRUE(device.Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 1));
    CRenderPasses::Define(device, false);
    uint32_t now = 5000;
    SetGuiTickSource([&] { return now; });

    CGameViewLayer layer(1);
    auto decal = std::make_unique<CGroundDecal>(nullptr);
    decal->SetTexture(&device, "data/textures/selektion/zielpunkt.tga");
    layer.SetMarker(std::move(decal));
    int worldDraws = 0;
    // The layer does not draw into the world directly. It hands its drawing to this callback,
    // which runs it on the test's device and counts how often it was asked.
    layer.SetWorldDraw([&](const std::function<void(CRenderDevice&)>& draw) {
        ++worldDraws;
        draw(device);
    });
    auto& strips = keeper->last->strips;
    const GuiRect clip{0, 0, 1280, 1024};

    layer.DrawContent(clip);
    EXPECT_EQ(worldDraws, 0) << "no order, no marker";

    int32_t order[] = {250, 3, 640, 90, 1280};
    ASSERT_TRUE(layer.HandleMessage(order));
    struct Row {
        uint32_t after;
        float halfSize;  // 0: not drawn
    };
    // At 299 ms the size is 33 - 32 * 299 / 300, the same as 32 / 300 + 1, about 1.107. At exactly
    // 300 ms nothing is drawn any more.
    const Row rows[] = {{0, 33.0f}, {150, 17.0f}, {299, 32.0f / 300.0f + 1.0f}, {300, 0.0f}, {1000, 0.0f}};
    const uint32_t start = now;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        // Each row is measured from the order and not from the row before, so rows can be added
        // without shifting the others.
        now = start + row.after;
        // The recorder keeps adding strips, so without this the strip of the row before would be
        // counted again.
        strips.clear();
        layer.DrawContent(clip);
        if (row.halfSize == 0.0f) {
            EXPECT_TRUE(strips.empty());
            continue;
        }
        ASSERT_EQ(strips.size(), 1u);
        ASSERT_EQ(strips[0].size(), 4u);
        for (const ColouredVertex& v : strips[0]) {
            // The corners are relative to the marker's point. The order lies at 640, 1280, yet x
            // and z are only plus or minus the half size.
            EXPECT_NEAR(std::fabs(v.x), row.halfSize, 1e-3f);
            EXPECT_NEAR(std::fabs(v.z), row.halfSize, 1e-3f);
            EXPECT_EQ(v.diffuse, CGameViewLayer::MARKER_COLOUR);
        }
    }
    // There is no fixture to do this here, and the source refers to a local variable that ends
    // with the test.
    SetGuiTickSource({});
}

}  // namespace
