#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Fixed.h"
#include "core/Point2D.h"

class PathPlanner;
class IPathTarget;
struct CallTarget;

// One walkability plane: every free cell carries a region number, equal numbers are
// mutually reachable. The grid belongs to the planner; the plane only writes labels into it.
class CPathPlane
{
public:
    static constexpr uint16_t CELL_BLOCKED = 0xFFFF;
    static constexpr uint16_t CELL_UNLABELLED = 0;
    static constexpr uint16_t LABEL_MAX = 0xFFFE;
    static constexpr int BLOCK_SIZE = 16;
    static constexpr int PAIR_MAX = 128;

    CPathPlane(PathPlanner* planner, int planeIndex, int width, int height);
    virtual ~CPathPlane() = default;
    CPathPlane(const CPathPlane&) = delete;
    CPathPlane& operator=(const CPathPlane&) = delete;

    virtual bool IsFree(int column, int row) const;

    // Refused (false, one log line) when a side is not a positive multiple of 16 cells.
    bool AttachGrid(uint16_t* grid);
    bool IsAttached() const { return m_Attached; }

    // False (and the plane answers "blocked" everywhere) when the map has more block
    // areas than 16-bit labels can hold.
    bool BuildRegions();
    void MergeRegions();

    void UpdateCell(int column, int row, bool blocked);
    void BlockCell(int column, int row);
    void FreeCell(int column, int row);

    uint16_t GetRegion(int column, int row) const;
    bool IsReachable(int column1, int row1, int column2, int row2) const;

    // The cell of the walker's region nearest to the walker at start, in rings around the target
    // cell (column, row), written back; at most radius rings (negative: up to the map edge).
    // A range record asks for a distance band to the target (its outline, for buildings, wall
    // pieces and towers), optionally near a point and with a free line of fire; then further
    // rings are searched until one brings a nearer cell. A target whose own region on this plane
    // is another than the walker's fails at once. With a second plane the radius applies there
    // instead: a cell of the target cell's region on the second plane must lie within radius of
    // the found cell, and goes to the out pointers.
    bool FindNearestReachable(const CPoint2D& start, int& column, int& row, int radius,
                              const CallTarget* range = nullptr, const IPathTarget* target = nullptr,
                              const CPathPlane* secondPlane = nullptr, int* secondColumn = nullptr,
                              int* secondRow = nullptr) const;
    static constexpr int LINE_OF_FIRE_TESTS_MAX = 300;
    // One walker's FindNearestReachable question without radius, range, target or second
    // plane: its position and target cell in; the found cell and whether there was one out.
    struct NearestRequest {
        CPoint2D start;
        int column = 0;
        int row = 0;
        bool found = false;
    };
    // The answers FindNearestReachable would give each request, from one look at the edge of
    // each start region around the targets: a group's followers ask about targets a few cells
    // apart, and one ring scan each would read the whole unreachable patch again and again.
    void FindNearestReachableForAll(std::vector<NearestRequest>& requests) const;
    bool FindNearestFreeCell(int& column, int& row) const;
    bool FindNearestCellInRegion(int& column, int& row, uint16_t region) const;

    bool IsLineInRegion(Fixed x1, Fixed z1, Fixed x2, Fixed z2, uint16_t region) const;

    // Thins a grid path (cells, start side first) into the few points a walker of the given
    // radius can go straight between; (x, z) is the start and (tx, tz) the final target.
    void SmoothPath(std::vector<std::pair<int, int>>& points, Fixed x, Fixed z, Fixed tx, Fixed tz, Fixed radius,
                    bool centred) const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetPlaneIndex() const { return m_PlaneIndex; }
    uint16_t GetLabelCounter() const { return m_LabelCounter; }
    bool IsValid() const { return m_Valid; }
    // A savegame's plane: its cells were written into the attached grid, these come with them.
    void RestoreLabels(uint16_t labelCounter, bool valid)
    {
        m_LabelCounter = labelCounter;
        m_Valid = valid;
    }

private:
    struct BorderPair
    {
        uint16_t a;
        uint16_t b;
        int16_t aColumn, aRow;
        int16_t bColumn, bRow;
    };

    bool Inside(int column, int row) const { return column >= 0 && row >= 0 && column < m_Width && row < m_Height; }
    uint16_t& Cell(int column, int row) { return m_Grid[column + row * m_Width]; }
    uint16_t Read(int column, int row) const { return Inside(column, row) ? m_Grid[column + row * m_Width] : CELL_BLOCKED; }

    // 4-connected fill inside the block of (column, row) over cells holding `from`.
    void FillInBlock(int column, int row, uint16_t from, uint16_t to);
    void ReplaceInBlock(int blockColumn, int blockRow, uint16_t from, uint16_t to);
    void ReplaceEverywhere(uint16_t from, uint16_t to);
    bool MergeBlock(int blockColumn, int blockRow);
    void CompareBorderCell(int aColumn, int aRow, int bColumn, int bRow, bool& found);
    bool TakeNewLabel(uint16_t& label);
    bool RenumberLabels();
    // Fill from neighbour (c, r) with a fresh label; false when the labels ran out.
    bool SplitFill(int column, int row, uint16_t& label);
    // After a cut inside one block: gives the parts that are no longer connected anywhere
    // labels of their own across the whole map.
    void SeparateParts(uint16_t oldLabel, const int* seeds, const uint16_t* labels, int count);
    bool IsCorridorInRegion(Fixed x1, Fixed z1, Fixed x2, Fixed z2, Fixed halfWidth, uint16_t region) const;
    template <typename Accept>
    bool FindInRings(int& column, int& row, Accept accept) const;
    struct NearestQuery;
    bool FindNearestOfRegion(const NearestQuery& query, int& column, int& row) const;

    bool m_MixedBorder = false;
    BorderPair m_Pairs[PAIR_MAX] = {};
    int m_PairCount = 0;
    int m_Width;
    int m_Height;
    int m_CellCount;
    uint16_t* m_Grid = nullptr;
    uint16_t m_LabelCounter = 0;
    bool m_Attached = false;
    bool m_Valid = true;
    int m_PlaneIndex;
    PathPlanner* m_Planner;
    int m_FillStack[BLOCK_SIZE * BLOCK_SIZE] = {};
    std::vector<uint32_t> m_Visits;  // stamp << 2 | part, for SeparateParts
    uint32_t m_VisitStamp = 0;
};
