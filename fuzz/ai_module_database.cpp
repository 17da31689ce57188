// The AI module database ("kvt.db") from outside: records are read until one is refused or the
// file ends, and every template made is listed with its signature.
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
    control.LoadModuleDatabaseData(data, size, "data/KIModules/");
    // Every template is listed with its signature, as the console's module list shows them.
    for (const auto& entry : control.GetTemplates())
        if (entry.second->GetSignature().empty())
            __builtin_trap();
    return 0;
}
