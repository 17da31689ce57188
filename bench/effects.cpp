// 10,000 live particles (100 effects of 100 each) updated and drawn per frame on the OpenGL back
// end (software rendering under Xvfb in CI), milliseconds per frame for the record; and the
// update alone without a device.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "engine/maths/Matrix4.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "render/effects/EffectManager.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The x grid in FullEffects assumes ten effects to a row; at 100 effects the grid is ten by ten.
constexpr int kEffects = 100;
constexpr uint32_t kFrameMs = 33;

// A pool kept full: many particles a second, each living long.
const char* const kFullPool = "EFFECT\n{\nPARTICLEEFFECT\n{\nEMIT 1000\nLIFE 30\nSPEED 20\nSPREAD 200\nPVAR 1.5\n"
                              "YVAR 3.14\nSIZE0 0 6\nSIZE1 10 8\nSIZE2 20 10\nSIZE3 30 12\nSPIN -1\n}\n}\n";

// Builds the effects, started at time 0 and spread over a grid. The integer division gives the
// row: effect 37 is column 7, row 3, so x is 600 and z is 1400.
std::vector<std::unique_ptr<CEffect>> FullEffects(CEffectManager& manager)
{
    std::vector<std::unique_ptr<CEffect>> effects;
    for (int i = 0; i < kEffects; ++i) {
        // Reading uses a stream up, so each effect gets its own; the shared pointer keeps it alive
        // for as long as the line reader that captured it.
        auto in = std::make_shared<std::istringstream>(kFullPool);
        auto effect = manager.GetEffectFromLines("bench.pef", true, [in](std::string& line) { return bool(std::getline(*in, line)); });
        effect->Start(0);
        effect->SetPosition(Vector3(float(i % 10) * 300.0f - 1500.0f, 0.0f, float(i / 10) * 300.0f + 500.0f));
        effects.push_back(std::move(effect));
    }
    return effects;
}

void BM_ParticlesUpdateAndDraw(benchmark::State& state)
{
    SetMessageBoxesSuppressed(true);
    CPlatformWindow window;
    if (!window.Create("Korvanth", kWidth, kHeight, false)) {
        state.SkipWithError("no display");
        // With the error set the loop body never runs; the loop only ends the benchmark in the
        // usual way.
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
    CRenderPasses::Define(*device, false);
    // Animation time now comes from SetAnimationClock, so a frame advances 33 ms however long it
    // took to draw. Switched back on after the scope below.
    SetRealTimeAnimation(false);
    {
        // The inner scope destroys the effects first, then the manager, both before the device
        // they draw with is reset.
        CEffectManager manager;
        manager.CreateStateBlocks(device.get(), nullptr);
        auto effects = FullEffects(manager);
        Matrix4 view, projection, identity;
        Mat4LookAt(view, Vector3(0.0f, 1500.0f, -1500.0f), Vector3(0.0f, 0.0f, 1500.0f), Vector3(0.0f, 1.0f, 0.0f), 0.0f);
        Mat4PerspectiveFov(projection, 50.0f, 20000.0f, 1.0f, float(kHeight) / float(kWidth));
        // Fill the pools before timing: a few seconds of updates without drawing.
        uint32_t clock = 0;
        // 100 frames of 33 ms make 3.3 seconds of animation time.
        for (int frame = 0; frame < 100; ++frame) {
            clock += kFrameMs;
            SetAnimationClock(clock);
            for (auto& effect : effects) {
                effect->Move(effect->GetPosition(), 0.0f);
                effect->Update();
            }
        }
        int64_t live = 0;
        for (auto _ : state) {
            clock += kFrameMs;
            SetAnimationClock(clock);
            device->GetD3DDevice()->BeginScene();
            device->Clear(0xFF000000u, 1.0f);
            device->SetViewTransform(view);
            device->SetProjectionTransform(projection);
            device->SetWorldTransform(Mat4Identity(identity));
            // Reset every frame, so the counter reports the last frame's particles and not a sum
            // over all frames.
            live = 0;
            for (auto& effect : effects) {
                effect->Move(effect->GetPosition(), 0.0f);
                effect->Render();
                live += effect->GetParts()[0]->GetActiveCount();
            }
            device->GetD3DDevice()->EndScene();
            device->Present();
        }
        state.counters["particles"] = double(live);
    }
    SetRealTimeAnimation(true);
    device.reset();
    window.Destroy();
}

// Needs no display: the particle part is updated directly with a time in seconds, bypassing the
// animation clock. The step of 0.033 matches kFrameMs.
void BM_ParticlesUpdateOnly(benchmark::State& state)
{
    CEffectManager manager;
    auto effects = FullEffects(manager);
    float t = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        t += 0.033f;
        for (auto& effect : effects)
            effect->GetParts()[0]->Update(t);
    }
    // Time runs on from the warm-up, so the pools stay filled; one iteration updates all 100
    // effects.
    for (auto _ : state) {
        t += 0.033f;
        for (auto& effect : effects)
            effect->GetParts()[0]->Update(t);
    }
}

}  // namespace

// Wall time, because work on the rasterizer's own threads would not show in this thread's CPU
// time.
BENCHMARK(BM_ParticlesUpdateAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParticlesUpdateOnly)->Unit(benchmark::kMillisecond);
