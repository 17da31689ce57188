/*
 * Collects, in one pass over a player's handles, up to three distinct walking types and the first
 * building type, skipping the dead; the building has the fixed last slot, and 0 marks an empty
 * one.
 */
#include "hud/HuntTargets.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"

#include <algorithm>

std::array<GUID, 4> HuntTargetCandidates(CHandleManager& manager, int32_t player)
{
    constexpr std::size_t kUnitWords = 3, kBuildingWord = 3;
    std::array<GUID, 4> words{};
    if (player < 0 || player >= 8)
        return words;
    std::size_t units = 0;
    // Next takes no handle, so the registry itself holds the position of this walk.
    for (CHandle* h = manager.Registry().First(player); h; h = manager.Registry().Next(player)) {
        if (h->HasStatus(STATUS_DIED))
            continue;
        const GUID guid = h->GetTypeGUID();
        if (h->HasProperty(PROPERTY_BUILDING, true)) {
            if (words[kBuildingWord] == 0)
                words[kBuildingWord] = guid;
            continue;
        }
        // Goes on after three units, as the first building may come later in the list.
        if (!h->HasProperty(PROPERTY_WALKING, true) || units == kUnitWords)
            continue;
        // Unit types 5, 5, 9 fill the slots as 5, 9, 0.
        if (std::find(words.begin(), words.begin() + std::ptrdiff_t(units), guid) == words.begin() + std::ptrdiff_t(units))
            words[units++] = guid;
    }
    return words;
}
