// The handle manager's loan of the presentation's drawing passes, and its fog display the
// renderers read (CHandleManagerFogDisplay).

#include "objects/FogOfWar.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerFogDisplay.h"
#include "objects/HandleManagerVisuals.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleRegistry.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "world/ByteGrid.h"
#include "world/CastleLots.h"
#include "world/FogMap.h"

namespace {

// Fog display values of a cell.
constexpr uint16_t FOGDISPLAY_VISIBLE = 255;
constexpr uint16_t FOGDISPLAY_DISCOVERED = 128;
constexpr uint16_t FOGDISPLAY_UNKNOWN = 0;

// Also guards the `1u << player` shifts below: a negative or too large index must not reach them.
bool IsFogPlayer(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }

// The wall tool's overlays: discs around the player's finished buildings or its headquarters.
constexpr int32_t kNearBuildingsDisc = 14;
constexpr int32_t kNearHeadquartersDisc = 60;
constexpr int32_t kBuildingChainTypes = 0x12108003;
constexpr int32_t kHeadquartersGuid = 1500;
constexpr int32_t kNationGuidStep = 1000;

}  // namespace

CHandleManagerVisuals::CHandleManagerVisuals(CHandleManager& manager) : m_Manager(manager) {}
CHandleManagerVisuals::~CHandleManagerVisuals() = default;

// Takes ownership; a null argument just destroys the passes held so far.
void CHandleManagerVisuals::SetHandleDrawing(std::unique_ptr<IHandleDrawing> drawing)
{
    // The new passes took their icons before the old ones give theirs back.
    m_Drawing = std::move(drawing);
}

// Gives each fog cell its target level from the grid FogDisplaySource picks and the discovered
// grid. The shown level follows at once only when immediate is set; otherwise GetFogBrightness
// fades it as cells are read.
void CHandleManagerFogDisplay::UpdateFogDisplay(bool immediate)
{
    // FogDisplaySource dereferences the visible grid unchecked, so this test has to come first.
    // With a show mode other than 0 the cells keep their last levels.
    if (!m_Manager.World().GetFogMap() || !m_Manager.World().GetFOGVisible() || !m_Manager.World().GetFOGDiscovered() || m_Manager.GetFog().GetShowMode() != 0)
        return;
    const int32_t p = m_Manager.GetLocalPlayer();
    if (p < 0 || p >= HANDLE_LIST_PLAYER_COUNT)
        return;
    // One bit per player whose view the local player shares: views of players 0 and 2 give 1 | 4 =
    // 5.
    uint8_t mask = 0;
    for (int32_t b = 0; b < HANDLE_LIST_PLAYER_COUNT; ++b)
        if (m_Manager.GetFog().HasSharedView(p, b))
            mask |= uint8_t(1u << b);
    // Must outlive source, which may refer to it.
    CByteGrid overlay;
    const CByteGrid& source = FogDisplaySource(p, overlay);
    CFogMap& map = *m_Manager.World().GetFogMap();
    for (int32_t z = 0; z < map.GetYSize(); ++z)
        for (int32_t x = 0; x < map.GetXSize(); ++x) {
            // Visible is tested first, so a cell that is both visible and discovered gets 255, not
            // 128.
            const uint16_t value = (source.Get(x, z) & mask)                     ? FOGDISPLAY_VISIBLE
                                   : (m_Manager.World().GetFOGDiscovered()->Get(x, z) & mask) ? FOGDISPLAY_DISCOVERED
                                                                                 : FOGDISPLAY_UNKNOWN;
            FogCell& cell = *map.CellAt(x, z);
            cell.m_TargetLevel = value;
            if (immediate)
                cell.m_Level = value;
        }
    // The in-game GUI's minimap refreshes its fog rows itself, every frame.
}

// Reading a cell also advances its fade, so this changes the fog map. A level of 128 gives about
// 0.5; with no map or no cell the result is full brightness.
float CHandleManagerFogDisplay::GetFogBrightness(int32_t x, int32_t z)
{
    FogCell* shown = m_Manager.World().GetFogMap() ? m_Manager.World().GetFogMap()->CellAt(x, z) : nullptr;
    if (!shown)
        return 1.0f;
    FogCell& cell = *shown;
    cell.Fade(m_Manager.GetFog().GetDisplayClock());
    return float(cell.m_Level) / 255.0f;
}

