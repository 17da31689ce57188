// CHandleManagerFogQueries: the queries over the map's fog grids and the view sharing of the
// fog part.
#include "objects/HandleManagerFogQueries.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"

#include "core/Point2D.h"
#include "engine/maths/Vector3.h"
#include "objects/FogOfWar.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "world/Area.h"
#include "world/ByteGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// The cells either side of the cell that a wide visibility test looks at too.
constexpr int32_t kWideReach = 2;
} // namespace

bool CHandleManagerFogQueries::IsFriendHandle(const CHandle* a, const CHandle* b) const
{
    // A missing object is nobody's friend, so callers may pass null for either one.
    if (!a || !b)
        return false;
    // The linked object stands in only while the carrying status is set and the link resolves;
    // otherwise the object answers for itself. The link is followed one step, not along a chain.
    const auto carried = [](const CHandle* h) {
        if (h->HasStatus(STATUS_CARRIING))
            if (const CHandle* linked = h->GetLinkedHandle())
                return linked;
        return h;
    };
    return m_Manager.GetFog().IsFriend(carried(a)->GetHandleList(), carried(b)->GetHandleList());
}


// ---- fog queries ----

int32_t CHandleManagerFogQueries::GetFogState(int32_t x, int32_t z, int32_t player) const
{
    // A negative number is replaced before the range test, because the local player may itself be
    // outside the player lists. The range test in turn keeps the shift by player below valid.
    if (player < 0)
        player = m_Manager.GetLocalPlayer();
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !m_Manager.World().GetFOGDiscovered() ||
        !m_Manager.World().GetFOGDiscovered()->IsInside(x, z))
        return 0;
    // The players whose sight this one shares; a player without its own bit sees nothing.
    const uint32_t viewers = m_Manager.GetFog().GetViewers(player);
    if (!(viewers & (1u << player)))
        return 0;
    // The grids are asked from the best state down and the first hit wins. Each byte has one bit
    // per player: with viewers 0b101, a visible byte of 0b100 makes the cell visible through
    // player 2's sight. Since the states nest as 1, 3 and 7, the result also carries the bits of
    // the lesser states, which is what lets callers test a single bit.
    if (m_Manager.World().GetFOGClearedUp()->Get(x, z) & viewers)
        return FOG_STATE_CLEAREDUP;
    if (m_Manager.World().GetFOGVisible()->Get(x, z) & viewers)
        return FOG_STATE_VISIBLE;
    return (m_Manager.World().GetFOGDiscovered()->Get(x, z) & viewers) ? FOG_DISCOVERED : 0;
}

int32_t CHandleManagerFogQueries::GetFogStateAtPoint(const CPoint2D& point, int32_t player) const
{
    // The point is in fixed-point cells, not world units, so dropping the fraction is enough to
    // find the cell.
    return GetFogState(FixedToInt(point.m_x), FixedToInt(point.m_z), player);
}

namespace {
// The cell of a world position; presentation only (the local player's view), never the simulation.
void WorldToCell(const Vector3& world, int32_t tileX, int32_t tileZ, int32_t& x, int32_t& z)
{
    // floor keeps positions just below zero off the map: -0.5 gives cell -1, where a plain cast
    // would give 0. The lower bound of 1 prevents a division by zero while no tile size is set.
    const float fx = std::floor(world.x / static_cast<float>(std::max(1, tileX)));
    const float fz = std::floor(world.z / static_cast<float>(std::max(1, tileZ)));
    // Anything off the map lands on a cell outside the grid.
    x = (fx > -2.0f && fx < 1.0e6f) ? static_cast<int32_t>(fx) : -1 - kWideReach * 2;
    // The range is tested before the cast because converting a float too large for the integer is
    // undefined; NaN fails the test as well. The substitute is -5, so even a wide test, which
    // reaches from -7 to -3, touches no cell of the map. Cell -1 is kept as it is, and its wide
    // test still reaches columns or rows 0 and 1.
    z = (fz > -2.0f && fz < 1.0e6f) ? static_cast<int32_t>(fz) : -1 - kWideReach * 2;
}
} // namespace

bool CHandleManagerFogQueries::IsPositionVisible(const Vector3& world, int32_t player, bool wide) const
{
    int32_t x, z;
    WorldToCell(world, m_Manager.GetTileSize(0), m_Manager.GetTileSize(2), x, z);
    // The narrow test is a single cell, since d is 0, but it goes through GetFogStateAround and so
    // takes in the show mode bits. The wide test reads the grids alone.
    if (!wide)
        return (GetFogStateAround(x, z, player, 0) & FOG_VISIBLE) != 0;
    int32_t rect[4] = {x - kWideReach, z - kWideReach, x + kWideReach, z + kWideReach};
    return (GetFogStateInRect(rect, player) & FOG_VISIBLE) != 0;
}

bool CHandleManagerFogQueries::IsPositionDiscovered(const Vector3& world, int32_t player, bool wide) const
{
    int32_t x, z;
    WorldToCell(world, m_Manager.GetTileSize(0), m_Manager.GetTileSize(2), x, z);
    // The discovered bit is part of each state but 0, so a cell that is visible or cleared up
    // passes as well.
    if (!wide)
        return (GetFogStateAround(x, z, player, 0) & FOG_DISCOVERED) != 0;
    int32_t rect[4] = {x - kWideReach, z - kWideReach, x + kWideReach, z + kWideReach};
    return (GetFogStateInRect(rect, player) & FOG_DISCOVERED) != 0;
}

