// The castle planner in a savegame: its lot, plan, click lists and matrices come back; a
// checksum dump holds only the nation, the backup matrix and the lot; damaged sizes are refused.
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "world/CastlePlanner.h"
#include "support/CastlePlannerProbe.h"

#include <gtest/gtest.h>

namespace {
// Builds a planner with a plan under way, writes it to archive text and reads it back, either
// unchanged or with one value replaced. Comparing the text of a second save with the first covers
// the saved members at once, and single getters then confirm the ones that matter most. The
// loading helper also hands the archive a size limit, which decides whether the matrices are
// accepted. Damaged text is derived from a good save, so a refusal can only come from the edited
// value or the smaller limit.
std::string SavePlanner(std::unique_ptr<CCastlePlanner>& planner, bool checksumDump = false)
{
    return SaveArchiveText([&](CTextArchive& a) { a.Member("p", planner, 0); }, checksumDump);
}

bool LoadPlanner(const std::string& text, std::unique_ptr<CCastlePlanner>& planner,
                 PatternMatrixLimit limit = {64, 64})
{
    return LoadArchiveText(text, [&](CTextArchive& a) {
        // The limit has to be in place before the member is read, because the load measures the
        // matrices against it. The archive gets a pointer to this function's own copy, which lives
        // until the load has returned.
        a.SetContext(&limit);
        a.Member("p", planner, 0);
    });
}

// Replaces the first occurrence only, in a copy, so the caller's text can serve for further cases.
// A missing pattern fails the test instead of quietly handing back undamaged text; EXPECT is used
// because ASSERT cannot leave a function that returns a value.
std::string PlannerTextWith(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A lot of 3 rows and 4 columns at (12, 40) with a plan under way.
std::unique_ptr<CCastlePlanner> PlannerUnderWay()
{
    auto planner = std::make_unique<CCastlePlanner>(12, 40, 3, 4);
    CCastlePlannerProbe probe(*planner);
    probe.m_Nation = 3;
    probe.m_Matrix.SetValue(2, 1, PATTERN_CELL_PLACED | 1 | (1u << 16));
    planner->MarkMapCell(13, 38, true);
    probe.m_ClickLists.push_back(std::make_unique<CCastlePlanner::ClickList>(CCastlePlanner::ClickList{{1, 2}}));
    // The empty slot must survive the save: if it were dropped, the last list would move to index
    // 1 and the current index 2 would name nothing.
    probe.m_ClickLists.push_back(nullptr);
    probe.m_ClickLists.push_back(std::make_unique<CCastlePlanner::ClickList>(CCastlePlanner::ClickList{{4, 0}, {4, 3}}));
    planner->SetCurrentClickList(2);
    probe.m_NumPatterns = 1;
    probe.m_Patterns[0] = {5120, "walls/wall.ptn", 7};
    probe.m_Height1 = 1.5f;
    probe.m_StartPos = {3.25f, -1.0f};
    probe.m_TmpMatrix.Resize(2, 1);
    probe.m_TmpMatrix.GetCell(1, 0)->PID = 7;
    // Columns come first: the saved text shows this matrix as 4 columns and 3 rows, and the edits
    // below search for exactly that text.
    probe.m_BackupMatrix.Resize(4, 3);
    probe.m_LineState = 2;
    probe.m_PositionList = {{13, 39, 1}, {15, 39, 0}};
    probe.m_FirstPatternPos = {1, 2};
    probe.m_upgrade = 1;
    return planner;
}
} // namespace

TEST(CastlePlannerSave, APlannerComesBackAndSavesToTheSameText)
{
    auto planner = PlannerUnderWay();
    const std::string text = SavePlanner(planner);
    std::unique_ptr<CCastlePlanner> loaded;
    LogCapture log;
    ASSERT_TRUE(LoadPlanner(text, loaded)) << log.All();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SavePlanner(loaded), text);
    EXPECT_EQ(loaded->GetNation(), 3);
    EXPECT_EQ(loaded->GetRows(), 3);
    EXPECT_EQ(loaded->GetColumns(), 4);
    EXPECT_TRUE(loaded->IsPlanned(2, 1));
    EXPECT_EQ(loaded->CountPlanned(), 1);
    EXPECT_TRUE(loaded->IsMapCellMarked(13, 38));
    EXPECT_FALSE(loaded->IsMapCellMarked(14, 38));
    CCastlePlannerProbe back(*loaded);
    ASSERT_EQ(back.m_ClickLists.size(), 3u);
    EXPECT_EQ(back.m_ClickLists[1], nullptr);
    EXPECT_EQ(loaded->GetCurrentClickList(), back.m_ClickLists[2].get());
    EXPECT_EQ(back.m_Patterns[0].filename, "walls/wall.ptn");
    EXPECT_EQ(back.m_TmpMatrix.GetCell(1, 0)->PID, 7);
    EXPECT_EQ(back.m_PositionList.back().x, 15);
}

