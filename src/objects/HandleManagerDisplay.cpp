// The handle manager's loan of the presentation's drawing passes, and its fog display the
// renderers read.

#include "objects/FogOfWar.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleRegistry.h"
#include "objects/VisualProxy.h"
#include "world/ByteGrid.h"
#include "world/FogMap.h"

namespace {

// Fog display values of a cell.
constexpr uint16_t FOGDISPLAY_VISIBLE = 255;
constexpr uint16_t FOGDISPLAY_DISCOVERED = 128;
constexpr uint16_t FOGDISPLAY_UNKNOWN = 0;

}  // namespace

void CHandleManager::SetHandleDrawing(std::unique_ptr<IHandleDrawing> drawing)
{
    // The new passes took their icons before the old ones give theirs back.
    m_Drawing = std::move(drawing);
    TextureEntry* bar = m_Drawing ? m_Drawing->GetHealthBarTexture() : nullptr;
    // The objects hold the bar of the device they were set up with.
    m_Registry.ForEach([bar](CHandle& handle) { handle.SetHealthBarTexture(bar); });
}

void CHandleManager::UpdateFogDisplay(bool immediate)
{
    if (!m_World->GetFogMap() || !m_World->GetFOGVisible() || !m_World->GetFOGDiscovered() || m_Fog->GetShowMode() != 0)
        return;
    const int32_t p = m_LocalPlayer;
    if (p < 0 || p >= HANDLE_LIST_PLAYER_COUNT)
        return;
    uint8_t mask = 0;
    for (int32_t b = 0; b < HANDLE_LIST_PLAYER_COUNT; ++b)
        if (GetFog().HasSharedView(p, b))
            mask |= uint8_t(1u << b);
    CByteGrid overlay;
    const CByteGrid& source = FogDisplaySource(p, overlay);
    CFogMap& map = *m_World->GetFogMap();
    for (int32_t z = 0; z < map.GetYSize(); ++z)
        for (int32_t x = 0; x < map.GetXSize(); ++x) {
            const uint16_t value = (source.Get(x, z) & mask)                     ? FOGDISPLAY_VISIBLE
                                   : (m_World->GetFOGDiscovered()->Get(x, z) & mask) ? FOGDISPLAY_DISCOVERED
                                                                                 : FOGDISPLAY_UNKNOWN;
            FogCell& cell = *map.CellAt(x, z);
            cell.m_TargetLevel = value;
            if (immediate)
                cell.m_Level = value;
        }
    // The in-game GUI's minimap refreshes its fog rows itself, every frame.
}

float CHandleManager::GetFogBrightness(int32_t x, int32_t z)
{
    FogCell* shown = m_World->GetFogMap() ? m_World->GetFogMap()->CellAt(x, z) : nullptr;
    if (!shown)
        return 1.0f;
    FogCell& cell = *shown;
    cell.Fade(m_Fog->GetDisplayClock());
    return float(cell.m_Level) / 255.0f;
}