bool CHandleManagerFogQueries::IsFogStateInRect(int32_t player, const CellRect& rect, int32_t bits) const
{
    // Here -1 does not stand for the local player: a negative number finds nothing.
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT)
        return false;
    // Clipped to the map: cells outside have no fog state to find.
    const int32_t left = std::max(0, std::min(rect.left, rect.right));
    const int32_t right = std::min(m_Manager.GetLevelXSize() - 1, std::max(rect.left, rect.right));
    const int32_t top = std::max(0, std::min(rect.top, rect.bottom));
    const int32_t bottom = std::min(m_Manager.GetLevelZSize() - 1, std::max(rect.top, rect.bottom));
    for (int32_t z = top; z <= bottom; ++z)
        for (int32_t x = left; x <= right; ++x)
            if (GetFogState(x, z, player) & bits)
                return true;
    return false;
}


bool CHandleManagerFogQueries::IsCellVisible(int32_t x, int32_t z, int32_t player) const
{
    return (GetFogState(x, z, player) & FOG_VISIBLE) != 0;
}

int32_t CHandleManagerFogQueries::GetFogStateInRect(int32_t (&rect)[4], int32_t player) const
{
    if (!m_Manager.World().GetFOGDiscovered())
        return 0;
    // The corners must already be in order, left before right and top before bottom. A rectangle
    // wholly off the grid ends up reversed by the clipping, so the loops below do not run and the
    // state stays 0.
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], m_Manager.World().GetFOGDiscovered()->GetXSize() - 1);
    rect[3] = std::min(rect[3], m_Manager.World().GetFOGDiscovered()->GetYSize() - 1);
    int32_t state = 0;
    const CByteGrid* discovered = m_Manager.World().GetFOGDiscovered();
    const CByteGrid* visible = m_Manager.World().GetFOGVisible();
    const CByteGrid* cleared = m_Manager.World().GetFOGClearedUp();
    const int32_t who = player < 0 ? m_Manager.GetLocalPlayer() : player;
    // The fast path reads all three byte arrays with one index, which is only valid while they
    // have the same size.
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
    const uint32_t viewers = m_Manager.GetFog().GetViewers(who);
    // The same rule as in GetFogState: without the player's own bit among the viewers, shared
    // sight does not count either.
    if (!(viewers & (1u << who)))
        return 0;
    const uint8_t* d = discovered->GetBytes().data();
    const uint8_t* v = visible->GetBytes().data();
    const uint8_t* c = cleared->GetBytes().data();
    const int32_t width = discovered->GetXSize();
    for (int32_t z = rect[1]; z <= rect[3]; ++z)
        for (int32_t x = rect[0]; x <= rect[2]; ++x) {
            // Cells are stored row by row: with a width of 64, the cell x = 3, z = 2 is byte 2 x
            // 64 + 3 = 131.
            const size_t at = static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // No state is higher, so the remaining cells cannot change the answer.
            if (c[at] & viewers)
                return FOG_STATE_CLEAREDUP;
            if (v[at] & viewers)
                state |= FOG_STATE_VISIBLE;
            else if (d[at] & viewers)
                state |= FOG_DISCOVERED;
        }
    return state;
}

int32_t CHandleManagerFogQueries::GetFogStateAround(int32_t x, int32_t z, int32_t player, int32_t d) const
{
    // The square has 2d + 1 cells a side, so d = 0 is the cell itself. It needs no clipping,
    // because GetFogState gives 0 off the grid. The show mode is added once at the end and so
    // applies even where no cell was found.
    int32_t state = 0;
    for (int32_t dz = -d; dz <= d; ++dz)
        for (int32_t dx = -d; dx <= d; ++dx)
            state |= GetFogState(x + dx, z + dz, player);
    return state | m_Manager.GetFog().GetShowMode();
}

bool CHandleManagerFogQueries::IsCellClearedUpByEnemy(int32_t x, int32_t z, int32_t list) const
{
    if (!m_Manager.World().GetFOGClearedUp() || !m_Manager.World().GetFOGClearedUp()->IsInside(x, z))
        return false;
    const uint8_t cell = m_Manager.World().GetFOGClearedUp()->Get(x, z);
    // The byte is read directly, without view sharing: each set bit is a player who cleared the
    // cell up. For 0x06 only players 1 and 2 are checked for being an enemy of list.
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p)
        if ((cell >> p & 1) && m_Manager.GetFog().IsEnemy(list, p))
            return true;
    return false;
}


void CHandleManagerFogQueries::ClearDiscoveredRect(int32_t bit, const int32_t (&rect)[4])
{
    if (!m_Manager.World().GetFOGDiscovered())
        return;
    // For bit 2 the mask is 0xFB, which takes out that player and keeps the other seven. Bits 8 to
    // 31 fall outside the byte, so the mask is 0xFF and nothing is cleared; -1 wraps to 31 and
    // does the same.
    const uint8_t keep = static_cast<uint8_t>(~(1u << (static_cast<uint32_t>(bit) % 32u)));
    const int32_t left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
    const int32_t top = std::min(rect[1], rect[3]), bottom = std::max(rect[1], rect[3]);
    // The corners may come in either order, both included, and are clipped to the grid. Only the
    // discovered grid changes, so a cell the player still sees goes on reading as visible in
    // GetFogState.
    for (int32_t z = std::max(top, 0); z <= std::min(bottom, m_Manager.World().GetFOGDiscovered()->GetYSize() - 1); ++z)
        for (int32_t x = std::max(left, 0); x <= std::min(right, m_Manager.World().GetFOGDiscovered()->GetXSize() - 1); ++x)
            m_Manager.World().GetFOGDiscovered()->Set(x, z, static_cast<uint8_t>(m_Manager.World().GetFOGDiscovered()->Get(x, z) & keep));
}
