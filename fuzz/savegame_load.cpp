// Savegames are outside input: any bytes must load into a game or be refused, never read or
// write outside a buffer, never make an object in a slot that is not there.
#include "core/CompressedFile.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleTypeCatalog.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {
const std::string& DemoTypes()
{
    static const std::string text = [] {
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile carrier(data, static_cast<uint32_t>(size));
    CCompressedFile file;
    if (!file.OpenOn(carrier, 0, "fuzz.sav"))
        return 0;
    CTextArchive archive;
    archive.SetLoadLimits(1u << 22, 200000);
    if (!archive.Attach(&file, true))
        return 0;
    // The game as a savegame's level leaves it: lists set up and empty, the demo types known.
    CGameEngine game;
    CHandleManager& manager = *game.GetHandleManager();
    const int32_t capacities[HANDLE_LIST_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 30, 60, 50};
    if (!manager.InitLevel(capacities, 64, 64, 128, 128, 128, ""))
        return 0;
    manager.GetTypeCatalog().ReadText(DemoTypes());
    archive.SetContext<CGameEngine>(&game);
    archive.MemberObject("m_GameEngine", game, 0);
    // A game that loaded runs on.
    if (!archive.HasLoadFailed())
        for (int step = 0; step < 4; ++step)
            game.GameTick();
    return 0;
}
