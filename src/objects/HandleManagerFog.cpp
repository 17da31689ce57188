// CHandleManager: the relations between the eight players and the fog of war they see.
//
// The fog is simulation state: what a player's units see decides what they may target. A
// cycle stamps every player's sight sources, a ninth of all objects per tick, into work grids
// that replace the visible grids only when the cycle ends, so queries never see half a cycle.
#include "objects/HandleManager.h"

#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/MatchRule.h"
#include "objects/PropertyIds.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "world/BitGrid.h"
#include "world/ByteGrid.h"
#include "world/CastleLots.h"
#include "world/DiscoveredHandleList.h"

#include <algorithm>

namespace {
constexpr int32_t kSightMaskHalf = FOG_SIGHT_MASK_SIZE / 2;
// The discovered stamp reaches two cells further than the sight on every side.
constexpr int32_t kDiscoverMargin = 2;
// A cycle spreads all objects over this many ticks.
constexpr int32_t kFogTicksPerCycle = 9;
constexpr int32_t kTempViewFollowsHandle = -1;
constexpr int32_t kEveryPlayer = -1;
constexpr int32_t kPermanent = -1;
constexpr int32_t kShowAll = FOG_STATE_CLEAREDUP;

bool IsFogPlayer(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }

// The wall tool's overlays: discs around the player's finished buildings or its headquarters.
constexpr int32_t kNearBuildingsDisc = 14;
constexpr int32_t kNearHeadquartersDisc = 60;
constexpr int32_t kBuildingChainTypes = 0x12108003;
constexpr int32_t kHeadquartersGuid = 1500;
constexpr int32_t kNationGuidStep = 1000;
} // namespace

// ---- wall tool overlays of the fog display ----

void CHandleManager::StampMatchingHandles(int32_t player, const MatchRule& chain, CByteGrid& grid, int32_t size)
{
    bool any = false;
    if (IsFogPlayer(player) && m_FOGSightMask) {
        const uint8_t bit = static_cast<uint8_t>(1u << player);
        for (const std::unique_ptr<CHandle>& handle : m_Lists[player].handles) {
            if (!handle || !handle->Match(chain, -1, nullptr))
                continue;
            any = true;
            const RasterPos& at = handle->GetRasterPos();
            grid.StampMask(at.x - size / 2 - 2, at.y - size / 2 - 2, *m_FOGSightMask, size + 4, size + 4, bit, false);
        }
    }
    if (!any && m_FOGVisible)
        grid.CopyFrom(*m_FOGVisible);
}

const CByteGrid& CHandleManager::FogDisplaySource(int32_t player, CByteGrid& temp)
{
    const int32_t mode = m_CastleLots->m_EnableLineTool;
    if (mode == LINETOOL_OFF || !IsFogPlayer(player))
        return *m_FOGVisible;
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    temp.Create(m_FOGVisible->m_XSize, m_FOGVisible->m_YSize);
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
        temp.CopyFrom(*m_FOGVisible);
    } else if (mode == LINETOOL_NEAR_HEADQUARTERS) {
        const CPlayer* record = m_GameEngine ? m_GameEngine->GetPlayer(player) : nullptr;
        MatchRule headquarters;
        headquarters.m_Mode = MM_CHECKGUID;
        headquarters.m_MatchGUID = kHeadquartersGuid + kNationGuidStep * (record ? record->GetNationID() : 0);
        StampMatchingHandles(player, headquarters, temp, kNearHeadquartersDisc);
        temp.IntersectMask(*m_FOGVisible, bit);
    }
    // Written, not added: the plot being planned shows in full, every other plot as unknown.
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *m_CastleLots->GetLot(slot);
        const int32_t w = lot.mask.m_XSize, h = lot.mask.m_YSize;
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

// ---- diplomacy ----

void CHandleManager::ResetDiplomacy()
{
    for (int32_t a = 0; a < HANDLE_LIST_PLAYER_COUNT; ++a) {
        m_FriendList[a] = 1 << a;
        m_ViewList[a] = 1 << a;
        m_EnemyList[a] = ((1 << HANDLE_LIST_PLAYER_COUNT) - 1) & ~(1 << a);
    }
}

bool CHandleManager::IsFriend(int32_t a, int32_t b) const
{
    return IsFogPlayer(a) && IsFogPlayer(b) && (m_FriendList[a] >> b & 1);
}

