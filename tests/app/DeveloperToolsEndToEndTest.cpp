// The developer tools in the real program: the console's showinfos puts the frame rate, the
// frame time and the game's counters on the screen (and the frame rate and time into the log
// once a second), showtime draws the profiler's graph, and makeavi records the frames shown into
// an AVI file that holds what a screenshot of the same moment holds, without changing the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/images/JpegDecoder.h"
#include "game/GameSavegame.h"
#include "objects/PlayerCommandIds.h"
#include "RecordedCommands.h"
#include "support/AviReader.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/Screenshot.h"

namespace fs = std::filesystem;

namespace {

// Console lines typed into the console opened at pass; the console then closes itself
// (ShowConsole(0)) unless the last line closed it already. pass ends once it has rolled up.
std::string TypedAndClosed(std::vector<std::string> lines, int& pass, bool fold = true)
{
    std::string script = std::to_string(pass++) + " key F12\n";
    pass += 5;
    if (fold)
        lines.push_back("ShowConsole(0)");
    for (const std::string& line : lines)
        script += TypedLine(line, pass);
    pass += 73;
    return script;
}

// The frame rate, frame time and draw calls of the last "Overlay fps:" line of the log; false
// without one.
bool LastOverlayLine(const std::string& log, int& fps, double& frameMs, int& drawCalls)
{
    const size_t at = log.rfind("Overlay fps: ");
    return at != std::string::npos && std::sscanf(log.c_str() + at, "Overlay fps: %d frametime: %lf ms drawcalls: %d",
                                                  &fps, &frameMs, &drawCalls) == 3;
}

// Mean difference per channel of a picture and a decoded frame (BGRA rows from the top).
double MeanDifference(const Picture& shot, const uint8_t* bgra, int width, int height)
{
    if (shot.width != width || shot.height != height)
        return 255.0;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = shot.At(x, y);
            const uint8_t* q = bgra + (size_t(y) * size_t(width) + size_t(x)) * 4;
            sum += std::abs(int(p[0]) - int(q[2])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[0]));
        }
    return sum / (double(width) * double(height) * 3.0);
}

// The game time, in seconds, of the first log line holding text ("[mm:ss:cc]"); -1 without one.
double GameSecondsOfLine(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return -1.0;
    const size_t start = log.rfind('\n', at);
    int minutes = 0, seconds = 0, hundredths = 0;
    if (std::sscanf(log.c_str() + (start == std::string::npos ? 0 : start + 1), "[%d:%d:%d]", &minutes, &seconds,
                    &hundredths) != 3)
        return -1.0;
    return minutes * 60.0 + seconds + hundredths / 100.0;
}

std::vector<int32_t> RecordedChecksums(const fs::path& record)
{
    std::vector<int32_t> sums;
    ForEachRecordedCommand(record, [&](const CMessageBlock& command) {
        if (command.Id() == PCMD_CHECKSUM && command.Count() >= 1)
            sums.push_back(command.Param(0));
    });
    return sums;
}

}  // namespace

