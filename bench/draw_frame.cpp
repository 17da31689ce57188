// Frame time of drawing the world with 100, 500 and 1,000 animated soldiers in view (the
// scene's own simple soldier, the demo set's soldier figure, and its distant stage that the game
// draws beyond the level-of-detail threshold), on the OpenGL back end (software rendering under Xvfb in CI). Frames per second are printed as the
// "fps" counter; "triangles" and "draws" are what one frame hands the device, so that the time per
// triangle of the figures can be compared. Without a display the benchmark skips.
// On a shared machine the software rasterizer's own threads wait for cores, and the wall time
// stops following the work (500 soldiers came out slower than 1,000): LP_NUM_THREADS=0 draws on
// the benchmark's thread, for figures that can be compared.
// The demo start view is the real program on the demo level at 800 x 600, all frames drawn on
// the wall clock; its frame rate is read from the overlay's once-a-second log lines.
// Every case prints one line "case <name> units <n> fps <x> frametime <y> ms" and one line
// "draws <name> units <n> calls <x> triangles <y>" of what a frame hands the device (the start
// view: the median of the overlay's draw calls, its triangles not counted there, printed as 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "WorldScene.h"
#include "core/ResourceArchive.h"
#include "app/RenderPasses.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "render/world/WorldRender.h"
#include "support/RealGame.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Animation time per frame: 60 frames a second.
constexpr uint32_t kFrameMs = 16;

// The soldiers as the scene's bowing tube (no model), or as a model of the demo set's soldier
// figure (15 bones, its greeting) from the built archive.
void PrintCase(const char* name, int64_t units, double fps, double frameMs)
{
    std::printf("case %s units %lld fps %.1f frametime %.1f ms\n", name, static_cast<long long>(units), fps, frameMs);
    std::fflush(stdout);
}

void PrintDraws(const char* name, int64_t units, double calls, double triangles)
{
    std::printf("draws %s units %lld calls %.0f triangles %.0f\n", name, static_cast<long long>(units), calls, triangles);
    std::fflush(stdout);
}

// The window and the device of the scene's frames, set up as the game sets up its own; null
// (the benchmark skipped, its loop run empty) where there is no display or no OpenGL.
std::unique_ptr<CRenderDevice> OpenSceneDevice(benchmark::State& state, CPlatformWindow& window)
{
    SetMessageBoxesSuppressed(true);
    const auto skip = [&state](const char* why) {
        state.SkipWithError(why);
        for (auto _ : state) {
        }
        return std::unique_ptr<CRenderDevice>();
    };
    if (!window.Create("Korvanth", kWidth, kHeight, false))
        return skip("no display");
    auto device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
    if (!device->Init(&window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1))
        return skip("no OpenGL device");
    device->m_AspectFactor = float(kHeight) / float(kWidth);
    device->m_NearPlane = 50.0f;
    device->m_FarPlane = 10000.0f;
    CRenderPasses::Define(*device, false);
    return device;
}

void DrawFrames(benchmark::State& state, const char* model, const char* name)
{
    CPlatformWindow window;
    std::unique_ptr<CRenderDevice> device = OpenSceneDevice(state, window);
    if (!device)
        return;
    {
        worldscene::CWorldScene scene(device.get());
        if (model)
            scene.UseSoldierModel(model);
        scene.AddSoldiers(int(state.range(0)));
        uint32_t clock = 0;
        // The first frame uploads the textures and buffers: drawn outside the timed frames.
        clock += kFrameMs;
        scene.DrawFrame(clock);
        const auto* counted = dynamic_cast<const CGfxDeviceBase*>(device->GetD3DDevice());
        const uint64_t triangles = counted ? counted->GetTrianglesDrawn() : 0;
        const uint64_t draws = counted ? counted->GetDrawCalls() : 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            clock += kFrameMs;
            scene.DrawFrame(clock);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (state.iterations() > 0 && seconds > 0.0)
            PrintCase(name, state.range(0), double(state.iterations()) / seconds, 1000.0 * seconds / double(state.iterations()));
        if (counted && state.iterations() > 0)
            PrintDraws(name, state.range(0), double(counted->GetDrawCalls() - draws) / double(state.iterations()),
                       double(counted->GetTrianglesDrawn() - triangles) / double(state.iterations()));
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        if (counted) {
            state.counters["triangles"] =
                benchmark::Counter(double(counted->GetTrianglesDrawn() - triangles), benchmark::Counter::kAvgIterations);
            state.counters["draws"] =
                benchmark::Counter(double(counted->GetDrawCalls() - draws), benchmark::Counter::kAvgIterations);
        }
    }
    device.reset();
    window.Destroy();
}

