// The manager's side of diplomacy and the fog of war: the queries over the map's fog grids,
// the wall tool's overlays of the fog display and the calls kept by the fog part.
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"

#include "objects/FogOfWar.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/CastleLots.h"

#include <algorithm>

namespace {

bool IsFogPlayer(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }

// The wall tool's overlays: discs around the player's finished buildings or its headquarters.
constexpr int32_t kNearBuildingsDisc = 14;
constexpr int32_t kNearHeadquartersDisc = 60;
constexpr int32_t kBuildingChainTypes = 0x12108003;
constexpr int32_t kHeadquartersGuid = 1500;
constexpr int32_t kNationGuidStep = 1000;
} // namespace

// ---- diplomacy, the fog cycle and temporary views (the fog part) ----

// ---- wall tool overlays of the fog display ----

void CHandleManager::StampMatchingHandles(int32_t player, const MatchRule& chain, CByteGrid& grid, int32_t size)
{
    bool any = false;
    if (IsFogPlayer(player)) {
        const uint8_t bit = static_cast<uint8_t>(1u << player);
        for (int32_t slot = 0; slot < m_Registry.GetCapacity(player); ++slot) {
            const CHandle* handle = m_Registry.InSlot(player, slot);
            if (!handle || !handle->Match(chain, -1, nullptr))
                continue;
            any = true;
            const RasterPos& at = handle->GetRasterPos();
            grid.StampMask(at.x - size / 2 - 2, at.y - size / 2 - 2, m_Fog->GetSightMask(), size + 4, size + 4, bit, false);
        }
    }
    if (!any && m_World->GetFOGVisible())
        grid.CopyFrom(*m_World->GetFOGVisible());
}

const CByteGrid& CHandleManager::FogDisplaySource(int32_t player, CByteGrid& temp)
{
    const int32_t mode = m_Castle->Lots().GetLineToolMode();
    if (mode == LINETOOL_OFF || !IsFogPlayer(player))
        return *m_World->GetFOGVisible();
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    temp.Create(m_World->GetFOGVisible()->GetXSize(), m_World->GetFOGVisible()->GetYSize());
    if (mode == LINETOOL_NEAR_BUILDINGS) {
        MatchRule finished;
        finished.m_Mode = MM_CHECKHANDLETYPE;
        finished.m_MatchCode = MATCHCODE_FINISHED_BUILDING;
        MatchRule chain;
        chain.m_Mode = MM_CHECKPROPERTY | MM_ANDALL | MM_CHECKNOTHANDLETYPE | MM_ANDNEXTMATCH;
        chain.m_PropertyId = PROPERTY_BUILDING;
        chain.m_MatchCode = kBuildingChainTypes;
        chain.m_Next = &finished;
        StampMatchingHandles(player, chain, temp, kNearBuildingsDisc);
    } else if (mode == LINETOOL_VISIBLE) {
        temp.CopyFrom(*m_World->GetFOGVisible());
    } else if (mode == LINETOOL_NEAR_HEADQUARTERS) {
        const CPlayer* record = m_GameEngine ? m_GameEngine->GetPlayer(player) : nullptr;
        MatchRule headquarters;
        headquarters.m_Mode = MM_CHECKGUID;
        headquarters.m_MatchGUID = kHeadquartersGuid + kNationGuidStep * (record ? record->GetNationID() : 0);
        StampMatchingHandles(player, headquarters, temp, kNearHeadquartersDisc);
        temp.IntersectMask(*m_World->GetFOGVisible(), bit);
    }
    // Written, not added: the plot being planned shows in full, every other plot as unknown.
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *m_Castle->Lots().GetLot(slot);
        const int32_t w = lot.mask.GetXSize(), h = lot.mask.GetYSize();
        if (w <= 0 || h <= 0)
            continue;
        const uint8_t value = mode == slot || (mode == LINETOOL_OWN_LOTS && lot.owner == player) ? bit : 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (lot.mask.GetBit(x, y))
                    temp.Set(lot.originX + x, lot.originZ - h + y, value);
    }
    return temp;
}


bool CHandleManager::IsFriendHandle(const CHandle* a, const CHandle* b) const
{
    if (!a || !b)
        return false;
    const auto carried = [](const CHandle* h) {
        if (h->HasStatus(STATUS_CARRIING))
            if (const CHandle* linked = h->GetLinkedHandle())
                return linked;
        return h;
    };
    return GetFog().IsFriend(carried(a)->GetHandleList(), carried(b)->GetHandleList());
}