TEST(DeveloperToolsEndToEnd, TheOverlayShowsFrameRateFrameTimeAndCountersAndTheProfilerItsGraph)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_overlay");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);

    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " screenshot before.bmp\n";
    script += TypedAndClosed({"showinfos", "showtime(2)"}, pass);
    script += std::to_string(pass) + " waitlog 60 Overlay fps:\n";
    // Another second, so the line shows a whole second's frame rate.
    pass += 70;
    script += std::to_string(pass++) + " screenshot overlay.bmp\n";
    script += TypedAndClosed({"hideinfos", "showtime(0)"}, pass);
    script += std::to_string(pass) + " screenshot after.bmp\n";
    script += std::to_string(pass + 2) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(dir);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "overlay_");

    // Paced time: each pass is 17 ms of the game's clock, so the frame time says so.
    int fps = 0, drawCalls = 0;
    double frameMs = 0;
    ASSERT_TRUE(LastOverlayLine(log, fps, frameMs, drawCalls)) << log;
    EXPECT_NEAR(frameMs, double(kPacedPassMs), 2.0) << log;
    EXPECT_NEAR(fps, 1000 / kPacedPassMs, 3) << log;
    // The level's ground, water, figures, minimap and tool bar: hundreds of draws, not a
    // count that stayed at nothing or ran on over frames.
    EXPECT_GT(drawCalls, 50) << log;
    EXPECT_LT(drawCalls, 20000) << log;

    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture overlay = ReadBmp(dir / "overlay.bmp");
    const Picture after = ReadBmp(dir / "after.bmp");
    ASSERT_TRUE(before.Ok() && overlay.Ok() && after.Ok()) << log;
    // The overlay's text column starts at 260/1280 of the width, 20 pixels down; white letters.
    const int text[4] = {800 * 260 / 1280, 20, 800 * 260 / 1280 + 220, 190};
    auto white = [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; };
    EXPECT_GT(BoxShare(overlay, text, white), 0.008);
    EXPECT_LT(BoxShare(after, text, white), BoxShare(overlay, text, white) / 3);
    // The profiler's graph: the frame lines across x 0..400 at y = 400 and above, and the legend
    // at the left edge from y = 10.
    auto light = [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; };
    auto frameLineRows = [&](const Picture& p) {
        int rows = 0;
        for (int y = 395; y <= 405; ++y) {
            const int row[4] = {0, y, 400, y + 1};
            rows += BoxShare(p, row, light) > 0.9 ? 1 : 0;
        }
        return rows;
    };
    EXPECT_GE(frameLineRows(overlay), 1);
    EXPECT_EQ(frameLineRows(after), 0);
    const int legend[4] = {8, 10, 150, 60};
    EXPECT_GT(ChangedShare(before, overlay, legend), 0.02);
}

// The overlay's mouse line follows the ground under the pointer: with the game paused, moving
// the pointer over the meadow changes a text row below the frame rate's, and pointing at the
// first place again gives that row back.
TEST(DeveloperToolsEndToEnd, TheOverlaysMouseLineFollowsTheGroundUnderThePointer)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_overlay_mouse");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart;
    script += TypedAndClosed({"showinfos", "game/pause"}, pass);
    script += std::to_string(pass++) + " mousemove 470 400\n";
    pass += 70;
    script += std::to_string(pass++) + " screenshot a.bmp\n";
    script += std::to_string(pass++) + " mousemove 620 450\n";
    pass += 5;
    script += std::to_string(pass++) + " screenshot b.bmp\n";
    script += std::to_string(pass++) + " mousemove 470 400\n";
    pass += 5;
    script += std::to_string(pass++) + " screenshot again.bmp\n";
    script += std::to_string(pass + 2) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "mouse_");
    const Picture a = ReadBmp(dir / "a.bmp");
    const Picture b = ReadBmp(dir / "b.bmp");
    const Picture again = ReadBmp(dir / "again.bmp");
    ASSERT_TRUE(a.Ok() && b.Ok() && again.Ok()) << RealGameLog(dir);
    // Rows of the overlay's text column where the shots differ: below the frame-rate lines and
    // above the triangle rate's (which follows the frame rate), about eleven rows a line.
    auto differingRows = [](const Picture& p, const Picture& q) {
        int rows = 0;
        for (int y = 60; y < 160; ++y) {
            const int row[4] = {800 * 260 / 1280, y, 800 * 260 / 1280 + 220, y + 1};
            rows += ChangedShare(p, q, row) > 0.01 ? 1 : 0;
        }
        return rows;
    };
    EXPECT_GE(differingRows(a, b), 3) << "another ground point, another mouse line";
    EXPECT_LE(differingRows(a, again), 1) << "the same point, the same line";
}

// The profiler's render details (showtime(5), fractions of the frame): the world's drawing
// marks its parts itself, so the columns carry their colours — selection blue, objects magenta,
// the particles before the water yellow, the water cyan — and not only the frame step's own.
TEST(DeveloperToolsEndToEnd, TheProfilersRenderDetailsShowThePartsTheWorldsDrawingMarks)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_profiler_marks");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " screenshot before.bmp\n";
    script += TypedAndClosed({"showtime(5)"}, pass);
    // 400 frames fill the graph's width.
    pass += 420;
    script += std::to_string(pass++) + " screenshot details.bmp\n";
    script += std::to_string(pass + 2) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "profiler_");
    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture details = ReadBmp(dir / "details.bmp");
    ASSERT_TRUE(before.Ok() && details.Ok()) << RealGameLog(dir);
    // The lower half of the graph, below the legend: columns stack upwards from y = 400.
    const int graph[4] = {0, 300, 400, 400};
    auto exactly = [](uint32_t rgb) {
        return [rgb](int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b) == rgb; };
    };
    for (const auto& [name, rgb] : std::initializer_list<std::pair<const char*, uint32_t>>{
             {"17: Selection", 0x0000FF}, {"18: Render+Selection2", 0xFF00FF}, {"20: Water", 0x00FFFF}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(BoxShare(details, graph, exactly(rgb)), 0.001);
        EXPECT_LT(BoxShare(before, graph, exactly(rgb)), 0.0005);
    }
}

