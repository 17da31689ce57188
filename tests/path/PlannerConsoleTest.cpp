#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "input/Console.h"
#include "path/PathPlanner.h"

namespace {

// A corridor one cell wide along column 8 of a 16 x 32 map, crossing the border between two
// blocks. Blocking (8, 10) relabels the corridor's lower part inside the first block only: it is
// still joined to the rest below the border, but carries another label until the regions are
// merged across blocks again.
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
        m_Planner.SetCell(1, 8, 10, true);  // not flushed: no merge yet
    }
    bool LowerPartJoined() const { return m_Planner.GetRegionId(0, 8, 12) == m_Planner.GetRegionId(0, 8, 20); }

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
    const size_t lines = m_Console.GetLineCount();
    m_Console.ExecuteLine("updatepplayers");
    EXPECT_EQ(m_Console.GetLineCount(), lines + 1);  // the reply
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