// ---- fog queries ----

bool CHandleManager::IsCellVisible(int32_t x, int32_t z, int32_t player) const
{
    return (GetFogState(x, z, player) & FOG_VISIBLE) != 0;
}

int32_t CHandleManager::GetFogStateInRect(int32_t (&rect)[4], int32_t player) const
{
    if (!m_World->GetFOGDiscovered())
        return 0;
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], m_World->GetFOGDiscovered()->GetXSize() - 1);
    rect[3] = std::min(rect[3], m_World->GetFOGDiscovered()->GetYSize() - 1);
    int32_t state = 0;
    const CByteGrid* discovered = m_World->GetFOGDiscovered();
    const CByteGrid* visible = m_World->GetFOGVisible();
    const CByteGrid* cleared = m_World->GetFOGClearedUp();
    const int32_t who = player < 0 ? m_LocalPlayer : player;
    const bool sameGrids = visible && cleared && visible->GetBytes().size() == discovered->GetBytes().size() &&
                           cleared->GetBytes().size() == discovered->GetBytes().size();
    if (!sameGrids || who < 0 || who >= HANDLE_LIST_PLAYER_COUNT) {
        // The states nest (0, 1, 3, 7), so their OR is the best one.
        for (int32_t z = rect[1]; z <= rect[3] && state != FOG_STATE_CLEAREDUP; ++z)
            for (int32_t x = rect[0]; x <= rect[2]; ++x)
                state |= GetFogState(x, z, player);
        return state;
    }
    // GetFogState cell by cell, its viewers and bounds taken once: every shown object asks
    // this of its box every frame.
    const uint32_t viewers = m_Fog->GetViewers(who);
    if (!(viewers & (1u << who)))
        return 0;
    const uint8_t* d = discovered->GetBytes().data();
    const uint8_t* v = visible->GetBytes().data();
    const uint8_t* c = cleared->GetBytes().data();
    const int32_t width = discovered->GetXSize();
    for (int32_t z = rect[1]; z <= rect[3]; ++z)
        for (int32_t x = rect[0]; x <= rect[2]; ++x) {
            const size_t at = static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (c[at] & viewers)
                return FOG_STATE_CLEAREDUP;
            if (v[at] & viewers)
                state |= FOG_STATE_VISIBLE;
            else if (d[at] & viewers)
                state |= FOG_DISCOVERED;
        }
    return state;
}

int32_t CHandleManager::GetFogStateAround(int32_t x, int32_t z, int32_t player, int32_t d) const
{
    int32_t state = 0;
    for (int32_t dz = -d; dz <= d; ++dz)
        for (int32_t dx = -d; dx <= d; ++dx)
            state |= GetFogState(x + dx, z + dz, player);
    return state | m_Fog->GetShowMode();
}

bool CHandleManager::IsCellClearedUpByEnemy(int32_t x, int32_t z, int32_t list) const
{
    if (!m_World->GetFOGClearedUp() || !m_World->GetFOGClearedUp()->IsInside(x, z))
        return false;
    const uint8_t cell = m_World->GetFOGClearedUp()->Get(x, z);
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p)
        if ((cell >> p & 1) && GetFog().IsEnemy(list, p))
            return true;
    return false;
}


void CHandleManager::ClearDiscoveredRect(int32_t bit, const int32_t (&rect)[4])
{
    if (!m_World->GetFOGDiscovered())
        return;
    const uint8_t keep = static_cast<uint8_t>(~(1u << (static_cast<uint32_t>(bit) % 32u)));
    const int32_t left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
    const int32_t top = std::min(rect[1], rect[3]), bottom = std::max(rect[1], rect[3]);
    for (int32_t z = std::max(top, 0); z <= std::min(bottom, m_World->GetFOGDiscovered()->GetYSize() - 1); ++z)
        for (int32_t x = std::max(left, 0); x <= std::min(right, m_World->GetFOGDiscovered()->GetXSize() - 1); ++x)
            m_World->GetFOGDiscovered()->Set(x, z, static_cast<uint8_t>(m_World->GetFOGDiscovered()->Get(x, z) & keep));
}
