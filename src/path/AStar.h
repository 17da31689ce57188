#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "path/AStarOpenList.h"

// Grid A* inside the region of its start cell on one of the planner's four planes. The
// heuristic (four times the Manhattan distance), the open-list order (sorted by f, the newest
// first among equal f, an improved node keeps its place), the reopening of closed nodes and
// the propagation to their children decide which path a unit takes on every machine, so all
// of them stay as they are; AStarOpenList keeps that order without walking the list.
//
// Nodes live in one array kept from search to search and are named by their number in it;
// only the cells the previous search touched are cleared before the next one.
class AStar
{
public:
    static constexpr int PLANE_COUNT = 4;
    static constexpr int CHILD_SLOTS = 8;
    static constexpr int HEURISTIC_FACTOR = 4;
    static constexpr int32_t NO_NODE = -1;

    // Left uninitialised on purpose: a search writes every field of a node it takes, and the
    // storage for a whole map is then only touched as far as searches reach. A node's children
    // (the cells it linked when it was expanded) are not stored: the grid does not change during
    // a search, so they are the walkable neighbours in expansion order.
    struct Node
    {
        int32_t f;
        int32_t h;
        int32_t g;
        int32_t column;
        int32_t row;
        int32_t index;
        int32_t parent;
        int32_t next, prev, nextLeader, prevLeader;  // open list
        bool leader;
        bool open;
        bool expanded;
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
    bool InsideRegion(int column, int row) const;
    int CellIndex(int column, int row) const { return (row << m_Shift1) + (row << m_Shift2) + (column >> m_CellShift); }
    int Heuristic(int column, int row) const;
    void FreeNodes();
    int32_t NewNode();
    // The cells an expansion links, in the search's order: diagonals (not past a blocked
    // corner), then the orthogonal neighbours. Returns how many.
    int Neighbours(int column, int row, int cells[CHILD_SLOTS][2]) const;
    void Expand(int32_t node);
    void Link(int32_t parent, int column, int row);
    void Improve(int32_t node, int32_t parent, int32_t g);
    void Propagate(int32_t improved);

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
    std::vector<int32_t> m_CellNode;  // by cell index: a node number, valid as NodeOfCell says
    int32_t NodeOfCell(int index) const
    {
        const int32_t id = m_CellNode[static_cast<size_t>(index)];
        return id >= 0 && static_cast<size_t>(id) < m_NodeCount && m_Nodes[static_cast<size_t>(id)].index == index
                   ? id
                   : NO_NODE;
    }
    bool m_Failed = false;
    uint16_t m_Region = 0;

    // One node per cell at most, so a search never needs more than the table size.
    std::unique_ptr<Node[]> m_Nodes;
    size_t m_NodeCount = 0;
    AStarOpenList<Node> m_Open;
};
