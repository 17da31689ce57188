/*
 * Finds paths on a grid with an A* search over eight directions, walking only cells that hold the
 * start cell's value. Init must succeed before FindPath can search; it sizes the tables for one
 * map and cell size. FindPath takes the best open node, closes it and expands it until the goal
 * comes up or the open list is empty. Each cell has a record with its cost and link, and bits in a
 * run telling whether it is walkable, seen or closed. A stamp on each run tells whether those bits
 * belong to the current search, and a record counts only where the seen bit is set.
 */
#include "path/AStar.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Logger.h"

namespace {

// Splits a column count into two powers of two, so that a row's offset can be formed with two
// shifts: 384 is 256 + 128, hence 8 and 7.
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

// The position of a size is its shift: 8 stands at index 3, and 1 << 3 is 8.
constexpr int CELL_SIZES[] = {1, 2, 4, 8, 16, 32, 64};

// The eight directions in expansion order (columns, rows): the diagonals up-left, up-right,
// down-right, down-left, then up, right, down, left.
constexpr int DIRECTIONS[AStar::CHILD_SLOTS][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1},
                                                   {0, -1},  {1, 0},  {0, 1}, {-1, 0}};
// Bit k stands for DIRECTIONS[k], so the number of trailing zeros in a set of these bits is
// directly an index into the direction tables.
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

// Drops the old tables before checking anything, so after a failure the table size is 0 and
// FindPath refuses to search. The grids are kept as pointers and not copied, so they must stay
// alive as long as searches run.
bool AStar::Init(uint16_t* const grids[PLANE_COUNT], int width, int height, int cellSize, int rowStep)
{
    m_Open.Clear();
    m_Runs.reset();
    m_Records.reset();
    m_Slots.reset();
    m_Path.clear();
    m_TableSize = 0;
    m_RunCount = 0;
    m_Found = false;
    m_Stamp = 0;
    int shift = -1;
    for (int i = 0; i < static_cast<int>(std::size(CELL_SIZES)); ++i)
        if (CELL_SIZES[i] == cellSize)
            shift = i;
    // Stays null for an unknown cell size, a bad dimension or a column count not in the table.
    // Width 512 with cell size 4 gives 128 columns and is accepted; width 400 with cell size 1 is
    // not.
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
    // Rounds up, so a last run that is only partly filled still gets its entry.
    m_RunCount = (m_TableSize + RUN_MASK) >> RUN_SHIFT;
    m_Runs.reset(static_cast<Run*>(AllocateHugePages(static_cast<size_t>(m_RunCount) * sizeof(Run))));
    m_Records.reset(static_cast<Record*>(AllocateHugePages(static_cast<size_t>(m_TableSize) * sizeof(Record))));
    // One slot per cell is enough, since a cell is inserted only when it is first seen. The
    // contents start undefined and are written by Insert.
    m_Slots = std::make_unique_for_overwrite<OpenNode[]>(static_cast<size_t>(m_TableSize));
    if (!m_Runs || !m_Records) {
        Logger().Error("A*: kein Speicher f\xFCr %d Knoten.\n", m_TableSize);
        m_Runs.reset();
        m_Records.reset();
        m_TableSize = 0;
        m_RunCount = 0;
        m_Width = m_Height = 0;
        return false;
    }
    // Precomputes each direction as a move on the map and as a move in the table. With 64 columns
    // and a row step of 1, down-left is -1 + 64 = 63 cells on in the table; with a row step of 2
    // it is 127.
    for (int k = 0; k < CHILD_SLOTS; ++k) {
        m_DirColumn[k] = DIRECTIONS[k][0] * m_CellSize;
        m_DirRow[k] = DIRECTIONS[k][1] * m_RowStep;
        // A step of one cell size moves the shifted column by one.
        m_TableStep[k] = DIRECTIONS[k][0] + m_DirRow[k] * m_Columns;
    }
    // Every node's g is a chain of steps through distinct cells, so f stays below this.
    const int64_t fLimit = int64_t{m_CellSize} * m_TableSize + int64_t{HEURISTIC_FACTOR} * (width + height) + 1;
    m_Open.Reset(m_Slots.get(), static_cast<int32_t>(fLimit));
    return true;
}