bool CHandleManager::IsEnemy(int32_t a, int32_t b) const
{
    if (a == HANDLE_LIST_NEUTRAL)
        return IsFogPlayer(b);
    return IsFogPlayer(a) && IsFogPlayer(b) && (m_EnemyList[a] >> b & 1);
}

bool CHandleManager::HasSharedView(int32_t a, int32_t b) const
{
    return IsFogPlayer(a) && IsFogPlayer(b) && (m_ViewList[a] >> b & 1);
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
    return IsFriend(carried(a)->GetHandleList(), carried(b)->GetHandleList());
}

namespace {
void SetDiplomacyBit(int32_t (&table)[HANDLE_LIST_PLAYER_COUNT], int32_t a, int32_t b, bool on)
{
    if (!IsFogPlayer(a) || !IsFogPlayer(b))
        return;
    if (on)
        table[a] |= 1 << b;
    else
        table[a] &= ~(1 << b);
}
} // namespace

void CHandleManager::SetFriend(int32_t a, int32_t b, bool on) { SetDiplomacyBit(m_FriendList, a, b, on); }
void CHandleManager::SetEnemy(int32_t a, int32_t b, bool on) { SetDiplomacyBit(m_EnemyList, a, b, on); }
void CHandleManager::SetSharedView(int32_t a, int32_t b, bool on) { SetDiplomacyBit(m_ViewList, a, b, on); }

// ---- fog queries ----

bool CHandleManager::IsCellVisible(int32_t x, int32_t z, int32_t player) const
{
    return (GetFogState(x, z, player) & FOG_VISIBLE) != 0;
}

int32_t CHandleManager::GetFogStateInRect(int32_t (&rect)[4], int32_t player) const
{
    if (!m_FOGDiscovered)
        return 0;
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], m_FOGDiscovered->m_XSize - 1);
    rect[3] = std::min(rect[3], m_FOGDiscovered->m_YSize - 1);
    int32_t state = 0;
    // The states nest (0, 1, 3, 7), so their OR is the best one.
    for (int32_t z = rect[1]; z <= rect[3] && state != FOG_STATE_CLEAREDUP; ++z)
        for (int32_t x = rect[0]; x <= rect[2]; ++x)
            state |= GetFogState(x, z, player);
    return state;
}

int32_t CHandleManager::GetFogStateAround(int32_t x, int32_t z, int32_t player, int32_t d) const
{
    int32_t state = 0;
    for (int32_t dz = -d; dz <= d; ++dz)
        for (int32_t dx = -d; dx <= d; ++dx)
            state |= GetFogState(x + dx, z + dz, player);
    return state | m_FogShowMode;
}

bool CHandleManager::IsCellClearedUpByEnemy(int32_t x, int32_t z, int32_t list) const
{
    if (!m_FOGClearedUp || !m_FOGClearedUp->IsInside(x, z))
        return false;
    const uint8_t cell = m_FOGClearedUp->Get(x, z);
    for (int32_t p = 0; p < HANDLE_LIST_PLAYER_COUNT; ++p)
        if ((cell >> p & 1) && IsEnemy(list, p))
            return true;
    return false;
}

int32_t CHandleManager::SetFogShowMode(int32_t a)
{
    if (a < 0)
        m_FogShowMode = m_FogShowMode == 0 ? kShowAll : 0;
    else if (a == 1)
        m_FogShowMode = 0;
    else
        m_FogShowMode = kShowAll;
    return m_FogShowMode;
}

// ---- sight stamps ----

void CHandleManager::BuildSightMask()
{
    m_FOGSightMask = std::make_unique<CBitGrid>();
    m_FOGSightMask->Create(FOG_SIGHT_MASK_SIZE, FOG_SIGHT_MASK_SIZE, 1);
    constexpr int32_t last = FOG_SIGHT_MASK_SIZE - 1;
    // In half cells the centre 30.5 is 61, so (2i - 61)^2 + (2k - 61)^2 is four times the
    // squared distance: trunc(distance) <= 30 holds exactly when that is below 4 * 31^2.
    constexpr int32_t kLimit = 4 * (kSightMaskHalf + 1) * (kSightMaskHalf + 1);
    for (int32_t i = 0; i <= kSightMaskHalf; ++i)
        for (int32_t k = 0; k <= kSightMaskHalf; ++k) {
            const int32_t di = 2 * i - FOG_SIGHT_MASK_SIZE, dk = 2 * k - FOG_SIGHT_MASK_SIZE;
            if (di * di + dk * dk >= kLimit)
                continue;
            m_FOGSightMask->SetBit(k, i, true);
            m_FOGSightMask->SetBit(last - k, i, true);
            m_FOGSightMask->SetBit(k, last - i, true);
            m_FOGSightMask->SetBit(last - k, last - i, true);
        }
}

