// Savegames are outside input (harness/SavegameLoad.h).
#include "harness/SavegameLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzharness::LoadSavegame(data, size);
    return 0;
}