// Starts a new search without clearing the tables: runs with another stamp count as stale and
// Touch refills them when they are first needed. The current stamp is never 0.
void AStar::NextStamp()
{
    if (m_Stamp < UINT32_MAX) {
        ++m_Stamp;
        return;
    }
    // After four billion searches the stamps start again from a clean table.
    for (int i = 0; i < m_RunCount; ++i)
        m_Runs[static_cast<size_t>(i)].stamp = 0;
    m_Stamp = 1;
}

// Builds the walkable bits of a run from the grid, clears its seen and closed bits and stamps it
// as current. The argument first must be the run's first cell, and grid, region, column offset and
// stamp must already be set for this search.
void AStar::Fill(Run& run, int32_t first) const
{
    uint64_t walk = 0;
    // The last run may reach past the table; its surplus bits stay 0 and so count as not walkable.
    const int count = std::min(RUN_MASK + 1, m_TableSize - first);
    if (m_Columns > RUN_MASK) {
        // A piece of one row.
        const int row = first / m_Columns;
        const int x0 = first - row * m_Columns;
        const uint16_t* line = m_Grid + static_cast<ptrdiff_t>(row) * m_Width;
#if defined(__SSE2__)
        if (m_CellShift == 0) {
            // Runs fill on every search; sixteen cells a step.
            const __m128i region = _mm_set1_epi16(static_cast<short>(m_Region));
            for (int i = 0; i < RUN_MASK + 1; i += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x0 + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x0 + i + 8));
                // Each comparison gives 0xFFFF or 0 per cell; packing narrows that to a byte and
                // the mask takes one bit from each, so bit 0 is the leftmost of the sixteen cells.
                const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(a, region), _mm_cmpeq_epi16(b, region));
                walk |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal)) & 0xFFFFu) << i;
            }
            run.walk = walk;
            run.seen = 0;
            run.closed = 0;
            run.stamp = m_Stamp;
            return;
        }
#endif
        for (int i = 0; i < count; ++i)
            walk |= static_cast<uint64_t>(line[((x0 + i) << m_CellShift) | m_ColumnLowBits] == m_Region) << i;
    } else {
        for (int i = 0; i < count; ++i) {
            const int row = (first + i) / m_Columns;
            const int column = ((first + i - row * m_Columns) << m_CellShift) | m_ColumnLowBits;
            walk |= static_cast<uint64_t>(m_Grid[column + static_cast<ptrdiff_t>(row) * m_Width] == m_Region) << i;
        }
    }
    run.walk = walk;
    run.seen = 0;
    run.closed = 0;
    run.stamp = m_Stamp;
}

// Returns the cell's run, filled for this search. RunOf alone does not check the stamp, so it fits
// only cells whose run was touched since the search began.
inline AStar::Run& AStar::Touch(int32_t cell) const
{
    Run& run = RunOf(cell);
    if (run.stamp != m_Stamp)
        Fill(run, cell & ~RUN_MASK);
    return run;
}