namespace {

// One run of the demo level on a pace of 100 ms a pass, drawn for its screenshot and the frames
// it records, with the commands typed after the game settled; the record of the run's commands and checksums is written to autoplay.rec.
struct PacedRun {
    std::string log;
};

PacedRun RunPaced(const fs::path& dir, const std::vector<std::string>& lines, bool consoleClosesItself,
                  int shotPassesLater)
{
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 2\nAUTORECORD 1\n" << kWindowedSettings;
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + TypedAndClosed(lines, pass, !consoleClosesItself);
    script += std::to_string(pass + shotPassesLater) + " screenshot shot.bmp\n";
    // The recording runs 100 passes; the game goes on another 200 after it.
    script += std::to_string(pass + 300) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = 100;
    EXPECT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(900)), 0);
    return {RealGameLog(dir)};
}

}  // namespace

TEST(DeveloperToolsEndToEnd, MakeaviRecordsTenSecondsThatMatchAScreenshotAndLeaveTheGameAsItWas)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder recording("dev_avi");
    ScratchFolder plain("dev_avi_plain");
    // The overlay's frame line names each recorded frame, so the frame of the screenshot is the
    // one frame of the file that shows it.
    const PacedRun recorded = RunPaced(recording.Absolute(), {"showinfos", "makeavi(10,10,\"clip\")"}, true, 40);
    const PacedRun unrecorded = RunPaced(plain.Absolute(), {"showinfos", "makeavi(0,10,\"clip\")"}, false, 40);
    KeepShotsForALook(recording.Absolute(), "KORVANTH_DEVELOPER_SHOTS", "avi_");
    ASSERT_NE(recorded.log.find("AVI geschlossen: 100 Bilder 800x600"), std::string::npos) << recorded.log;
    EXPECT_FALSE(fs::exists(plain.Absolute() / "Videos" / "clip.avi"));

    const fs::path clip = recording.Absolute() / "Videos" / "clip.avi";
    const AviContents avi = ReadAvi(clip);
    ASSERT_TRUE(avi.Ok()) << avi.fault;
    EXPECT_EQ(avi.width, 800u);
    EXPECT_EQ(avi.height, 600u);
    EXPECT_EQ(avi.rate, 10u);
    EXPECT_EQ(avi.totalFrames, 100u);
    EXPECT_EQ(avi.length, 100u);
    ASSERT_EQ(avi.index.size(), 100u);
    if (std::system("command -v ffprobe >/dev/null 2>&1") == 0) {
        const std::string out = (recording.Absolute() / "probe.txt").string();
        const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
                                    clip.string() + "' > '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string probe = recording.Read("probe.txt");
        EXPECT_NE(probe.find("width=800"), std::string::npos) << probe;
        EXPECT_NE(probe.find("height=600"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=100"), std::string::npos) << probe;
    }

    const Picture shot = ReadBmp(recording.Absolute() / "shot.bmp");
    ASSERT_TRUE(shot.Ok());
    double best = 255.0, first = 255.0;
    size_t bestFrame = 0;
    for (size_t i = 0; i < avi.index.size(); ++i) {
        const std::vector<uint8_t>& jpeg = avi.index[i].data;
        JpegDecoder decoder;
        int width = 0, height = 0;
        ASSERT_EQ(decoder.ReadHeader(jpeg.data(), jpeg.size(), width, height), 1) << i << decoder.LastError();
        ASSERT_EQ(decoder.Decode(), 1) << i << decoder.LastError();
        std::unique_ptr<uint8_t[]> pixels;
        ASSERT_EQ(decoder.TakeImage(width, height, pixels), 1);
        const double difference = MeanDifference(shot, pixels.get(), width, height);
        if (i == 0)
            first = difference;
        if (difference < best) {
            best = difference;
            bestFrame = i;
        }
    }
    // A JPEG picture of the same frame differs by its coding noise alone.
    EXPECT_LT(best, 4.0) << "frame " << bestFrame;
    EXPECT_GT(bestFrame, 0u);
    EXPECT_LT(bestFrame, 99u);
    EXPECT_GT(first, best);

    // The game went the same way: the checksums the two records noted agree, also for the ticks
    // while the recording ran.
    const std::vector<int32_t> withAvi = RecordedChecksums(recording.Absolute() / "autoplay.rec");
    const std::vector<int32_t> without = RecordedChecksums(plain.Absolute() / "autoplay.rec");
    const size_t common = std::min(withAvi.size(), without.size());
    ASSERT_GE(common, 5u) << withAvi.size() << " " << without.size();
    for (size_t i = 0; i < common; ++i)
        EXPECT_EQ(withAvi[i], without[i]) << "checksum " << i;
}

TEST(DeveloperToolsEndToEnd, ShowRasterDrawsThePathRegionsAndTheBuildingGridOnTheGround)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_raster");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);

    // Passes after the level's start until the fog of war has lifted around the camp.
    constexpr int kFogLifted = 180;
    int pass = kFogLifted;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " screenshot ground.bmp\n";
    script += TypedAndClosed({"game/showRaster(1)"}, pass);
    script += std::to_string(pass++) + " screenshot regions.bmp\n";
    script += TypedAndClosed({"game/showRaster(2)"}, pass);
    script += std::to_string(pass++) + " screenshot grid.bmp\n";
    script += TypedAndClosed({"game/showRaster(0)"}, pass);
    script += std::to_string(pass++) + " screenshot off.bmp\n";
    script += std::to_string(pass + 2) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "raster_");
    const Picture ground = ReadBmp(dir / "ground.bmp");
    const Picture regions = ReadBmp(dir / "regions.bmp");
    const Picture grid = ReadBmp(dir / "grid.bmp");
    const Picture off = ReadBmp(dir / "off.bmp");
    ASSERT_TRUE(ground.Ok() && regions.Ok() && grid.Ok() && off.Ok()) << RealGameLog(dir);

    auto red = [](int r, int g, int b) { return r > g + 20 && r > b + 20; };
    auto chequer = [](int r, int g, int b) { return (g > r + 15 && g > b) || (b > r + 15 && b > g); };
    // Open meadow east of the camp's house: walkable, and no building stands there.
    const int meadow[4] = {460, 390, 640, 470};
    // The house's own cells in front of its door.
    const int footprint[4] = {200, 425, 280, 445};
    EXPECT_LT(BoxShare(ground, meadow, red), 0.1);
    EXPECT_GT(BoxShare(regions, meadow, red), 0.6);
    EXPECT_LT(BoxShare(regions, footprint, red), 0.3);
    EXPECT_GT(BoxShare(grid, footprint, red), 0.5);
    EXPECT_LT(BoxShare(grid, meadow, red), 0.1);
    EXPECT_GT(BoxShare(grid, meadow, chequer), 0.6);
    EXPECT_LT(ChangedShare(ground, off, meadow), 0.05);
}

