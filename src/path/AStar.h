#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/HugePages.h"
#include "path/AStarOpenList.h"

// Grid A* inside the region of its start cell on one of the planner's four planes. The
// heuristic (four times the Manhattan distance), the open-list order (sorted by f, the newest
// first among equal f, an improved node keeps its place), the reopening of closed nodes and
// the propagation to their children decide which path a unit takes on every machine, so all
// of them stay as they are; AStarOpenList keeps that order without walking the list.
//
// Speed: there is at most one node per table index, so a node lives at its index. The search
// jumps about the map (the next node taken is often the end of another dead end), so what it
// reads around a node is kept small and close: walkability and node state as bit masks of
// 64 cells, costs and links in eight bytes a cell, open-list links in a few reused slots; an
// expansion that improves no neighbour only inserts its new ones. The path is read
// back once, when the goal is taken.
class AStar
{
public:
    static constexpr int PLANE_COUNT = 5;
    static constexpr int CHILD_SLOTS = 8;
    static constexpr int HEURISTIC_FACTOR = 4;
    // Columns and rows are kept in 16 bits per node.
    static constexpr int MAX_SIDE = 32767;

    // One node of the path found.
    struct Node
    {
        int32_t g;
        int16_t column;
        int16_t row;
    };

    AStar() = default;
    AStar(const AStar&) = delete;
    AStar& operator=(const AStar&) = delete;

    // Refused (false, one log line) for widths the index formula does not cover.
    bool Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep);

    // Searches from cell a to cell b; the chain from b's node along the parents leads to a.
    bool FindPath(int aColumn, int aRow, int bColumn, int bRow, int plane);

    bool IsFound() const { return m_Found; }
    bool HasFailed() const { return m_Failed; }
    void SetFailed() { m_Failed = true; }
    int GetExpansions() const { return m_Expansions; }
    // The node of b after a successful search, else null.
    const Node* GetResultNode() const { return m_Found && !m_Path.empty() ? m_Path.data() : nullptr; }
    // The node a node was reached from; null for the node of a.
    const Node* GetParent(const Node* node) const
    {
        return node != nullptr && node + 1 < m_Path.data() + m_Path.size() ? node + 1 : nullptr;
    }
    // True when no path was found or the node has no parent (the node of a).
    bool IsAtEnd(const Node* node) const { return !m_Found || GetParent(node) == nullptr; }

private:
    static constexpr uint32_t NO_DIRECTION = 8;
    static constexpr uint32_t LINK_SHIFT = 4;
    static constexpr uint32_t DIRECTION_MASK = (1u << LINK_SHIFT) - 1;
    static constexpr int RUN_SHIFT = 6;  // runs of 64 table cells
    static constexpr int RUN_MASK = (1 << RUN_SHIFT) - 1;

    // 64 consecutive table cells (a piece of one row when there are at least 64 columns), one
    // bit each. The masks count only while the stamp is the current search's; a search fills
    // them when it first looks at the run, so nothing is cleared between searches and a search
    // touches only what it reaches.
    struct alignas(32) Run
    {
        uint64_t walk;    // inside the search's region
        uint64_t seen;    // has a node (open or closed)
        uint64_t closed;  // its node was taken off the open list
        uint32_t stamp;
    };
    // A node's cost and the direction it was reached from (low four bits of link; NO_DIRECTION
    // for the node of a), above them its open-list slot while open and the directions its
    // expansion linked once closed.
    struct Record
    {
        int32_t g;
        uint32_t link;
    };
    // An open node's list links; slots are taken again as nodes leave, so the few in use stay
    // in the cache whatever the map's size.
    struct alignas(32) OpenNode
    {
        int32_t f;
        int32_t next, tail, bucketPrev, bucketNext;
        int32_t cell;
        int16_t column;
        int16_t row;
        bool leader;
    };
    int CellIndex(int column, int row) const { return (row << m_Shift1) + (row << m_Shift2) + (column >> m_CellShift); }
    int32_t Heuristic(int column, int row) const
    {
        return HEURISTIC_FACTOR * (std::abs(column - m_GoalColumn) + std::abs(row - m_GoalRow));
    }
    static uint64_t Bit(int32_t cell) { return uint64_t{1} << (cell & RUN_MASK); }
    Run& RunOf(int32_t cell) const { return m_Runs[static_cast<size_t>(cell >> RUN_SHIFT)]; }
    // The run of a cell, filled for this search.
    Run& Touch(int32_t cell) const;
    void Fill(Run& run, int32_t first) const;
    void NextStamp();
    // Bit k set when the neighbour in direction k is linked by an expansion of the node at
    // (column, row): diagonals (not past a blocked corner), then the orthogonal neighbours.
    // Also gives which of them have nodes already.
    [[gnu::always_inline]] unsigned WalkableNeighbours(int32_t cell, int column, int row, unsigned& seen) const;
    void Expand(int32_t cell, int column, int row);
    void Link(int32_t cell, int column, int row, int32_t g, unsigned children);
    void Insert(int32_t cell, int column, int row, int32_t f);
    // Lowers a node's cost to g, now reached from `direction`; an open node's f drops in place.
    // True when the node is closed, so that its children must follow.
    bool LowerCost(int32_t cell, int direction, int32_t g);
    void Propagate(int32_t improvedCell);
    void ReadPath(int32_t goalCell);
    void Prefetch(int32_t slot) const;

    int m_GoalColumn = 0, m_GoalRow = 0;
    int m_CellSize = 1;
    int m_CellShift = 0;
    int m_RowStep = 1;
    int m_Shift1 = 0, m_Shift2 = 0;
    int m_Width = 0, m_Height = 0;
    uint16_t* m_Grids[PLANE_COUNT] = {};
    const uint16_t* m_Grid = nullptr;
    int m_GoalIndex = 0;
    std::vector<int32_t> m_PropagationStack;
    std::vector<Node> m_Path;
    int m_Columns = 0, m_TableSize = 0;
    int m_RunCount = 0;
    bool m_Found = false;
    int m_Expansions = 0;
    bool m_Failed = false;
    uint16_t m_Region = 0;
    int m_ColumnLowBits = 0;  // of a's column: every node's column shares them
    uint32_t m_Stamp = 0;     // the current search's

    // Steps of the eight directions in expansion order: columns, rows and table index.
    int m_DirColumn[CHILD_SLOTS] = {};
    int m_DirRow[CHILD_SLOTS] = {};
    int32_t m_TableStep[CHILD_SLOTS] = {};

    std::unique_ptr<Run[], HugePagesDeleter> m_Runs;
    std::unique_ptr<Record[], HugePagesDeleter> m_Records;
    std::unique_ptr<OpenNode[]> m_Slots;  // as many as cells; only those in use are touched
    std::vector<int32_t> m_FreeSlots;
    int32_t m_SlotsUsed = 0;  // slots never taken yet start here
    AStarOpenList<OpenNode> m_Open;
};