// Returns true with the path in m_Path, or false with m_Failed set. Bad coordinates, an unusable
// plane, different regions, blocked cells and a start and goal in the same cell all fail before
// any node is made.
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
    // The start's value decides what is walkable: Fill compares every cell with it.
    m_Region = m_Grid[aColumn + aRow * m_Width];
    const uint16_t goalValue = m_Grid[bColumn + bRow * m_Width];
    // Two blocked cells hold equal values but are no region to search in.
    if (goalValue != m_Region || m_Region == 0xFFFF || CellIndex(aColumn, aRow) == CellIndex(bColumn, bRow)) {
        m_Failed = true;
        return false;
    }
    // The previous search's nodes stop counting with the new stamp.
    m_Open.Clear();
    // Slots are handed out from 0 again; their old contents do not matter, as Insert overwrites
    // them.
    m_FreeSlots.clear();
    m_SlotsUsed = 0;
    NextStamp();
    m_GoalColumn = bColumn;
    m_GoalRow = bRow;
    m_GoalIndex = CellIndex(bColumn, bRow);
    // The search looks at one map column per cell, at the start's offset within its cell. With
    // cell size 4 and start column 6 the offset is 2, so table column 3 is read at map column 3 *
    // 4 + 2 = 14. The path's last column can therefore differ from bColumn.
    m_ColumnLowBits = aColumn & (m_CellSize - 1);
    const int32_t start = CellIndex(aColumn, aRow);
    Touch(start).seen |= Bit(start);
    // The record must be complete before Insert, which keeps its direction bits and adds the slot.
    // NO_DIRECTION marks where ReadPath stops.
    m_Records[static_cast<size_t>(start)] = Record{0, NO_DIRECTION};
    Insert(start, aColumn, aRow, Heuristic(aColumn, aRow));

    for (;;) {
        const int32_t slot = m_Open.PopHead();
        // An empty list means every cell that can be reached was expanded without meeting the
        // goal.
        if (slot == AStarOpenList<OpenNode>::NONE) {
            m_Failed = true;
            return false;
        }
        // Expand may reuse this slot for its first new node, so cell, column and row are passed on
        // by value and node must not be read afterwards.
        m_FreeSlots.push_back(slot);
        const OpenNode& node = m_Slots[static_cast<size_t>(slot)];
        const int32_t cell = node.cell;
        RunOf(cell).closed |= Bit(cell);
        // The goal counts when it is taken from the list, not when it is first seen, so a cheaper
        // way found in between is still used.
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

// Puts a cell with a finished record into the open list. While the cell is open, the upper part of
// its link holds the slot number; Expand later replaces it with the set of children.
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
    Record& state = m_Records[static_cast<size_t>(cell)];
    state.link = (state.link & DIRECTION_MASK) | static_cast<uint32_t>(slot) << LINK_SHIFT;
    m_Open.Insert(slot, f);
}

void AStar::Prefetch(int32_t slot) const
{
    // The next node taken is often far from this one (the end of a dead end): its neighbours'
    // records load while this node is expanded. A later insertion may still come first.
    if (slot == AStarOpenList<OpenNode>::NONE)
        return;
    const int32_t cell = m_Slots[static_cast<size_t>(slot)].cell;
    // Cells in the first or last row have no row on one side, and the addresses below would leave
    // the table. Skipping them costs only the head start.
    if (cell < m_Columns || cell + m_Columns >= m_TableSize)
        return;
    for (const int32_t at : {cell - m_Columns, cell, cell + m_Columns}) {
        __builtin_prefetch(&m_Records[static_cast<size_t>(at)], 1);
        __builtin_prefetch(&m_Runs[static_cast<size_t>(at >> RUN_SHIFT)], 1);
    }
}

// Walks from the goal back to the start, so m_Path holds the goal first. Each record names the
// direction that led into its cell, and subtracting that step gives the parent: with 64 columns, a
// row step of 1 and direction down, cell 130 leads back to 66.
void AStar::ReadPath(int32_t goalCell)
{
    for (int32_t cell = goalCell;;) {
        const Record& state = m_Records[static_cast<size_t>(cell)];
        const int row = cell / m_Columns;
        const int column = ((cell - row * m_Columns) << m_CellShift) | m_ColumnLowBits;
        m_Path.push_back(Node{state.g, static_cast<int16_t>(column), static_cast<int16_t>(row)});
        const uint32_t direction = state.link & DIRECTION_MASK;
        if (direction == NO_DIRECTION)
            return;
        cell -= m_TableStep[direction];
    }
}