TEST(CastlePlannerSave, TheCurrentClickListIsSetOnlyForAnIndexInRange)
{
    auto planner = PlannerUnderWay();
    const std::string text = SavePlanner(planner);
    // Three lists are saved, so 0 to 2 are valid and 3 is the first index past the end. A bad
    // index does not fail the load; it only leaves no current list.
    for (const char* clicks : {"-1", "3", "70000"}) {
        SCOPED_TRACE(clicks);
        std::unique_ptr<CCastlePlanner> loaded;
        ASSERT_TRUE(LoadPlanner(PlannerTextWith(text, "<m_Clicks>2</>", std::string("<m_Clicks>") + clicks + "</>"), loaded));
        EXPECT_EQ(loaded->GetCurrentClickList(), nullptr);
    }
}

TEST(CastlePlannerSave, AChecksumDumpHoldsNationBackupMatrixAndLot)
{
    auto planner = PlannerUnderWay();
    const std::string text = SavePlanner(planner, true);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: nothing may come before the nation.
    EXPECT_EQ(text.rfind("<p><m_Nation>3</><m_BackupMatrix><m_Columns>4</><m_Rows>3</>", 0), 0u);
    // A planner cell spans 3 map cells and the lot extends from its bottom edge towards smaller
    // values: right is 12 + 4 * 3 = 24, top is 40 - 3 * 3 = 31. The closing marks end the bottom
    // value, the lot and the planner, so the lot must be the last member.
    EXPECT_NE(text.find("<m_BuildingArea><left>12</><top>31</><right>24</><bottom>40</></></>"), std::string::npos);
    EXPECT_EQ(text.find("m_ClickLists"), std::string::npos);
    EXPECT_EQ(text.find("<m_Matrix>"), std::string::npos);
}

TEST(CastlePlannerSave, ANullPlannerIsAnEmptyElementAndReadsBackAsNone)
{
    std::unique_ptr<CCastlePlanner> none;
    EXPECT_EQ(SavePlanner(none), "<p></>");
    std::unique_ptr<CCastlePlanner> loaded;
    LoadPlanner("<p></>", loaded);
    EXPECT_EQ(loaded, nullptr);
}

TEST(CastlePlannerSave, SizesBeyondTheMapOrTheLotFailTheLoadWithALogLine)
{
    auto planner = PlannerUnderWay();
    const std::string text = SavePlanner(planner);
    struct Case {
        const char* name;
        std::string text;
        PatternMatrixLimit limit;
    };
    // The second case leaves the text intact and shrinks the map instead: 4 columns exceed the
    // limit of 3. In the last one the lot is 27 - 12 = 15 map cells wide, which makes 5 columns
    // against the matrix's 4.
    const Case cases[] = {
        {"a matrix wider than the map", PlannerTextWith(text, "<m_Matrix><m_Columns>4</>", "<m_Matrix><m_Columns>1024</>"), {64, 64}},
        {"a matrix larger than a small map", text, {3, 3}},
        {"a negative size", PlannerTextWith(text, "<m_BackupMatrix><m_Columns>4</><m_Rows>3</>", "<m_BackupMatrix><m_Columns>4</><m_Rows>-3</>"), {64, 64}},
        {"a lot that is not the matrix", PlannerTextWith(text, "<right>24</>", "<right>27</>"), {64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CCastlePlanner> loaded;
        // A fresh capture for each case, so a message from an earlier case cannot satisfy the
        // count.
        LogCapture log;
        EXPECT_FALSE(LoadPlanner(c.text, loaded, c.limit));
        EXPECT_GE(log.Count(LOG_WARNING | LOG_ERROR), 1u) << log.All();
    }
}
