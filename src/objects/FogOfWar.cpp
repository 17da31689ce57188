// The relations between the eight players and the fog of war they see.
#include "objects/FogOfWar.h"

#include "core/Logger.h"
#include "core/MeasuredGameTimes.h"
#include "core/TextArchive.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "objects/ManagerRecords.h"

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
#include <iterator>

namespace {
// With a mask of 61 cells this is 30, the index of the middle row and column.
constexpr int32_t kSightMaskHalf = FOG_SIGHT_MASK_SIZE / 2;
// The discovered stamp reaches two cells further than the sight on every side.
constexpr int32_t kDiscoverMargin = 2;
// A cycle spreads all objects over this many ticks.
constexpr int32_t kFogTicksPerCycle = 9;
// A temporary view with this x takes its place from the object whose HID is in zOrHid, so -1
// cannot serve as a cell column.
constexpr int32_t kTempViewFollowsHandle = -1;
constexpr int32_t kEveryPlayer = -1;
constexpr int32_t kPermanent = -1;
constexpr int32_t kShowAll = FOG_STATE_CLEAREDUP;
// Fog debug modes of the console: argument -> show mode.
constexpr int32_t kFogDebugShowModes[] = {7, 0, 1};
constexpr int32_t kFogDebugShowModeOther = 3;

// Guards both the index into the player tables and the shift by a player number.
bool IsFogCyclePlayer(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
} // namespace

// The mask must be built before the first stamp, since SightRuns scales it. The working grids are
// not made here; DropGrids and then InitGrids provide them.
CFogOfWar::CFogOfWar(CHandleManager& manager) : m_Manager(manager)
{
    ResetDiplomacy();
    BuildSightMask();
}

// Defined here because unique_ptr needs the complete grid types to delete them.
CFogOfWar::~CFogOfWar() = default;

// ---- diplomacy ----

void CFogOfWar::ResetDiplomacy()
{
    for (int32_t a = 0; a < HANDLE_LIST_PLAYER_COUNT; ++a) {
        // Bit b of row a holds a's relation to player b. Player 2 starts with friend and view
        // masks 0x04 and enemy mask 0xFB: himself as friend, all others as enemies.
        m_FriendList[a] = 1 << a;
        m_ViewList[a] = 1 << a;
        m_EnemyList[a] = ((1 << HANDLE_LIST_PLAYER_COUNT) - 1) & ~(1 << a);
    }
}

bool CFogOfWar::IsFriend(int32_t a, int32_t b) const
{
    // Only row a is read, so the answer for (1, 2) may differ from that for (2, 1).
    return IsFogCyclePlayer(a) && IsFogCyclePlayer(b) && (m_FriendList[a] >> b & 1);
}

bool CFogOfWar::IsEnemy(int32_t a, int32_t b) const
{
    // The neutral list is answered without the table: it is the enemy of each player and of no
    // other list.
    if (a == HANDLE_LIST_NEUTRAL)
        return IsFogCyclePlayer(b);
    return IsFogCyclePlayer(a) && IsFogCyclePlayer(b) && (m_EnemyList[a] >> b & 1);
}

bool CFogOfWar::HasSharedView(int32_t a, int32_t b) const
{
    return IsFogCyclePlayer(a) && IsFogCyclePlayer(b) && (m_ViewList[a] >> b & 1);
}

namespace {
// Changes row a alone; a mutual relation takes a second call with a and b swapped. The reference
// to an array of fixed length rejects a table of another size at compile time.
void SetDiplomacyBit(int32_t (&table)[HANDLE_LIST_PLAYER_COUNT], int32_t a, int32_t b, bool on)
{
    if (!IsFogCyclePlayer(a) || !IsFogCyclePlayer(b))
        return;
    if (on)
        table[a] |= 1 << b;
    else
        table[a] &= ~(1 << b);
}
} // namespace

void CFogOfWar::SetFriend(int32_t a, int32_t b, bool on) { SetDiplomacyBit(m_FriendList, a, b, on); }
void CFogOfWar::SetEnemy(int32_t a, int32_t b, bool on) { SetDiplomacyBit(m_EnemyList, a, b, on); }
void CFogOfWar::SetSharedView(int32_t a, int32_t b, bool on) { SetDiplomacyBit(m_ViewList, a, b, on); }

uint32_t CFogOfWar::GetViewers(int32_t player) const
{
    // The whole row as a mask, one bit per player; a list that is no player gives the empty mask.
    return IsFogCyclePlayer(player) ? static_cast<uint32_t>(m_ViewList[player]) : 0;
}

void CFogOfWar::DropGrids()
{
    // The new grids get their size only in InitGrids. UpdateFog does nothing while the visible
    // grid has no bytes.
    m_FOGVisibleWork = std::make_unique<CByteGrid>();
    m_FOGClearedUpWork = std::make_unique<CByteGrid>();
}

void CFogOfWar::InitGrids(int32_t xSize, int32_t zSize)
{
    // Both grids must exist already, so DropGrids has to have run before.
    m_FOGVisibleWork->Create(xSize, zSize);
    m_FOGClearedUpWork->Create(xSize, zSize);
    // The old progress belongs to stamps in the former grids. The new state makes the next
    // UpdateFog reset its cursors as well.
    m_FogHandlesProcessed = FOG_CYCLE_NEW;
}

// Keeps the walk on the same object when an entry before the cursor goes and the later ones move
// down. With the cursor at 5, removing index 2 moves the next object to 4; without the step back
// it would be missed. An entry at or behind the cursor needs no change.
void CFogOfWar::OnTempRunningRemoved(int32_t list, int32_t index)
{
    if (list == m_FogCurPlayerID && index < m_FogTempRunningHandlesPosition)
        --m_FogTempRunningHandlesPosition;
}

// ---- sight stamps ----

void CFogOfWar::BuildSightMask()
{
    // The cached runs are cut from the mask, so they must go when the mask is rebuilt.
    m_SightRuns.clear();
    m_FOGSightMask = std::make_unique<CBitGrid>();
    m_FOGSightMask->Create(FOG_SIGHT_MASK_SIZE, FOG_SIGHT_MASK_SIZE, 1);
    constexpr int32_t last = FOG_SIGHT_MASK_SIZE - 1;
    // In half cells the centre 30.5 is 61, so (2i - 61)^2 + (2k - 61)^2 is four times the
    // squared distance: trunc(distance) <= 30 holds exactly when that is below 4 * 31^2.
    constexpr int32_t kLimit = 4 * (kSightMaskHalf + 1) * (kSightMaskHalf + 1);
    // One quarter is computed and mirrored to the other three. The middle index 30 mirrors onto
    // itself, as last is 60.
    for (int32_t i = 0; i <= kSightMaskHalf; ++i)
        for (int32_t k = 0; k <= kSightMaskHalf; ++k) {
            const int32_t di = 2 * i - FOG_SIGHT_MASK_SIZE, dk = 2 * k - FOG_SIGHT_MASK_SIZE;
            // The limit is 3844. Cell (30, 0) gives 1 + 3721 = 3722 and is set; the corner (0, 0)
            // gives 7442 and stays clear.
            if (di * di + dk * dk >= kLimit)
                continue;
            m_FOGSightMask->SetBit(k, i, true);
            m_FOGSightMask->SetBit(last - k, i, true);
            m_FOGSightMask->SetBit(k, last - i, true);
            m_FOGSightMask->SetBit(last - k, last - i, true);
        }
}

// The stamp is about half of size wide: size 20 gives 10, made odd 11, and covers cx - 5 to cx +
// 5. Sizes 0 and 1 stamp nothing.
void CFogOfWar::StampSight(int32_t cx, int32_t cz, int32_t size, int32_t player, int32_t flags)
{
    int32_t s = size / 2;
    if (s <= 0)
        return;
    // An odd width has a middle cell, so the stamp lies evenly around (cx, cz).
    if (s % 2 == 0)
        ++s;
    const int32_t x0 = cx - s / 2;
    const int32_t z0 = cz - s / 2;
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    // Discovery goes straight into the world's grid and counts at once, while the other two layers
    // go into the working grids and appear only when the cycle ends. A sight 11 wide discovers 15.
    if (flags & FOG_VIEW_DISCOVER)
        m_Manager.World().GetFOGDiscovered()->StampRuns(x0 - kDiscoverMargin, z0 - kDiscoverMargin,
                                                SightRuns(s + 2 * kDiscoverMargin), bit, false);
    if (flags & FOG_VIEW_VISIBLE)
        m_FOGVisibleWork->StampRuns(x0, z0, SightRuns(s), bit, false);
    if (flags & FOG_VIEW_CLEAREDUP)
        m_FOGClearedUpWork->StampRuns(x0, z0, SightRuns(s), bit, false);
}

const CMaskRuns& CFogOfWar::SightRuns(int32_t size)
{
    // Sizes beyond the stamp's limit all scale alike; one entry serves them.
    constexpr int32_t kSizes = 257;
    const size_t index = static_cast<size_t>(std::clamp(size, 0, kSizes - 1));
    // Sized once to its full length, so a reference handed out stays valid while other sizes are
    // built.
    if (m_SightRuns.empty())
        m_SightRuns.resize(kSizes);
    CMaskRuns& runs = m_SightRuns[index];
    // Width 0 marks an entry not built yet; each size is scaled on first use only.
    if (runs.m_Width == 0)
        runs.Build(*m_FOGSightMask, size, size);
    return runs;
}

void CFogOfWar::StampHandleSight(const CHandle& handle, int32_t player, int32_t sight)
{
    int32_t flags = FOG_VIEW_DISCOVER | FOG_VIEW_VISIBLE;
    if (handle.IsClearingUp())
        flags |= FOG_VIEW_CLEAREDUP;
    StampSight(FixedToInt(handle.GetPos().m_x), FixedToInt(handle.GetPos().m_z), sight, player, flags);
}

// Runs once per player and cycle, after his last object, and adds the sight that comes from no
// unit: castle lots, temporary views and area views. This work does not count towards the tick's
// share of objects.
void CFogOfWar::StampOtherFogSources(int32_t player)
{
    // The player's own castle lots are always in sight, also where none of his units look: the
    // walls he plans there stay in view after the build mode.
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    const CCastleLots& lots = m_Manager.Castle().Lots();
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot) {
        const CastleLot& lot = *lots.GetLot(slot);
        const int32_t w = lot.mask.GetXSize(), h = lot.mask.GetYSize();
        if (lot.owner != player || w <= 0 || h <= 0)
            continue;
        // The mask covers the h rows that start at originZ - h. For discovery it is stretched by
        // two cells on every side: a lot 10 wide is stamped 14 wide from originX - 2.
        m_Manager.World().GetFOGDiscovered()->StampMask(lot.originX - 2, lot.originZ - h - 2, lot.mask, w + 4, h + 4, bit,
                                                false);
        m_FOGVisibleWork->StampMask(lot.originX, lot.originZ - h, lot.mask, w, h, bit, false);
    }
    for (const TempView& view : m_TempView) {
        if (view.player != player && view.player != kEveryPlayer)
            continue;
        int32_t x = view.x, z = view.zOrHid;
        if (view.x == kTempViewFollowsHandle) {
            // The place is looked up anew in each cycle, so the view moves with its object. When
            // the object is gone the view gives no sight, but it stays listed until its time runs
            // out or it is removed.
            const CHandle* followed = m_Manager.GetHandle(static_cast<HID>(view.zOrHid), false);
            if (!followed)
                continue;
            x = followed->GetRasterPos().x;
            z = followed->GetRasterPos().y;
        }
        StampSight(x, z, view.size, player, view.flags);
    }
    CByteGrid& discovered = *m_Manager.World().GetFOGDiscovered();
    for (const AreaView& view : m_Manager.World().GetAreaViews()) {
        if (view.player != player)
            continue;
        // The corners may come in any order, and both ends count: columns 5 and 2 cover 2 to 5,
        // four cells. The loops below cut the area to the level.
        const int32_t left = std::min(view.rect[0], view.rect[2]), right = std::max(view.rect[0], view.rect[2]);
        const int32_t top = std::min(view.rect[1], view.rect[3]), bottom = std::max(view.rect[1], view.rect[3]);
        for (int32_t z = std::max(top, 0); z <= std::min(bottom, m_Manager.GetLevelZSize() - 1); ++z)
            for (int32_t x = std::max(left, 0); x <= std::min(right, m_Manager.GetLevelXSize() - 1); ++x) {
                // A cell's byte holds one bit per player, so the bit is joined to the old value to
                // keep the others' sight.
                discovered.Set(x, z, discovered.Get(x, z) | bit);
                m_FOGVisibleWork->Set(x, z, m_FOGVisibleWork->Get(x, z) | bit);
                if (view.flag)
                    m_FOGClearedUpWork->Set(x, z, m_FOGClearedUpWork->Get(x, z) | bit);
            }
    }
}

