// A downloaded level description (".wld"), read section by section as the loading screen does,
// in a game folder holding the demo object types. Whatever the text, the reader ends, and a
// refused level leaves no objects behind. The first byte's low bit picks the savegame mode.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"

namespace {

const char* const kTypes = "GUID 5101\nNAME Soldat\nVALUEID 100 0 0 196608\nPROPID 0\n"
                           "GUID 5301\nNAME Baum\nVALUEID 100 0 0 2097408\nPROPID 4\n";

void Put(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvanth_fuzz_wld_" + std::to_string(getpid()));
    Put(folder / "data/gifcon/property.ini", kTypes);
    Put(folder / "data/projects/dropdown.ini", "VALUEGUID 9001\nDROPDOWN 0 Rot\n");
    ResourceArchive().SetFolder(folder.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool savegame = size > 0 && (data[0] & 1) != 0;
    CGameEngine engine;
    engine.OpenWldText("data/levels/fuzz.wld", std::string(reinterpret_cast<const char*>(data), size));
    int32_t last = 0;
    for (int32_t p = engine.LoadNextWldSection(savegame); p >= 0; p = engine.LoadNextWldSection(savegame)) {
        if (p < last || p > 100)
            __builtin_trap();
        last = p;
    }
    if (engine.HasLevelFailed() && engine.GetHandleManager()->Registry().GetCount(-1) != 0)
        __builtin_trap();
    engine.FindArea("furt");
    return 0;
}
