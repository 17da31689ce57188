#include "path/AStar.h"

#include <cstdlib>
#include <iterator>

#include "core/Logger.h"

namespace {

struct IndexShifts
{
    int columns;
    int shift1;
    int shift2;
};

constexpr IndexShifts INDEX_SHIFTS[] = {
    {16, 3, 3},   {32, 4, 4},   {64, 5, 5},   {128, 6, 6},  {256, 7, 7},
    {384, 8, 7},  {512, 8, 8},  {768, 9, 8},  {1024, 9, 9},
};

constexpr int CELL_SIZES[] = {1, 2, 4, 8, 16, 32, 64};

}  // namespace

bool AStar::Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep)
{
    FreeNodes();
    m_CellNode.clear();
    m_Nodes.reset();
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
    // Rows are indexed by their own number, not by row / row step, so the table holds every row.
    m_TableSize = m_Height * m_Columns;
    m_CellNode.assign(static_cast<size_t>(m_TableSize), NO_NODE);
    m_Nodes = std::make_unique_for_overwrite<Node[]>(static_cast<size_t>(m_TableSize));
    // Every node's g is a chain of steps through distinct cells, so f stays below this.
    const int64_t fLimit = int64_t{m_CellSize} * m_TableSize + int64_t{HEURISTIC_FACTOR} * (width + height) + 1;
    m_Open.Reset(m_Nodes.get(), static_cast<int32_t>(fLimit));
    return true;
}

bool AStar::InsideRegion(int column, int row) const
{
    return column >= 0 && row >= 0 && column < m_Width && row < m_Height && m_Grid[column + row * m_Width] == m_Region;
}

int AStar::Heuristic(int column, int row) const
{
    return HEURISTIC_FACTOR * (std::abs(column - m_GoalColumn) + std::abs(row - m_GoalRow));
}

void AStar::FreeNodes()
{
    // The cell table is not cleared: an entry counts only while it names a node of the current
    // search that names the cell back (NodeOfCell).
    m_NodeCount = 0;
    m_Open.Clear();
    m_Result = NO_NODE;
    m_PropagationStack.clear();
}

int32_t AStar::NewNode()
{
    const int32_t id = static_cast<int32_t>(m_NodeCount++);
    Node& node = m_Nodes[static_cast<size_t>(id)];
    node.parent = NO_NODE;
    node.expanded = false;
    return id;
}

bool AStar::FindPath(int aColumn, int aRow, int bColumn, int bRow, int plane)
{
    m_Found = false;
    m_Expansions = 0;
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
    m_Grid = m_Grids[plane];
    m_Region = m_Grid[aColumn + aRow * m_Width];
    const uint16_t goalValue = m_Grid[bColumn + bRow * m_Width];
    // Two blocked cells hold equal values but are no region to search in.
    if (goalValue != m_Region || m_Region == 0xFFFF || CellIndex(aColumn, aRow) == CellIndex(bColumn, bRow)) {
        m_Failed = true;
        return false;
    }
    FreeNodes();
    m_StartColumn = aColumn;
    m_StartRow = aRow;
    m_GoalColumn = bColumn;
    m_GoalRow = bRow;
    m_GoalIndex = CellIndex(bColumn, bRow);

    const int32_t start = NewNode();
    Node& node = m_Nodes[static_cast<size_t>(start)];
    node.column = aColumn;
    node.row = aRow;
    node.index = CellIndex(aColumn, aRow);
    node.g = 0;
    node.h = Heuristic(aColumn, aRow);
    node.f = node.g + node.h;
    node.open = true;
    m_Open.Insert(start, node.f);
    m_CellNode[static_cast<size_t>(node.index)] = start;

    for (;;) {
        const int32_t id = m_Open.PopHead();
        if (id == NO_NODE) {
            m_Failed = true;
            return false;
        }
        Node& taken = m_Nodes[static_cast<size_t>(id)];
        taken.open = false;
        if (taken.index == m_GoalIndex) {
            m_Result = id;
            m_Found = true;
            return true;
        }
        taken.expanded = true;
        Expand(id);
        ++m_Expansions;
    }
}

