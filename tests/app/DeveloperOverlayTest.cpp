// The profiler's rows and the overlay's lines, without a device: what each mode keeps, hides and
// scales, and what each counter line says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/DeveloperOverlay.h"
#include "app/Profiler.h"
#include "core/ProfileMarks.h"

namespace {

// A row with every slot marked with its own value slot + 1 ms.
void MarkEverySlot(CProfiler& profiler)
{
    // Each slot gets a different time, so a sum shows which slots went into it.
    for (int slot = 0; slot < CProfiler::SLOT_COUNT; ++slot)
        profiler.Mark(slot, float(slot + 1));
}

std::vector<std::string> Texts(const OverlayCounters& counters)
{
    std::vector<std::string> texts;
    for (const OverlayLine& line : OverlayLines(counters))
        texts.push_back(line.text);
    return texts;
}

// Compares whole lines, so "Drawcalls 68" is not found in "Drawcalls 683".
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

}  // namespace

TEST(Profiler, TheOverviewFoldsTheRenderPartsIntoSlotSixAndItsColumnIsTheWholeFrame)
{
    CProfiler profiler;
    MarkEverySlot(profiler);
    // Mode 1 is the overview in fractions. Without game times nothing is moved out of the game
    // tick, so the marked values reach the row as they are.
    profiler.CloseRow(1, nullptr);
    const auto& row = profiler.LastRow();
    float sum = 0;
    for (int slot = 0; slot < CProfiler::SLOT_COUNT; ++slot) {
        // Slot 26 lies between the folded ones but keeps a band of its own.
        const bool folded = (slot >= 10 && slot <= 25) || slot == 27 || slot == 28;
        EXPECT_EQ(profiler.IsSlotVisible(slot), !folded) << slot;
        if (profiler.IsSlotVisible(slot))
            sum += row[size_t(slot)];
    }
    // Fractions of the frame: the stacked column is 200 pixels tall.
    EXPECT_NEAR(sum * 200.0f, 200.0f, 0.01f);
    // Slot 6 (7 ms) carries 16..25, 27 and 28: 17+...+26 + 28 + 29 = 215 + 57; slots 10..15
    // (11+...+16 = 81 ms) are left out of the overview.
    float all = 0;
    for (int slot = 0; slot < CProfiler::SLOT_COUNT; ++slot)
        all += float(slot + 1);
    // The 81 ms leave the total as well as the column. Were they still in the divisor, the visible
    // fractions would add up to less than 1 and the column would stay short of its 200 pixels.
    EXPECT_NEAR(row[6], (7.0f + 215.0f + 57.0f) / (all - 81.0f), 1e-5f);
}

// Odd modes divide by the sum of the shown slots, even modes multiply the milliseconds by 0.01.
// Mode 4 shows 3 + 81 = 84 ms as 0.84, while mode 6 shows 333 ms as 3.33: nothing limits a column
// in milliseconds to 1.
TEST(Profiler, EachModeShowsItsSlotsAndScalesByItsParity)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<int> shown;
    } cases[] = {
        {"game tick details, fractions", 3, {2, 10, 11, 12, 13, 14, 15}},
        {"game tick details, milliseconds", 4, {2, 10, 11, 12, 13, 14, 15}},
        {"render details", 5, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30}},
        {"render details, milliseconds", 6, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfiler profiler;
        MarkEverySlot(profiler);
        profiler.CloseRow(c.mode, nullptr);
        float sum = 0, expectedSum = 0;
        for (int slot = 0; slot < CProfiler::SLOT_COUNT; ++slot) {
            bool shown = false;
            for (int s : c.shown)
                shown = shown || s == slot;
            EXPECT_EQ(profiler.IsSlotVisible(slot), shown) << slot;
            if (shown) {
                sum += profiler.LastRow()[size_t(slot)];
                expectedSum += float(slot + 1);
            }
        }
        // Fractions add up to 1 whatever was marked; milliseconds keep their size, so their sum
        // has to be worked out from the marks.
        if (c.mode % 2)
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
        else
            EXPECT_NEAR(sum, expectedSum * 0.01f, 1e-4f);
    }
}