// With the path display on (showRaster), the waypoint cells of the path planned last are marked
// on the ground: a soldier sent round the camp's house leaves the marked cells' colour on the
// ground, which the display without a path did not show.
TEST(DeveloperToolsEndToEnd, ShowRasterMarksTheCellsOfThePathPlannedLast)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_marked_cells");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    StepScript steps;
    steps.Console("game/showRaster(1)");
    steps.After(150, "screenshot regions.bmp");
    steps.After(3, "mousemove 380 330").After(1, "click left 380 330");
    steps.After(2, "waitlog 60 (HandleList 0, GUID 5101)");
    steps.After(2, "mousemove 240 470").After(2, "click right 240 470");
    steps.After(20, "screenshot path.bmp");
    steps.After(2, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0)
        << RealGameLog(dir);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "marked_");
    const Picture regions = ReadBmp(dir / "regions.bmp");
    const Picture path = ReadBmp(dir / "path.bmp");
    ASSERT_TRUE(regions.Ok() && path.Ok()) << RealGameLog(dir);
    // Marked cells are drawn (0, 64, 64) under the light: green and blue alike, no red.
    auto teal = [](int r, int g, int b) { return g > r + 25 && b > r + 25 && std::abs(g - b) < 20; };
    const int view[4] = {0, 60, 800, 480};
    EXPECT_LT(BoxShare(regions, view, teal), 0.0005);
    EXPECT_GT(BoxShare(path, view, teal), 0.001);
}

