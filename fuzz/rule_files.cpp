// The rule files a mod ships beside the game's (toolbar.ini, tempupgrades.ini, dropdown.ini,
// guidgroups.ini): the first byte picks the reader, the rest is the file.
#include "objects/DropDownStore.h"
#include "objects/GuidGroups.h"
#include "objects/TempUpgradeDefs.h"
#include "objects/ToolbarDefs.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        CToolbarDefs toolbar;
        toolbar.ReadText(text);
        break;
    }
    case 1: {
        CTempUpgradeDefs upgrades;
        upgrades.ReadText(text);
        break;
    }
    case 2: {
        CDropDownStore dropDowns;
        dropDowns.ReadText(text);
        break;
    }
    default: {
        CGuidGroups groups;
        groups.ParseGuidGroups(text);
        break;
    }
    }
    return 0;
}
