// The AI's castle templates (data/KIModules/Burgen/Burgen.wld), a .wld a mod may replace: areas
// and the buildings placed in them. Whatever the text, reading ends and every area's list can
// be asked for.
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "harness/TempInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempInputPath("burgen.wld");
    static CGameEngine engine;
    WriteTempInput(path, data, size);
    engine.ReadCastleTemplates(path);
    for (int32_t area = -1; area <= engine.GetCastleAreaCount(); ++area)
        engine.GetCastleAreaList(area);
    return 0;
}
