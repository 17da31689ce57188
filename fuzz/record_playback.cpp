// Command records are outside input: any bytes must replay as whole commands of a sane size or
// end the playback, and every command that runs must be one the executor checks.
#include "game/GameEngine.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"
#include "objects/HandleManager.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
    static const std::string path = "/tmp/korvanth-fuzz-record-" + std::to_string(getpid()) + ".rec";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int64_t offset = CommandRecordHeader::FirstCommandOffset(path);
    if (offset < 0)
        return 0;
    CGameEngine game;
    CHandleManager& manager = *game.GetHandleManager();
    const int32_t capacities[HANDLE_LIST_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 30, 60, 50};
    if (!manager.InitLevel(capacities, 64, 64, 128, 128, 128, ""))
        return 0;
    manager.GetTypeCatalog().ReadText(DemoTypes());
    // A few objects of two players for the commands to act on.
    for (int32_t i = 0; i < 6; ++i) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = i % 2 ? 5102 : 5101;
        request.handleList = i % 2;
        request.position = Vector3(128.0f * static_cast<float>(4 + i) + 64.0f, 0.0f, 128.0f * 5 + 64.0f);
        manager.CreateHandle(request, "");
    }
    if (!manager.StartPlayback(path, offset))
        return 0;
    for (int step = 0; step < 16 && manager.GetRecorder().IsPlayingBack(); ++step)
        game.GameTick();
    return 0;
}
