// The build menu file a mod ships (buildmenu.ini): the first byte picks the player's nation,
// the rest is the file, read into the in-game GUI's tabs and pages.
#include "core/Logger.h"
#include "harness/BuildMenu.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzharness::ReadBuildMenu(data, size);
    return 0;
}