const CBitGrid& CHandleManager::GetSightMask() const
{
    return *m_FOGSightMask;
}

void CHandleManager::StampSight(int32_t cx, int32_t cz, int32_t size, int32_t player, int32_t flags)
{
    int32_t s = size / 2;
    if (s <= 0)
        return;
    if (s % 2 == 0)
        ++s;
    const int32_t x0 = cx - s / 2;
    const int32_t z0 = cz - s / 2;
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    const CBitGrid& mask = *m_FOGSightMask;
    if (flags & FOG_VIEW_DISCOVER)
        m_FOGDiscovered->StampMask(x0 - kDiscoverMargin, z0 - kDiscoverMargin, mask, s + 2 * kDiscoverMargin,
                                   s + 2 * kDiscoverMargin, bit, false);
    if (flags & FOG_VIEW_VISIBLE)
        m_FOGVisibleWork->StampMask(x0, z0, mask, s, s, bit, false);
    if (flags & FOG_VIEW_CLEAREDUP)
        m_FOGClearedUpWork->StampMask(x0, z0, mask, s, s, bit, false);
}

void CHandleManager::StampHandleSight(const CHandle& handle, int32_t player)
{
    int32_t flags = FOG_VIEW_DISCOVER | FOG_VIEW_VISIBLE;
    if (handle.m_IsClearingUp)
        flags |= FOG_VIEW_CLEAREDUP;
    StampSight(FixedToInt(handle.m_Pos.m_x), FixedToInt(handle.m_Pos.m_z),
               handle.GetValues().GetCurrent(VALUE_SIGHT), player, flags);
}

void CHandleManager::StampOtherFogSources(int32_t player)
{
    // TODO: the castle building plots (owner, origin and plot mask of each slot) stamp here once
    // the pattern engine keeps them.
    for (const TempView& view : m_TempView) {
        if (view.player != player && view.player != kEveryPlayer)
            continue;
        int32_t x = view.x, z = view.zOrHid;
        if (view.x == kTempViewFollowsHandle) {
            const CHandle* followed = GetHandle(static_cast<HID>(view.zOrHid), false);
            if (!followed)
                continue;
            x = followed->m_RasterPos.x;
            z = followed->m_RasterPos.y;
        }
        StampSight(x, z, view.size, player, view.flags);
    }
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    for (const AreaView& view : m_AreaView) {
        if (view.player != player)
            continue;
        const int32_t left = std::min(view.rect[0], view.rect[2]), right = std::max(view.rect[0], view.rect[2]);
        const int32_t top = std::min(view.rect[1], view.rect[3]), bottom = std::max(view.rect[1], view.rect[3]);
        for (int32_t z = std::max(top, 0); z <= std::min(bottom, m_LevelZSize - 1); ++z)
            for (int32_t x = std::max(left, 0); x <= std::min(right, m_LevelXSize - 1); ++x) {
                m_FOGDiscovered->Set(x, z, m_FOGDiscovered->Get(x, z) | bit);
                m_FOGVisibleWork->Set(x, z, m_FOGVisibleWork->Get(x, z) | bit);
                if (view.flag)
                    m_FOGClearedUpWork->Set(x, z, m_FOGClearedUpWork->Get(x, z) | bit);
            }
    }
}

// The next object of the player that gives sight; false when the player has none left.
bool CHandleManager::StampNextFogHandle(int32_t player)
{
    HandleList& list = m_Lists[player];
    while (true) {
        const CHandle* handle = nullptr;
        if (list.running) {
            const int32_t capacity = static_cast<int32_t>(list.handles.size());
            while (!handle && m_FogHandleEnumPos < capacity)
                handle = list.handles[static_cast<size_t>(m_FogHandleEnumPos++)].get();
        } else {
            while (!handle && m_FogTempRunningHandlesPosition < static_cast<int32_t>(list.tempRunning.size()))
                handle = GetHandle(list.tempRunning[static_cast<size_t>(m_FogTempRunningHandlesPosition++)], false);
        }
        if (!handle)
            return false;
        // A building gives sight only once it is finished.
        if (handle->HasProperty(PROPERTY_BUILDING, false) && !handle->CheckMatchBits(MATCHCODE_FINISHED_BUILDING))
            continue;
        if (handle->GetValues().GetCurrent(VALUE_SIGHT) / 2 <= 0)
            continue;
        StampHandleSight(*handle, player);
        return true;
    }
}

