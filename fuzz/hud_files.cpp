// The HUD's configuration files a mod ships: info messages (messages.ini), the scripted scenes'
// letterbox (cinemascope.ini), mouse pointers (mousepointer.ini), menu animations
// (menuanim.ini), the icon and slot tables (icons.ini, guislots.ini) and the status bar
// (statusbar.ini). The first byte picks
// the reader, the rest is the file. No device: what each reader keeps is read, nothing drawn.
#include "core/Logger.h"
#include "gui/MenuAnimation.h"
#include "gui/MousePointer.h"
#include "harness/TempInput.h"
#include "hud/CinemascopeElement.h"
#include "hud/GuiIconTable.h"
#include "hud/InfoMessages.h"
#include "hud/StatusBar.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string path = TempInputPath("hud.ini");
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
    case 0: {
        WriteTempInput(path, data + 1, size - 1);
        CInfoMessages messages(nullptr, path);
        break;
    }
    case 1: {
        CCinemascopeElement scene(nullptr, nullptr, 0);
        scene.ParseConfig(text);
        break;
    }
    case 2: {
        WriteTempInput(path, data + 1, size - 1);
        CMousePointer pointer;
        pointer.LoadPointerFile(path);
        break;
    }
    case 3: {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        CMenuAnimation animation;
        animation.Parse(lines);
        break;
    }
    case 4: {
        CGuiIconTable table;
        table.LoadIconsText(text);
        break;
    }
    case 5: {
        CGuiIconTable table;
        table.LoadSlotsText(text);
        break;
    }
    default: {
        WriteTempInput(path, data + 1, size - 1);
        CStatusBarElement bar(nullptr, nullptr, 0, nullptr);
        bar.LoadConfig(path);
        break;
    }
    }
    return 0;
}
