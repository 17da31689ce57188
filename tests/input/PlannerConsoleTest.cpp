#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input/Console.h"
#include "path/PathPlane.h"
#include "path/PathPlanner.h"

namespace {

// A corridor one cell wide along column 8 of a 16 x 32 map, crossing the border between two
// blocks, cut at (8, 10). Cuts relabel the whole map at once, so the plane is given the same
// cells labelled without the cross-block merge: the corridor's lower part inside the first
// block carries another label than its rest below the border until the regions are merged.
class PlannerConsoleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Planner.Init(16, 32));
        for (int r = 0; r < 32; ++r) {
            m_Planner.SetCell(PATH_MASK_ALL, 7, r, true);
            m_Planner.SetCell(PATH_MASK_ALL, 9, r, true);
        }
        m_Planner.FlushDirtyRegion();
        m_Planner.BuildPlanes(PATH_MASK_ALL);
        m_Console.SetPathPlannerSource([this] { return &m_Planner; });
        m_Planner.SetCell(1, 8, 10, true);
        m_Planner.FlushDirtyRegion();
        m_Unmerged.resize(16 * 32);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 16; ++c)
                m_Unmerged[static_cast<size_t>(c + r * 16)] =
                    m_Planner.GetGridCell(0, c, r) == CPathPlane::CELL_BLOCKED ? CPathPlane::CELL_BLOCKED : 0;
        CPathPlane* plane = m_Planner.GetPlane(0);
        ASSERT_NE(plane, nullptr);
        ASSERT_TRUE(plane->AttachGrid(m_Unmerged.data()));
        ASSERT_TRUE(plane->BuildRegions());
    }
    bool LowerPartJoined() const { return m_Planner.GetRegionId(0, 8, 12) == m_Planner.GetRegionId(0, 8, 20); }

    std::vector<uint16_t> m_Unmerged;
    PathPlanner m_Planner;
    CConsole m_Console;
};

}  // namespace

TEST_F(PlannerConsoleFixture, UpdatePPLayersMergesWhileTheSwitchIsOn)
{
    ASSERT_FALSE(LowerPartJoined());
    EXPECT_EQ(m_Console.ExecutePathPlannerCommand("ToggleUpdateGrobRaster"), std::optional<std::string>("UpdateGrobRaster - off"));
    EXPECT_EQ(m_Console.ExecutePathPlannerCommand("UpdatePPLayers"), std::optional<std::string>("ok"));
    EXPECT_FALSE(LowerPartJoined());
    EXPECT_EQ(m_Console.ExecutePathPlannerCommand("  toggleupdategrobraster "), std::optional<std::string>("UpdateGrobRaster - on"));
    EXPECT_EQ(m_Console.ExecuteLine("updatepplayers"), "ok");  // the reply the console prints
    EXPECT_TRUE(LowerPartJoined());
    EXPECT_NE(m_Planner.GetRegionId(0, 8, 5), m_Planner.GetRegionId(0, 8, 12));
}

TEST_F(PlannerConsoleFixture, OtherLinesAndNoGameAreNotPlannerCommands)
{
    struct Case
    {
        const char* name;
        const char* line;
        bool game;
    };
    const Case cases[] = {
        {"other command", "UpdatePP", true},
        {"empty line", "", true},
        {"no game running", "UpdatePPLayers", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_Console.SetPathPlannerSource([&]() -> PathPlanner* { return test.game ? &m_Planner : nullptr; });
        EXPECT_EQ(m_Console.ExecutePathPlannerCommand(test.line), std::nullopt);
    }
    EXPECT_FALSE(LowerPartJoined());
    EXPECT_TRUE(m_Planner.IsCoarseUpdateOn());
}