// Returns the directions that can be entered from the cell and sets seen to those whose cells
// already have nodes. It touches the neighbours' runs, so callers may use RunOf on the returned
// cells.
inline unsigned AStar::WalkableNeighbours(int32_t cell, int column, int row, unsigned& seen) const
{
    unsigned near = 0;  // the eight cells around, in the bits of their directions
    unsigned had = 0;   // those of them with nodes
    const int at = cell & RUN_MASK;
    // At either end of a run a side neighbour lies in another run or beyond the map's edge, so
    // those cells take the slower way below. Here bits at - 1 to at + 1 hold left, middle and
    // right.
    if (m_Columns > RUN_MASK && at > 0 && at < RUN_MASK) {
        // The three cells of each row lie in one run (the same place in the runs above and below).
        const int shift = at - 1;
        const Run& middle = RunOf(cell);
        unsigned walk[3] = {0, (static_cast<unsigned>(middle.walk >> shift) & 7u), 0};
        unsigned nodes[3] = {0, (static_cast<unsigned>(middle.seen >> shift) & 7u), 0};
        // A row outside the map leaves its bits 0, which reads as not walkable.
        if (row - m_RowStep >= 0) {
            const Run& above = Touch(cell + m_TableStep[4]);
            walk[0] = static_cast<unsigned>(above.walk >> shift) & 7u;
            nodes[0] = static_cast<unsigned>(above.seen >> shift) & 7u;
        }
        if (row + m_RowStep < m_Height) {
            const Run& below = Touch(cell + m_TableStep[6]);
            walk[2] = static_cast<unsigned>(below.walk >> shift) & 7u;
            nodes[2] = static_cast<unsigned>(below.seen >> shift) & 7u;
        }
        // Rows of three (left, middle, right) to the direction bits.
        const auto spread = [](const unsigned rows[3]) {
            // For example, rows[0] = 4 means only the cell above right, and it becomes bit 1, the
            // place of DIR_UP_RIGHT.
            return (rows[0] & 1u) | (rows[0] >> 2 & 1u) << 1 | (rows[2] >> 2 & 1u) << 2 | (rows[2] & 1u) << 3 |
                   (rows[0] >> 1 & 1u) << 4 | (rows[1] >> 2 & 1u) << 5 | (rows[2] >> 1 & 1u) << 6 | (rows[1] & 1u) << 7;
        };
        near = spread(walk);
        had = spread(nodes);
    } else {
        for (int k = 0; k < CHILD_SLOTS; ++k) {
            const int c = column + m_DirColumn[k], r = row + m_DirRow[k];
            // Must come before the table step: one step left from column 0 would land on the last
            // cell of the row before.
            if (c < 0 || r < 0 || c >= m_Width || r >= m_Height)
                continue;
            const int32_t other = cell + m_TableStep[k];
            const Run& run = Touch(other);
            near |= static_cast<unsigned>((run.walk & Bit(other)) != 0) << k;
            had |= static_cast<unsigned>((run.seen & Bit(other)) != 0) << k;
        }
    }
    // No corner cutting: both orthogonal cells beside a diagonal must be walkable.
    const bool up = (near & DIR_UP) != 0, right = (near & DIR_RIGHT) != 0;
    const bool down = (near & DIR_DOWN) != 0, left = (near & DIR_LEFT) != 0;
    unsigned corners = 0;
    corners |= (left && up) ? DIR_UP_LEFT : 0u;
    corners |= (right && up) ? DIR_UP_RIGHT : 0u;
    corners |= (right && down) ? DIR_DOWN_RIGHT : 0u;
    corners |= (left && down) ? DIR_DOWN_LEFT : 0u;
    // If up, right, up-right and down-right are walkable but down is not, down-right is dropped
    // and the other three remain.
    const unsigned children = near & (corners | DIR_UP | DIR_RIGHT | DIR_DOWN | DIR_LEFT);
    seen = had & children;
    return children;
}

// Gives the neighbours of a node just closed their cost and link. Diagonal and straight steps cost
// the same, one cell size. It first looks for seen neighbours that this node would reach more
// cheaply, and only then needs the slower Link.
void AStar::Expand(int32_t cell, int column, int row)
{
    Record& node = m_Records[static_cast<size_t>(cell)];
    const int32_t g = node.g + m_CellSize;
    unsigned seen = 0;
    const unsigned children = WalkableNeighbours(cell, column, row, seen);
    // The node has left the open list, so its slot number is no longer needed; Propagate reads the
    // children from here if the node's cost drops later.
    node.link = (node.link & DIRECTION_MASK) | children << LINK_SHIFT;
    unsigned improved = 0;
    // Each pass handles the lowest set bit and then clears it: 0b10010 gives direction 1, then 4.
    for (unsigned ways = seen; ways != 0; ways &= ways - 1) {
        const int direction = std::countr_zero(ways);
        improved |= static_cast<unsigned>(g < m_Records[static_cast<size_t>(cell + m_TableStep[direction])].g)
                    << direction;
    }
    if (improved != 0) {
        Link(cell, column, row, g, children);
        return;
    }
    // Nothing to improve: the new neighbours get nodes, in direction order.
    for (unsigned ways = children & ~seen; ways != 0; ways &= ways - 1) {
        const int direction = std::countr_zero(ways);
        const int32_t other = cell + m_TableStep[direction];
        // Marking the cell as seen keeps it from getting a second node and slot in this search.
        RunOf(other).seen |= Bit(other);
        m_Records[static_cast<size_t>(other)] = Record{g, static_cast<uint32_t>(direction)};
        const int c = column + m_DirColumn[direction];
        const int r = row + m_DirRow[direction];
        Insert(other, c, r, g + Heuristic(c, r));
    }
}

