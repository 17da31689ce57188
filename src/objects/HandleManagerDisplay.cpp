// The handle manager's drawing passes, markers and picks, and its fog display the renderers
// read. The passes themselves are the presentation's (IHandleDrawing); these forward to it.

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

void CHandleManager::RefreshRenderLists()
{
    if (m_Drawing)
        m_Drawing->RefreshRenderLists();
}

void CHandleManager::RefreshRenderedHandles()
{
    if (m_Drawing)
        m_Drawing->RefreshRenderedHandles();
}

void CHandleManager::RenderHandles(uint32_t flags)
{
    if (m_Drawing)
        m_Drawing->RenderHandles(flags);
}

void CHandleManager::DrawHandleMarkers(uint32_t flags)
{
    if (m_Drawing)
        m_Drawing->DrawHandleMarkers(flags);
}

void CHandleManager::DrawMarkerModel(const CPoint3D& point, int32_t colorIndex)
{
    if (m_Drawing)
        m_Drawing->DrawMarkerModel(point, colorIndex);
}

CHandle* CHandleManager::PickHandleAt(int32_t x, int32_t y, bool includeAll)
{
    return m_Drawing ? m_Drawing->PickHandleAt(x, y, includeAll) : nullptr;
}

bool CHandleManager::FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player)
{
    return m_Drawing && m_Drawing->FindMouseTarget(result, x, y, player);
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