TEST(DeveloperToolsEndToEnd, ACutSceneIsRecordedIntoTheCinemaFileWhileSetautoaviIsSet)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_cinema");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    int pass = kGameSettled;
    // The recording closes the console itself.
    std::string script = kWaitForLevelStart + TypedAndClosed({"setautoavi(\"scene\")", "game/CinemaScope(1)"}, pass, false);
    // The scene's 40 frames of 40 ms each.
    pass += 40;
    script += TypedAndClosed({"game/CinemaScope(0)"}, pass);
    script += std::to_string(pass) + " waitlog 60 AVI geschlossen\n";
    script += std::to_string(pass + 2) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(dir);
    const AviContents avi = ReadAvi(dir / "Videos" / "scene00.avi");
    ASSERT_TRUE(avi.Ok()) << avi.fault << log;
    EXPECT_EQ(avi.rate, 25u);
    EXPECT_EQ(avi.width, 800u);
    EXPECT_EQ(avi.height, 600u);
    // Stopped by the scene's end long before its 10000 seconds: the file counts what it holds.
    EXPECT_GT(avi.totalFrames, 40u);
    EXPECT_EQ(avi.totalFrames, avi.index.size());
    EXPECT_NE(log.find("AVI-Aufnahme Videos/scene00.avi: 250000 Bilder, 40 ms je Bild"), std::string::npos) << log;
}

namespace {

// Records of the checksum period's command in a run that typed filterLine and then set the period.
size_t PeriodCommandsAfter(const fs::path& dir, const std::string& filterLine)
{
    LinkDemoData(dir);
    std::ofstream(dir / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 2\nAUTORECORD 1\n" << kWindowedSettings;
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + TypedAndClosed({filterLine, "game/setnewchecksumtime(100)"}, pass);
    script += std::to_string(pass + 20) + " quit\n";
    EXPECT_EQ(RunRealGameScript(dir, script, Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit,
                                                      {{"KORVANTH_AUDIO", "null"}}}),
                                std::chrono::seconds(600)),
              0);
    size_t found = 0;
    ForEachRecordedCommand(dir / "autoplay.rec", [&](const CMessageBlock& command) {
        found += command.Id() == PCMD_SET_CHECKSUM_TIME ? 1 : 0;
    });
    return found;
}

}  // namespace

TEST(DeveloperToolsEndToEnd, AddmsgfilterKeepsACommandOutOfTheRunningGamesRecord)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder filtered("dev_msgfilter");
    ScratchFolder plain("dev_msgfilter_plain");
    // 0x50000092 is the checksum period's command; the other run types a line that changes nothing.
    EXPECT_EQ(PeriodCommandsAfter(filtered.Absolute(), "addmsgfilter(146)"), 0u);
    EXPECT_EQ(PeriodCommandsAfter(plain.Absolute(), "Showmsgfilter"), 1u);
}

TEST(DeveloperToolsEndToEnd, ControlOtherUnitsLetsTheDeveloperMarchAnEnemySoldierIntoTheCamp)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_control_other");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    // An enemy troop seven cells east of the western camp's soldiers, out of either side's
    // reach: left alone nobody falls.
    std::string troop;
    for (int z = 8000; z <= 8512; z += 128)
        troop += LevelObject(5101, 4288, z, 270, 1);
    WriteDemoLevelWithObjects(dir, troop);
    folder.Write("Engine.ini", std::string("LOG_FILE 1\n") + kWindowedSettings);

    // In the 800 x 600 start view: the troop's leftmost soldier, and the ground amid the camp's soldiers.
    const std::string enemy = "431 266";
    const std::string camp = "380 330";
    StepScript steps;
    steps.Console("game/ControlOtherUnits(1)");
    // The picks test what the last drawn frame held.
    steps.After(150, "screenshot start.bmp");
    steps.After(3, "mousemove " + enemy).After(1, "click left " + enemy);
    steps.After(2, "waitlog 60 (HandleList 1, GUID 5101)");
    steps.After(2, "mousemove " + camp).After(2, "click right " + camp);
    // The soldier walks in among the camp's and falls there.
    steps.After(2, "waitlog 150 Accounting Event for 1: 6 ");
    steps.After(2, "quit");
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0)
        << RealGameLog(dir);

    const std::string log = RealGameLog(dir);
    // The computer player sends its troop at the camp of its own accord some half a minute in;
    // the ordered soldier falls long before.
    const double picked = GameSecondsOfLine(log, "(HandleList 1, GUID 5101)");
    const double fell = GameSecondsOfLine(log, "Accounting Event for 1: 6 ");
    ASSERT_GE(picked, 0.0) << "the enemy soldier was picked";
    ASSERT_GE(fell, 0.0) << "an enemy fell";
    EXPECT_LT(fell - picked, 20.0) << "the ordered soldier marched into the camp";
}

