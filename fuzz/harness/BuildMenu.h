#pragma once
// The build menu target's body: any text as the build menu file (the tabs, the nations' lines,
// the buttons and shortcuts by type, the headings), read for the nation the first byte picks
// (none or one of the demo's three) over the demo toolbar, icons and slots, and the menu then
// refreshed as the game does. Shared with the test that shows the seeds make tabs and buttons.
#include "game/GameEngine.h"
#include "harness/DemoWorld.h"
#include "harness/TempInput.h"
#include "hud/IngameGui.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ToolbarDefs.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fuzzharness {

struct BuildMenuReach {
    int32_t tabs = 0;    // tabs the reader made
    int32_t entries = 0; // buttons, shortcuts and headings on their pages
};

inline std::string DemoFile(const char* relative)
{
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One game and its in-game GUI for every input: the reader clears what the last one made.
struct DemoBuildMenuHud {
    CGameEngine game;
    std::unique_ptr<CIngameGui> gui;
    DemoBuildMenuHud()
    {
        SetUpDemoLevel(game);
        game.GetHandleManager()->GetEconomy().Toolbar().ReadText(DemoFile("data/gifcon/toolbar.ini"));
        gui = std::make_unique<CIngameGui>(&game);
        gui->GetIconTable().LoadSlotsText(DemoFile("data/gifcon/guislots.ini"));
        gui->GetIconTable().LoadIconsText(DemoFile("data/gifcon/icons.ini"));
    }
};

inline BuildMenuReach ReadBuildMenu(const uint8_t* data, size_t size)
{
    BuildMenuReach reach;
    if (size == 0)
        return reach;
    static DemoBuildMenuHud hud;
    static const std::string path = TempInputPath("buildmenu.ini");
    WriteTempInput(path, data + 1, size - 1);
    const int32_t nation = int32_t(data[0] % 4) - 1;
    hud.gui->LoadBuildMenu(nation, path);
    hud.gui->RefreshBuildMenu();
    reach.tabs = int32_t(hud.gui->GetBuildMenuTabs().size());
    reach.entries = int32_t(hud.gui->GetBuildMenuEntries().size());
    return reach;
}

} // namespace fuzzharness
