// The real program after a lost skirmish: "End" on the defeat page opens the statistics on their
// second page; each page heads its four value columns, and the tab buttons switch to the first
// and the third page, each with headings of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"
#include "SkirmishMenuClicks.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace skirmish_statistics_e2e {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The logo sequence takes 7.5 s; a pass lasts at least 1/60 s.
constexpr int kStartPage = 470;

// Design boxes of the sub-page (data/menü/account*.dlg at 60 280): the row of column headings
// and the first row of values beneath it.
constexpr int kHeadings[4] = {480, 344, 1200, 388};
constexpr int kFirstRow[4] = {480, 394, 1200, 446};

int ToX(int x) { return x * kWidth / 1280; }
int ToY(int y) { return y * kHeight / 1024; }
double Share(const Picture& p, const int (&design)[4], bool (*test)(int, int, int))
{
    const int box[4] = {ToX(design[0]), ToY(design[1]), ToX(design[2]), ToY(design[3])};
    return BoxShare(p, box, test);
}
double Changed(const Picture& a, const Picture& b, const int (&design)[4])
{
    return ChangedShare(a, b, ToX(design[0]), ToY(design[1]), ToX(design[2]), ToY(design[3]));
}
// The headings' pale gold (FFF0D890).
bool HeadingGold(int r, int g, int b) { return r > 170 && g > 150 && b < g - 30 && r > b + 60; }

TEST(SkirmishEndToEnd, TheStatisticsPagesHeadTheirColumnsAndEachPageShowsItsOwn)
{
    REQUIRE_REAL_GAME();
    ScratchFolder folder("skirmish_statistics");
    WriteQuickDefeatFolder(folder);
    folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 1\nSCREEN_XSIZE " + std::to_string(kWidth) +
                                   "\nSCREEN_YSIZE " + std::to_string(kHeight) + "\n");
    const int p = kStartPage;
    MenuInputScript s(kWidth, kHeight);
    ChooseSkirmishAgainstTheComputer(s, p, "BEA");
    s.Click(p + 222, 220, 834);                       // start
    s.At(p + 340, "waitlog 120 GetDialog: GAMEEND_DEFEAT");
    s.Click(p + 370, 624, 608);                       // "End" on the defeat page
    s.At(p + 372, "waitlog 60 GetDialog: ACCOUNT1");
    s.At(p + 400, "screenshot page2.bmp");
    s.Click(p + 401, 470, 88);                        // the first tab
    s.At(p + 430, "screenshot page1.bmp");
    s.Click(p + 431, 870, 88);                        // the third tab
    s.At(p + 460, "screenshot page3.bmp");
    s.At(p + 461, "quit");
    const int rc = RunRealGameScript(folder.Absolute(), s.Text(),
                                     OnlyScreenshotsDrawn({{}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}}),
                                     std::chrono::seconds(300));
    // KORVANTH_STATISTICS_SHOTS=<folder> keeps the screenshots and the log for a look.
    KeepShotsForALook(folder.Absolute(), "KORVANTH_STATISTICS_SHOTS", "statistics_");
    ASSERT_EQ(rc, 0) << "the game hung";
    const std::string log = RealGameLog(folder.Absolute());
    EXPECT_EQ(log.find("Eingabeskript: nach"), std::string::npos) << "every wait ended in time";
    EXPECT_NE(log.find("GetDialog: ACCOUNTING"), std::string::npos) << log;

    const Picture page1 = ReadBmp(folder.Absolute() / "page1.bmp");
    const Picture page2 = ReadBmp(folder.Absolute() / "page2.bmp");
    const Picture page3 = ReadBmp(folder.Absolute() / "page3.bmp");
    ASSERT_TRUE(page1.Ok() && page2.Ok() && page3.Ok());
    for (const Picture* page : {&page1, &page2, &page3}) {
        EXPECT_GT(Share(*page, kHeadings, HeadingGold), 0.01) << "the columns' headings";
        EXPECT_LT(Share(*page, kFirstRow, HeadingGold), 0.005) << "values are not headings";
    }
    EXPECT_GT(Changed(page1, page2, kHeadings), 0.02) << "page 2 heads other columns than page 1";
    EXPECT_GT(Changed(page2, page3, kHeadings), 0.02) << "page 3 heads other columns than page 2";
    EXPECT_GT(Changed(page1, page3, kHeadings), 0.02);
}

}  // namespace skirmish_statistics_e2e
