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
// Speed: a search keeps a small record per cell (stamp, cost, node number) in one array kept
// from search to search, so the neighbours an expansion looks at lie close together in memory;
// a record counts only when it carries the current search's stamp, so nothing is cleared
// between searches. The nodes themselves are numbered in the order they were made.
class AStar
{
public:
    static constexpr int PLANE_COUNT = 4;
    static constexpr int CHILD_SLOTS = 8;
    static constexpr int HEURISTIC_FACTOR = 4;
    static constexpr int32_t NO_NODE = -1;
    // Columns and rows are kept in 16 bits per node.
    static constexpr int MAX_SIDE = 32767;

    // A node's children (the cells it linked when it was expanded) are not stored: the grid
    // does not change during a search, so they are its walkable neighbours in expansion order.
    struct Node
    {
        int32_t f;
        int32_t g;
        int32_t next, prev, nextLeader, prevLeader;  // open list
        int32_t parent;
        int16_t column;
        int16_t row;
        bool open;  // else closed (expanded, or the goal)
        bool leader;  // open-list bookkeeping
    };

    AStar() = default;
    AStar(const AStar&) = delete;
    AStar& operator=(const AStar&) = delete;

    // Refused (false, one log line) for column counts the index formula does not cover.
    bool Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep);

    // Searches from cell a to cell b; the chain from b's node along the parents leads to a.
    bool FindPath(int aColumn, int aRow, int bColumn, int bRow, int plane);

    bool IsFound() const { return m_Found; }
    bool HasFailed() const { return m_Failed; }
    void SetFailed() { m_Failed = true; }
    int GetExpansions() const { return m_Expansions; }
    // The node of b after a successful search, else null.
    const Node* GetResultNode() const { return m_Found ? &m_Nodes[static_cast<size_t>(m_Result)] : nullptr; }
    // The node a node was reached from; null for the node of a.
    const Node* GetParent(const Node* node) const
    {
        return node != nullptr && node->parent != NO_NODE ? &m_Nodes[static_cast<size_t>(node->parent)] : nullptr;
    }
    // True when no path was found or the node has no parent (the node of a).
    bool IsAtEnd(const Node* node) const { return !m_Found || node == nullptr || node->parent == NO_NODE; }

private:
    // What an expansion looks at for each neighbour.
    struct CellRecord
    {
        uint32_t stamp;  // the search the record belongs to; other values mean "no node"
        int32_t g;
        int32_t node;
    };
    struct FreeRecords
    {
        void operator()(CellRecord* records) const { std::free(records); }
    };

    bool InsideRegion(int column, int row) const;
    int CellIndex(int column, int row) const { return (row << m_Shift1) + (row << m_Shift2) + (column >> m_CellShift); }
    int32_t Heuristic(int column, int row) const;
    void NextStamp();
    int32_t NewNode(int32_t cell, int column, int row, int32_t g, int32_t parent);
    // Bit k set when the neighbour in direction k is linked by an expansion of the node at
    // (column, row): diagonals (not past a blocked corner), then the orthogonal neighbours.
    unsigned WalkableNeighbours(int column, int row) const;
    void Expand(int32_t node);
    void Link(int32_t parent, int32_t cell, int32_t g, int direction);
    void Propagate(int32_t improvedCell);

    int m_GoalColumn = 0, m_GoalRow = 0;
    int m_StartColumn = 0, m_StartRow = 0;
    int m_CellSize = 1;
    int m_CellShift = 0;
    int m_RowStep = 1;
    int m_Shift1 = 0, m_Shift2 = 0;
    int m_Width = 0, m_Height = 0;
    uint16_t* m_Grids[PLANE_COUNT] = {};
    int m_Plane = 0;
    const uint16_t* m_Grid = nullptr;
    int m_GoalIndex = 0;
    int32_t m_Result = NO_NODE;
    std::vector<int32_t> m_PropagationStack;
    int m_Rows = 0, m_Columns = 0, m_TableSize = 0;
    bool m_Found = false;
    int m_Expansions = 0;
    bool m_Failed = false;
    uint16_t m_Region = 0;
    uint32_t m_Stamp = 0;

    // Steps of the eight directions in expansion order: columns, rows, grid and table index.
    int m_DirColumn[CHILD_SLOTS] = {};
    int m_DirRow[CHILD_SLOTS] = {};
    ptrdiff_t m_GridStep[CHILD_SLOTS] = {};
    ptrdiff_t m_TableStep[CHILD_SLOTS] = {};

    // One record per table index, zeroed by the system as pages are first touched: a search on
    // a large map touches only what it reaches. One node per table index at most.
    std::unique_ptr<CellRecord[], FreeRecords> m_Cells;
    std::unique_ptr<Node[]> m_Nodes;
    int32_t m_NodeCount = 0;
    AStarOpenList<Node> m_Open;
};
