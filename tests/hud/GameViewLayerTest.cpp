// The game view layer: mouse input on the 3D view becomes notifications in screen pixels.
#include "hud/GameViewLayer.h"

#include "gui/GuiClock.h"
#include "gui/GuiEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Block = std::vector<int32_t>;

class Heard : public CMessageReceiver {
public:
    int OnMessage(int32_t* block) override
    {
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
        layer.SetScreenSize(640, 512);
        layer.AddListener(&heard);
    }
    void TearDown() override { SetGuiTickSource({}); }
    std::vector<Block> Run(const std::vector<Input>& inputs)
    {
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

TEST_F(Layer, TheWheelIsLeftToTheCamera)
{
    CGuiEvent wheel(CGuiEvent::GUIEVENT_WHEEL_UP, 10, 10);
    EXPECT_FALSE(layer.DispatchEvent(&wheel));
}

TEST_F(Layer, TheOrderMarkerRestartsWithEveryMessage)
{
    uint32_t now = 1000;
    SetGuiTickSource([&] { return now; });
    EXPECT_FALSE(layer.IsMarkerRunning());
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

}  // namespace
