// Dialog files of the menu pages (data/menü/*.dlg) and the dialog map, as mods may ship them.
#include "gui/MenuManager.h"
#include "gui/ControlQuery.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // No host and no desktop: the pages are built under the manager's own root.
    CMenuManager menus(nullptr, nullptr, "no such map");
    menus.LoadDialogText(text, "fuzz.dlg");
    // Every page the text defined opens, is asked about a control and closes again.
    for (const auto& [key, widget] : std::map<std::string, CWidget*>(menus.GetWidgets())) {
        (void)widget;
        CControlQuery query(key, "ok", CQ_STATUS);
        menus.SendQuery(query);
    }
    menus.Reset();
    return 0;
}