// The next object of the player that gives sight; false when the player has none left.
bool CFogOfWar::StampNextFogHandle(int32_t player)
{
    // A running list is walked through its registry slots, a stopped one through its list of
    // objects still running. The cursors are members, so each call resumes behind the last object,
    // also in a later tick.
    const bool running = m_Manager.Registry().IsRunning(player);
    const std::vector<HID>& tempRunning = m_Manager.Registry().GetTempRunning(player);
    while (true) {
        const CHandle* handle = nullptr;
        if (running) {
            const int32_t capacity = m_Manager.Registry().GetCapacity(player);
            // Empty slots are passed over, and the cursor already stands behind the object that is
            // found.
            while (!handle && m_FogHandleEnumPos < capacity)
                handle = m_Manager.Registry().InSlot(player, m_FogHandleEnumPos++);
        } else {
            while (!handle && m_FogTempRunningHandlesPosition < static_cast<int32_t>(tempRunning.size()))
                handle = m_Manager.GetHandle(tempRunning[static_cast<size_t>(m_FogTempRunningHandlesPosition++)], false);
        }
        if (!handle)
            return false;
        // A building gives sight only once it is finished.
        if (handle->HasProperty(PROPERTY_BUILDING, false) && !handle->CheckMatchBits(MATCHCODE_FINISHED_BUILDING))
            continue;
        // The sight asked once: a value look-up costs about as much as a small stamp.
        const int32_t sight = handle->GetValues().GetCurrent(VALUE_SIGHT);
        // The same limit as in StampSight: an object that would stamp nothing must not use up a
        // part of the tick's share.
        if (sight / 2 <= 0)
            continue;
        StampHandleSight(*handle, player, sight);
        return true;
    }
}