// Where the frame goes: the same frames drawn with the world's passes switched on one after
// the other: none (the figures' poses, the clear and the present), the ground, then water,
// then the objects with their shadows, then the effects;
// each pass's share is the difference to the step before. Printed as
// "pass <name> units <n> ms <x>" for every step.
void DrawPasses(benchmark::State& state, const char* model)
{
    CPlatformWindow window;
    std::unique_ptr<CRenderDevice> device = OpenSceneDevice(state, window);
    if (!device)
        return;
    {
        worldscene::CWorldScene scene(device.get());
        if (model)
            scene.UseSoldierModel(model);
        scene.AddSoldiers(int(state.range(0)));
        const struct {
            const char* name;
            uint32_t mask;
        } steps[] = {{"update", 0},
                     {"ground", RENDERMASK_SPLAT},
                     {"water", RENDERMASK_SPLAT | RENDERMASK_WATER},
                     {"objects", RENDERMASK_SPLAT | RENDERMASK_WATER | RENDERMASK_OBJECTS},
                     {"all", RENDERMASK_ALL}};
        uint32_t clock = kFrameMs;
        scene.DrawFrame(clock);
        std::vector<double> ms(std::size(steps), 0.0);
        int frames = 0;
        for (auto _ : state) {
            for (size_t i = 0; i < std::size(steps); ++i) {
                scene.World().m_RenderMask = steps[i].mask;
                const auto start = std::chrono::steady_clock::now();
                clock += kFrameMs;
                scene.DrawFrame(clock);
                ms[i] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            }
            ++frames;
        }
        scene.World().m_RenderMask = RENDERMASK_ALL;
        for (size_t i = 0; i < std::size(steps) && frames > 0; ++i) {
            std::printf("pass %s units %lld ms %.1f\n", steps[i].name, static_cast<long long>(state.range(0)),
                        ms[i] / frames);
            state.counters[std::string("ms_") + steps[i].name] = ms[i] / frames;
        }
        std::fflush(stdout);
    }
    device.reset();
    window.Destroy();
}

void BM_DrawFrame(benchmark::State& state)
{
    DrawFrames(state, nullptr, "scene-soldiers");
}

// name: the case printed; none draws the pass split instead.
void DrawDemoFigures(benchmark::State& state, const char* model, const char* name)
{
    // Loose files are found from the archive's folder: the scene writes its own models into
    // the working folder, so both are one scratch folder beside links to the archive and to
    // the source data (the skinning shaders), as the game's folder holds them.
    namespace fs = std::filesystem;
    const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
    const fs::path here = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("korvanth_draw_frame_" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    fs::create_symlink(archive, folder / "kvt0.qma", ignored);
    fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data", ignored);
    fs::current_path(folder, ignored);
    ResourceArchive().SetFolder(folder.string());
    if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK) {
        state.SkipWithError("the demo_data target was not built");
        for (auto _ : state) {
        }
    } else if (name) {
        DrawFrames(state, model, name);
    } else {
        DrawPasses(state, model);
    }
    ResourceArchive().SetFolder("");
    ResourceArchive().Mount("korvanth-test-none");
    fs::current_path(here, ignored);
    fs::remove_all(folder, ignored);
}

void BM_DrawFrameDemoFigures(benchmark::State& state)
{
    DrawDemoFigures(state, "data/q3d/demo/soldat.qmo", "demo-figures");
}

void BM_DrawFramePassesDemoFigures(benchmark::State& state)
{
    DrawDemoFigures(state, "data/q3d/demo/soldat.qmo", nullptr);
}

void BM_DrawFrameDistantDemoFigures(benchmark::State& state)
{
    DrawDemoFigures(state, "data/q3d/demo/lod_soldat.qmo", "distant-demo-figures");
}

