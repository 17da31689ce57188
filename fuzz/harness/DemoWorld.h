#pragma once
// The game as a savegame's or a record's level leaves it for the savegame and record targets:
// lists set up and empty on the 128 x 128 map of the seeds, the demo types known. Shared with the test that shows the seeds of
// those targets reach their readers.
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleTypeCatalog.h"

#include <fstream>
#include <iterator>
#include <string>

namespace fuzzharness {

inline const std::string& DemoTypes()
{
    static const std::string text = [] {
        std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/property.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

// The lists are made before the property file is read, so a level without one (as here: the
// types come from the text above) still has them.
inline void SetUpDemoLevel(CGameEngine& game)
{
    CHandleManager& manager = *game.GetHandleManager();
    const int32_t capacities[HANDLE_LIST_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 30, 60, 50};
    manager.InitLevel(capacities, 128, 128, 128, 128, 128, "");
    manager.GetTypeCatalog().ReadText(DemoTypes());
}

} // namespace fuzzharness