// SelectHero picks the local player's heroes by their place in the hero list: with two banner
// bearers of the player's and one of the computer's, index 1 selects the player's second, whose
// saved self the console then writes out; an index past the list changes nothing.
TEST(DeveloperToolsEndToEnd, SelectHeroSelectsTheLocalPlayersHeroOfThatIndex)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_select_hero");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    WriteDemoLevelWithObjects(dir, LevelObject(5103, 3000, 8000, 90, 0) + LevelObject(5103, 3300, 8300, 90, 0) +
                                       LevelObject(5103, 4600, 8000, 270, 1));
    folder.Write("Engine.ini", std::string("LOG_FILE 1\n") + kWindowedSettings);
    StepScript steps;
    steps.Console("game/SelectHero(1)");
    steps.Console("game/hm/serializehandle(\"second.txt\",1)");
    steps.Console("game/SelectHero(2)");
    steps.Console("game/hm/serializehandle(\"still.txt\",1)");
    steps.Console("game/SelectHero(0)");
    steps.Console("game/hm/serializehandle(\"first.txt\",1)");
    steps.After(5, "quit");
    RealGameRun run = Undrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(300)), 0)
        << RealGameLog(dir);
    auto Saved = [&](const char* name) {
        std::string text;
        CGameSavegame::ReadText((dir / "savegame" / name).string(), text);
        return text;
    };
    const std::string first = Saved("first.txt"), second = Saved("second.txt"), still = Saved("still.txt");
    ASSERT_FALSE(first.empty()) << RealGameLog(dir);
    ASSERT_FALSE(second.empty()) << RealGameLog(dir);
    for (const std::string* hero : {&first, &second}) {
        EXPECT_NE(hero->find("5103"), std::string::npos) << *hero;
    }
    EXPECT_NE(first.find("3000"), std::string::npos) << first;
    EXPECT_NE(second.find("3300"), std::string::npos) << second;
    EXPECT_NE(still.find("3300"), std::string::npos) << "no third hero of the player's: the selection stayed";
}

// A record of a game in which the developer ordered another player's soldier: played back in
// the program from the same point of the same level, the order is carried out as it was live
// (the soldier falls in the camp at the same game time) and the record's checksums hold.
TEST(DeveloperToolsEndToEnd, ARecordedGameWithControlOtherUnitsReplaysTheForeignOrders)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    // An enemy troop seven cells east of the western camp's soldiers, as above.
    std::string troop;
    for (int z = 8000; z <= 8512; z += 128)
        troop += LevelObject(5101, 4288, z, 270, 1);
    auto Run = [&](ScratchFolder& folder, const StepScript& steps) {
        LinkDemoData(folder.Absolute());
        WriteDemoLevelWithObjects(folder.Absolute(), troop);
        folder.Write("Engine.ini", std::string("LOG_FILE 1\n") + kWindowedSettings);
        RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
        run.passMs = kPacedPassMs;
        EXPECT_EQ(RunRealGameScript(folder.Absolute(), kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0);
        return RealGameLog(folder.Absolute());
    };
    // Both runs start the record, or its playback, at the same pass of the paced game.
    ScratchFolder live("dev_control_other_record");
    StepScript played;
    played.Console("game/hm/record(\"game.rec\")");
    played.Console("game/ControlOtherUnits(1)");
    played.After(150, "screenshot start.bmp");
    played.After(3, "mousemove 431 266").After(1, "click left 431 266");
    played.After(2, "waitlog 60 (HandleList 1, GUID 5101)");
    played.After(2, "mousemove 380 330").After(2, "click right 380 330");
    played.After(2, "waitlog 150 Accounting Event for 1: 6 ");
    played.After(60, "quit");
    const std::string liveLog = Run(live, played);
    const double fell = GameSecondsOfLine(liveLog, "Accounting Event for 1: 6 ");
    ASSERT_GE(fell, 0.0) << liveLog;
    ASSERT_TRUE(fs::exists(live.Absolute() / "savegame" / "game.rec")) << liveLog;

    ScratchFolder replay("dev_control_other_replay");
    fs::create_directories(replay.Absolute() / "savegame");
    fs::copy_file(live.Absolute() / "savegame" / "game.rec", replay.Absolute() / "savegame" / "game.rec");
    StepScript replayed;
    replayed.Console("game/hm/playback(\"game.rec\")");
    // The switch stays off on this machine: the record alone lets the order through.
    replayed.After(1, "waitlog 150 Accounting Event for 1: 6 ");
    replayed.After(60, "quit");
    const std::string replayLog = Run(replay, replayed);
    const double fellAgain = GameSecondsOfLine(replayLog, "Accounting Event for 1: 6 ");
    ASSERT_GE(fellAgain, 0.0) << "the ordered soldier fell in the replay too\n" << replayLog;
    EXPECT_NEAR(fellAgain, fell, 0.5) << replayLog;
    EXPECT_EQ(replayLog.find("Aufzeichnung: Pr"), std::string::npos) << "the replay went its own way\n" << replayLog;
}

