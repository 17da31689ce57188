#pragma once
// Which sections of the toolbar panel a selection shows: the section mask chosen from the
// first selected object, how many are selected and whether the selection mixes fighters
// with others. Bits: 0x1 info, 0x4 commands, 0x10 banner buttons, 0x20 selection list,
// 0x40 economy, 0x80 pattern buttons, 0x100 minimap buttons, 0x200 fight status, 0x400 tax.
#include <cstdint>
#include <vector>

class CHandle;
class CHandleManager;

enum ToolbarSectionMaskValue : int32_t {
    TOOLBAR_SECTIONS_NONE = 0x141,
    TOOLBAR_SECTIONS_FOREIGN = 0x103,
    TOOLBAR_SECTIONS_MIXED = 0x33F,
    TOOLBAR_SECTIONS_GROUP = 0x327,
    TOOLBAR_SECTIONS_TAX = 0x507,
    TOOLBAR_SECTIONS_FIGHTER = 0x307,
    TOOLBAR_SECTIONS_SINGLE = 0x107,
    TOOLBAR_SECTION_FIGHT_STATUS = 0x200,
    TOOLBAR_SECTION_COMMANDS = 0x4,
};

// At least one selected object is a fighter (match bits 0x8000FF) and another is not but
// leads a banner or is a banner member kind (match bits of 0x8000).
bool IsMixedSelection(const std::vector<CHandle*>& selected);
// The mask for the selection of the local player `player`.
int32_t ChooseToolbarSections(const CHandleManager& hm, const std::vector<CHandle*>& selected, int32_t player);
// The tax level the player's first tax building (1740, 2740, 3740) answers; 0 without one, for
// a building that does not answer, or for a player id outside 0..8.
int32_t TaxValueOf(const CHandleManager& hm, int32_t player);