// Spreads the fog over many ticks. m_FogHandlesProcessed is either a state or the number of
// objects stamped so far: a new cycle clears the working grids, the following ticks stamp player
// after player, and the last one copies the result to the world. The next tick only pauses, and
// the one after that refreshes the display and begins again.
void CFogOfWar::UpdateFog()
{
    if (!m_Manager.World().GetFOGDiscovered() || !m_FOGVisibleWork || m_FOGVisibleWork->GetBytes().empty())
        return;
    const CMeasuredGameTimeScope measured(MEASURED_FOG);
    // This tick only changes the state, which keeps the copying of the grids and the display
    // refresh in separate ticks.
    if (m_FogHandlesProcessed == FOG_CYCLE_FINISHED) {
        // The minimap refreshes its fog rows itself, every frame.
        m_FogHandlesProcessed = FOG_CYCLE_DISPLAY_DUE;
        return;
    }
    if (m_FogHandlesProcessed == FOG_CYCLE_DISPLAY_DUE) {
        const CMeasuredGameTimeScope transfer(MEASURED_FOG_TRANSFER);
        m_Manager.FogDisplay().UpdateFogDisplay(false);
        if (CDiscoveredHandleList* discovered = m_Manager.World().GetDiscoveredList())
            discovered->SetDirty();
        // There is no return here, so the new cycle starts in the same tick.
        m_FogHandlesProcessed = FOG_CYCLE_NEW;
    }
    if (m_FogHandlesProcessed == FOG_CYCLE_NEW) {
        int32_t all = 0;
        for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
            all += m_Manager.Registry().GetCount(list);
        // 180 objects give 20 per tick. For 8 objects the division gives 0, and without the
        // minimum of 1 the loop below would never run and the cycle never end. All lists are
        // counted, though only the players' lists are walked.
        m_FogHandlesPerTick = std::max(1, all / kFogTicksPerCycle);
        m_FogCurPlayerID = 0;
        m_FogHandleEnumPos = 0;
        m_FogTempRunningHandlesPosition = 0;
        // Clearing takes away sight from places the units have left. The world's grids keep the
        // last complete cycle meanwhile, and the discovered grid is not cleared, so what was seen
        // stays discovered.
        m_FOGVisibleWork->Clear();
        m_FOGClearedUpWork->Clear();
    }
    int32_t stamped = 0;
    // Only objects that made a stamp count. Moving on to the next player is free, so one tick may
    // pass through several players.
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
            const CMeasuredGameTimeScope transfer(MEASURED_FOG_TRANSFER);
            // Copied only after the last player, so readers of the world's grids do not see a
            // half-stamped cycle.
            m_Manager.World().GetFOGClearedUp()->CopyFrom(*m_FOGClearedUpWork);
            m_Manager.World().GetFOGVisible()->CopyFrom(*m_FOGVisibleWork);
            m_FogCurPlayerID = 0;
            m_FogHandlesProcessed = FOG_CYCLE_FINISHED;
            return;
        }
    }
    // The share is at least 1, so the sum leaves FOG_CYCLE_NEW and the next tick goes on from the
    // cursors instead of clearing the grids.
    m_FogHandlesProcessed += stamped;
}