// Handles new and seen children in one pass when at least one cost can drop. Costs are compared
// afresh for each child, because propagation from an earlier one may have lowered them since
// Expand looked.
void AStar::Link(int32_t cell, int column, int row, int32_t g, unsigned children)
{
    // In direction order: a link may lower the cost of a later neighbour (by propagation), and
    // a lowered f moves where later insertions stop.
    for (unsigned ways = children; ways != 0; ways &= ways - 1) {
        const int direction = std::countr_zero(ways);
        const int32_t other = cell + m_TableStep[direction];
        Run& run = RunOf(other);
        const uint64_t bit = Bit(other);
        Record& state = m_Records[static_cast<size_t>(other)];
        if ((run.seen & bit) == 0) {
            run.seen |= bit;
            state = Record{g, static_cast<uint32_t>(direction)};
            const int c = column + m_DirColumn[direction];
            const int r = row + m_DirRow[direction];
            Insert(other, c, r, g + Heuristic(c, r));
        } else if (g < state.g && LowerCost(other, direction, g)) {
            Propagate(other);
        }
    }
}

// Makes the given direction the way into the cell, at cost g; callers have checked that g is lower
// than the old cost. Returns true for a closed cell, whose children may now be cheaper too and
// need Propagate.
inline bool AStar::LowerCost(int32_t cell, int direction, int32_t g)
{
    Record& state = m_Records[static_cast<size_t>(cell)];
    const uint32_t link = state.link >> LINK_SHIFT;
    state.link = link << LINK_SHIFT | static_cast<uint32_t>(direction);
    if ((RunOf(cell).closed & Bit(cell)) == 0) {
        // keeps its place in the list; an open node has linked no children yet
        const int32_t slot = static_cast<int32_t>(link);
        // Recovers the heuristic from the stored sum instead of computing it again: f = 30 and g =
        // 20 give h = 10, so a new g of 18 makes f 28. The old g must be read before it is
        // overwritten.
        const int32_t h = m_Slots[static_cast<size_t>(slot)].f - state.g;
        state.g = g;
        m_Open.Decrease(slot, g + h);
        return false;
    }
    state.g = g;
    return true;
}

// Carries a lower cost from a closed cell on to everything linked below it, with its own stack
// instead of recursion. Closed cells stay closed and are not expanded again. It ends because a
// cell is pushed only after its cost has strictly dropped.
void AStar::Propagate(int32_t improvedCell)
{
    // Only closed nodes were expanded; every child they linked got a node then.
    m_PropagationStack.clear();
    m_PropagationStack.push_back(improvedCell);
    while (!m_PropagationStack.empty()) {
        const int32_t cell = m_PropagationStack.back();
        m_PropagationStack.pop_back();
        const Record& parent = m_Records[static_cast<size_t>(cell)];
        const int32_t g = parent.g + m_CellSize;
        for (unsigned ways = parent.link >> LINK_SHIFT; ways != 0; ways &= ways - 1) {
            const int direction = std::countr_zero(ways);
            const int32_t child = cell + m_TableStep[direction];
            // An open child is finished once LowerCost has moved it in the open list; only closed
            // children go on the stack. A child that already has an equal or cheaper way keeps it.
            if (g < m_Records[static_cast<size_t>(child)].g && LowerCost(child, direction, g))
                m_PropagationStack.push_back(child);
        }
    }
}
