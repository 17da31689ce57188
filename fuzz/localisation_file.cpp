// The localisation file (data/txt/localisation.<language>): the text tables to read and the
// font styles of the GUI, a file every translation ships. No device: fonts are made as far as
// the 2D resource cache makes them without one.
#include "core/Logger.h"
#include "gui/TextManager.h"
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
    static const std::string path = TempInputPath("localisation.deu");
    WriteTempInput(path, data, size);
    CTextManager texts;
    texts.LoadLocalisation(path, nullptr);
    return 0;
}