// ---- temporary views ----

void CFogOfWar::AddTempView(int32_t x, int32_t zOrHid, int32_t size, int32_t player, int32_t time,
                                 bool clearedUp, int32_t flags)
{
    if (clearedUp)
        flags |= FOG_VIEW_CLEAREDUP;
    const TempView view{x, zOrHid, size, player, time, flags};
    if (x == kTempViewFollowsHandle) {
        // An object has at most one view that follows it: a new one replaces the old with its
        // size, time and player, even when the player differs. Views at a fixed place may pile up.
        for (TempView& existing : m_TempView)
            if (existing.x == kTempViewFollowsHandle && existing.zOrHid == zOrHid) {
                existing = view;
                return;
            }
    }
    m_TempView.push_back(view);
}

void CFogOfWar::UpdateTempViews(int32_t ms)
{
    std::erase_if(m_TempView, [&](TempView& view) {
        if (view.time == kPermanent)
            return false;
        // A view lasts through time 0: with 100 left and 100 passed it stays once more. As the
        // time is not lowered below 0, it cannot turn into kPermanent.
        if (view.time - ms >= 0) {
            view.time -= ms;
            return false;
        }
        return true;
    });
}

void CFogOfWar::RemoveTempView(int32_t x, int32_t zOrHid)
{
    // Takes the first match only, so of several views at one place the others remain. A following
    // view is named by x = -1 and its HID.
    const auto it = std::find_if(m_TempView.begin(), m_TempView.end(),
                                 [&](const TempView& v) { return v.x == x && v.zOrHid == zOrHid; });
    if (it != m_TempView.end())
        m_TempView.erase(it);
}