// Stamps the sight mask with the player's bit around each of the player's objects that fits the
// rule. When none fits, the whole visible grid replaces the contents, so the overlay isn't left
// blank.
void CHandleManagerFogDisplay::StampMatchingHandles(int32_t player, const MatchRule& chain, CByteGrid& grid, int32_t size)
{
    bool any = false;
    if (IsFogPlayer(player)) {
        const uint8_t bit = static_cast<uint8_t>(1u << player);
        for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(player); ++slot) {
            const CHandle* handle = m_Manager.Registry().InSlot(player, slot);
            if (!handle || !handle->Match(chain, -1, nullptr))
                continue;
            any = true;
            const RasterPos& at = handle->GetRasterPos();
            // Centres the enlarged square on the object: size 14 at x = 50 starts at 50 - 7 - 2 =
            // 41 and spans 18 cells, 41 to 58.
            grid.StampMask(at.x - size / 2 - 2, at.y - size / 2 - 2, m_Manager.GetFog().GetSightMask(), size + 4, size + 4, bit, false);
        }
    }
    if (!any && m_Manager.World().GetFOGVisible())
        grid.CopyFrom(*m_Manager.World().GetFOGVisible());
}

// Returns either the manager's visible grid or temp, so the result is valid only as long as the
// caller's temp. A mode naming a lot slot, or the own-lots mode, has no branch below; there only
// the lot loop writes cells.
const CByteGrid& CHandleManagerFogDisplay::FogDisplaySource(int32_t player, CByteGrid& temp)
{
    const int32_t mode = m_Manager.Castle().Lots().GetLineToolMode();
    if (mode == LINETOOL_OFF || !IsFogPlayer(player))
        return *m_Manager.World().GetFOGVisible();
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    temp.Create(m_Manager.World().GetFOGVisible()->GetXSize(), m_Manager.World().GetFOGVisible()->GetYSize());
    if (mode == LINETOOL_NEAR_BUILDINGS) {
        MatchRule finished;
        finished.m_Mode = MM_CHECKHANDLETYPE;
        finished.m_MatchCode = MATCHCODE_FINISHED_BUILDING;
        MatchRule chain;
        chain.m_Mode = MM_CHECKPROPERTY | MM_ANDALL | MM_CHECKNOTHANDLETYPE | MM_ANDNEXTMATCH;
        chain.m_PropertyId = PROPERTY_BUILDING;
        chain.m_MatchCode = kBuildingChainTypes;
        // Linked by address: finished has to live until the stamping call returns.
        chain.m_Next = &finished;
        StampMatchingHandles(player, chain, temp, kNearBuildingsDisc);
    } else if (mode == LINETOOL_VISIBLE) {
        temp.CopyFrom(*m_Manager.World().GetFOGVisible());
    } else if (mode == LINETOOL_NEAR_HEADQUARTERS) {
        const CPlayer* record = m_Manager.GetGameEngine() ? m_Manager.GetGameEngine()->GetPlayer(player) : nullptr;
        MatchRule headquarters;
        headquarters.m_Mode = MM_CHECKGUID;
        // Nation 2 gives 1500 + 2 * 1000 = 3500; without a player record nation 0 is used.
        headquarters.m_MatchGUID = kHeadquartersGuid + kNationGuidStep * (record ? record->GetNationID() : 0);
        StampMatchingHandles(player, headquarters, temp, kNearHeadquartersDisc);
        // Unlike the buildings mode, the headquarters disc is combined with what is visible now.
        temp.IntersectMask(*m_Manager.World().GetFOGVisible(), bit);
    }
    // Written, not added: the plot being planned shows in full, every other plot as unknown.
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *m_Manager.Castle().Lots().GetLot(slot);
        const int32_t w = lot.mask.GetXSize(), h = lot.mask.GetYSize();
        if (w <= 0 || h <= 0)
            continue;
        // The mode doubles as a slot number: mode 3 selects lot 3. A 0 only takes the cell out of
        // the visible level; UpdateFogDisplay still shows it as discovered where that grid has a
        // masked bit.
        const uint8_t value = mode == slot || (mode == LINETOOL_OWN_LOTS && lot.owner == player) ? bit : 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (lot.mask.GetBit(x, y))
                    temp.Set(lot.originX + x, lot.originZ - h + y, value);
    }
    return temp;
}
