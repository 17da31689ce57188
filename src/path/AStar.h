#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Grid A* inside the region of its start cell on one of the planner's four planes. The
// heuristic (four times the Manhattan distance) and the open-list order (sorted by f, the
// newest first among equal f) decide which path a unit takes on every machine, so both stay
// as they are. The open list is kept as a tree in list order that also answers "first node
// whose f is at least x", so insertions cost a logarithm instead of a walk down the list.
class AStar
{
public:
    static constexpr int PLANE_COUNT = 4;
    static constexpr int CHILD_SLOTS = 8;
    static constexpr int HEURISTIC_FACTOR = 4;

    struct Node
    {
        int f = 0;
        int h = 0;
        int g = 0;
        int column = 0;
        int row = 0;
        int index = 0;
        Node* parent = nullptr;
        Node* children[CHILD_SLOTS] = {};
        Node* next = nullptr;  // closed list
        // Open list: a treap in list order, each subtree knowing its largest f.
        Node* left = nullptr;
        Node* right = nullptr;
        Node* up = nullptr;
        uint32_t priority = 0;
        int maxF = 0;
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
    const Node* GetResultNode() const { return m_Result; }
    // True when no path was found or the node has no parent (the node of a).
    bool IsAtEnd(const Node* node) const { return !m_Found || node == nullptr || node->parent == nullptr; }

private:
    bool InsideRegion(int column, int row) const;
    int CellIndex(int column, int row) const { return (row << m_Shift1) + (row << m_Shift2) + (column >> m_CellShift); }
    int Heuristic(int column, int row) const;
    void FreeNodes();
    void Expand(Node* node);
    void Link(Node* parent, int column, int row);
    void InsertOpen(Node* node);
    Node* PopFirstOpen();
    Node* FirstOpenAtLeast(int f) const;
    void UpdateMaxUpward(Node* node);
    void RotateUp(Node* node);
    static void AddChild(Node* parent, Node* child);
    void Propagate(Node* improved);

    int m_GoalColumn = 0, m_GoalRow = 0;
    int m_StartColumn = 0, m_StartRow = 0;
    int m_CellSize = 1;
    int m_CellShift = 0;
    int m_RowStep = 1;
    int m_Shift1 = 0, m_Shift2 = 0;
    int m_Width = 0, m_Height = 0;
    uint16_t* m_Grids[PLANE_COUNT] = {};
    int m_Plane = 0;
    Node* m_Closed = nullptr;
    Node* m_OpenRoot = nullptr;
    Node* m_OpenFirst = nullptr;  // the head of the list: greedy searches work near it
    uint32_t m_PriorityState = 1;
    Node* m_Start = nullptr;
    int m_GoalIndex = 0;
    Node* m_Result = nullptr;
    std::vector<Node*> m_PropagationStack;
    int m_Rows = 0, m_Columns = 0, m_TableSize = 0;
    bool m_Found = false;
    int m_Expansions = 0;
    std::vector<Node*> m_OpenTable;
    std::vector<Node*> m_ClosedTable;
    bool m_Failed = false;
    uint16_t m_Region = 0;
    Node& NewNode();

    // Node storage kept from search to search (the first m_NodeCount are in use); a deque
    // keeps their addresses while it grows.
    std::deque<Node> m_Nodes;
    size_t m_NodeCount = 0;
};
