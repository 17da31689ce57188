// Presentation files a mod ships: the loading screen's description (.ldg), picture lists
// ("number=text=file" lines, such as portraits.ini), the sky box table (skybox.ini) and the
// world's lights (lightdata.ini). The first byte picks the reader, the rest is the file. No
// device: what each reader keeps is read, nothing is drawn.
#include "app/LoadingScreen.h"
#include "core/Logger.h"
#include "gui/PictureList.h"
#include "harness/TempInput.h"
#include "render/handles/SkyBox.h"
#include "render/world/WorldRender.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        static const std::string path = TempInputPath("screen.ldg");
        WriteTempInput(path, data + 1, size - 1);
        CLoadingScreen screen;
        screen.Load(path);
        screen.GetTextBlocks();
        break;
    }
    case 1: {
        CPictureList pictures;
        pictures.Parse(text);
        for (size_t i = 0; i <= pictures.GetCount() + 1; ++i)
            pictures.GetFile(static_cast<int>(i));
        break;
    }
    case 2: {
        std::istringstream in(text);
        CSkyBox sky;
        sky.LoadLines(nullptr, 0, [&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
        break;
    }
    default: {
        std::istringstream in(text);
        CWorldRender world(nullptr, nullptr, nullptr);
        if (world.ReadLightLines([&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); }))
            world.SetLight("day");
        break;
    }
    }
    return 0;
}