// At least a second of frames each, five times over: the median is printed with the mean, so
// that neither a single slow frame nor a burst of other work on the machine (the software
// rasterizer's threads share the cores) decides the result.
void Runs(benchmark::internal::Benchmark* b)
{
    b->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
    b->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_DrawFrame)->Apply(Runs);
BENCHMARK(BM_DrawFrameDemoFigures)->Apply(Runs);
BENCHMARK(BM_DrawFrameDistantDemoFigures)->Apply(Runs);
BENCHMARK(BM_DrawFramePassesDemoFigures)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

constexpr int kStartViewSeconds = 12;

struct OverlayLine {
    int fps = 0;
    double frameMs = 0.0;
    int drawCalls = 0;
};

// The overlay's "Overlay fps: N frametime: X ms drawcalls: D" lines of a log, in order.
std::vector<OverlayLine> OverlayLines(const std::string& log)
{
    std::vector<OverlayLine> lines;
    for (size_t at = log.find("Overlay fps: "); at != std::string::npos; at = log.find("Overlay fps: ", at + 1)) {
        OverlayLine line;
        if (std::sscanf(log.c_str() + at, "Overlay fps: %d frametime: %lf ms drawcalls: %d", &line.fps, &line.frameMs,
                        &line.drawCalls) >= 2)
            lines.push_back(line);
    }
    return lines;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The real program on the demo level's start view, windowed at 800 x 600 as the end-to-end tests
// run it, every frame drawn on the wall clock. The overlay is switched on from the console once
// the level has started; the first whole seconds after that are left out (the console closing,
// the textures of the view still arriving), the median of the others is the result.
void BM_DrawFrameDemoStartView(benchmark::State& state)
{
    namespace fs = std::filesystem;
    if (!fs::exists(RealGameProgram()) || DemoArchive().empty()) {
        state.SkipWithError("build the korvanth and demo_data targets first");
        for (auto _ : state) {
        }
        return;
    }
    if (const std::string cannot = RealGameCannotShow(); !cannot.empty()) {
        state.SkipWithError(cannot.c_str());
        for (auto _ : state) {
        }
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("korvanth_start_view_" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    LinkDemoData(folder);
    std::ofstream(folder / "Engine.ini") << "INITFILE V1.0\nLOG_FILE 2\n" << kWindowedSettings;
    // The console (F12) takes the command; the overlay's lines of kStartViewSeconds follow.
    int pass = 20;
    std::string script = kWaitForLevelStart + std::to_string(pass++) + " key F12\n";
    pass += 5;
    script += TypedLine("showinfos", pass);
    script += std::to_string(pass) + " keydown Left Ctrl\n" + std::to_string(pass + 1) + " key F12\n" +
              std::to_string(pass + 2) + " keyup Left Ctrl\n";
    pass += 3;
    script += std::to_string(pass++) + " waitlog 120 Overlay fps:\n";
    // A wait for a line the game never writes holds the script, not the game, for its seconds.
    script += std::to_string(pass++) + " waitlog " + std::to_string(kStartViewSeconds) + " start view measured\n";
    script += std::to_string(pass) + " quit\n";
    RealGameRun run{{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}};
    std::vector<OverlayLine> lines;
    for (auto _ : state) {
        const int code = RunRealGameScript(folder, script, run, std::chrono::seconds(600));
        lines = OverlayLines(RealGameLog(folder));
        if (code != 0 || lines.size() < 4) {
            state.SkipWithError("the game did not show the overlay's frame rate");
            break;
        }
    }
    fs::remove_all(folder, ignored);
    if (lines.size() < 4)
        return;
    std::vector<double> fps, frameMs, drawCalls;
    for (size_t i = 2; i < lines.size(); ++i) {
        fps.push_back(double(lines[i].fps));
        frameMs.push_back(lines[i].frameMs);
        drawCalls.push_back(double(lines[i].drawCalls));
    }
    PrintCase("demo-start-view", 0, Median(fps), Median(frameMs));
    PrintDraws("demo-start-view", 0, Median(drawCalls), 0.0);
    state.counters["fps"] = Median(fps);
    state.counters["frametime_ms"] = Median(frameMs);
    state.counters["draws"] = Median(drawCalls);
}
BENCHMARK(BM_DrawFrameDemoStartView)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
