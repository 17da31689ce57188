// Frame time of drawing the world with 100, 500 and 1,000 animated soldiers in view (the
// scene's own simple soldier, the demo set's soldier figure, and its distant stage that the game
// draws beyond the level-of-detail threshold), on the OpenGL back end (software rendering under Xvfb in CI). Frames per second are printed as the
// "fps" counter; "triangles" and "draws" are what one frame hands the device, so that the time per
// triangle of the figures can be compared. Without a display the benchmark skips.
// On a shared machine the software rasterizer's own threads wait for cores, and the wall time
// stops following the work (500 soldiers came out slower than 1,000): LP_NUM_THREADS=0 draws on
// the benchmark's thread, for figures that can be compared.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "WorldScene.h"
#include "core/ResourceArchive.h"
#include "app/RenderPasses.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Animation time per frame: 60 frames a second.
constexpr uint32_t kFrameMs = 16;

// The soldiers as the scene's bowing tube (no model), or as a model of the demo set's soldier
// figure (15 bones, its greeting) from the built archive.
void DrawFrames(benchmark::State& state, const char* model)
{
    SetMessageBoxesSuppressed(true);
    CPlatformWindow window;
    if (!window.Create("Korvanth", kWidth, kHeight, false)) {
        state.SkipWithError("no display");
        for (auto _ : state) {
        }
        return;
    }
    auto device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
    if (!device->Init(&window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1)) {
        state.SkipWithError("no OpenGL device");
        for (auto _ : state) {
        }
        return;
    }
    device->m_AspectFactor = float(kHeight) / float(kWidth);
    device->m_NearPlane = 50.0f;
    device->m_FarPlane = 10000.0f;
    CRenderPasses::Define(*device, false);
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
        for (auto _ : state) {
            clock += kFrameMs;
            scene.DrawFrame(clock);
        }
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

void BM_DrawFrame(benchmark::State& state)
{
    DrawFrames(state, nullptr);
}

void DrawDemoFigures(benchmark::State& state, const char* model)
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
    } else {
        DrawFrames(state, model);
    }
    ResourceArchive().SetFolder("");
    ResourceArchive().Mount("korvanth-test-none");
    fs::current_path(here, ignored);
    fs::remove_all(folder, ignored);
}

void BM_DrawFrameDemoFigures(benchmark::State& state)
{
    DrawDemoFigures(state, "data/q3d/demo/soldat.qmo");
}

void BM_DrawFrameDistantDemoFigures(benchmark::State& state)
{
    DrawDemoFigures(state, "data/q3d/demo/lod_soldat.qmo");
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

}  // namespace
