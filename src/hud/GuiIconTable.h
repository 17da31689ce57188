#pragma once
// CGuiIconTable: where the in-game HUD puts its widgets and which picture shows an object type.
// Rectangles (design units) come by GUI slot id from "data/gifcon/GUISlots.ini", or by GUID
// through the GUID's slot of "data/gifcon/icons.ini"; icons and portraits by GUID from the
// icon and portrait sets that icons.ini lists. The sets belong to the 2D resource cache: the
// table takes one reference per line and gives them back when it goes.
//
// Threads: main thread only.
#include "gui/GuiTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CIconSet;

class CGuiIconTable {
public:
    enum : int32_t { MODE_ICON = 0, MODE_PORTRAIT = 1 };
    // What DrawIcon draws: the GUID's picture into a screen rectangle, clipped, tinted ARGB.
    struct DrawRecord {
        int32_t guid;
        GuiRect dest;
        GuiRect clip;
        int32_t mode;
        uint32_t colour;
        float fraction;
    };
    struct Pictures {
        int32_t portraitSet, portraitCell, iconSet, iconCell;
    };

    CGuiIconTable() = default;
    virtual ~CGuiIconTable();
    CGuiIconTable(const CGuiIconTable&) = delete;
    CGuiIconTable& operator=(const CGuiIconTable&) = delete;

    void LoadSlots(const std::string& path);
    void LoadSlotsText(const std::string& text);
    bool LoadIcons(const std::string& path);
    void LoadIconsText(const std::string& text);

    GuiRect GetSlotRect(int32_t key) const;
    GuiRect GetGuidRect(int32_t guid) const;
    bool GetPictures(int32_t guid, Pictures& out) const;
    void DrawIcon(const DrawRecord& record) const;

    size_t GetIconSetCount() const { return m_IconSets.size(); }
    size_t GetPortraitSetCount() const { return m_PortraitSets.size(); }

private:
    void ReleaseSets();

    std::vector<CIconSet*> m_IconSets;
    std::vector<CIconSet*> m_PortraitSets;
    std::map<int32_t, Pictures> m_GuidPictures;
    // Slot rects and GUID rects share one map, as the files' ids do.
    std::map<int32_t, GuiRect> m_Rects;
    std::map<int32_t, int32_t> m_GuidSlots;
};