namespace {

struct TerrainRectLine {
    int left, top, right, bottom;
};

// Every "Overlay TerrainRect: l,t  r,b" line of the log, in order.
std::vector<TerrainRectLine> TerrainRectLines(const std::string& log)
{
    std::vector<TerrainRectLine> lines;
    for (size_t at = log.find("Overlay TerrainRect: "); at != std::string::npos;
         at = log.find("Overlay TerrainRect: ", at + 1)) {
        TerrainRectLine r{};
        if (std::sscanf(log.c_str() + at, "Overlay TerrainRect: %d,%d  %d,%d", &r.left, &r.top, &r.right,
                        &r.bottom) == 4)
            lines.push_back(r);
    }
    return lines;
}

// Every "Overlay BStarTime: x ms" value of the log, in order.
std::vector<double> BStarTimes(const std::string& log)
{
    std::vector<double> times;
    for (size_t at = log.find("Overlay BStarTime: "); at != std::string::npos;
         at = log.find("Overlay BStarTime: ", at + 1)) {
        double ms = 0;
        if (std::sscanf(log.c_str() + at, "Overlay BStarTime: %lf ms", &ms) == 1)
            times.push_back(ms);
    }
    return times;
}

}  // namespace

// The overlay's lines of the path searches' time and of the cells the camera shows, read from
// the log it writes them to: the search time only grows once a unit walks, and the rectangle
// lies on the map and moves with the camera.
TEST(DeveloperToolsEndToEnd, TheOverlaysSearchTimeGrowsAndItsTerrainRectFollowsTheCamera)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_overlay_world");
    const fs::path dir = folder.Absolute();
    // A hunter in front of the west camp (where the start view shows him), sent across the meadow.
    WriteDemoLevelWithObjects(dir, LevelObject(5106, 2880, 7488, 0, 0));
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\nISSHOWINFO 1\n") + kWindowedSettings);
    StepScript steps;
    steps.After(1, "waitlog 60 Overlay TerrainRect:");
    steps.After(60, "click left 494 395").After(10, "click right 650 330");
    steps.After(130, "keydown Right").After(60, "keyup Right");
    steps.After(1, "keydown Up").After(40, "keyup Up");
    steps.After(130, "quit");
    RealGameRun run{{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}};
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0);
    const std::string log = RealGameLog(dir);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "overlay_world_");

    const std::vector<double> searches = BStarTimes(log);
    ASSERT_GE(searches.size(), 3u) << log;
    for (size_t i = 1; i < searches.size(); ++i)
        EXPECT_GE(searches[i], searches[i - 1]) << "a sum never falls";
    EXPECT_GT(searches.back(), 0.0) << "the units' paths were searched";

    const std::vector<TerrainRectLine> rects = TerrainRectLines(log);
    ASSERT_GE(rects.size(), 3u) << log;
    for (const TerrainRectLine& r : rects) {
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LT(r.left, r.right);
        EXPECT_LT(r.top, r.bottom);
        EXPECT_LE(r.right, 256);
        EXPECT_LE(r.bottom, 256);
    }
    EXPECT_GT(rects.back().left, rects.front().left) << "the camera moved east";
}

