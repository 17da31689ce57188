/*
 * Finds a path between two points of a grid that hold the same value, moving one cell at a time to
 * eight neighbours. Init must accept the grid first: it picks the index shifts and sizes the two
 * tables leading from a cell index to its open or closed node. FindPath then closes the open
 * list's head and lets Expand offer the neighbours to Link, which adds new nodes through
 * InsertOpen and hands gains on closed nodes to Propagate. m_Nodes owns the nodes, so a result
 * chain is valid only until the next accepted search or Init.
 */
#include "LiteralAStar.h"

#include <cstdlib>

#include "core/Logger.h"

namespace {

struct IndexShifts
{
    int columns;
    int shift1;
    int shift2;
};

// The two powers of two add up to the column count, so CellIndex multiplies a row by it with two
// shifts: for 384 columns (row << 8) + (row << 7) is row * 256 + row * 128. A new entry must be
// such a sum.
constexpr IndexShifts INDEX_SHIFTS[] = {
    {16, 3, 3},   {32, 4, 4},   {64, 5, 5},   {128, 6, 6},  {256, 7, 7},
    {384, 8, 7},  {512, 8, 8},  {768, 9, 8},  {1024, 9, 9},
};

// The position of a size is its shift: 8 stands at 3, and 1 << 3 is 8. Init relies on this.
constexpr int CELL_SIZES[] = {1, 2, 4, 8, 16, 32, 64};

}  // namespace

bool LiteralAStar::Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep)
{
    // Must run while the tables and m_TableSize still have their old size, because it clears the
    // old nodes' entries by index.
    FreeNodes();
    m_OpenTable.clear();
    m_ClosedTable.clear();
    m_TableSize = 0;
    m_Found = false;
    int shift = -1;
    for (int i = 0; i < static_cast<int>(std::size(CELL_SIZES)); ++i)
        if (CELL_SIZES[i] == cellSize)
            shift = i;
    const IndexShifts* shifts = nullptr;
    if (shift >= 0 && rowStep > 0 && height > 0)
        for (const IndexShifts& entry : INDEX_SHIFTS)
            if (entry.columns == (width >> shift))
                shifts = &entry;
    if (shifts == nullptr) {
        // The literal is split after \xDF because the e would otherwise count as another hex digit
        // of the escape.
        Logger().Warning("A*: Kartenbreite %d (Zellgr\xF6\xDF" "e %d) wird nicht unterst\xFCtzt.\n", width, cellSize);
        m_Width = m_Height = 0;
        return false;
    }
    for (int i = 0; i < PLANE_COUNT; ++i)
        m_Grids[i] = grids[i];
    m_Width = width;
    m_Height = height;
    m_CellSize = cellSize;
    m_CellShift = shift;
    m_RowStep = rowStep;
    m_Columns = width >> shift;
    m_Rows = height / rowStep;
    m_Shift1 = shifts->shift1;
    m_Shift2 = shifts->shift2;
    m_TableSize = m_Rows * m_Columns;
    m_OpenTable.assign(m_TableSize, nullptr);
    m_ClosedTable.assign(m_TableSize, nullptr);
    return true;
}

bool LiteralAStar::InsideRegion(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_Width || row >= m_Height)
        return false;
    const uint16_t* grid = m_Grids[m_Plane];
    return grid != nullptr && grid[column + row * m_Width] == m_Region;
}

// A step costs m_CellSize, straight or diagonal, while this counts 4 per column and row. At cell
// size 1 a node 3 columns and 2 rows away gets 20 where 3 steps may do, so a path found need not
// be the shortest.
int LiteralAStar::Heuristic(int column, int row) const
{
    return HEURISTIC_FACTOR * (std::abs(column - m_GoalColumn) + std::abs(row - m_GoalRow));
}

void LiteralAStar::FreeNodes()
{
    for (const std::unique_ptr<Node>& node : m_Nodes) {
        if (node->index >= 0 && node->index < m_TableSize) {
            m_OpenTable[node->index] = nullptr;
            m_ClosedTable[node->index] = nullptr;
        }
    }
    m_Nodes.clear();
    m_Closed = nullptr;
    m_OpenHead.next = nullptr;
    m_Start = nullptr;
    m_Result = nullptr;
    m_PropagationStack.clear();
}

// Each node has its own allocation, so the raw pointers in lists, tables and children survive when
// m_Nodes grows.
LiteralAStar::Node& LiteralAStar::NewNode()
{
    m_Nodes.push_back(std::make_unique<Node>());
    return *m_Nodes.back();
}