// The parts are taken out of the game tick one after the other: 10 - 2 - 3 leaves 5 ms, so an
// attack search of 20 gets 5 and the game tick ends at 0, not below. Mode 4 shows each as
// milliseconds times 0.01.
TEST(Profiler, TheGameTickDetailsMoveMeasuredTimesOutOfTheGameTick)
{
    CProfiler profiler;
    profiler.Mark(CProfiler::SLOT_GAMETICK, 10.0f);
    profiler.Mark(CProfiler::SLOT_RENDER_MAIN, 1.0f);
    CProfiler::GameTimes times;
    times.ptToPt = 2.0f;
    times.fog = 3.0f;
    // More than is left: only what the game tick still holds moves.
    times.attackSearch = 20.0f;
    // The path search is taken from SLOT_RENDER_MAIN and not from the game tick, so the 1 ms
    // marked there is its limit.
    times.pathSearch = 4.0f;
    profiler.CloseRow(4, &times);
    const auto& row = profiler.LastRow();
    EXPECT_FLOAT_EQ(row[CProfiler::SLOT_PTTOPT], 0.02f);
    EXPECT_FLOAT_EQ(row[CProfiler::SLOT_FOG], 0.03f);
    EXPECT_FLOAT_EQ(row[CProfiler::SLOT_ATTACK_SEARCH], 0.05f);
    EXPECT_FLOAT_EQ(row[CProfiler::SLOT_GAMETICK], 0.0f);
    // Slot 8 held 1 ms: the path search takes that much, not more.
    EXPECT_FLOAT_EQ(row[CProfiler::SLOT_BSTAR], 0.01f);
}