void CHandleManager::UpdateFog()
{
    if (!m_FOGDiscovered || !m_FOGVisibleWork || m_FOGVisibleWork->m_ByteGrid.empty())
        return;
    if (m_FogHandlesProcessed == FOG_CYCLE_FINISHED) {
        // TODO: the minimap redraws its fog rows here once the minimap exists.
        m_FogHandlesProcessed = FOG_CYCLE_DISPLAY_DUE;
        return;
    }
    if (m_FogHandlesProcessed == FOG_CYCLE_DISPLAY_DUE) {
        UpdateFogDisplay(false);
        if (m_DiscoveredList)
            m_DiscoveredList->SetDirty();
        m_FogHandlesProcessed = FOG_CYCLE_NEW;
    }
    if (m_FogHandlesProcessed == FOG_CYCLE_NEW) {
        int32_t all = 0;
        for (const HandleList& list : m_Lists)
            all += list.count;
        m_FogHandlesPerTick = std::max(1, all / kFogTicksPerCycle);
        m_FogCurPlayerID = 0;
        m_FogHandleEnumPos = 0;
        m_FogTempRunningHandlesPosition = 0;
        m_FOGVisibleWork->Clear();
        m_FOGClearedUpWork->Clear();
    }
    int32_t stamped = 0;
    while (stamped < m_FogHandlesPerTick) {
        if (StampNextFogHandle(m_FogCurPlayerID)) {
            ++stamped;
            continue;
        }
        StampOtherFogSources(m_FogCurPlayerID);
        ++m_FogCurPlayerID;
        m_FogHandleEnumPos = 0;
        m_FogTempRunningHandlesPosition = 0;
        if (m_FogCurPlayerID >= HANDLE_LIST_PLAYER_COUNT) {
            m_FOGClearedUp->CopyFrom(*m_FOGClearedUpWork);
            m_FOGVisible->CopyFrom(*m_FOGVisibleWork);
            m_FogCurPlayerID = 0;
            m_FogHandlesProcessed = FOG_CYCLE_FINISHED;
            return;
        }
    }
    m_FogHandlesProcessed += stamped;
}

// ---- temporary views ----

void CHandleManager::AddTempView(int32_t x, int32_t zOrHid, int32_t size, int32_t player, int32_t time,
                                 bool clearedUp, int32_t flags)
{
    if (clearedUp)
        flags |= FOG_VIEW_CLEAREDUP;
    const TempView view{x, zOrHid, size, player, time, flags};
    if (x == kTempViewFollowsHandle) {
        for (TempView& existing : m_TempView)
            if (existing.x == kTempViewFollowsHandle && existing.zOrHid == zOrHid) {
                existing = view;
                return;
            }
    }
    m_TempView.push_back(view);
}

void CHandleManager::UpdateTempViews(int32_t ms)
{
    std::erase_if(m_TempView, [&](TempView& view) {
        if (view.time == kPermanent)
            return false;
        if (view.time - ms >= 0) {
            view.time -= ms;
            return false;
        }
        return true;
    });
}

void CHandleManager::RemoveTempView(int32_t x, int32_t zOrHid)
{
    const auto it = std::find_if(m_TempView.begin(), m_TempView.end(),
                                 [&](const TempView& v) { return v.x == x && v.zOrHid == zOrHid; });
    if (it != m_TempView.end())
        m_TempView.erase(it);
}

void CHandleManager::ClearDiscoveredRect(int32_t bit, const int32_t (&rect)[4])
{
    if (!m_FOGDiscovered)
        return;
    const uint8_t keep = static_cast<uint8_t>(~(1u << (static_cast<uint32_t>(bit) % 32u)));
    const int32_t left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
    const int32_t top = std::min(rect[1], rect[3]), bottom = std::max(rect[1], rect[3]);
    for (int32_t z = std::max(top, 0); z <= std::min(bottom, m_FOGDiscovered->m_YSize - 1); ++z)
        for (int32_t x = std::max(left, 0); x <= std::min(right, m_FOGDiscovered->m_XSize - 1); ++x)
            m_FOGDiscovered->Set(x, z, static_cast<uint8_t>(m_FOGDiscovered->Get(x, z) & keep));
}

void CHandleManager::ExploreWholeMap()
{
    if (m_FOGDiscovered)
        m_FOGDiscovered->Fill(true);
}