// ---- savegame ----

void CFogOfWar::SerializeTempViews(CTextArchive& a)
{
    // The saved record names its fields after their use: the player's list (-1 every player),
    // the fog flags, the radius and the remaining time.
    std::list<::TempView> saved;
    if (!a.IsLoading())
        for (const TempView& view : m_TempView)
            saved.push_back({view.player, view.flags, view.size, view.time, view.x, view.zOrHid});
    a.MemberList("m_TempView", saved, 0);
    // A save without this member leaves the present views as they are.
    if (!a.IsLoading() || !a.HasMember("m_TempView"))
        return;
    m_TempView.clear();
    for (const ::TempView& view : saved) {
        // The list number is checked before it becomes a view's player; -1 stays allowed. A bad
        // record marks the load as failed, but the remaining ones are still taken.
        if (view.handlelist < -1 || view.handlelist >= HANDLE_LIST_PLAYER_COUNT) {
            Logger().Warning("CHandleManager: tempor\xE4re Sicht f\xFCr Liste %d verworfen.\n", view.handlelist);
            a.SetLoadFailed();
            continue;
        }
        // The two records order their fields differently: radius becomes size, handlelist player,
        // timer time and fog flags.
        m_TempView.push_back({view.x, view.z, view.radius, view.handlelist, view.timer, view.fog});
    }
}

