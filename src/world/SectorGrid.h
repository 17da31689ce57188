#pragma once
// CSectorGrid: the spatial index of the world's objects, owned by the handle manager.
//
// The map is cut into sectors of 4 x 4 cells; each sector lists its objects in three lists
// (all but trees, the movers among them, trees). Movers are also listed in every cell their
// collision radius covers, for the movement costs. Nearest and in-range searches walk rings of
// sectors around the centre in a fixed order (centre, then per ring top, bottom, left, right);
// the first of equal candidates wins and a nearest search stops at the first ring (from ring 1
// on) that had a match, so a closer object in a later ring is not looked for. Callers rely on
// that order: keep it.
//
// Objects are filed by their map cell (m_RasterPos); a moved object must be removed before its
// cell changes and added again after. Not saved: every object is filed again after a load.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "core/Serializable.h"
#include "objects/MatchRule.h"
#include "world/Area.h"
#include "world/HandleListTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

class CCollisionPairs;
class CHandle;
class CHandleManager;
class PathPlanner;

inline constexpr int32_t SECTOR_SIZE = 4;

using HandlePtrList = std::vector<CHandle*>;

class CSectorGrid : public CSerializable {
public:
    CSectorGrid() = default;
    ~CSectorGrid() override;
    CSectorGrid(const CSectorGrid&) = delete;
    CSectorGrid& operator=(const CSectorGrid&) = delete;

    // ---- set-up ----
    bool Init(int32_t mapWidth, int32_t mapHeight, PathPlanner* planner, CHandleManager* manager);
    void Clear();
    bool IsInitialized() const { return m_Initialized; }
    int32_t GetSectorColumns() const { return m_W; }
    int32_t GetSectorRows() const { return m_H; }
    // The registered areas with their numbers and the counter, then the order of the filing
    // lists; the objects themselves are filed again as they load, BindLoadedAreas then gives
    // each area its saved list and RestoreLoadedOrder each list its saved order.
    bool Serialize(CTextArchive& archive) override;

    // ---- filing ----
    // unfiled: the handle is in none of the lists (RemoveHandle said so), so it is filed
    // without looking for an old entry first.
    void AddHandle(CHandle* handle, bool unfiled = false);
    // True when the handle was found where its cell files it: it is then in no list any more.
    bool RemoveHandle(CHandle* handle);
    // Whether a move of the handle to cell and position keeps its sector and fine cells (and no
    // area watches it): then RefileInPlace after the move files it exactly as RemoveHandle
    // before and AddHandle after would, without taking it out of its cells.
    bool KeepsCells(const CHandle* handle, int32_t cellX, int32_t cellZ, Fixed x, Fixed z) const;
    void RefileInPlace(CHandle* handle);

    // ---- queries ----
    // radius < 0: no limit; extra >= 0: outline distances, extra added to the radius.
    CHandle* FindNearest(const CPoint2D& position, const MatchRule& filter, Fixed radius, int32_t player,
                         Fixed extra) const;
    bool CollectInRange(HandlePtrList& result, const CPoint2D& position, const MatchRule& filter, Fixed radius,
                        int32_t player, bool outline) const;
    void CollectInRect(const CellRect& rect, HandlePtrList& result, const MatchRule& filter, int32_t player) const;
    // Whether CollectInRect would find anything; stops at the first.
    bool AnyInRect(const CellRect& rect, const MatchRule& filter, int32_t player) const;
    void CollectInSectors(int32_t left, int32_t top, int32_t right, int32_t bottom, HandlePtrList& result,
                          bool moversOnly) const;

    // ---- costs (Fixed; 0 free) ----
    int32_t GetStaticCost(Fixed x, Fixed z, int32_t plane) const;
    int32_t GetStaticCostForUnit(Fixed x, Fixed z, const CHandle* unit, int32_t plane) const;
    int32_t GetStaticCostInRadius(Fixed x, Fixed z, Fixed radius, int32_t threshold, int32_t plane) const;
    // Every cell of the square around (x, z) reaching radius on each side has static cost 0.
    bool IsBoxFree(Fixed x, Fixed z, Fixed radius, int32_t plane) const;
    // ignore: an object that does not count (the ship a passenger steps off).
    int32_t GetPositionCost(Fixed x, Fixed z, CHandle* unit, int32_t plane, bool checkIdle, bool ignoreFriends,
                            const CHandle* ignore = nullptr) const;
    // Null positions mean the objects' own m_Pos.
    int32_t GetOverlapCost(CHandle* a, CHandle* b, const CPoint2D* positionB, const CPoint2D* positionA, bool checkIdle,
                           bool ignoreFriends) const;
    bool FindLeastOccupiedPosition(CPoint2D& position, CHandle* unit) const;
    // A developer switch; on by default.
    void SetFineRegistration(bool on) { m_FineRegistration = on; }

