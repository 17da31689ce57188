#include "path/AStar.h"

#include <bit>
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

// The eight directions in expansion order (columns, rows): the diagonals up-left, up-right,
// down-right, down-left, then up, right, down, left.
constexpr int DIRECTIONS[AStar::CHILD_SLOTS][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1},
                                                   {0, -1},  {1, 0},  {0, 1}, {-1, 0}};
enum : unsigned {
    DIR_UP_LEFT = 1u << 0,
    DIR_UP_RIGHT = 1u << 1,
    DIR_DOWN_RIGHT = 1u << 2,
    DIR_DOWN_LEFT = 1u << 3,
    DIR_UP = 1u << 4,
    DIR_RIGHT = 1u << 5,
    DIR_DOWN = 1u << 6,
    DIR_LEFT = 1u << 7,
};

}  // namespace

bool AStar::Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep)
{
    m_Open.Clear();
    m_Cells.reset();
    m_Nodes.reset();
    m_NodeCount = 0;
    m_TableSize = 0;
    m_Found = false;
    m_Result = NO_NODE;
    m_Stamp = 0;
    int shift = -1;
    for (int i = 0; i < static_cast<int>(std::size(CELL_SIZES)); ++i)
        if (CELL_SIZES[i] == cellSize)
            shift = i;
    const IndexShifts* shifts = nullptr;
    if (shift >= 0 && rowStep > 0 && height > 0 && height <= MAX_SIDE && width <= MAX_SIDE)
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
    m_Cells.reset(static_cast<CellRecord*>(std::calloc(static_cast<size_t>(m_TableSize), sizeof(CellRecord))));
    m_Nodes = std::make_unique_for_overwrite<Node[]>(static_cast<size_t>(m_TableSize));
    if (!m_Cells) {
        Logger().Error("A*: kein Speicher f\xFCr %d Knoten.\n", m_TableSize);
        m_TableSize = 0;
        m_Width = m_Height = 0;
        return false;
    }
    for (int k = 0; k < CHILD_SLOTS; ++k) {
        m_DirColumn[k] = DIRECTIONS[k][0] * m_CellSize;
        m_DirRow[k] = DIRECTIONS[k][1] * m_RowStep;
        m_GridStep[k] = m_DirColumn[k] + static_cast<ptrdiff_t>(m_DirRow[k]) * m_Width;
        // A step of one cell size moves the shifted column by one.
        m_TableStep[k] = DIRECTIONS[k][0] + static_cast<ptrdiff_t>(m_DirRow[k]) * m_Columns;
    }
    // Every node's g is a chain of steps through distinct cells, so f stays below this.
    const int64_t fLimit = int64_t{m_CellSize} * m_TableSize + int64_t{HEURISTIC_FACTOR} * (width + height) + 1;
    m_Open.Reset(m_Nodes.get(), static_cast<int32_t>(fLimit));
    return true;
}

bool AStar::InsideRegion(int column, int row) const
{
    return column >= 0 && row >= 0 && column < m_Width && row < m_Height && m_Grid[column + row * m_Width] == m_Region;
}

int32_t AStar::Heuristic(int column, int row) const
{
    return HEURISTIC_FACTOR * (std::abs(column - m_GoalColumn) + std::abs(row - m_GoalRow));
}

void AStar::NextStamp()
{
    if (++m_Stamp != 0)
        return;
    // After four billion searches the stamps start again from a clean table.
    for (int i = 0; i < m_TableSize; ++i)
        m_Cells[static_cast<size_t>(i)].stamp = 0;
    m_Stamp = 1;
}

int32_t AStar::NewNode(int32_t cell, int column, int row, int32_t g, int32_t parent)
{
    const int32_t id = m_NodeCount++;
    CellRecord& record = m_Cells[static_cast<size_t>(cell)];
    record.stamp = m_Stamp;
    record.g = g;
    record.node = id;
    Node& node = m_Nodes[static_cast<size_t>(id)];
    node.g = g;
    node.parent = parent;
    node.column = static_cast<int16_t>(column);
    node.row = static_cast<int16_t>(row);
    node.open = true;
    m_Open.Insert(id, g + Heuristic(column, row));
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
    // The previous search's nodes stop counting with the new stamp.
    m_Open.Clear();
    m_Result = NO_NODE;
    m_NodeCount = 0;
    NextStamp();
    m_StartColumn = aColumn;
    m_StartRow = aRow;
    m_GoalColumn = bColumn;
    m_GoalRow = bRow;
    m_GoalIndex = CellIndex(bColumn, bRow);
    NewNode(CellIndex(aColumn, aRow), aColumn, aRow, 0, NO_NODE);

    for (;;) {
        const int32_t id = m_Open.PopHead();
        if (id == NO_NODE) {
            m_Failed = true;
            return false;
        }
        Node& taken = m_Nodes[static_cast<size_t>(id)];
        taken.open = false;
        if (CellIndex(taken.column, taken.row) == m_GoalIndex) {
            m_Result = id;
            m_Found = true;
            return true;
        }
        Expand(id);
        ++m_Expansions;
    }
}

