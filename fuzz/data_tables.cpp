// Tables of the game's data folders a mod may replace: upgrades.ini, fire.ini, effectlist.ini,
// translate.ini and the graphics card configuration files (data/gfxconfig/). The first byte
// picks the reader, the rest is the file.
#include "core/Logger.h"
#include "engine/device/GfxConfig.h"
#include "harness/TempInput.h"
#include "objects/FireSettings.h"
#include "objects/GuidGroups.h"
#include "objects/HandleManager.h"
#include "objects/PlayerUpgrades.h"

#include <cstddef>
#include <cstdint>
#include <map>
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
    static const std::string path = TempInputPath("table.ini");
    WriteTempInput(path, data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        CHandleManager manager(nullptr);
        manager.GetUpgrades().ReadUpgradesIni(path);
        break;
    }
    case 1: {
        CFireSettings fire;
        fire.ReadFireIni(path);
        for (int32_t list = -1; list <= 11; ++list)
            for (int32_t index = -1; index <= 12; ++index)
                fire.GetFireSetting(list, index);
        break;
    }
    case 2: {
        CFireSettings fire;
        fire.ReadEffectList(path);
        break;
    }
    case 3: {
        CGfxConfig config;
        std::map<std::string, std::string> map;
        config.ReadIniFile(path, map);
        break;
    }
    default: {
        CGuidGroups groups;
        groups.ReadTranslateIni(path);
        break;
    }
    }
    return 0;
}
