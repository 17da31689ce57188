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
    m_Entries.reset();
    m_Path.clear();
    m_TableSize = 0;
    m_Found = false;
    m_OpenStamp = 0;
    int shift = -1;
    for (int i = 0; i < static_cast<int>(std::size(CELL_SIZES)); ++i)
        if (CELL_SIZES[i] == cellSize)
            shift = i;
    const IndexShifts* shifts = nullptr;
    // A width that is no whole number of cells would index its last column past the row.
    if (shift >= 0 && rowStep > 0 && height > 0 && height <= MAX_SIDE && width <= MAX_SIDE && width % cellSize == 0)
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
    m_Shift1 = shifts->shift1;
    m_Shift2 = shifts->shift2;
    // Rows are indexed by their own number, not by row / row step, so the table holds every row.
    m_TableSize = m_Height * m_Columns;
    m_Cells.reset(static_cast<CellState*>(std::calloc(static_cast<size_t>(m_TableSize), sizeof(CellState))));
    m_Entries = std::make_unique_for_overwrite<Entry[]>(static_cast<size_t>(m_TableSize));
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
        m_TableStep[k] = DIRECTIONS[k][0] + m_DirRow[k] * m_Columns;
    }
    // Every node's g is a chain of steps through distinct cells, so f stays below this.
    const int64_t fLimit = int64_t{m_CellSize} * m_TableSize + int64_t{HEURISTIC_FACTOR} * (width + height) + 1;
    m_Open.Reset(m_Entries.get(), static_cast<int32_t>(fLimit));
    return true;
}

bool AStar::InsideRegion(int column, int row) const
{
    return column >= 0 && row >= 0 && column < m_Width && row < m_Height && m_Grid[column + row * m_Width] == m_Region;
}

void AStar::NextStamp()
{
    if (m_OpenStamp < UINT32_MAX - 3) {
        m_OpenStamp += 2;
        return;
    }
    // After two billion searches the stamps start again from a clean table.
    for (int i = 0; i < m_TableSize; ++i)
        m_Cells[static_cast<size_t>(i)].stamp = 0;
    m_OpenStamp = 2;
}

bool AStar::FindPath(int aColumn, int aRow, int bColumn, int bRow, int plane)
{
    m_Found = false;
    m_Expansions = 0;
    m_Failed = false;
    m_Path.clear();
    if (plane < 0 || plane >= PLANE_COUNT || m_TableSize == 0 || m_Grids[plane] == nullptr) {
        m_Failed = true;
        return false;
    }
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
    NextStamp();
    m_GoalColumn = bColumn;
    m_GoalRow = bRow;
    m_GoalIndex = CellIndex(bColumn, bRow);
    const int32_t start = CellIndex(aColumn, aRow);
    m_Cells[static_cast<size_t>(start)] = CellState{m_OpenStamp, 0};
    Entry& first = m_Entries[static_cast<size_t>(start)];
    first.column = static_cast<int16_t>(aColumn);
    first.row = static_cast<int16_t>(aRow);
    first.direction = NO_DIRECTION;
    m_Open.Insert(start, Heuristic(aColumn, aRow));

    const uint32_t closed = m_OpenStamp + 1;
    for (;;) {
        const int32_t cell = m_Open.PopHead();
        if (cell == AStarOpenList<Entry>::NONE) {
            m_Failed = true;
            return false;
        }
        m_Cells[static_cast<size_t>(cell)].stamp = closed;
        if (cell == m_GoalIndex) {
            ReadPath(cell);
            m_Found = true;
            return true;
        }
        Prefetch(m_Open.PeekHead());
        Expand(cell);
        ++m_Expansions;
    }
}

