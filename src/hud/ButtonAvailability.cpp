/*
 * Decides the state of a button by a chain of checks in which the first one that fails gives the
 * result. The order matters: shortcuts are settled before locks, and an object already present is
 * reported before missing requirements.
 */
#include "hud/ButtonAvailability.h"

#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

namespace {

// The configuration value that allows a type for a player.
constexpr uint32_t kAllowedValue = 1;

bool CountsForButton(const CHandleManager& hm, int32_t player, GUID guid)
{
    // GUID 0 marks an unused requirement and is always met.
    return guid == 0 || hm.GetGuidGroups().GetGuidCount(player, guid) > 0;
}

bool OncePerPlayer(uint32_t kind)
{
    return kind == UPGRADE_MSG || kind == ONLYONCE_MSG || kind == MAKEONLY_ONCE_MSG;
}

}  // namespace

bool IsButtonLocked(const CHandleManager& hm, int32_t list, GUID guid)
{
    auto it = hm.Players().GetButtonLocks().find(guid);
    // An entry that is false does not lock; the configuration data then decides. A type without
    // such data is free.
    if (it != hm.Players().GetButtonLocks().end() && it->second)
        return true;
    const CValueArray* config = hm.GetConfigStore().GetConfigData(list, guid);
    if (!config)
        return false;
    const CValueEntry* allowed = config->Lookup(kAllowedValue);
    return !allowed || allowed->GetInt() == 0;
}

int32_t CheckButtonAvailability(const CGameEngine& engine, GUID, int32_t buttonMsg, int32_t player,
                                const ButtonDef* def)
{
    const CHandleManager* hm = engine.GetHandleManager();
    if (!hm)
        return BUTTON_NOT_AVAILABLE;
    // Declared outside the branch because def points to it until the function returns.
    ButtonDef found;
    if (!def) {
        if (!hm->GetEconomy().Toolbar().GetToolbarButton(buttonMsg, found))
            return BUTTON_NOT_AVAILABLE;
        def = &found;
    }
    // A shortcut leads to a building of the player's: without one there is nothing to select.
    if (def->Kind() == SHORTCUT_MSG)
        return hm->GetGuidGroups().GetGuidCount(player, buttonMsg) > 0 ? BUTTON_AVAILABLE : BUTTON_NOT_AVAILABLE;
    if (IsButtonLocked(*hm, player, buttonMsg))
        return BUTTON_NOT_AVAILABLE;
    // Objects still being made count too, so a second one is refused before the first is finished.
    if (OncePerPlayer(def->Kind()) &&
        hm->GetGuidGroups().GetGuidCount(player, def->buttonMsg) + hm->GetGuidGroups().GetMakingGuidCount(player, def->buttonMsg) > 0)
        return BUTTON_ALREADY_PRESENT;
    for (int32_t i = 0; i < BUTTON_REQUIRED_COUNT; ++i) {
        if (!CountsForButton(*hm, player, def->required[i]))
            return BUTTON_REQUIREMENTS_MISSING;
        // A slot can name a general and a nation-dependent requirement, and both must be met. A
        // nation lookup that gives 0 asks for nothing.
        const GUID nation = def->requiredNation[i] ? engine.GetNationGuid(player, def->requiredNation[i]) : 0;
        if (nation != 0 && !CountsForButton(*hm, player, nation))
            return BUTTON_REQUIREMENTS_MISSING;
    }
    return BUTTON_AVAILABLE;
}
