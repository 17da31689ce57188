/*
 * Decides which sections of the toolbar panel a selection brings up and returns them as a bit
 * mask. The first selected object sets the direction: its owner is tested first, then the size and
 * mixture of the selection, then what kind of object it is. A second step may take the fight
 * status section out of the chosen mask again. The functions keep no state; the result depends on
 * the selection, the player and what the handle manager reports.
 */
#include "hud/ToolbarSections.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PropertyIds.h"
#include "objects/ToolbarDefs.h"

#include <algorithm>

namespace {

constexpr int32_t kFighterMatch = 0x8000FF;
constexpr int32_t kBannerKindMatch = 0x8000;
// The quartering capacity value: a building that takes a garrison shows the group sections.
constexpr int32_t kQuarterCapacityValue = 23;
constexpr int32_t kMeetingPointMessage = 447;

// A building that shows the tax slider while the player owns its partner kind.
struct TaxBuilding {
    GUID building;
    GUID partner;
};
constexpr TaxBuilding kTaxBuildings[] = {{1740, 9330}, {2740, 9730}, {3740, 10130}};

bool IsFighter(const CHandle& h) { return h.CheckMatchBits(kFighterMatch, 0, false); }

bool ShowsTax(const CHandleManager& hm, const CHandle& h, int32_t player)
{
    // Type and partner must come from the same row: building 2740 needs 9730, and owning 9330 does
    // not help it.
    for (const TaxBuilding& t : kTaxBuildings)
        if (h.GetTypeGUID() == t.building && hm.GetGuidGroups().GetGuidCount(player, t.partner) > 0)
            return true;
    return false;
}

}  // namespace

bool IsMixedSelection(const std::vector<CHandle*>& selected)
{
    bool fighter = false, other = false;
    for (const CHandle* h : selected) {
        // The fighter test comes first, so a fighter that also has a banner leader counts as a
        // fighter. Objects that pass neither test do not affect the result.
        if (IsFighter(*h))
            fighter = true;
        else if (h->GetBannerLeaderHID() != HID_NONE || h->CheckMatchBits(0, kBannerKindMatch, false))
            other = true;
    }
    return fighter && other;
}

int32_t ChooseToolbarSections(const CHandleManager& hm, const std::vector<CHandle*>& selected, int32_t player)
{
    if (selected.empty())
        return TOOLBAR_SECTIONS_NONE;
    const CHandle& h = *selected.front();
    const bool mixed = IsMixedSelection(selected);
    const bool building = h.HasProperty(PROPERTY_BUILDING, true);
    int32_t mask;
    // Ownership outranks the rest: if the first object is not the player's, the foreign mask
    // applies even to a large selection.
    if (h.GetHandleList() != player)
        mask = TOOLBAR_SECTIONS_FOREIGN;
    else if (selected.size() > 1 || mixed)
        mask = mixed ? TOOLBAR_SECTIONS_MIXED : TOOLBAR_SECTIONS_GROUP;
    else if (h.HasProperty(PROPERTY_SIEGE_ENGINE, true) ||
             (building && h.GetValues().GetMax(kQuarterCapacityValue) > 0))
        mask = TOOLBAR_SECTIONS_GROUP;
    else if (building && ShowsTax(hm, h, player))
        mask = TOOLBAR_SECTIONS_TAX;
    else if (h.HasProperty(PROPERTY_ATTACK, true) || building)
        mask = TOOLBAR_SECTIONS_FIGHTER;
    else
        mask = TOOLBAR_SECTIONS_SINGLE;
    bool fightStatus = h.HasProperty(PROPERTY_ATTACK, true) || building;
    if (building) {
        const std::vector<ButtonDef>* toolbar = hm.GetEconomy().Toolbar().GetToolbar(h.GetTypeGUID());
        // A building keeps fight status if its toolbar has message 447 or if it has no toolbar at
        // all.
        if (toolbar && std::none_of(toolbar->begin(), toolbar->end(), [](const ButtonDef& b) {
                return b.buttonMsg == kMeetingPointMessage;
            }))
            fightStatus = false;
    }
    // For a fighter mask 0x307 becomes 0x107. The foreign mask 0x103 and the tax mask 0x507 lack
    // the bit and do not change.
    if (!fightStatus)
        mask &= ~TOOLBAR_SECTION_FIGHT_STATUS;
    return mask;
}