void AStar::Prefetch(int32_t cell) const
{
    // The next node taken is often far from this one (the end of a dead end): its neighbours'
    // records load while this node is expanded. A later insertion may still come first.
    if (cell < m_Columns || cell + m_Columns >= m_TableSize)
        return;
    for (const int32_t at : {cell - m_Columns, cell, cell + m_Columns}) {
        __builtin_prefetch(&m_Cells[static_cast<size_t>(at)], 1);
        __builtin_prefetch(&m_Entries[static_cast<size_t>(at)], 1);
    }
    if (m_CellShift == 0 && m_RowStep == 1) {
        // The grid's index is the cell index here.
        for (const int32_t at : {cell - m_Columns, cell, cell + m_Columns})
            __builtin_prefetch(m_Grid + at);
    }
}

void AStar::ReadPath(int32_t goalCell)
{
    for (int32_t cell = goalCell;;) {
        const Entry& entry = m_Entries[static_cast<size_t>(cell)];
        m_Path.push_back(Node{m_Cells[static_cast<size_t>(cell)].g, entry.column, entry.row});
        if (entry.direction == NO_DIRECTION)
            return;
        cell -= m_TableStep[entry.direction];
    }
}

inline unsigned AStar::WalkableNeighbours(int c, int r) const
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

void AStar::Expand(int32_t cell)
{
    Entry& node = m_Entries[static_cast<size_t>(cell)];
    const int column = node.column;
    const int row = node.row;
    const int32_t g = m_Cells[static_cast<size_t>(cell)].g + m_CellSize;
    const uint32_t open = m_OpenStamp;
    const unsigned children = WalkableNeighbours(column, row);
    node.children = static_cast<uint8_t>(children);
    // In direction order: a link may lower the cost of a later neighbour (by propagation).
    for (unsigned ways = children; ways != 0; ways &= ways - 1) {
        const int direction = std::countr_zero(ways);
        const int32_t other = cell + m_TableStep[direction];
        CellState& state = m_Cells[static_cast<size_t>(other)];
        if (state.stamp < open) {
            state = CellState{open, g};
            Entry& made = m_Entries[static_cast<size_t>(other)];
            const int c = column + m_DirColumn[direction];
            const int r = row + m_DirRow[direction];
            made.column = static_cast<int16_t>(c);
            made.row = static_cast<int16_t>(r);
            made.direction = static_cast<uint8_t>(direction);
            m_Open.Insert(other, g + Heuristic(c, r));
        } else if (g < state.g) {
            Improve(other, g, direction);
        }
    }
}

void AStar::Improve(int32_t cell, int32_t g, int direction)
{
    CellState& state = m_Cells[static_cast<size_t>(cell)];
    Entry& node = m_Entries[static_cast<size_t>(cell)];
    const int32_t h = node.f - state.g;
    node.direction = static_cast<uint8_t>(direction);
    state.g = g;
    if (state.stamp == m_OpenStamp) {
        m_Open.Decrease(cell, g + h);  // keeps its place in the list
        return;
    }
    node.f = g + h;
    Propagate(cell);
}

void AStar::Propagate(int32_t improvedCell)
{
    // Only closed nodes were expanded; every child they linked got a node then.
    m_PropagationStack.clear();
    m_PropagationStack.push_back(improvedCell);
    while (!m_PropagationStack.empty()) {
        const int32_t cell = m_PropagationStack.back();
        m_PropagationStack.pop_back();
        const int32_t g = m_Cells[static_cast<size_t>(cell)].g + m_CellSize;
        for (unsigned ways = m_Entries[static_cast<size_t>(cell)].children; ways != 0; ways &= ways - 1) {
            const int direction = std::countr_zero(ways);
            const int32_t childCell = cell + m_TableStep[direction];
            CellState& state = m_Cells[static_cast<size_t>(childCell)];
            if (g >= state.g)
                continue;
            Entry& child = m_Entries[static_cast<size_t>(childCell)];
            const int32_t h = child.f - state.g;
            child.direction = static_cast<uint8_t>(direction);
            state.g = g;
            if (state.stamp == m_OpenStamp) {
                m_Open.Decrease(childCell, g + h);  // an open node has linked no children yet
            } else {
                child.f = g + h;
                m_PropagationStack.push_back(childCell);
            }
        }
    }
}
