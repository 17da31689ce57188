// AI virtual machine: instructions per second on a tight loop of plain data moves and jumps, and
// on a module that spends its steps in system calls (operators and natives).
#include "KIAssembler.h"
#include "ai/KIControl.h"
#include "core/Logger.h"

#include <benchmark/benchmark.h>

namespace {
const char* const kTightLoop = "module 1 Tight\nvar n\nloop:\npush n\npushc 1\npopd n\npopd n\njmp loop\n";
const char* const kSystemCalls = "module 2 Calls\nvar n\narray a\nloop:\n"
                                 "push n\npushc 3\nsyscall add\npopd n\n"
                                 "pushc a\npush n\npushc 7\nsyscall array_set\n"
                                 "pushc 5\npush n\nsyscall value_set\n"
                                 "pushc 4\npush n\npushc 1\nsyscall att_fill\n"
                                 "syscall KIQ_GetNation\npopd -\n"
                                 "jmp loop\n";

void RunModule(benchmark::State& state, const char* source)
{
    Logger().SetOutputFlags(0, ~0u);
    KIAssembledModule out;
    std::string error;
    if (!AssembleModule(source, "bench.kia", out, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CKIControl control(nullptr);
    auto moduleTemplate = std::make_unique<CKIModuleObject>(nullptr, out.name, "", "", "", out.id, 0);
    moduleTemplate->LoadModuleData(out.file.data(), out.file.size());
    control.InsertTemplate(std::move(moduleTemplate));
    control.CreateEngine(0);
    CKIEngine& engine = *control.GetEngine(0);
    // Many handles so that a slice is mostly instructions, not the engine's walk.
    for (int i = 0; i < 64; ++i)
        engine.AddHandle(control.FindTemplate(out.id), nullptr);
    int64_t steps = 0;
    for (auto _ : state) {
        engine.Tick(3, 20);
        steps += 64 * 9;
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

void BM_KITightLoop(benchmark::State& state) { RunModule(state, kTightLoop); }
void BM_KISystemCalls(benchmark::State& state) { RunModule(state, kSystemCalls); }
} // namespace

BENCHMARK(BM_KITightLoop);
BENCHMARK(BM_KISystemCalls);