TEST(Profiler, ThePlaneRebuildAndThePathPlanningShareSlotElevenOutOfTheGameTick)
{
    struct Case {
        const char* name;
        float gameTick, pathPlanner, planeRebuild;
        // Expected values in milliseconds. Together they give the game tick again, since time is
        // only moved: 5 + 5 = 10, 4 + 0 = 4, 1 + 5 = 6. In the second case 2 + 3 = 5 ms are asked
        // for but only 4 are there.
        float slot11, slot2;
    } cases[] = {
        {"both fit", 10.0f, 2.0f, 3.0f, 5.0f, 5.0f},
        {"the rebuild takes what is left", 4.0f, 2.0f, 3.0f, 4.0f, 0.0f},
        {"no rebuild yet", 6.0f, 1.0f, 0.0f, 1.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfiler profiler;
        profiler.Mark(CProfiler::SLOT_GAMETICK, c.gameTick);
        CProfiler::GameTimes times;
        times.pathPlanner = c.pathPlanner;
        times.planeRebuild = c.planeRebuild;
        profiler.CloseRow(4, &times);
        EXPECT_FLOAT_EQ(profiler.LastRow()[CProfiler::SLOT_PATHPLANNER], c.slot11 * 0.01f);
        EXPECT_FLOAT_EQ(profiler.LastRow()[CProfiler::SLOT_GAMETICK], c.slot2 * 0.01f);
    }
}

TEST(Profiler, ALevelLoadsStepsGoIntoLoadingAndTheirModelAndAnimationPartsOnIntoTheirSlots)
{
    CProfiler profiler;
    // Each step overwrites "9: Laden"; the models' and animations' parts add up over the steps,
    // and no part takes more than its step held.
    profiler.MarkLoadStep(3.0f, 4.0f, 10.0f);
    EXPECT_FLOAT_EQ(profiler.Value(CProfiler::SLOT_LOADING), 3.0f);
    // The models take 4 of the 5 ms, which leaves 1 for the animations although 4 are asked for,
    // and 0 for loading. The totals become 3 + 4 = 7 and 4 + 1 = 5.
    profiler.MarkLoadStep(4.0f, 4.0f, 5.0f);
    EXPECT_FLOAT_EQ(profiler.Value(CProfiler::SLOT_LOADING), 0.0f);
    EXPECT_FLOAT_EQ(profiler.Value(CProfiler::SLOT_LOAD_MESHES), 7.0f);
    EXPECT_FLOAT_EQ(profiler.Value(CProfiler::SLOT_LOAD_ANIMATIONS), 5.0f);
    // The overview shows them; the game-tick and render details leave them out.
    profiler.CloseRow(2, nullptr);
    EXPECT_TRUE(profiler.IsSlotVisible(CProfiler::SLOT_LOAD_MESHES));
    EXPECT_FLOAT_EQ(profiler.LastRow()[CProfiler::SLOT_LOAD_ANIMATIONS], 0.05f);
    // Closing the row emptied it, so a new step is marked before the game-tick details are looked
    // at.
    profiler.MarkLoadStep(1.0f, 1.0f, 2.0f);
    profiler.CloseRow(3, nullptr);
    EXPECT_FALSE(profiler.IsSlotVisible(CProfiler::SLOT_LOAD_MESHES));
}

TEST(Profiler, AMarkWithoutValueTakesTheTimeSinceThePreviousMarkAndRowsWrapAfter400)
{
    CProfiler profiler;
    // The first mark only gives the second one a time to count from. How long the gap lasts is not
    // known, so the test asks just that it is not negative.
    profiler.Mark(0);
    profiler.Mark(1);
    EXPECT_GE(profiler.Value(1), 0.0f);
    // Five rows more than the buffer holds, so writing has gone round to the start and LastRow has
    // to follow it there. Mode 2 turns the 50 ms into 0.5.
    for (int i = 0; i < CProfiler::ROW_COUNT + 5; ++i) {
        profiler.Mark(2, 50.0f);
        profiler.CloseRow(2, nullptr);
    }
    EXPECT_FLOAT_EQ(profiler.LastRow()[2], 0.5f);
    // The new row starts empty.
    EXPECT_FLOAT_EQ(profiler.Value(2), 0.0f);
    EXPECT_STREQ(CProfiler::SlotName(30), "30: Dauer des Wait f\xFCr Flip");
    EXPECT_EQ(CProfiler::SlotColour(25), 0xFF20FF20u);
}

// 37234 tenths are 3723 seconds and 4 tenths, that is 1 h 2 min 3 s. The last field is the tenths
// times 4, so it runs from 00 to 36: 4 gives 16, 9 gives 36.
TEST(DeveloperOverlay, TheTimeLineSplitsTenthsIntoHoursMinutesSecondsAndQuarterTenths)
{
    struct Case {
        int32_t tenths;
        // The literals are split after \xB4 because a hex escape takes in all hex digits that
        // follow and would swallow the number.
        const char* text;
    } cases[] = {
        {37234, "Time: 01:02:03\xB4" "16"},
        {0, "Time: 00:00:00\xB4" "00"},
        {9, "Time: 00:00:00\xB4" "36"},
        {35999, "Time: 00:59:59\xB4" "36"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverlayTimeText(c.tenths), c.text) << c.tenths;
}

TEST(DeveloperOverlay, TheLinesFollowTheGameAndTheRecording)
{
    OverlayCounters menu;
    menu.frameRate = 58;
    menu.frameMs = 17.25f;
    // 17.25 is exact in binary, so printing one decimal meets a true tie, which goes to the even
    // digit: 17.2, not 17.3. Without a game there are just these two lines.
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{"fps: 58", "frametime: 17.2 ms"}));

    OverlayCounters game = menu;
    game.aviFrame = 12;
    game.networkStatus = "Netz: 2 Spieler";
    OverlayCounters::Game g;
    g.trees = 52;
    g.linkedParticles = 3;
    g.treeLimit = 5000;
    g.triangles = 1000;
    g.drawCalls = 683;
    g.textureMemory = 4096;
    g.renderTexturesStatic = 3;
    g.renderTexturesDynamic = 7;
    g.recording = true;
    g.tenths = 600;
    game.game = g;
    const std::vector<std::string> texts = Texts(game);
    // The lines are read by index below, so too few of them must end the test here.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "frame: 12");
    EXPECT_EQ(texts[2], "Netz: 2 Spieler");
    EXPECT_TRUE(Has(texts, "Anz. B\xE4ume 52/5000"));
    EXPECT_TRUE(Has(texts, "UseTextureMem 4 KB"));
    EXPECT_TRUE(Has(texts, "LinkedParticles 3"));
    // The mouse position is optional and still unset; printing zeros for it would look like a real
    // place on the map.
    EXPECT_FALSE(Has(texts, "MousePos x=0, y=0 RasterPos(0/0)")) << "no ground under the mouse, no line";
    EXPECT_TRUE(Has(texts, "RenderTexture Static:3 Dynamic:7"));
    // Worked out from two counters: 1000 triangles a frame times 58 frames a second. The frame
    // rate came over with the copy of the menu's counters.
    EXPECT_TRUE(Has(texts, "Triangles per sec 58000"));
    EXPECT_TRUE(Has(texts, "Drawcalls 683"));
    EXPECT_TRUE(Has(texts, "RECORD"));
    EXPECT_FALSE(Has(texts, "PLAYBACK"));
    EXPECT_EQ(texts.back(), "Time: 00:01:00\xB4" "00");

    game.game->mouse = OverlayCounters::Game::MouseGround{8320, 4100, 65, 32};
    const std::vector<std::string> withMouse = Texts(game);
    // The mouse line has a fixed place right after the texture memory, so it is looked up from
    // there and not by an index, which other optional lines would shift.
    const auto memory = std::find(withMouse.begin(), withMouse.end(), "UseTextureMem 4 KB");
    ASSERT_NE(memory, withMouse.end());
    ASSERT_NE(memory + 1, withMouse.end());
    EXPECT_EQ(*(memory + 1), "MousePos x=8320, y=4100 RasterPos(65/32)");

    game.game->recording = false;
    game.game->playback = true;
    EXPECT_TRUE(Has(Texts(game), "PLAYBACK"));
    EXPECT_FALSE(Has(Texts(game), "RECORD"));
}

