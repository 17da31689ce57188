/*
 * Chooses the overlay colour of one map cell from the game's state. Shown areas win over marked
 * cells, these over the raster, and a chequerboard fills the rest.
 */
#include "render/world/GroundHighlight.h"

#include "game/GameEngine.h"
#include "objects/HandleManager.h"

namespace {

constexpr uint32_t Colour(uint32_t r, uint32_t g, uint32_t b)
{
    // Colour(0, 64, 64) gives 0xC8004040.
    return 0xC8000000u | r << 16 | g << 8 | b;
}

constexpr uint32_t kMarkedCell = Colour(0, 64, 64);
constexpr uint32_t kRasterCell = Colour(64, 0, 0);
constexpr uint32_t kOddCell = Colour(0, 0, 64);
constexpr uint32_t kEvenCell = Colour(0, 64, 0);
constexpr uint32_t kAreaCell = Colour(192, 192, 0);

}  // namespace

uint32_t GroundHighlightColour(const CGameEngine& game, int32_t x, int32_t z)
{
    if (game.IsRenderAreas())
        for (const auto& [name, area] : game.GetAreas())
            if (x >= area.left && x <= area.right && z >= area.top && z <= area.bottom)
                return kAreaCell;
    if (game.IsMarkedCell(x, z))
        return kMarkedCell;
    const CHandleManager* handles = game.GetHandleManager();
    // Raster mode 1 shows path regions, other modes the building grid, which counts as empty
    // without a handle manager.
    const bool raster = game.GetRasterMode() == 1 ? game.HasPathRegion(game.GetPathPlaneDisplay(), x, z)
                                                  : handles && handles->Costs().GetBuildingGridCell(x, z);
    if (raster)
        return kRasterCell;
    // Cell 3, 4 has the sum 7 and is odd.
    return (x + z) % 2 ? kOddCell : kEvenCell;
}
