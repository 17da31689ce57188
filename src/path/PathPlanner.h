#pragma once
// PathPlanner: the level's walkability model, owned by the game. Five 16-bit cell grids of map
// size, one per path plane (0 single cell, 1 a second single-cell plane, 2 the 2 x 2 and 3 the
// 3 x 3 footprint, 4 the divers' plane under the water), each labelled by a CPathPlane: 0xFFFF blocked, 0 free and not yet labelled,
// else a region number, so that "can I get there" is one comparison. Planes 2 and 3 are derived
// from plane 0 whenever the changed rectangle is flushed.
//
// How to use it: Init with the terrain's size, write the terrain and the objects with SetCell
// (raw writes until BuildPlanes), BuildPlanes(-1), then SetCell + FlushDirtyRegion whenever
// cells are blocked or freed. Cell writes are batched: a flush derives the large planes and
// merges regions across blocks once for the whole dirty rectangle; a SetCell with another
// mask than the pending one flushes first.
//
// Maps must have a width the search's index formula supports (16, 32, 64, 128, 256, 384, 512,
// 768 or 1024 cells) and sides that are multiples of 16; for other sizes Init logs the refusal
// and returns false, the cells still answer their costs, and there are no regions (every
// region query answers "blocked") and no paths.
//
// Threads: game thread only. Not saved: after a load the objects block their cells again and
// BuildPlanes(-1) rebuilds the labels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Fixed.h"
#include "core/Point2D.h"
#include "path/AStar.h"
#include "path/PathPlane.h"

class CGameEngine;
class CHandle;
struct CallTarget;

inline constexpr int32_t PATH_PLANE_COUNT = 5;
inline constexpr uint16_t PATH_CELL_BLOCKED = 0xFFFF;
inline constexpr uint16_t PATH_CELL_FREE = 0;
inline constexpr int32_t PATH_COST_OUTSIDE = 0x3FFFFFFF;
inline constexpr int32_t PATH_COST_BLOCKED = 0x3FFFFFFE;
inline constexpr int32_t PATH_COST_FREE = 0;
inline constexpr int32_t PATH_MASK_ALL = -1;

// Plane definitions in plane order; the movement flags of a unit name one of them.
inline constexpr int32_t PATH_DEF_SINGLE = 0x01;
inline constexpr int32_t PATH_DEF_2X2 = 0x02;
inline constexpr int32_t PATH_DEF_3X3 = 0x04;
inline constexpr int32_t PATH_DEF_ALWAYS = 0x08;
inline constexpr int32_t PATH_DEF_SECOND = 0x10;
// Under the water: a single-cell plane of its own ground (the deep water), whatever its
// footprint bits say; the divers' walk flags (36) name it.
inline constexpr int32_t PATH_DEF_DIVING = 0x20;
inline constexpr std::array<int32_t, PATH_PLANE_COUNT> PATH_PLANE_DEFINITIONS = {0x09, 0x19, 0x0A, 0x0C, 0x24};
inline constexpr int32_t PATH_PLANE_DIVING = 4;

struct PathCell {
    int32_t x = 0;  // column
    int32_t z = 0;  // row
    bool operator==(const PathCell&) const = default;
};

// What the level's terrain blocks, asked once per cell when the planes are filled. The game
// engine's terrain cells answer it; anything else (a test, a tool) may too.
class IPathTerrain {
public:
    virtual ~IPathTerrain() = default;
    // Mask of the planes (bit i = plane i) the terrain blocks at this cell; 0 = walkable.
    virtual int32_t GetBlockedPlanes(int32_t column, int32_t row) const = 0;
};

class CTextArchive;

class PathPlanner {
public:
    explicit PathPlanner(CGameEngine* game = nullptr);
    virtual ~PathPlanner();
    PathPlanner(const PathPlanner&) = delete;
    PathPlanner& operator=(const PathPlanner&) = delete;

    // ---- set-up ----
    // False (one log line, nothing usable) for a size the planes or the search cannot hold.
    bool Init(int32_t width, int32_t height);
    // Labels the planes of the mask and merges their regions; from then on writes keep them.
    void BuildPlanes(int32_t mask);
    bool IsBuilt() const { return m_Built; }
    // "m_PathPlanner": the cells and labels of the built planes as the game has changed them
    // (the level's start does not make them again: a building's flattened ground frees cells
    // that the level's terrain blocks). A savegame without it keeps the planes of the level.
    void Serialize(CTextArchive& archive);
    // Writes every cell from the terrain (raw while not built), flushes, then builds the planes
    // when they were not built yet. Objects that block cells write them after this, with SetCell.
    void FillFromTerrain(const IPathTerrain& terrain);

    static int32_t GetPlaneForMoveFlags(int32_t flags);

    // ---- cell changes ----
    void SetCell(int32_t mask, int32_t column, int32_t row, bool blocked);
    void MarkDirty(int32_t mask, int32_t column, int32_t row);
    // Before the planes are built, while held, writes of other masks join the pending rectangle
    // instead of flushing it: a whole map written cell by cell derives the large planes once.
    // Nothing may read the large planes until the hold ends, which flushes.
    void HoldFlushes(bool hold);
    void WriteCell(int32_t mask, int32_t column, int32_t row, bool blocked);
    void MergePlaneRegions(int32_t mask);
    void FlushDirtyRegion();
    // The developer switch of the cross-block merge after flushes (on from the start).
    bool ToggleCoarseUpdate() { return m_CoarseUpdate = !m_CoarseUpdate; }
    bool IsCoarseUpdateOn() const { return m_CoarseUpdate; }
    float GetLastFlushTime() const { return m_LastFlushTime; }