// The path searches' time adds up over the rows of a running game only.
TEST(Profiler, TheBStarTimeSumsThePathSearchesOfEveryGameRow)
{
    CProfiler profiler;
    CProfiler::GameTimes times;
    times.pathSearch = 1.5f;
    profiler.CloseRow(1, &times);
    profiler.CloseRow(4, &times);
    profiler.CloseRow(1, nullptr);
    times.pathSearch = 0.25f;
    profiler.CloseRow(5, &times);
    // 1.5 + 1.5 + 0.25 = 3.25; the row closed without game times adds nothing, and the mode does
    // not matter. No slot was marked here, so the sum takes the time as handed in, not the part
    // that could be moved within the row.
    EXPECT_FLOAT_EQ(profiler.GetBStarTime(), 3.25f);
}

// The path searches' time, the camera's cells and the loaders: each line where the overlay puts
// it, the loaders' in green and only while one works.
TEST(DeveloperOverlay, TheSearchTimeTerrainRectAndLoaderLinesStandInTheirPlaces)
{
    OverlayCounters counters;
    OverlayCounters::Game g;
    g.bstarMs = 12.3456f;
    g.attackQueue = 2;
    g.terrainRect = OverlayCounters::Game::CellRect{3, 4, 50, 60};
    g.channelUsage = "Kan\xE4le 3/32";
    counters.game = g;
    const std::vector<std::string> texts = Texts(counters);
    // Three decimals, rounded: 12.3456 becomes 12.346. The lines after it are checked by their
    // distance from this one.
    const auto bstar = std::find(texts.begin(), texts.end(), "BStarTime: 12.346 ms");
    ASSERT_NE(bstar, texts.end());
    ASSERT_LT(bstar + 2, texts.end());
    EXPECT_EQ(*(bstar + 1), "Attack WaitingQueue: 2 Handles");
    EXPECT_EQ(*(bstar + 2), "TerrainRect: 3,4  50,60");
    EXPECT_EQ(*(bstar + 3), "Kan\xE4le 3/32");
    // The colour is what tells a loader line from the others, so no line may be green while both
    // flags are off.
    for (const OverlayLine& line : OverlayLines(counters))
        EXPECT_NE(line.colour, kOverlayLoaderGreen) << "no loader at work: " << line.text;

    // Two loaders at work share one line, joined by "|", and do not get a line each.
    const struct {
        bool meshes, animations;
        const char* text;
    } cases[] = {{true, false, "Loading Mesh"},
                 {true, true, "Loading Mesh|Loading Animation"},
                 {false, true, "Loading Animation"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OverlayLoaderText(c.meshes, c.animations), c.text);
        // The counters hold their own copy of g, so the flags are set there; changing g would have
        // no effect.
        counters.game->loadingMeshes = c.meshes;
        counters.game->loadingAnimations = c.animations;
        const std::vector<OverlayLine> lines = OverlayLines(counters);
        const auto loader = std::find_if(lines.begin(), lines.end(),
                                         [](const OverlayLine& l) { return l.colour == kOverlayLoaderGreen; });
        ASSERT_NE(loader, lines.end());
        EXPECT_EQ(loader->text, c.text);
        // Guards the step back to the line before.
        ASSERT_NE(loader, lines.begin());
        EXPECT_EQ((loader - 1)->text, "Kan\xE4le 3/32") << "after the sound channels";
    }
    EXPECT_EQ(OverlayLoaderText(false, false), "");
}

// The game's marks reach the profiler that takes them, each timed from the mark before, and
// nothing once that profiler is gone.
TEST(Profiler, TheGamesMarksLandInTheProfilerThatReceivesThem)
{
    {
        CProfiler profiler;
        // From here on the free function GameProfileMark writes into this profiler, until its
        // scope ends.
        profiler.ReceiveGameMarks();
        profiler.Mark(CProfiler::SLOT_GUITICK, 5.0f);
        GameProfileMark(profile_slot::kWater);
        GameProfileMark(profile_slot::kKI);
        EXPECT_GE(profiler.Value(profile_slot::kWater), 0.0f);
        EXPECT_GE(profiler.Value(profile_slot::kKI), 0.0f);
        EXPECT_TRUE(HasProfileMarkSink(&profiler));
        // A slot the game did not mark stays as the row began.
        EXPECT_FLOAT_EQ(profiler.Value(profile_slot::kTerrain), 0.0f);
        profiler.Mark(profile_slot::kTerrain, 7.0f);
        // The measured time is the short gap since the previous mark. Had it been added to the 7
        // ms instead of replacing them, the result could not be below 7.
        GameProfileMark(profile_slot::kTerrain);
        EXPECT_LT(profiler.Value(profile_slot::kTerrain), 7.0f) << "the mark replaced the value";
    }
    // The profiler must have withdrawn itself when it was destroyed. The mark that follows then
    // has no receiver and does nothing; otherwise it would write into an object that no longer
    // exists.
    EXPECT_FALSE(HasProfileMarkSink(nullptr));
    GameProfileMark(profile_slot::kWater);
}
