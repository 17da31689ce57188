#include "path/AStar.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

constexpr size_t HUGE_PAGE = size_t{2} << 20;

// Zeroed memory for the tables; on Linux in whole huge pages, asked for as such: a search on a
// large map jumps a row of cells up or down at every other step.
void* AllocateTable(size_t bytes)
{
#if defined(__linux__)
    const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* memory = std::aligned_alloc(HUGE_PAGE, rounded);
    if (memory == nullptr)
        return nullptr;
    madvise(memory, rounded, MADV_HUGEPAGE);
    std::memset(memory, 0, rounded);
    return memory;
#else
    return std::calloc(bytes, 1);
#endif
}

}  // namespace

bool AStar::Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep)
{
    m_Open.Clear();
    m_Cells.reset();
    m_Slots.reset();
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
    m_Cells.reset(static_cast<CellState*>(AllocateTable(static_cast<size_t>(m_TableSize) * sizeof(CellState))));
    m_Slots = std::make_unique_for_overwrite<OpenNode[]>(static_cast<size_t>(m_TableSize));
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
    m_Open.Reset(m_Slots.get(), static_cast<int32_t>(fLimit));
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
    m_FreeSlots.clear();
    m_SlotsUsed = 0;
    NextStamp();
    m_GoalColumn = bColumn;
    m_GoalRow = bRow;
    m_GoalIndex = CellIndex(bColumn, bRow);
    m_ColumnLowBits = aColumn & (m_CellSize - 1);
    const int32_t start = CellIndex(aColumn, aRow);
    m_Cells[static_cast<size_t>(start)] = CellState{m_OpenStamp, 0, NO_DIRECTION};
    Insert(start, aColumn, aRow, Heuristic(aColumn, aRow));

    const uint32_t closed = m_OpenStamp + 1;
    for (;;) {
        const int32_t slot = m_Open.PopHead();
        if (slot == AStarOpenList<OpenNode>::NONE) {
            m_Failed = true;
            return false;
        }
        m_FreeSlots.push_back(slot);
        const OpenNode& node = m_Slots[static_cast<size_t>(slot)];
        const int32_t cell = node.cell;
        m_Cells[static_cast<size_t>(cell)].stamp = closed;
        if (cell == m_GoalIndex) {
            ReadPath(cell);
            m_Found = true;
            return true;
        }
        Prefetch(m_Open.PeekHead());
        Expand(cell, node.column, node.row);
        ++m_Expansions;
    }
}

inline void AStar::Insert(int32_t cell, int column, int row, int32_t f)
{
    int32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = m_SlotsUsed++;
    }
    OpenNode& node = m_Slots[static_cast<size_t>(slot)];
    node.cell = cell;
    node.column = static_cast<int16_t>(column);
    node.row = static_cast<int16_t>(row);
    CellState& state = m_Cells[static_cast<size_t>(cell)];
    state.link = (state.link & ((1u << LINK_SHIFT) - 1)) | static_cast<uint32_t>(slot) << LINK_SHIFT;
    m_Open.Insert(slot, f);
}

void AStar::Prefetch(int32_t slot) const
{
    // The next node taken is often far from this one (the end of a dead end): its neighbours'
    // records load while this node is expanded. A later insertion may still come first.
    if (slot == AStarOpenList<OpenNode>::NONE)
        return;
    const int32_t cell = m_Slots[static_cast<size_t>(slot)].cell;
    if (cell < m_Columns || cell + m_Columns >= m_TableSize)
        return;
    for (const int32_t at : {cell - m_Columns, cell, cell + m_Columns})
        __builtin_prefetch(&m_Cells[static_cast<size_t>(at)], 1);
    if (m_CellShift == 0 && m_RowStep == 1) {
        // The grid's index is the cell index here.
        for (const int32_t at : {cell - m_Columns, cell, cell + m_Columns})
            __builtin_prefetch(m_Grid + at);
    }
}

void AStar::ReadPath(int32_t goalCell)
{
    for (int32_t cell = goalCell;;) {
        const CellState& state = m_Cells[static_cast<size_t>(cell)];
        const int row = cell / m_Columns;
        const int column = ((cell - row * m_Columns) << m_CellShift) | m_ColumnLowBits;
        m_Path.push_back(Node{state.g, static_cast<int16_t>(column), static_cast<int16_t>(row)});
        const uint32_t direction = state.link & ((1u << LINK_SHIFT) - 1);
        if (direction == NO_DIRECTION)
            return;
        cell -= m_TableStep[direction];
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

void AStar::Expand(int32_t cell, int column, int row)
{
    CellState& node = m_Cells[static_cast<size_t>(cell)];
    const int32_t g = node.g + m_CellSize;
    const uint32_t open = m_OpenStamp;
    const unsigned children = WalkableNeighbours(column, row);
    node.link = (node.link & ((1u << LINK_SHIFT) - 1)) | children << LINK_SHIFT;
    // In direction order: a link may lower the cost of a later neighbour (by propagation).
    for (unsigned ways = children; ways != 0; ways &= ways - 1) {
        const int direction = std::countr_zero(ways);
        const int32_t other = cell + m_TableStep[direction];
        CellState& state = m_Cells[static_cast<size_t>(other)];
        if (state.stamp < open) {
            state = CellState{open, g, static_cast<uint32_t>(direction)};
            const int c = column + m_DirColumn[direction];
            const int r = row + m_DirRow[direction];
            Insert(other, c, r, g + Heuristic(c, r));
        } else if (g < state.g) {
            const uint32_t link = state.link >> LINK_SHIFT;
            state.link = link << LINK_SHIFT | static_cast<uint32_t>(direction);
            if (state.stamp == open) {
                // keeps its place in the list
                const int32_t slot = static_cast<int32_t>(link);
                const int32_t h = m_Slots[static_cast<size_t>(slot)].f - state.g;
                state.g = g;
                m_Open.Decrease(slot, g + h);
            } else {
                state.g = g;
                Propagate(other);
            }
        }
    }
}

void AStar::Propagate(int32_t improvedCell)
{
    // Only closed nodes were expanded; every child they linked got a node then.
    m_PropagationStack.clear();
    m_PropagationStack.push_back(improvedCell);
    while (!m_PropagationStack.empty()) {
        const int32_t cell = m_PropagationStack.back();
        m_PropagationStack.pop_back();
        const CellState& parent = m_Cells[static_cast<size_t>(cell)];
        const int32_t g = parent.g + m_CellSize;
        for (unsigned ways = parent.link >> LINK_SHIFT; ways != 0; ways &= ways - 1) {
            const int direction = std::countr_zero(ways);
            const int32_t childCell = cell + m_TableStep[direction];
            CellState& state = m_Cells[static_cast<size_t>(childCell)];
            if (g >= state.g)
                continue;
            const uint32_t link = state.link >> LINK_SHIFT;
            state.link = link << LINK_SHIFT | static_cast<uint32_t>(direction);
            if (state.stamp == m_OpenStamp) {
                // an open node has linked no children yet
                const int32_t slot = static_cast<int32_t>(link);
                const int32_t h = m_Slots[static_cast<size_t>(slot)].f - state.g;
                state.g = g;
                m_Open.Decrease(slot, g + h);
            } else {
                state.g = g;
                m_PropagationStack.push_back(childCell);
            }
        }
    }
}
