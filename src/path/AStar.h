#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "path/AStarOpenList.h"

// Grid A* inside the region of its start cell on one of the planner's four planes. The
// heuristic (four times the Manhattan distance), the open-list order (sorted by f, the newest
// first among equal f, an improved node keeps its place), the reopening of closed nodes and
// the propagation to their children decide which path a unit takes on every machine, so all
// of them stay as they are; AStarOpenList keeps that order without walking the list.
//
// Speed: there is at most one node per table index, so a node lives at its index. What an
// expansion looks at for each neighbour is eight bytes (stamp and cost) in one array kept from
// search to search; a record counts only when it carries the current search's stamps (even:
// open, odd: closed), so nothing is cleared between searches. The rest of a node (open-list
// links, cell, the direction it was reached from) sits in a second array. The path is read
// back once, when the goal is taken.
class AStar
{
public:
    static constexpr int PLANE_COUNT = 4;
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

    // What a search keeps of a cell: its stamps, its cost and the direction it was reached
    // from (low four bits of link; NO_DIRECTION for the node of a), above them its open-list
    // slot while open and the directions its expansion linked once closed.
    struct CellState
    {
        uint32_t stamp;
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
    struct FreeTable
    {
        void operator()(void* table) const { std::free(table); }
    };

    bool InsideRegion(int column, int row) const;
    int CellIndex(int column, int row) const { return (row << m_Shift1) + (row << m_Shift2) + (column >> m_CellShift); }
    int32_t Heuristic(int column, int row) const
    {
        return HEURISTIC_FACTOR * (std::abs(column - m_GoalColumn) + std::abs(row - m_GoalRow));
    }
    void NextStamp();
    // Bit k set when the neighbour in direction k is linked by an expansion of the node at
    // (column, row): diagonals (not past a blocked corner), then the orthogonal neighbours.
    [[gnu::always_inline]] unsigned WalkableNeighbours(int column, int row) const;
    void Expand(int32_t cell, int column, int row);
    void Insert(int32_t cell, int column, int row, int32_t f);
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
    bool m_Found = false;
    int m_Expansions = 0;
    bool m_Failed = false;
    uint16_t m_Region = 0;
    uint32_t m_OpenStamp = 0;  // the current search's; closed is one more

    // Steps of the eight directions in expansion order: columns, rows, grid and table index.
    int m_DirColumn[CHILD_SLOTS] = {};
    int m_DirRow[CHILD_SLOTS] = {};
    ptrdiff_t m_GridStep[CHILD_SLOTS] = {};
    int32_t m_TableStep[CHILD_SLOTS] = {};

    // One state per table index, zeroed by the system as pages are first touched: a search on
    // a large map touches only what it reaches.
    std::unique_ptr<CellState[], FreeTable> m_Cells;
    std::unique_ptr<OpenNode[]> m_Slots;  // as many as cells; only those in use are touched
    std::vector<int32_t> m_FreeSlots;
    int32_t m_SlotsUsed = 0;               // slots never taken yet start here
    int m_ColumnLowBits = 0;               // of a's column: every node's column shares them
    AStarOpenList<OpenNode> m_Open;
};
