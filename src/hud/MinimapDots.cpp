/*
 * Turns objects and map signals into coloured points in world units and draws each as a small quad
 * on the minimap. DrawMinimapDots ages the signals, then draws the list of CollectMinimapDots and
 * after it that of CollectSignalDots, so the rings come last. Positions go through the transform
 * stored by CMinimap::DrawMap, which must have run earlier in the frame. The collectors draw
 * nothing themselves and build their lists anew at each call.
 */
#include "hud/MinimapDots.h"

#include "core/Fixed.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "gui/GuiDraw.h"
#include "hud/Minimap.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerColours.h"
#include "objects/PropertyIds.h"
#include "world/DiscoveredHandleList.h"

#include <cmath>

namespace {

constexpr int32_t kObjectLists = 9;
// Snapshots of this list (nature and other ownerless objects) stay off the map.
constexpr int32_t kSnapshotSkippedList = 9;
constexpr int32_t kFishingProperty = 55;
constexpr int32_t kFieldMatchCode = 0x2003;
constexpr int32_t kFarmMatchCode = 0x1003;
constexpr float kRingGrowth = 0.0025f;
// Distance between neighbouring ring dots, in cells; CollectSignalDots divides it by the radius to
// get the angle.
constexpr float kRingStep = 0.62831855f;
constexpr float kRingFullTurn = 6.2831855f;
const char* const kDotStateBlock = "alpharect1";

// Filter 0 lets every object pass, an unknown value none. An object with both the attack and the
// lumbering property passes filter 1 but not filter 2.
bool PassesOverlayFilter(const CHandle& h, int32_t filter)
{
    switch (filter) {
    case 0: return true;
    case 1:
        return h.HasProperty(PROPERTY_LUMBERING, true) || h.HasProperty(kFishingProperty, true) ||
               h.CheckMatchBits(kFieldMatchCode, 0, false) || h.CheckMatchBits(kFarmMatchCode, 0, false) ||
               h.HasProperty(PROPERTY_RESOURCE, true);
    case 2: return h.HasProperty(PROPERTY_ATTACK, true) && !h.HasProperty(PROPERTY_LUMBERING, true);
    default: return false;
    }
}

}  // namespace

uint32_t MinimapPlayerColour(int32_t index)
{
    return PlayerColourOfIndex(index);
}

// Remembered objects come first, so the dot of an object shown now is drawn over one left by its
// snapshot.
std::vector<MinimapDot> CollectMinimapDots(CHandleManager& hm)
{
    std::vector<MinimapDot> out;
    const int32_t filter = hm.World().GetOverlayFilter();
    // What the player remembers of discovered ground stays on the map under the fog, also once
    // it is gone. Only what the player saw: a building put up on ground discovered earlier has
    // no picture yet and would give away what lies under the fog.
    if (filter == 0 && hm.World().GetDiscoveredList()) {
        hm.World().GetDiscoveredList()->ForEach([&](const CDiscoveredHandle& snapshot) {
            if (snapshot.GetHandleList() == kSnapshotSkippedList || !snapshot.HasSnapshot() ||
                !hm.FogQueries().IsPositionDiscovered(snapshot.GetWorldPos(), -1, false))
                return;
            out.push_back({snapshot.GetWorldPos().x, snapshot.GetWorldPos().z, MinimapPlayerColour(snapshot.GetPlayerColor())});
        });
    }
    const int32_t local = hm.GetLocalPlayer();
    for (int32_t list = 0; list < kObjectLists; ++list) {
        const int32_t slots = hm.Registry().GetCapacity(list);
        for (int32_t slot = 0; slot < slots; ++slot) {
            CHandle* h = hm.Registry().InSlot(list, slot);
            if (!h || h->HasStatus(STATUS_DIED) || !(h->GetShowStatusFor(-1, false) & MINIMAP_SHOWN_BITS))
                continue;
            if (h->IsSelected() && list == local && h->HasProperty(PROPERTY_BUILDING, true)) {
                // The rally point of a selected own building, drawn whatever the filter.
                CMessageBlock ask(PMSG_BUILDING_GETMEETINGPOINT, {0, 0});
                // An answer of -1 gives no dot. The parameters come back as fixed-point cells, and
                // the tile size turns them into world units.
                if (h->SendMessage(ask) != -1)
                    out.push_back({FixedToFloat(ask.Param(0)) * float(hm.GetTileSize(0)), FixedToFloat(ask.Param(1)) * float(hm.GetTileSize(2)),
                                   MINIMAP_SELECTED_COLOUR});
            }
            if (!PassesOverlayFilter(*h, filter))
                continue;
            const uint32_t colour = h->IsSelected() ? MINIMAP_SELECTED_COLOUR : MinimapPlayerColour(h->GetColorID());
            out.push_back({h->GetPosition().x, h->GetPosition().z, colour});
        }
    }
    return out;
}

std::vector<MinimapDot> CollectSignalDots(const CHandleManager& hm, int32_t mapWidth)
{
    std::vector<MinimapDot> out;
    const float cellW = float(hm.GetTileSize(0)), cellD = float(hm.GetTileSize(2));
    const float sizeFactor = float(CGameEngine::MapSizeFactorOfWidth(mapWidth));
    for (const MapSignal& s : hm.GetEconomy().GetMapSignals()) {
        if (s.age > CHandleManagerEconomy::SIGNAL_RING_MS)
            continue;
        // The radius is in cells: with a size factor of 1 and an age of 1000 ms it is 2.5.
        const float r = sizeFactor * float(s.age) * kRingGrowth;
        // Fades evenly from 255 at age 0 to 0 at the end of the ring time. The age test above
        // keeps it from going negative, which would wrap in the unsigned value.
        const uint32_t alpha = uint32_t(255 - s.age * 255 / CHandleManagerEconomy::SIGNAL_RING_MS);
        const uint32_t colour = alpha << 24 | (s.colour & 0xFFFFFF);
        const float cx = float(s.x) * cellW, cz = float(s.z) * cellD;
        // A new signal has radius 0, by which the step below cannot divide, so it is a single dot
        // at the centre.
        if (r <= 0.0f) {
            out.push_back({cx, cz, colour});
            continue;
        }
        // A larger ring gets more dots at the same spacing: radius 2.5 gives a step of about 0.25
        // and so about 25 dots.
        const float step = kRingStep / r;
        for (float a = 0.0f; a < kRingFullTurn; a += step)
            out.push_back({cx + std::sin(a) * cellW * r, cz + std::cos(a) * cellD * r, colour});
    }
    return out;
}

void DrawMinimapDots(CHandleManager& hm, const CMinimap& map, int32_t elapsedMs)
{
    // Comes before the state block test so that signals keep ageing when nothing can be drawn.
    hm.GetEconomy().AgeMapSignals(elapsedMs);
    if (!GuiApplyStateBlock(kDotStateBlock))
        return;
    auto draw = [&map](const MinimapDot& dot) {
        float x = 0.0f, y = 0.0f;
        map.WorldToScreen(dot.x, dot.z, x, y);
        // A square of 2 by 2 pixels around the point, whatever the map's scale.
        GuiDrawQuad(GuiQuad{x - 1.0f, y - 1.0f, x + 1.0f, y + 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, dot.colour, nullptr);
    };
    // All dots share the state and have no texture: one draw.
    CGuiQuadRun run;
    for (const MinimapDot& dot : CollectMinimapDots(hm))
        draw(dot);
    for (const MinimapDot& dot : CollectSignalDots(hm, map.GetWidth()))
        draw(dot);
}