int AStar::Neighbours(int c, int r, int cells[CHILD_SLOTS][2]) const
{
    const int d = m_CellSize;
    const int e = m_RowStep;
    bool up, right, down, left, upLeft, upRight, downRight, downLeft;
    if (c >= d && r >= e && c + d < m_Width && r + e < m_Height) {
        // Away from the map's edge: no bounds to check.
        const uint16_t* at = m_Grid + c + r * m_Width;
        const int rowStep = e * m_Width;
        up = at[-rowStep] == m_Region;
        right = at[d] == m_Region;
        down = at[rowStep] == m_Region;
        left = at[-d] == m_Region;
        upLeft = at[-rowStep - d] == m_Region;
        upRight = at[-rowStep + d] == m_Region;
        downRight = at[rowStep + d] == m_Region;
        downLeft = at[rowStep - d] == m_Region;
    } else {
        up = InsideRegion(c, r - e);
        right = InsideRegion(c + d, r);
        down = InsideRegion(c, r + e);
        left = InsideRegion(c - d, r);
        upLeft = InsideRegion(c - d, r - e);
        upRight = InsideRegion(c + d, r - e);
        downRight = InsideRegion(c + d, r + e);
        downLeft = InsideRegion(c - d, r + e);
    }
    int count = 0;
    auto add = [&](bool ok, int column, int row) {
        if (ok) {
            cells[count][0] = column;
            cells[count][1] = row;
            ++count;
        }
    };
    // No corner cutting: both orthogonal cells beside a diagonal must be walkable.
    add(left && up && upLeft, c - d, r - e);
    add(right && up && upRight, c + d, r - e);
    add(right && down && downRight, c + d, r + e);
    add(left && down && downLeft, c - d, r + e);
    add(up, c, r - e);
    add(right, c + d, r);
    add(down, c, r + e);
    add(left, c - d, r);
    return count;
}

void AStar::Expand(int32_t id)
{
    int cells[CHILD_SLOTS][2];
    const Node& node = m_Nodes[static_cast<size_t>(id)];
    const int count = Neighbours(node.column, node.row, cells);
    for (int i = 0; i < count; ++i)
        Link(id, cells[i][0], cells[i][1]);
}

void AStar::Improve(int32_t id, int32_t parent, int32_t g)
{
    Node& node = m_Nodes[static_cast<size_t>(id)];
    node.parent = parent;
    node.g = g;
    if (node.open)
        m_Open.Decrease(id, g + node.h);  // keeps its place in the list
    else
        node.f = g + node.h;
}

void AStar::Link(int32_t parent, int column, int row)
{
    const int index = CellIndex(column, row);
    const int32_t g = m_Nodes[static_cast<size_t>(parent)].g + m_CellSize;
    const int32_t existing = NodeOfCell(index);
    if (existing != NO_NODE) {
        if (g < m_Nodes[static_cast<size_t>(existing)].g) {
            const bool wasOpen = m_Nodes[static_cast<size_t>(existing)].open;
            Improve(existing, parent, g);
            if (!wasOpen)
                Propagate(existing);
        }
        return;
    }
    const int32_t id = NewNode();
    Node& node = m_Nodes[static_cast<size_t>(id)];
    node.parent = parent;
    node.column = column;
    node.row = row;
    node.index = index;
    node.g = g;
    node.h = Heuristic(column, row);
    node.f = node.g + node.h;
    node.open = true;
    m_Open.Insert(id, node.f);
    m_CellNode[static_cast<size_t>(index)] = id;
}

void AStar::Propagate(int32_t improved)
{
    m_PropagationStack.clear();
    m_PropagationStack.push_back(improved);
    int cells[CHILD_SLOTS][2];
    while (!m_PropagationStack.empty()) {
        const int32_t id = m_PropagationStack.back();
        m_PropagationStack.pop_back();
        const Node& node = m_Nodes[static_cast<size_t>(id)];
        if (!node.expanded)
            continue;  // an open node has linked no children yet
        const int32_t g = node.g + m_CellSize;
        const int count = Neighbours(node.column, node.row, cells);
        for (int i = 0; i < count; ++i) {
            const int32_t child = NodeOfCell(CellIndex(cells[i][0], cells[i][1]));
            if (g < m_Nodes[static_cast<size_t>(child)].g) {
                Improve(child, id, g);
                m_PropagationStack.push_back(child);
            }
        }
    }
}