// The profiler's game-tick details (showtime(3), fractions of the game step): the walking, the
// fog and the game step's rest each show in their own colour, measured inside the game's step.
TEST(DeveloperToolsEndToEnd, TheProfilersGameTickDetailsShowTheWalkingAndTheFogOfTheGameStep)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("dev_profiler_tick");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 2\n") + kWindowedSettings);
    int pass = kGameSettled;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " screenshot before.bmp\n";
    script += TypedAndClosed({"showtime(3)"}, pass);
    pass += 420;
    script += std::to_string(pass++) + " screenshot details.bmp\n";
    script += std::to_string(pass + 2) + " quit\n";
    RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
    run.passMs = kPacedPassMs;
    ASSERT_EQ(RunRealGameScript(dir, script, run, std::chrono::seconds(600)), 0);
    KeepShotsForALook(dir, "KORVANTH_DEVELOPER_SHOTS", "profiler_tick_");
    const Picture before = ReadBmp(dir / "before.bmp");
    const Picture details = ReadBmp(dir / "details.bmp");
    ASSERT_TRUE(before.Ok() && details.Ok()) << RealGameLog(dir);
    const int graph[4] = {0, 200, 400, 400};
    auto exactly = [](uint32_t rgb) {
        return [rgb](int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b) == rgb; };
    };
    for (const auto& [name, rgb] : std::initializer_list<std::pair<const char*, uint32_t>>{
             {"10: PtToPt", 0x880000}, {"13: FogTime", 0x0000FF}, {"2: GameTick", 0x00FF00}}) {
        SCOPED_TRACE(name);
        EXPECT_GT(BoxShare(details, graph, exactly(rgb)), 0.001);
        EXPECT_LT(BoxShare(before, graph, exactly(rgb)), 0.0005);
    }
}

// A record of a game played with the units' collisions switched off replays as it was played:
// a soldier sent into the crowd of the camp walks through it, and the replay, on a machine
// whose switch stayed on, walks him the same way and keeps to the record's checksums.
TEST(DeveloperToolsEndToEnd, ARecordedGameWithCollisionsSwitchedOffReplaysTheSame)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    // A troop of the player's seven cells east of the western camp's soldiers.
    std::string troop;
    for (int z = 8000; z <= 8512; z += 128)
        troop += LevelObject(5101, 4288, z, 270, 0);
    auto Run = [&](ScratchFolder& folder, const StepScript& steps) {
        LinkDemoData(folder.Absolute());
        WriteDemoLevelWithObjects(folder.Absolute(), troop);
        folder.Write("Engine.ini", std::string("LOG_FILE 1\n") + kWindowedSettings);
        RealGameRun run = OnlyScreenshotsDrawn({{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}});
        run.passMs = kPacedPassMs;
        EXPECT_EQ(RunRealGameScript(folder.Absolute(), kWaitForLevelStart + steps.Text(), run, std::chrono::seconds(600)), 0);
        return RealGameLog(folder.Absolute());
    };
    ScratchFolder live("dev_collision_record");
    StepScript played;
    played.Console("game/setnewchecksumtime(5)");
    played.Console("game/hm/record(\"game.rec\")");
    played.Console("game/hm/switchcollision(0)");
    played.After(150, "screenshot start.bmp");
    played.After(3, "mousemove 431 266").After(1, "click left 431 266");
    played.After(2, "waitlog 60 (HandleList 0, GUID 5101)");
    played.After(2, "mousemove 380 330").After(2, "click right 380 330");
    played.After(400, "quit");
    const std::string liveLog = Run(live, played);
    const fs::path record = live.Absolute() / "savegame" / "game.rec";
    ASSERT_TRUE(fs::exists(record)) << liveLog;
    EXPECT_GE(RecordedChecksums(record).size(), 20u) << liveLog;

    ScratchFolder replay("dev_collision_replay");
    fs::create_directories(replay.Absolute() / "savegame");
    fs::copy_file(record, replay.Absolute() / "savegame" / "game.rec");
    // Both runs start the record, or its playback, at the same pass of the paced game.
    StepScript replayed;
    replayed.Console("game/setnewchecksumtime(5)");
    replayed.Console("game/hm/playback(\"game.rec\")");
    replayed.After(600, "quit");
    const std::string replayLog = Run(replay, replayed);
    EXPECT_EQ(replayLog.find("Aufzeichnung: Pr"), std::string::npos) << "the replay went its own way\n" << replayLog;
}
