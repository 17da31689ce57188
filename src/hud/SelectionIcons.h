#pragma once
// CSelectionIcons: the value display of the toolbar panel. It lists the values of the first
// selected object, one row per value the object has (hit points, energy, attacks, range,
// experience, capacity, fire, the mount's hit points, endurance, armour, living space), each
// an icon of the icon table under the row's id and a text. Rows the object lacks are left out
// and the following ones close up, so the slots never show a gap.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "hud/HudPanel.h"

#include <cstdint>
#include <string>
#include <vector>

class CFontResource;
class CGuiIconTable;
class CHandle;
class CHandleManager;

class CSelectionIcons : public CHudPanel {
public:
    static constexpr int32_t PANEL_SLOT = 100101;
    static constexpr int32_t FIRST_TEXT_SLOT = 100120;
    // A row's icon slot lies this far after its text slot.
    static constexpr int32_t ICON_SLOT_OFFSET = 10;
    // The two rows that are no value of their own.
    static constexpr int32_t ROW_FIRE = 41;
    static constexpr int32_t ROW_MOUNT_HITPOINTS = 42;
    // The carried load's icon is this plus the load kind.
    static constexpr int32_t LOAD_ICON_BASE = 50;
    static constexpr int32_t MAX_LOAD_TEXT_WIDTH = 50;

    struct Row {
        int32_t id;          // value id, or ROW_FIRE / ROW_MOUNT_HITPOINTS; also the icon
        std::string text;
        int32_t loadIcon;    // the capacity row's load icon, -1 without a load
    };

    CSelectionIcons(const GuiRect& rect, CHandleManager* handles, const CGuiIconTable* icons, int visible);

    // The rows an object shows, in drawing order.
    static std::vector<Row> BuildRows(const CHandle& handle);
    void DrawContent(const GuiRect& clip) override;

private:
    CFontResource* m_Font = nullptr;
    CHandleManager* m_HandleManager;
    const CGuiIconTable* m_IconTable;
};
