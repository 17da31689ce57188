// "profiles.ini": the player profiles, a file the player (or anyone) may edit.
#include "core/MemFile.h"
#include "script/Campaign.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file(data, static_cast<uint32_t>(size));
    CCampaign campaign;
    if (campaign.LoadProfilesFrom(file, "fuzz.ini")) {
        // Whatever loaded must hold together: the current profile is one of the list.
        const int current = campaign.GetCurProfileIndex();
        if (current < -1 || current >= campaign.GetProfileCount() || (current < 0 && campaign.GetProfileCount() > 0))
            __builtin_trap();
        std::vector<std::u16string> names;
        campaign.GetProfileNames(names);
        campaign.DeleteProfile(0);
        campaign.AddProfile(u"Anna");
        if (campaign.GetCurProfileIndex() >= campaign.GetProfileCount())
            __builtin_trap();
    }
    return 0;
}
