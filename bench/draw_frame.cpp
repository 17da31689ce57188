// Frame time of drawing the world with 100, 500 and 1,000 animated soldiers in view (the
// scene's own simple soldier, and the demo set's soldier figure), on the OpenGL back end (software rendering under Xvfb in CI). Frames per second are printed as the
// "fps" counter. Without a display the benchmark skips.
#include <benchmark/benchmark.h>

#include <memory>

#include "WorldScene.h"
#include "core/ResourceArchive.h"
#include "app/RenderPasses.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Animation time per frame: 60 frames a second.
constexpr uint32_t kFrameMs = 16;

// The soldiers as the scene's bowing tube, or as the demo set's soldier figure (15 bones,
// its greeting) from the built archive.
void DrawFrames(benchmark::State& state, bool demoFigures)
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
        if (demoFigures)
            scene.UseSoldierModel("data/q3d/demo/soldat.qmo");
        scene.AddSoldiers(int(state.range(0)));
        uint32_t clock = 0;
        for (auto _ : state) {
            clock += kFrameMs;
            scene.DrawFrame(clock);
        }
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    device.reset();
    window.Destroy();
}

void BM_DrawFrame(benchmark::State& state)
{
    DrawFrames(state, false);
}

void BM_DrawFrameDemoFigures(benchmark::State& state)
{
    ResourceArchive().SetFolder(std::string(KORVANTH_BINARY_DIR) + "/data");
    if (ResourceArchive().Mount("kvt") != CResourceArchive::MOUNT_OK) {
        state.SkipWithError("the demo_data target was not built");
        for (auto _ : state) {
        }
        return;
    }
    DrawFrames(state, true);
    ResourceArchive().SetFolder("");
    ResourceArchive().Mount("korvanth-test-none");
}

BENCHMARK(BM_DrawFrame)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawFrameDemoFigures)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
