#pragma once

#include <cstddef>
#include <cstdint>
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

    struct Node
    {
        int32_t f = 0;
        int32_t h = 0;
        int32_t g = 0;
        int32_t column = 0;
        int32_t row = 0;
        int32_t index = 0;
        int32_t parent = NO_NODE;
        int32_t children[CHILD_SLOTS] = {};
        uint8_t childCount = 0;
        bool open = false;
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
    void Expand(int32_t node);
    void Link(int32_t parent, int column, int row);
    void AddChild(int32_t parent, int32_t child);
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
    std::vector<int32_t> m_CellNode;  // by cell index: the node of the current search or NO_NODE
    bool m_Failed = false;
    uint16_t m_Region = 0;

    std::vector<Node> m_Nodes;
    size_t m_NodeCount = 0;
    AStarOpenList m_Open;
};