void CFogOfWar::SerializeFogCycle(CTextArchive& a)
{
    a.MemberInt("m_FogHandlesProcessed", m_FogHandlesProcessed, 0);
    a.MemberInt("m_FogCurPlayerID", m_FogCurPlayerID, 0);
    a.MemberInt("m_FogHandlesPerTick", m_FogHandlesPerTick, 0);
    a.MemberInt("m_FogHandleEnumPos", m_FogHandleEnumPos, 0);
    // Must come after the player has been read, since on loading it checks the new value before
    // that is used as a list index.
    const bool playerOk = m_FogCurPlayerID >= 0 && m_FogCurPlayerID < HANDLE_LIST_PLAYER_COUNT;
    // Only while the player's list is stopped does the cycle walk its running objects.
    if (playerOk && !m_Manager.Registry().IsRunning(m_FogCurPlayerID))
        a.MemberInt("m_FogTempRunningHandlesPosition", m_FogTempRunningHandlesPosition, 0);
    else if (a.IsLoading())
        m_FogTempRunningHandlesPosition = 0;
    if (!a.IsLoading())
        return;
    // playerOk stands first so that the registry is asked only about a valid player. A cursor may
    // equal the length, which means that the walk is at its end.
    const bool sane = playerOk && m_FogHandlesProcessed >= FOG_CYCLE_DISPLAY_DUE && m_FogHandlesPerTick >= 1 &&
                      m_FogHandleEnumPos >= 0 &&
                      m_FogHandleEnumPos <= m_Manager.Registry().GetCapacity(m_FogCurPlayerID) &&
                      m_FogTempRunningHandlesPosition >= 0 &&
                      m_FogTempRunningHandlesPosition <=
                          static_cast<int32_t>(m_Manager.Registry().GetTempRunning(m_FogCurPlayerID).size());
    if (!sane) {
        Logger().Warning("CHandleManager: Nebelzyklus (Spieler %d, Stand %d) ung\xFCltig, beginnt neu.\n",
                         m_FogCurPlayerID, m_FogHandlesProcessed);
        a.SetLoadFailed();
        // The next UpdateFog sets the share and the cursors anew for this state; the values below
        // only keep the members in range until then.
        m_FogHandlesProcessed = FOG_CYCLE_NEW;
        m_FogCurPlayerID = 0;
        m_FogHandlesPerTick = 1;
        m_FogHandleEnumPos = 0;
        m_FogTempRunningHandlesPosition = 0;
    }
}

void CFogOfWar::SerializeWorkGrids(CTextArchive& a)
{
    // Without them a game saved in mid-cycle would end the cycle with the stamps made after
    // the load only, and its units would lose sight of targets the uninterrupted game sees.
    if (m_FOGVisibleWork)
        a.MemberObject("m_FOGVisibleWork", *m_FOGVisibleWork, -1);
    if (m_FOGClearedUpWork)
        a.MemberObject("m_FOGClearedUpWork", *m_FOGClearedUpWork, -1);
}

void CFogOfWar::SerializeDiplomacy(CTextArchive& a)
{
    a.MemberIntArray("m_FriendList", m_FriendList, HANDLE_LIST_PLAYER_COUNT, 0);
    a.MemberIntArray("m_EnemyList", m_EnemyList, HANDLE_LIST_PLAYER_COUNT, 0);
    a.MemberIntArray("m_ViewList", m_ViewList, HANDLE_LIST_PLAYER_COUNT, 0);
}

// A negative argument toggles: 0 becomes show-all, any other mode becomes 0. An argument of 1
// gives the normal display, and 0 or anything above 1 shows all.
int32_t CFogOfWar::SetShowMode(int32_t a)
{
    if (a < 0)
        m_FogShowMode = m_FogShowMode == 0 ? kShowAll : 0;
    else if (a == 1)
        m_FogShowMode = 0;
    else
        m_FogShowMode = kShowAll;
    return m_FogShowMode;
}

void CFogOfWar::SetDebugShowMode(int32_t mode)
{
    // The arguments 0, 1 and 2 give the modes 7, 0 and 1; any other gives 3.
    m_FogShowMode = mode >= 0 && mode < int32_t(std::size(kFogDebugShowModes)) ? kFogDebugShowModes[mode]
                                                                              : kFogDebugShowModeOther;
}

void CFogOfWar::SerializeShowMode(CTextArchive& a)
{
    a.MemberInt("m_FogShowMode", m_FogShowMode, 0);
    // These four are the modes SetDebugShowMode can store. Another value falls back to 0 without
    // marking the load as failed, unlike a bad fog cycle.
    if (a.IsLoading() && m_FogShowMode != 0 && m_FogShowMode != 1 && m_FogShowMode != 3 && m_FogShowMode != 7) {
        Logger().Warning("CHandleManager: unbekannter FogShowMode %d, normale Anzeige.\n", m_FogShowMode);
        m_FogShowMode = 0;
    }
}