unsigned AStar::WalkableNeighbours(int c, int r) const
{
    const int d = m_CellSize;
    const int e = m_RowStep;
    unsigned near = 0;  // the eight cells around, in the bits of their directions
    if (c >= d && r >= e && c + d < m_Width && r + e < m_Height) {
        // Away from the map's edge: no bounds to check.
        const uint16_t* at = m_Grid + c + r * m_Width;
        const uint16_t region = m_Region;
        for (int k = 0; k < CHILD_SLOTS; ++k)
            near |= static_cast<unsigned>(at[m_GridStep[k]] == region) << k;
    } else {
        for (int k = 0; k < CHILD_SLOTS; ++k)
            near |= static_cast<unsigned>(InsideRegion(c + m_DirColumn[k], r + m_DirRow[k])) << k;
    }
    // No corner cutting: both orthogonal cells beside a diagonal must be walkable.
    const bool up = (near & DIR_UP) != 0, right = (near & DIR_RIGHT) != 0;
    const bool down = (near & DIR_DOWN) != 0, left = (near & DIR_LEFT) != 0;
    unsigned corners = 0;
    corners |= (left && up) ? DIR_UP_LEFT : 0u;
    corners |= (right && up) ? DIR_UP_RIGHT : 0u;
    corners |= (right && down) ? DIR_DOWN_RIGHT : 0u;
    corners |= (left && down) ? DIR_DOWN_LEFT : 0u;
    return near & (corners | DIR_UP | DIR_RIGHT | DIR_DOWN | DIR_LEFT);
}

void AStar::Expand(int32_t id)
{
    const Node& node = m_Nodes[static_cast<size_t>(id)];
    const int32_t cell = CellIndex(node.column, node.row);
    const int32_t g = node.g + m_CellSize;
    // Most neighbours already hold a node as cheap as this way: find the others first, without
    // a branch per neighbour, then link only those (Link checks again, as a propagation on the
    // way may have lowered a cost).
    unsigned candidates = 0;
    for (unsigned ways = WalkableNeighbours(node.column, node.row); ways != 0; ways &= ways - 1) {
        const int direction = std::countr_zero(ways);
        const CellRecord& other = m_Cells[static_cast<size_t>(cell + m_TableStep[direction])];
        candidates |= static_cast<unsigned>((other.stamp != m_Stamp) | (g < other.g)) << direction;
    }
    for (; candidates != 0; candidates &= candidates - 1)
        Link(id, cell, g, std::countr_zero(candidates));
}

void AStar::Link(int32_t parent, int32_t parentCell, int32_t g, int direction)
{
    const int32_t cell = parentCell + static_cast<int32_t>(m_TableStep[direction]);
    CellRecord& record = m_Cells[static_cast<size_t>(cell)];
    if (record.stamp == m_Stamp) {
        if (g >= record.g)
            return;
        Node& node = m_Nodes[static_cast<size_t>(record.node)];
        const int32_t h = node.f - node.g;
        node.parent = parent;
        node.g = record.g = g;
        if (node.open) {
            m_Open.Decrease(record.node, g + h);  // keeps its place in the list
        } else {
            node.f = g + h;
            Propagate(cell);
        }
        return;
    }
    const Node& from = m_Nodes[static_cast<size_t>(parent)];
    NewNode(cell, from.column + m_DirColumn[direction], from.row + m_DirRow[direction], g, parent);
}

void AStar::Propagate(int32_t improvedCell)
{
    m_PropagationStack.clear();
    m_PropagationStack.push_back(improvedCell);
    while (!m_PropagationStack.empty()) {
        const int32_t cell = m_PropagationStack.back();
        m_PropagationStack.pop_back();
        const int32_t id = m_Cells[static_cast<size_t>(cell)].node;
        const Node& node = m_Nodes[static_cast<size_t>(id)];
        if (node.open)
            continue;  // an open node has linked no children yet
        const int32_t g = node.g + m_CellSize;
        for (unsigned ways = WalkableNeighbours(node.column, node.row); ways != 0; ways &= ways - 1) {
            const int direction = std::countr_zero(ways);
            const int32_t childCell = cell + static_cast<int32_t>(m_TableStep[direction]);
            CellRecord& record = m_Cells[static_cast<size_t>(childCell)];
            if (g >= record.g)
                continue;
            Node& child = m_Nodes[static_cast<size_t>(record.node)];
            const int32_t h = child.f - child.g;
            child.parent = id;
            child.g = record.g = g;
            if (child.open)
                m_Open.Decrease(record.node, g + h);
            else
                child.f = g + h;
            m_PropagationStack.push_back(childCell);
        }
    }
}
