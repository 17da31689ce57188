// A level's project file as a download may carry it: every line, block and value the
// catalogue reads. Lookups and the upgrade lists answer whatever was kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/ProjectCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CProjectCatalog catalog;
    catalog.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<GUID> list;
    for (GUID guid : {0, 1, 5101, 6001, 7001, 9100}) {
        catalog.GetObjectEntry(guid);
        catalog.GetTextureEntry(guid);
        catalog.GetColorEntry(guid);
        catalog.GetPatternEntry(guid);
        catalog.GetUpgradeList(guid, list);
        catalog.GetObjectUpgrades(guid, list);
    }
    return 0;
}