    // ---- queries ----
    int32_t GetCellCost(int32_t column, int32_t row, int32_t plane) const;
    // True when GetCellCost is 0 for every cell of the rectangle (corners included): the
    // question every walker's position asks, in one pass over the rows.
    // Inline: asked for nearly every step a unit plans or takes, mostly for two or three cells a row.
    bool IsAreaFree(int32_t plane, int32_t column0, int32_t row0, int32_t column1, int32_t row1) const
    {
        if (!IsPlane(plane) || column0 > column1 || row0 > row1)
            return true;
        // A rectangle reaches past the map exactly when one of its corners does: with the
        // corners in order, the low one past the low edges or the high one past the high edges.
        if (column0 < 0 || row0 < 0 || column1 >= m_Width || row1 >= m_Height)
            return false;
        const uint16_t* line = m_Grids[static_cast<size_t>(plane)].data() + CellIndex(column0, row0);
        const int32_t last = column1 - column0;
        for (int32_t row = row0; row <= row1; ++row, line += m_Width)
            for (int32_t k = 0; k <= last; ++k)
                if (line[k] == PATH_CELL_BLOCKED)
                    return false;
        return true;
    }
    uint16_t GetRegionId(int32_t plane, int32_t column, int32_t row) const;
    uint16_t GetGridCell(int32_t plane, int32_t column, int32_t row) const;
    bool IsOutsideMap(int32_t column, int32_t row) const;
    void ClampToMap(int32_t& column, int32_t& row) const;
    // The nearest cell of the walker's region to (column, row), written back (CPathPlane::
    // FindNearestReachable): range is the caller's distance band, point and line-of-fire flag,
    // target the object approached (its region, outline and the rings it adds). With a second
    // plane (0..3, both out pointers given) a cell of the target cell's region on that plane must
    // lie within radius of the found cell; it goes to the out pointers.
    bool FindNearestReachable(int32_t plane, const CPoint2D& start, int32_t& column, int32_t& row, int32_t radius,
                              const CallTarget* range = nullptr, CHandle* target = nullptr, int32_t secondPlane = -1,
                              int32_t* secondColumn = nullptr, int32_t* secondRow = nullptr) const;
    // FindNearestReachable without radius, range, target or second plane for several walkers of
    // one plane at once (CPathPlane::FindNearestReachableForAll); nothing found on a bad plane.
    void FindNearestReachableForAll(int32_t plane, std::vector<CPathPlane::NearestRequest>& requests) const;
    // How many nearest-reachable searches callers asked for (one for a batch).
    int64_t GetNearestSearchCount() const { return m_NearestSearches; }
    bool GetNearestReachablePosition(int32_t plane, int32_t& column, int32_t& row) const;
    bool GetNearestReachablePosition(int32_t plane, int32_t column, int32_t row, int32_t& outColumn,
                                     int32_t& outRow) const;
    // Grid path from (fromColumn, fromRow) towards (toColumn, toRow) on one plane. A target in
    // another region or blocked moves to the nearest reachable cell, written back. On success
    // points holds the from cell first and ends with the cell next to the target (the target
    // itself is not in it); from == target gives true with no points.
    bool getdirectpath(int32_t plane, int32_t fromColumn, int32_t fromRow, int32_t& toColumn, int32_t& toRow,
                       std::vector<PathCell>& points);
    bool HasSearchFailed() const { return m_AStar.HasFailed(); }
    int32_t GetLastExpansions() const { return m_AStar.GetExpansions(); }

    // One cell holds another value for the length of one search; a second call before the
    // restore replaces the record. Ignored outside the map or for a bad plane.
    void SetTempCell(int32_t plane, int32_t column, int32_t row, uint16_t value);
    void RestoreTempCell();

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetXSize() const { return m_Width; }
    int32_t GetZSize() const { return m_Height; }
    const CPathPlane* GetPlane(int32_t plane) const;
    CPathPlane* GetPlane(int32_t plane);
    CGameEngine* GetGame() const { return m_Game; }

private:
    bool IsInside(int32_t column, int32_t row) const
    {
        return column >= 0 && row >= 0 && column < m_Width && row < m_Height;
    }
    bool HasPlanes() const { return m_Planes[0] != nullptr; }
    static bool IsPlane(int32_t plane) { return plane >= 0 && plane < PATH_PLANE_COUNT; }
    size_t CellIndex(int32_t column, int32_t row) const
    {
        return static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_Width);
    }
    void Derive(int32_t plane);

    bool m_CoarseUpdate = true;
    std::array<std::unique_ptr<CPathPlane>, PATH_PLANE_COUNT> m_Planes;
    AStar m_AStar;
    float m_LastFlushTime = 0.0f;
    bool m_Built = false;
    CGameEngine* m_Game = nullptr;
    std::array<std::vector<uint16_t>, PATH_PLANE_COUNT> m_Grids;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_DirtyMinColumn = 65536;
    int32_t m_DirtyMinRow = 65536;
    int32_t m_DirtyMaxColumn = -1;
    int32_t m_DirtyMaxRow = -1;
    int32_t m_PendingMask = 0;
    bool m_HoldFlushes = false;
    struct TempCell {
        int32_t plane = -1;
        int32_t column = 0;
        int32_t row = 0;
        uint16_t value = 0;
    };
    TempCell m_TempCell;
    mutable int64_t m_NearestSearches = 0;
};
