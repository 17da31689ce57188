// A compiled AI module file (".mod") from outside: the loader reads or refuses it, and a
// module it accepts runs a bounded number of steps without leaving its data.
#include <cstddef>
#include <cstdint>

#include "ai/KIControl.h"
#include "core/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CKIControl control(nullptr);
    auto moduleTemplate = std::make_unique<CKIModuleObject>(nullptr, "f", "", "", "", 1, 0);
    if (!moduleTemplate->LoadModuleData(data, size))
        return 0;
    control.InsertTemplate(std::move(moduleTemplate));
    control.CreateEngine(0);
    if (control.StartModule(0, 1))
        for (int tick = 0; tick < 8; ++tick)
            control.Tick();
    return 0;
}
