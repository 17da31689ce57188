// The settings file ("Engine.ini"), in the archive format or the older keyword lines, which the
// player edits and the command line may name. Whatever the text, loading ends with a file that
// reads back, and the object holds nothing it would not save again.
#include "app/Settings.h"
#include "core/Logger.h"
#include "harness/TempInput.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempInputPath("engine.ini");
    WriteTempInput(path, data, size);
    {
        CSettings settings;
        settings.Load(path);
        // The rewritten file is read once more as the command line's file would be.
        settings.UseSettingsFile(path);
        // Nothing is written back at the end: the next input starts from its own file.
        settings.Loaded = 0;
    }
    // The reader keeps a file it cannot read under this name.
    std::error_code error;
    std::filesystem::remove(path + ".bad", error);
    return 0;
}
