#pragma once
// CFogOfWar: the relations between the eight players and the fog of war they see.
//
// The fog is simulation state: what a player's units see decides what they may target. A
// cycle stamps every player's sight sources, a ninth of all objects per tick, into work grids
// that replace the visible grids only when the cycle ends, so queries never see half a cycle.
// The map's fog grids stay with the handle manager's grids; this part owns the relations, the
// running cycle, its work grids, the sight mask and the temporary views.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBitGrid;
class CByteGrid;
struct CMaskRuns;
class CHandle;
class CHandleManager;
class CTextArchive;

class CFogOfWar {
public:
    explicit CFogOfWar(CHandleManager& manager);
    ~CFogOfWar();
    CFogOfWar(const CFogOfWar&) = delete;
    CFogOfWar& operator=(const CFogOfWar&) = delete;

    // Bit b of entry a: b is a friend / an enemy of a, a sees what b sees. Until the level
    // set-up writes them, every player is its own friend, sees with its own eyes and counts
    // every other player as enemy.
    void ResetDiplomacy();
    bool IsFriend(int32_t a, int32_t b) const;
    // The neutral list 8 is the enemy of every player; no player is the enemy of list 8.
    bool IsEnemy(int32_t a, int32_t b) const;
    bool HasSharedView(int32_t a, int32_t b) const;
    void SetFriend(int32_t a, int32_t b, bool on);
    void SetEnemy(int32_t a, int32_t b, bool on);
    void SetSharedView(int32_t a, int32_t b, bool on);
    // The players whose sight the player shares (bit per player); 0 outside 0..7.
    uint32_t GetViewers(int32_t player) const;

    // Level set-up: new empty work grids, then (once the map is accepted) grids of its size
    // and a new cycle.
    void DropGrids();
    void InitGrids(int32_t xSize, int32_t zSize);
    // Once per game tick: a ninth of the objects stamp their sight into the work grids; the
    // visible grids change all at once when a cycle over the eight players ends.
    void UpdateFog();
    void BuildSightMask();
    const CBitGrid& GetSightMask() const { return *m_FOGSightMask; }
    int32_t GetFogCycleState() const { return m_FogHandlesProcessed; }
    // An entry of a stopped list's running objects was removed at index: the walk of that list
    // goes on with the entry it would have taken next.
    void OnTempRunningRemoved(int32_t list, int32_t index);

    struct TempView {
        int32_t x;
        int32_t zOrHid;
        int32_t size;
        int32_t player;
        int32_t time;
        int32_t flags;
    };
    // x = -1: the view follows the object whose HID is zOrHid. player -1: every player; time
    // -1: permanent; flags FOG_VIEW_DISCOVER | FOG_VIEW_VISIBLE | FOG_VIEW_CLEAREDUP.
    void AddTempView(int32_t x, int32_t zOrHid, int32_t size, int32_t player, int32_t time, bool clearedUp,
                     int32_t flags);
    void UpdateTempViews(int32_t ms);
    void RemoveTempView(int32_t x, int32_t zOrHid);
    const std::vector<TempView>& GetTempViews() const { return m_TempView; }

    // The manager's savegame members, each called at its place: "m_FriendList", "m_EnemyList",
    // "m_ViewList"; "m_TempView"; the running cycle.
    void SerializeDiplomacy(CTextArchive& archive);
    void SerializeTempViews(CTextArchive& archive);
    void SerializeFogCycle(CTextArchive& archive);
    // The running cycle's work grids, "m_FOGVisibleWork" and "m_FOGClearedUpWork"; a savegame
    // without them leaves them empty.
    void SerializeWorkGrids(CTextArchive& archive);
    const CByteGrid* GetFOGVisibleWork() const { return m_FOGVisibleWork.get(); }
    const CByteGrid* GetFOGClearedUpWork() const { return m_FOGClearedUpWork.get(); }

    // The show mode is ORed into the fog around a cell, so it decides targets too: 0 shows the
    // fog, 7 (cleared up) shows everything; the console's debug modes give 1 and 3 as well.
    int32_t GetShowMode() const { return m_FogShowMode; }
    // a < 0 toggles, 1 restores the fog, anything else shows everything; returns the new mode.
    int32_t SetShowMode(int32_t a);
    // The console's modes 0, 1, 2 show everything, the fog, the discovered cells; any other
    // shows the visible ones.
    void SetDebugShowMode(int32_t mode);
    // "m_FogShowMode"; an unknown mode loads as the fog shown.
    void SerializeShowMode(CTextArchive& archive);
    // The animation clock (ms) the fog display fades by; the renderer sets it every frame.
    uint32_t GetDisplayClock() const { return m_FogClockMs; }
    void SetDisplayClock(uint32_t nowMs) { m_FogClockMs = nowMs; }

private:
    bool StampNextFogHandle(int32_t player);
    void StampHandleSight(const CHandle& handle, int32_t player, int32_t sight);
    void StampOtherFogSources(int32_t player);
    void StampSight(int32_t cx, int32_t cz, int32_t size, int32_t player, int32_t flags);
    // The sight mask scaled to size x size, made at its first use.
    const CMaskRuns& SightRuns(int32_t size);

    CHandleManager& m_Manager;
    int32_t m_FriendList[HANDLE_LIST_PLAYER_COUNT];
    int32_t m_EnemyList[HANDLE_LIST_PLAYER_COUNT];
    int32_t m_ViewList[HANDLE_LIST_PLAYER_COUNT];
    int32_t m_FogHandlesProcessed = 0;
    int32_t m_FogCurPlayerID = 0;
    int32_t m_FogHandlesPerTick = 1;
    int32_t m_FogHandleEnumPos = 0;
    int32_t m_FogTempRunningHandlesPosition = 0;
    std::unique_ptr<CByteGrid> m_FOGVisibleWork;
    std::unique_ptr<CByteGrid> m_FOGClearedUpWork;
    std::unique_ptr<CBitGrid> m_FOGSightMask;
    std::vector<CMaskRuns> m_SightRuns;
    std::vector<TempView> m_TempView;
    int32_t m_FogShowMode = 0;
    uint32_t m_FogClockMs = 0;
};
