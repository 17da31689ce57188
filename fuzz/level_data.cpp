// Level files a mod ships: default.dat's object data and a level's .lvl player sections, read
// into a manager with the demo types (the first byte picks the reader, the rest is the file).
#include "harness/DemoWorld.h"
#include "objects/HandleManagerLevelData.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CGameEngine game;
    fuzzharness::SetUpDemoLevel(game);
    CHandleManagerLevelData& level = game.GetHandleManager()->LevelData();
    if (data[0] % 2 == 0)
        level.ReadDefaultDatText(text);
    else
        level.ReadLevelPlayersText(text);
    return 0;
}
