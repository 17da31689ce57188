// The worker-pool triangle: where a press puts the marker and which snapped shares it gives,
// what lies inside the triangle, and that the shares leave only on release and are not set
// from outside during a drag.
#include "hud/WorkerPoolPanel.h"

#include "hud/GuiIconTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr int kLeft = 200, kTop = 300;  // where the panel lies, in design units

class TriangleListener : public CMessageReceiver {
public:
    int OnMessage(int32_t* block) override
    {
        blocks.emplace_back(block, block + 2 + block[1]);
        return 0;
    }
    std::vector<std::vector<int32_t>> blocks;
};

class WorkerPoolTriangle : public ::testing::Test {
protected:
    void SetUp() override
    {
        icons.LoadSlotsText("SLOT 306 " + std::to_string(kLeft) + " " + std::to_string(kTop) + " " +
                            std::to_string(kLeft + 130) + " " + std::to_string(kTop + 130) + "\n");
        panel = std::make_unique<CWorkerPoolPanel>(&icons);
        panel->AddListener(&heard);
    }
    // The marker's centre relative to the panel.
    GuiPoint Centre() const
    {
        const GuiPoint origin = panel->GetClientOrigin();
        const GuiPoint m = panel->GetMarker();
        return GuiPoint{m.x - origin.x + CWorkerPoolPanel::MARKER_SIZE / 2, m.y - origin.y + CWorkerPoolPanel::MARKER_SIZE / 2};
    }
    GuiPoint Absolute(int x, int y) const
    {
        const GuiPoint origin = panel->GetClientOrigin();
        return GuiPoint{origin.x + x, origin.y + y};
    }

    CGuiIconTable icons;
    std::unique_ptr<CWorkerPoolPanel> panel;
    TriangleListener heard;
};

TEST_F(WorkerPoolTriangle, APressSnapsTheSharesAndPutsTheMarkerOnThem)
{
    struct Row {
        const char* name;
        GuiPoint press;
        std::array<int32_t, 3> shares;
        GuiPoint centre;
    };
    // Shares worked out by hand from the corner coordinates (top 64,20; left 13,110; right 115,110).
    const Row rows[] = {
        {"near the top corner: 94 snaps to all", {64, 25}, {100, 0, 0}, {65, 20}},
        {"near the left corner", {16, 107}, {0, 0, 100}, {13, 110}},
        {"near the right corner", {112, 107}, {0, 100, 0}, {117, 110}},
        {"centre: 33, 32, 35 snap to thirds", {64, 80}, {33, 33, 34}, {65, 80}},
        {"middle of the bottom edge: 2, 48, 50", {64, 108}, {0, 50, 50}, {65, 110}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        panel->OnLButtonDown(Absolute(r.press.x, r.press.y));
        EXPECT_EQ(panel->GetShares(), r.shares);
        EXPECT_EQ(Centre(), r.centre);
        panel->OnLButtonUp(Absolute(r.press.x, r.press.y));
    }
}

TEST_F(WorkerPoolTriangle, OnlyPointsInsideTheTriangleCount)
{
    struct Row {
        GuiPoint p;
        bool inside;
    };
    const Row rows[] = {
        {{64, 80}, true}, {{64, 25}, true}, {{20, 105}, true}, {{5, 5}, false},
        {{64, 115}, false}, {{120, 60}, false}, {{10, 60}, false}, {{64, 10}, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(panel->IsInside(r.p), r.inside) << r.p.x << "," << r.p.y;
}

TEST_F(WorkerPoolTriangle, APressOutsideStartsADragWithoutMovingTheMarker)
{
    panel->SetValues(20, 30, 50);
    const GuiPoint before = panel->GetMarker();
    panel->OnLButtonDown(Absolute(5, 5));
    EXPECT_TRUE(panel->IsDragging());
    EXPECT_EQ(panel->GetMarker(), before);
    EXPECT_EQ(panel->GetShares(), (std::array<int32_t, 3>{20, 30, 50}));
}

TEST_F(WorkerPoolTriangle, SharesLeaveOnReleaseAndOutsideValuesWaitForIt)
{
    panel->OnLButtonDown(Absolute(64, 25));
    EXPECT_TRUE(heard.blocks.empty() || heard.blocks.back()[0] != CWorkerPoolPanel::MSG_SHARES);
    // The game's refresh during the drag is ignored; a read sees the last snap.
    int32_t set[] = {CWorkerPoolPanel::MSG_SET_SHARES, 3, 0, 0, 100};
    EXPECT_TRUE(panel->OnMessage(set));
    int32_t get[] = {CWorkerPoolPanel::MSG_GET_SHARES, 4, 0, -1, -1, -1};
    EXPECT_TRUE(panel->OnMessage(get));
    EXPECT_EQ(get[3], 100);
    EXPECT_EQ(get[4], 0);
    EXPECT_EQ(get[5], 0);
    panel->OnLButtonUp(Absolute(64, 25));
    ASSERT_FALSE(heard.blocks.empty());
    EXPECT_EQ(heard.blocks.back(), (std::vector<int32_t>{CWorkerPoolPanel::MSG_SHARES, 3, 100, 0, 0}));
    // After the release the game's values are shown again.
    EXPECT_TRUE(panel->OnMessage(set));
    EXPECT_EQ(panel->GetShares(), (std::array<int32_t, 3>{0, 0, 100}));
}

}  // namespace