bool LiteralAStar::FindPath(int aColumn, int aRow, int bColumn, int bRow, int plane)
{
    m_Found = false;
    m_Expansions = 0;
    m_ListSteps = 0;
    m_Failed = false;
    if (plane < 0 || plane >= PLANE_COUNT || m_TableSize == 0 || m_Grids[plane] == nullptr) {
        m_Failed = true;
        return false;
    }
    m_Plane = plane;
    auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < m_Width && r < m_Height; };
    if (!inside(aColumn, aRow) || !inside(bColumn, bRow)) {
        m_Failed = true;
        return false;
    }
    const uint16_t* grid = m_Grids[plane];
    m_Region = grid[aColumn + aRow * m_Width];
    const uint16_t goalValue = grid[bColumn + bRow * m_Width];
    // Two blocked cells hold equal values but are no region to search in.
    if (goalValue != m_Region || m_Region == 0xFFFF ||
        CellIndex(aColumn, aRow) == CellIndex(bColumn, bRow)) {
        m_Failed = true;
        return false;
    }
    FreeNodes();
    m_StartColumn = aColumn;
    m_StartRow = aRow;
    m_GoalColumn = bColumn;
    m_GoalRow = bRow;
    m_GoalIndex = CellIndex(bColumn, bRow);

    Node& start = NewNode();
    start.column = aColumn;
    start.row = aRow;
    start.index = CellIndex(aColumn, aRow);
    start.g = 0;
    start.h = Heuristic(aColumn, aRow);
    start.f = start.g + start.h;
    m_Start = &start;
    m_OpenHead.next = &start;
    m_OpenTable[start.index] = &start;

    for (;;) {
        Node* node = m_OpenHead.next;
        if (node == nullptr) {
            m_Failed = true;
            return false;
        }
        // Both lists are chained through next, so the head has to move on before the node is hung
        // into the closed list.
        m_OpenHead.next = node->next;
        m_OpenTable[node->index] = nullptr;
        node->next = m_Closed;
        m_Closed = node;
        m_ClosedTable[node->index] = node;
        // Only the cell index is compared, not the exact column: with cell size 4, start column 1
        // and goal column 10 the chain ends on column 9.
        if (node->index == m_GoalIndex) {
            m_Result = node;
            m_Found = true;
            return true;
        }
        Expand(node);
        ++m_Expansions;
    }
}

void LiteralAStar::Expand(Node* node)
{
    const int c = node->column;
    const int r = node->row;
    const int d = m_CellSize;
    const int e = m_RowStep;
    static constexpr int DIAGONALS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static constexpr int ORTHOGONALS[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const auto& step : DIAGONALS) {
        const int nc = c + step[0] * d;
        const int nr = r + step[1] * e;
        // No corner cutting: both orthogonal cells beside the diagonal must be walkable.
        if (InsideRegion(nc, nr) && InsideRegion(nc, r) && InsideRegion(c, nr))
            Link(node, nc, nr);
    }
    for (const auto& step : ORTHOGONALS) {
        const int nc = c + step[0] * d;
        const int nr = r + step[1] * e;
        if (InsideRegion(nc, nr))
            Link(node, nc, nr);
    }
}

void LiteralAStar::AddChild(Node* parent, Node* child)
{
    // A node is expanded once and has at most eight neighbours to offer, so the slots suffice.
    for (Node*& slot : parent->children)
        if (slot == nullptr) {
            slot = child;
            return;
        }
}

void LiteralAStar::Link(Node* parent, int column, int row)
{
    const int index = CellIndex(column, row);
    const int g = parent->g + m_CellSize;
    if (Node* open = m_OpenTable[index]) {
        AddChild(parent, open);
        if (g < open->g) {
            // An improved open node keeps its place in the list.
            open->parent = parent;
            open->g = g;
            open->f = g + open->h;
        }
        return;
    }
    if (Node* closed = m_ClosedTable[index]) {
        AddChild(parent, closed);
        if (g < closed->g) {
            closed->parent = parent;
            closed->g = g;
            closed->f = g + closed->h;
            Propagate(closed);
        }
        return;
    }
    Node& node = NewNode();
    node.parent = parent;
    node.column = column;
    node.row = row;
    node.index = index;
    node.g = g;
    node.h = Heuristic(column, row);
    node.f = node.g + node.h;
    InsertOpen(&node);
    m_OpenTable[index] = &node;
    AddChild(parent, &node);
}

// Stops at the first node whose f is not smaller, so a new node goes ahead of its equals: 12 put
// into 8, 12, 20 lands right after 8, at one list step.
void LiteralAStar::InsertOpen(Node* node)
{
    Node* before = &m_OpenHead;
    while (before->next != nullptr && before->next->f < node->f) {
        before = before->next;
        ++m_ListSteps;
    }
    node->next = before->next;
    before->next = node;
}

// Neighbours may have taken their g from the improved node, so the gain is passed on. At cell size
// 1 a node lowered to 6 pulls a child from 10 to 7 and pushes it, while a child at 7 stays.
// Because g must strictly fall, links back to a parent cannot make this loop.
void LiteralAStar::Propagate(Node* improved)
{
    m_PropagationStack.clear();
    m_PropagationStack.push_back(improved);
    while (!m_PropagationStack.empty()) {
        Node* node = m_PropagationStack.back();
        m_PropagationStack.pop_back();
        for (Node* child : node->children) {
            if (child == nullptr)
                continue;
            const int g = node->g + m_CellSize;
            if (g < child->g) {
                child->parent = node;
                child->g = g;
                child->f = g + child->h;
                m_PropagationStack.push_back(child);
            }
        }
    }
}