    // ---- areas ----
    // The grid owns the area from now on.
    int32_t RegisterArea(std::unique_ptr<CArea> area);
    void UnregisterArea(int32_t key);
    int32_t GetAreaCount(int32_t key) const;
    const HandlePtrList* GetAreaHandles(int32_t key) const;
    const CArea* GetArea(int32_t key) const;
    // After a load, once every object exists again.
    void BindLoadedAreas(CHandleManager& manager);
    // After a load, once every object is filed again: each list takes back its saved order,
    // which searches that keep the first of equals depend on.
    void RestoreLoadedOrder();

    // ---- lists, for tests and the debug view ----
    // Empty outside the map.
    std::span<CHandle* const> GetGeneralList(int32_t sx, int32_t sz) const;
    std::span<CHandle* const> GetMoverList(int32_t sx, int32_t sz) const;
    std::span<CHandle* const> GetTreeList(int32_t sx, int32_t sz) const;
    std::span<CHandle* const> GetFineList(int32_t cx, int32_t cz) const;

    // ---- collision pairs: the broad phase ----
    // Tests every pair of movers in the same fine cell (or in the same or neighbouring
    // sectors without fine registration); returns the number of tests.
    int32_t CollectPairs(CCollisionPairs& pairs) const;
    // True when the test created a record.
    bool TestPair(CHandle* a, CHandle* b, CCollisionPairs& pairs) const;

private:
    struct Search {
        const MatchRule* filter;
        Fixed radius;
        int32_t player;
        bool outline;
        bool nearest;
        HandlePtrList* collect;
    };
    bool IsSectorInside(int32_t sx, int32_t sz) const { return sx >= 0 && sz >= 0 && sx < m_W && sz < m_H; }
    size_t SectorIndex(int32_t sx, int32_t sz) const { return static_cast<size_t>(sx + sz * m_W); }
    bool UsesTreeList(const MatchRule& filter, int32_t player) const;
    Fixed Distance(CHandle* handle, const CPoint2D& position, bool outline) const;
    CHandle* VisitSector(int32_t sx, int32_t sz, const CPoint2D& position, const Search& search) const;
    // Walks the centre and the rings; returns the nearest for a nearest search.
    CHandle* RingSearch(const CPoint2D& position, const Search& search, int32_t limit) const;
    void RegisterFineCells(CHandle* handle);
    void FileFineCells(CHandle* handle);
    void UnregisterFineCells(CHandle* handle);
    // The entries of the general and mover lists per bucket of handle addresses, so that a
    // handle whose bucket counts none is known to be listed nowhere (updated at every change
    // of those lists; it decides only whether to sweep, never what the lists hold).
    // Objects lie apart in memory by far more than 16 bytes.
    uint32_t& Listed(const CHandle* handle) { return m_Listed[(reinterpret_cast<uintptr_t>(handle) >> 4) % kListedBuckets]; }
    // Takes the handle out of every general and mover list.
    void SweepOut(const CHandle* handle);
    void FineSquare(const CHandle* handle, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const;
    void FineSquareAt(Fixed x, Fixed z, Fixed r, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const;
    bool SerializeAreas(CTextArchive& archive);
    // The lists whose order a savegame keeps, by kind: general, movers, trees, fine cells.
    static constexpr int kFineOrder = 3;
    size_t ListCount(int kind) const;
    std::span<CHandle*> OrderList(int kind, size_t index);
    // A sector's list fills a cache line, a fine cell's half of one.
    using SectorListTable = CHandleListTable<7>;
    SectorListTable& SectorLists(int kind);
    const SectorListTable& SectorLists(int kind) const;

    std::map<int32_t, std::unique_ptr<CArea>> m_Areas;
    bool m_Initialized = false;
    int32_t m_LastAreaKey = 0;
    int32_t m_H = 0;
    int32_t m_W = 0;
    SectorListTable m_General;
    SectorListTable m_Movers;
    SectorListTable m_Trees;
    CHandleListTable<3> m_Fine;
    // A bit per fine cell that may hold objects: set when one is filed there, cleared by the
    // pair search when it finds the cell empty (which then skips the empty map in words).
    mutable std::vector<uint64_t> m_FineFiled;
    static constexpr size_t kListedBuckets = 16384;
    std::array<uint32_t, kListedBuckets> m_Listed{};
    // The filing order read from a savegame, per kind of list: (list index, count, HIDs) runs.
    std::vector<int32_t> m_LoadedOrder[4];
    PathPlanner* m_PathPlanner = nullptr;
    CHandleManager* m_HandleManager = nullptr;
    bool m_FineRegistration = true;
};
