// The game's script-side text files: the campaign list (campaign.ini), the game checker's rule
// files (gametypedefeat.ini, gametypevictory.ini), the injected input scripts and a level's
// trigger script (.abl). The first byte picks the reader, the rest is the file.
#include "game/GameEngine.h"
#include "core/Logger.h"
#include "harness/TempInput.h"
#include "platform/InputScript.h"
#include "script/Campaign.h"
#include "script/GameChecker.h"
#include "script/TriggerEngine.h"

#include <cstddef>
#include <cstdint>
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
    static const std::string path = TempInputPath("script.ini");
    static CGameEngine engine;
    WriteTempInput(path, data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        CCampaign campaign;
        campaign.Load(path);
        // Every entry a list holds is one the position can name.
        for (int list = 0; list < 4; ++list) {
            campaign.SelectCampaign(list);
            for (int entry = 0; entry < campaign.GetLevelCount(list); ++entry) {
                campaign.SetCurLevel(entry);
                std::string level;
                campaign.GetCurLevelPath(level);
                campaign.GetCurEntryKind();
            }
            std::vector<int32_t> names;
            campaign.GetLevelNames(names);
        }
        break;
    }
    case 1: {
        CGameChecker checker;
        checker.Load(path, &engine);
        break;
    }
    case 2: {
        CInputScript script;
        script.Parse(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        script.LastPass();
        break;
    }
    default: {
        CTriggerEngine triggers(&engine, 1);
        triggers.LoadTriggerFile(path);
        std::vector<int32_t> guids;
        triggers.CollectNeededGuids(guids);
        break;
    }
    }
    return 0;
}
