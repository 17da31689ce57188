// The AI's questions that the game engine's services answer: counts in squares and rectangles,
// production, the owner's queue, toolbars, reachable cells, the fog of squares, and the building
// place it orders.
#include "ai/KIMessages.h"

#include "core/Fixed.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "path/PathPlanner.h"
#include "world/Area.h"

#include <vector>

namespace {
constexpr uint16_t kKINoRegion = 0xFFFF;

CellRect Square(int32_t x, int32_t z, int32_t r) { return CellRect{x - r, z - r, x + r, z + r}; }

void CountInSquare(KIMessageContext& c)
{
    c.Set(0, c.Game().CountTargetsInRect(c.Get(1), c.Get(2), Square(c.Get(3), c.Get(4), c.Get(5))));
}
void CountInRect(KIMessageContext& c)
{
    c.Set(0, c.Game().CountTargetsInRect(c.Get(1), c.Get(2), CellRect{c.Get(3), c.Get(4), c.Get(5), c.Get(6)}));
}
void CountAllInSquare(KIMessageContext& c)
{
    c.Set(0, c.Game().CountTargetsInRectAllPlayers(c.Get(1), Square(c.Get(2), c.Get(3), c.Get(4))));
}
void CountAllInRect(KIMessageContext& c)
{
    c.Set(0, c.Game().CountTargetsInRectAllPlayers(c.Get(1), CellRect{c.Get(2), c.Get(3), c.Get(4), c.Get(5)}));
}

void GetProduction(KIMessageContext& c) { c.Set(0, c.Game().QueryHandleF03(static_cast<HID>(c.Get(1)))); }
void GetProductionProgress(KIMessageContext& c)
{
    int32_t guid = 0, percent = 0;
    if (c.Game().QueryHandleProgress(static_cast<HID>(c.Get(1)), guid, percent))
        c.Set(0, percent);
}
void GetQueueLast(KIMessageContext& c) { c.Set(0, c.Game().GetQueueLengthOfOwner(static_cast<HID>(c.Get(1)))); }
void HasToolbarButton(KIMessageContext& c) { c.Set(0, c.Game().CanBuildingOffer(c.Get(1), c.Get(2)) ? 1 : 0); }

// The outputs keep the asked cell when nothing is reachable near it.
void GetReachablePosition(KIMessageContext& c)
{
    int32_t x = c.Get(1), z = c.Get(2);
    c.Set(0, c.Game().FindNearestReachable(x, z) ? 1 : 0);
    c.Set(3, x);
    c.Set(4, z);
}

int32_t PathPlaneOf(CHandle& u) { return u.SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {})); }

// {h, x, z, out x, out z}: (x, z) moved to the nearest cell of unit h's region.
void GetReachableNear(KIMessageContext& c)
{
    CHandle* u = c.Object(c.Get(1));
    const PathPlanner* planner = c.Game().GetPathPlanner();
    int32_t x = c.Get(2), z = c.Get(3);
    bool found = false;
    if (u && planner) {
        const int32_t plane = PathPlaneOf(*u);
        found = plane >= 0 && plane < 4 &&
                planner->GetNearestReachablePosition(plane, u->GetRasterPos().x, u->GetRasterPos().y, x, z);
    }
    c.Set(0, found ? 1 : 0);
    c.Set(4, x);
    c.Set(5, z);
}

// {h, x1, z1, x2, z2}: the number of cells of h's path from (x1, z1) to (x2, z2), 0 for none.
void GetPathLength(KIMessageContext& c)
{
    CHandle* u = c.Object(c.Get(1));
    PathPlanner* planner = c.Game().GetPathPlanner();
    const int32_t plane = u && planner ? PathPlaneOf(*u) : -1;
    if (plane < 0 || plane >= 4) {
        c.Set(0, 0);
        return;
    }
    int32_t x1 = c.Get(2), z1 = c.Get(3), x2 = c.Get(4), z2 = c.Get(5);
    planner->GetNearestReachablePosition(plane, x1, z1);
    std::vector<PathCell> path;
    const bool found = planner->getdirectpath(plane, x1, z1, x2, z2, path);
    c.Set(0, found ? static_cast<int32_t>(path.size()) : 0);
}

// {u, g, x, z, out x, out z, d}: the builder's region decides where the footprint must touch.
void PlaceBuilding(KIMessageContext& c)
{
    int32_t plane = -1, region = -1;
    if (CHandle* u = c.Object(c.Get(1))) {
        plane = PathPlaneOf(*u);
        const PathPlanner* planner = c.Game().GetPathPlanner();
        if (plane >= 0 && planner) {
            const int32_t col = u->GetRasterPos().x, row = u->GetRasterPos().y;
            const int32_t probes[5][2] = {{col, row}, {col + 1, row}, {col - 1, row}, {col + 1, row - 1}, {col + 1, row + 1}};
            uint16_t id = kKINoRegion;
            for (const auto& p : probes)
                if ((id = planner->GetRegionId(plane, p[0], p[1])) != kKINoRegion)
                    break;
            if (id == kKINoRegion) {
                Logger().Info("Ich kann auf keinen Gr\xfcnen Zweig ;-)\n");
                c.Set(0, 0);
                return;
            }
            region = id;
        }
    }
    int32_t x = c.Get(3), z = c.Get(4);
    const int32_t list = c.Player();
    if (!c.Game().FindBuildingPlace(x, z, c.Get(2), list, plane, region)) {
        c.Set(0, 0);
        return;
    }
    // The click's position is the placed cell's corner in Fixed cells, as the castle tools read it.
    c.Post(PCMD_SET_BUILDING_CLICK,
           {list, c.Get(3), c.Get(4), c.Get(2), IntToFixed(x), IntToFixed(z), 0, 0, 0, 0, c.Get(7)});
    c.Set(0, 1);
    c.Set(5, x);
    c.Set(6, z);
}

// {p, x, z, r}: whether player p has discovered (or now sees) any cell of the square; what
// the player may know of the map, nothing more.
void IsSquareDiscovered(KIMessageContext& c)
{
    c.Set(0, c.Manager().FogQueries().IsFogStateInRect(c.Get(1), Square(c.Get(2), c.Get(3), c.Get(4)), FOG_DISCOVERED) ? 1 : 0);
}
void IsSquareSeen(KIMessageContext& c)
{
    c.Set(0, c.Manager().FogQueries().IsFogStateInRect(c.Get(1), Square(c.Get(2), c.Get(3), c.Get(4)), FOG_VISIBLE) ? 1 : 0);
}

constexpr KIMessageEntry kKIServiceMessages[] = {
    {20043, 6, CountInSquare},
    {20365, 7, CountInRect},
    {20310, 5, CountAllInSquare},
    {20370, 6, CountAllInRect},
    {20105, 2, GetProduction},
    {20280, 2, GetProductionProgress},
    {20290, -1, GetQueueLast},
    {20275, 3, HasToolbarButton},
    {20020, 5, GetReachablePosition},
    {20100, 8, PlaceBuilding},
    {20470, -1, IsSquareDiscovered},
    {20490, -1, IsSquareSeen},
    {20021, 6, GetReachableNear},
    {20400, 6, GetPathLength},
};
} // namespace

std::span<const KIMessageEntry> KIServiceMessages()
{
    return kKIServiceMessages;
}
