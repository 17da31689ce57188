#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The grid A* in its plain form, open list as a linked list searched from its head: the
// oracle that AStar's ordered tree must match node for node.
class LiteralAStar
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
        Node* next = nullptr;
    };

    LiteralAStar() = default;
    LiteralAStar(const LiteralAStar&) = delete;
    LiteralAStar& operator=(const LiteralAStar&) = delete;

    // Refused (false, one log line) for column counts the index formula does not cover.
    bool Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep);

    // Searches from cell a to cell b; the chain from b's node along the parents leads to a.
    bool FindPath(int aColumn, int aRow, int bColumn, int bRow, int plane);

    bool IsFound() const { return m_Found; }
    bool HasFailed() const { return m_Failed; }
    void SetFailed() { m_Failed = true; }
    int GetExpansions() const { return m_Expansions; }
    // Nodes passed over while looking for insertion places in the last search: the list's cost.
    long long GetListSteps() const { return m_ListSteps; }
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
    Node m_OpenHead;
    Node* m_Start = nullptr;
    int m_GoalIndex = 0;
    Node* m_Result = nullptr;
    std::vector<Node*> m_PropagationStack;
    int m_Rows = 0, m_Columns = 0, m_TableSize = 0;
    bool m_Found = false;
    int m_Expansions = 0;
    long long m_ListSteps = 0;
    std::vector<Node*> m_OpenTable;
    std::vector<Node*> m_ClosedTable;
    bool m_Failed = false;
    uint16_t m_Region = 0;
    // Nodes of the current search, each allocated on its own and freed at the start of the
    // next search, as the plain form does.
    std::vector<std::unique_ptr<Node>> m_Nodes;
    Node& NewNode();
};
