#include "path/PathPlane.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/Logger.h"
#include "objects/MatchRule.h"
#include "path/PathPlanner.h"
#include "path/PathTarget.h"
#include "path/WalkingTuning.h"

namespace {
// The four neighbours of a cell in the order the fills visit them: left, right, up, down.
constexpr int kFillSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
}  // namespace

CPathPlane::CPathPlane(PathPlanner* planner, int planeIndex, int width, int height)
    : m_Width(width), m_Height(height), m_CellCount(width * height), m_PlaneIndex(planeIndex), m_Planner(planner)
{
}

bool CPathPlane::AttachGrid(uint16_t* grid)
{
    if (grid == nullptr || m_Width <= 0 || m_Height <= 0 || m_Width % BLOCK_SIZE != 0 || m_Height % BLOCK_SIZE != 0) {
        Logger().Warning("Pfadebene %d: Kartengr\xF6\xDF" "e %d x %d ist kein Vielfaches von 16.\n", m_PlaneIndex, m_Width,
                         m_Height);
        return false;
    }
    m_Grid = grid;
    m_CellCount = m_Width * m_Height;
    m_LabelCounter = 0;
    m_Attached = true;
    m_Valid = true;
    return true;
}

bool CPathPlane::IsFree(int column, int row) const
{
    return m_Attached && Inside(column, row) && m_Grid[column + row * m_Width] == CELL_UNLABELLED;
}

uint16_t CPathPlane::GetRegion(int column, int row) const
{
    // Before its grid is adopted the plane reads the planner's raw cells (0 free, 0xFFFF blocked).
    if (!m_Attached)
        return m_Planner != nullptr ? m_Planner->GetGridCell(m_PlaneIndex, column, row) : CELL_BLOCKED;
    if (!m_Valid)
        return CELL_BLOCKED;
    return Read(column, row);
}

bool CPathPlane::IsReachable(int column1, int row1, int column2, int row2) const
{
    if (!m_Attached || !m_Valid || !Inside(column1, row1) || !Inside(column2, row2))
        return false;
    return Read(column1, row1) == Read(column2, row2);
}

void CPathPlane::FillInBlock(int column, int row, uint16_t from, uint16_t to)
{
    if (from == to || Read(column, row) != from)
        return;
    const int left = column & -BLOCK_SIZE;
    const int top = row & -BLOCK_SIZE;
    int depth = 0;
    Cell(column, row) = to;
    m_FillStack[depth++] = column + row * m_Width;
    while (depth > 0) {
        const int index = m_FillStack[--depth];
        const int c = index % m_Width;
        const int r = index / m_Width;
        for (const auto& step : kFillSteps) {
            const int nc = c + step[0];
            const int nr = r + step[1];
            if (nc < left || nc >= left + BLOCK_SIZE || nr < top || nr >= top + BLOCK_SIZE || !Inside(nc, nr))
                continue;
            uint16_t& cell = Cell(nc, nr);
            if (cell != from)
                continue;
            cell = to;  // written on push: every cell enters the stack once, 256 at most
            m_FillStack[depth++] = nc + nr * m_Width;
        }
    }
}

void CPathPlane::ReplaceInBlock(int blockColumn, int blockRow, uint16_t from, uint16_t to)
{
    for (int r = blockRow; r < blockRow + BLOCK_SIZE; ++r)
        for (int c = blockColumn; c < blockColumn + BLOCK_SIZE; ++c)
            if (Cell(c, r) == from)
                Cell(c, r) = to;
}

void CPathPlane::ReplaceEverywhere(uint16_t from, uint16_t to)
{
    std::replace(m_Grid, m_Grid + m_CellCount, from, to);
}

bool CPathPlane::BuildRegions()
{
    if (!m_Attached)
        return false;
    uint32_t label = 1;
    for (int by = 0; by < m_Height; by += BLOCK_SIZE)
        for (int bx = 0; bx < m_Width; bx += BLOCK_SIZE)
            for (int r = by; r < by + BLOCK_SIZE; ++r)
                for (int c = bx; c < bx + BLOCK_SIZE; ++c) {
                    if (Cell(c, r) != CELL_UNLABELLED)
                        continue;
                    if (label > LABEL_MAX) {
                        // Wrapping would call separate areas reachable: refuse the plane instead.
                        Logger().Warning("Pfadebene %d: mehr als %d Regionen, Ebene gesperrt.\n", m_PlaneIndex,
                                         LABEL_MAX);
                        m_Valid = false;
                        return false;
                    }
                    FillInBlock(c, r, CELL_UNLABELLED, static_cast<uint16_t>(label));
                    ++label;
                }
    m_LabelCounter = static_cast<uint16_t>(label);
    m_Valid = true;
    return true;
}

void CPathPlane::CompareBorderCell(int aColumn, int aRow, int bColumn, int bRow, bool& found)
{
    const uint16_t a = Cell(aColumn, aRow);
    const uint16_t b = Cell(bColumn, bRow);
    if ((a == CELL_BLOCKED) != (b == CELL_BLOCKED)) {
        m_MixedBorder = true;
        return;
    }
    if (a == b || a == CELL_BLOCKED)
        return;
    found = true;
    int first = 0;
    while (first < m_PairCount && m_Pairs[first].a != a && m_Pairs[first].b != a)
        ++first;
    const bool aSeen = first < m_PairCount;
    for (int i = first; i < m_PairCount; ++i)
        if (m_Pairs[i].a == b || m_Pairs[i].b == b)
            return;
    // A full list leaves the pair for the next pass, which still counts it as found.
    if (m_PairCount < PAIR_MAX)
        m_Pairs[m_PairCount++] = {a, b, static_cast<int16_t>(aColumn), static_cast<int16_t>(aRow),
                                  static_cast<int16_t>(bColumn), static_cast<int16_t>(bRow)};
    if (aSeen)
        m_MixedBorder = true;
}

bool CPathPlane::MergeBlock(int bx, int by)
{
    m_PairCount = 0;
    m_MixedBorder = false;
    bool found = false;
    if (by > 0)
        for (int i = 0; i < BLOCK_SIZE; ++i)
            CompareBorderCell(bx + i, by - 1, bx + i, by, found);
    if (by + BLOCK_SIZE < m_Height)
        for (int i = 0; i < BLOCK_SIZE; ++i)
            CompareBorderCell(bx + i, by + BLOCK_SIZE, bx + i, by + BLOCK_SIZE - 1, found);
    if (bx > 0)
        for (int i = 0; i < BLOCK_SIZE; ++i)
            CompareBorderCell(bx - 1, by + i, bx, by + i, found);
    if (bx + BLOCK_SIZE < m_Width)
        for (int i = 0; i < BLOCK_SIZE; ++i)
            CompareBorderCell(bx + BLOCK_SIZE, by + i, bx + BLOCK_SIZE - 1, by + i, found);

    for (int i = 0; i < m_PairCount; ++i) {
        const BorderPair& pair = m_Pairs[i];
        const bool aSmaller = pair.a < pair.b;
        const uint16_t small = aSmaller ? pair.a : pair.b;
        const uint16_t large = aSmaller ? pair.b : pair.a;
        const int column = aSmaller ? pair.aColumn : pair.bColumn;
        const int row = aSmaller ? pair.aRow : pair.bRow;
        if (m_MixedBorder)
            FillInBlock(column, row, small, large);
        else
            ReplaceInBlock(column & -BLOCK_SIZE, row & -BLOCK_SIZE, small, large);
    }
    return found;
}

void CPathPlane::MergeRegions()
{
    if (!m_Attached || !m_Valid)
        return;
    bool found = true;
    while (found) {
        found = false;
        for (int by = 0; by < m_Height; by += BLOCK_SIZE)
            for (int bx = 0; bx < m_Width; bx += BLOCK_SIZE)
                if (MergeBlock(bx, by))
                    found = true;
    }
}

void CPathPlane::UpdateCell(int column, int row, bool blocked)
{
    if (blocked)
        BlockCell(column, row);
    else
        FreeCell(column, row);
}

bool CPathPlane::RenumberLabels()
{
    // Dense renumbering in row-major order of first appearance keeps every equality and is
    // the same on every machine.
    std::vector<uint16_t> map(0x10000, 0);
    uint32_t next = 1;
    for (int i = 0; i < m_CellCount; ++i) {
        uint16_t& cell = m_Grid[i];
        if (cell == CELL_BLOCKED || cell == CELL_UNLABELLED)
            continue;
        if (map[cell] == 0) {
            if (next > LABEL_MAX)
                return false;
            map[cell] = static_cast<uint16_t>(next++);
        }
        cell = map[cell];
    }
    m_LabelCounter = static_cast<uint16_t>(next);
    return true;
}

bool CPathPlane::TakeNewLabel(uint16_t& label)
{
    if (m_LabelCounter == 0 || m_LabelCounter > LABEL_MAX) {
        Logger().Warning("Pfadebene %d: keine freie Regionsnummer, Ebene gesperrt.\n", m_PlaneIndex);
        m_Valid = false;
        return false;
    }
    label = m_LabelCounter++;
    return true;
}

bool CPathPlane::SplitFill(int column, int row, uint16_t& label)
{
    if (!TakeNewLabel(label))
        return false;
    FillInBlock(column, row, Cell(column, row), label);
    return true;
}

void CPathPlane::FreeCell(int column, int row)
{
    if (!m_Attached || !m_Valid || !Inside(column, row) || Cell(column, row) != CELL_BLOCKED)
        return;
    // One free cell needs at most one new label; renumber ahead rather than run out.
    if (m_LabelCounter > LABEL_MAX && !RenumberLabels()) {
        TakeNewLabel(Cell(column, row));  // logs and marks the plane unusable
        return;
    }
    const uint16_t around[4] = {Read(column + 1, row), Read(column - 1, row), Read(column, row + 1),
                                Read(column, row - 1)};
    uint16_t label = CELL_BLOCKED;
    for (uint16_t value : around)
        if (value != CELL_BLOCKED) {
            label = value;
            break;
        }
    if (label == CELL_BLOCKED && !TakeNewLabel(label))
        return;
    Cell(column, row) = label;
    for (uint16_t value : around)
        if (value != CELL_BLOCKED && value != label)
            ReplaceEverywhere(value, label);
}

void CPathPlane::BlockCell(int column, int row)
{
    if (!m_Attached || !m_Valid || !Inside(column, row) || Cell(column, row) == CELL_BLOCKED)
        return;
    // A blocked cell needs at most four new labels; renumber ahead rather than run out.
    if (m_LabelCounter > LABEL_MAX - 4 && !RenumberLabels()) {
        m_Valid = false;
        Logger().Warning("Pfadebene %d: keine freie Regionsnummer, Ebene gesperrt.\n", m_PlaneIndex);
        return;
    }
    Cell(column, row) = CELL_BLOCKED;
    // Cells of the map's edge are split like any other (outside counts as blocked): leaving
    // them out would keep both halves of a cut edge corridor "reachable".
    auto blocked = [&](int dc, int dr) { return Read(column + dc, row + dr) == CELL_BLOCKED; };
    const bool n = blocked(0, -1), s = blocked(0, 1), w = blocked(-1, 0), e = blocked(1, 0);
    const bool nw = blocked(-1, -1), ne = blocked(1, -1), sw = blocked(-1, 1), se = blocked(1, 1);
    if (int(n) + int(s) + int(w) + int(e) > 2)
        return;

    struct Side
    {
        int dc, dr;
    };
    static constexpr Side N{0, -1}, S{0, 1}, W{-1, 0}, E{1, 0};
    // The sides to fill, the first one always; each later one when free and not yet relabelled.
    Side order[4];
    int count = 0;
    if (n && s) {
        order[0] = W, order[1] = E, count = 2;
    } else if (w && e) {
        order[0] = N, order[1] = S, count = 2;
    } else if (w && (ne || se)) {
        order[0] = E, order[1] = N, order[2] = S, count = 3;
    } else if (s && (nw || ne)) {
        order[0] = N, order[1] = W, order[2] = E, count = 3;
    } else if (e && (nw || sw)) {
        order[0] = W, order[1] = N, order[2] = S, count = 3;
    } else if (n && (sw || se)) {
        order[0] = S, order[1] = W, order[2] = E, count = 3;
    } else if (!n && !s && !w && !e && int(nw) + int(ne) + int(sw) + int(se) >= 2) {
        order[0] = N, order[1] = S, order[2] = W, order[3] = E, count = 4;
    } else {
        return;
    }

    const int firstColumn = column + order[0].dc;
    const int firstRow = row + order[0].dr;
    const uint16_t firstOld = Cell(firstColumn, firstRow);
    uint16_t labels[4] = {};
    int seeds[4] = {};
    int made = 0;
    seeds[made] = firstColumn + firstRow * m_Width;
    if (!SplitFill(firstColumn, firstRow, labels[made++]))
        return;
    for (int i = 1; i < count; ++i) {
        const int c = column + order[i].dc;
        const int r = row + order[i].dr;
        const uint16_t value = Read(c, r);
        if (value == CELL_BLOCKED || std::find(labels, labels + made, value) != labels + made)
            continue;
        seeds[made] = c + r * m_Width;
        if (!SplitFill(c, r, labels[made++]))
            return;
    }
    // The fill ran in the neighbour's block, which for a cell on a block border is not the
    // cell's own: the old label goes back where the fill wrote.
    if (made == 1)
        ReplaceInBlock(firstColumn & -BLOCK_SIZE, firstRow & -BLOCK_SIZE, labels[0], firstOld);
    else
        SeparateParts(firstOld, seeds, labels, made);
}

void CPathPlane::SeparateParts(uint16_t oldLabel, const int* seeds, const uint16_t* labels, int count)
{
    // The fills above stay inside the block, so outside it both sides of a cut still carry the
    // old label, and the next merge would join them again (a ring wall closed cell by cell
    // would leave its inside "reachable" from outside). Search from every part at once, one
    // cell each in turn: parts that meet are one area; a part whose search runs dry is an area
    // of its own and keeps its new label everywhere; the last part still searching is the rest
    // of the old area and gets the old label back. The cost is that of the smaller parts.
    if (m_Visits.size() != static_cast<size_t>(m_CellCount)) {
        m_Visits.assign(static_cast<size_t>(m_CellCount), 0);
        m_VisitStamp = 0;
    }
    if (m_VisitStamp >= (UINT32_MAX >> 2) - 1) {
        std::fill(m_Visits.begin(), m_Visits.end(), 0u);
        m_VisitStamp = 0;
    }
    ++m_VisitStamp;
    const uint32_t stamp = m_VisitStamp << 2;  // low two bits: which part's search came first

    struct Part
    {
        std::vector<int> cells;  // visited, in order; those from `next` on are still to expand
        size_t next = 0;
        int group = 0;
        bool dry = false;
    };
    Part parts[4];
    for (int i = 0; i < count; ++i) {
        parts[i].group = i;
        parts[i].cells.push_back(seeds[i]);
        m_Visits[static_cast<size_t>(seeds[i])] = stamp | static_cast<uint32_t>(i);
    }
    auto groupOf = [&](int part) {
        while (parts[part].group != part)
            part = parts[part].group;
        return part;
    };
    auto belongs = [&](uint16_t value) {
        return value == oldLabel || std::find(labels, labels + count, value) != labels + count;
    };
    // A part that met another hands its cells and unexpanded frontier to the smaller number.
    auto join = [&](int a, int b) {
        const int keep = std::min(a, b), gone = std::max(a, b);
        Part& k = parts[keep];
        Part& g = parts[gone];
        std::vector<int> cells(k.cells.begin(), k.cells.begin() + static_cast<ptrdiff_t>(k.next));
        cells.insert(cells.end(), g.cells.begin(), g.cells.begin() + static_cast<ptrdiff_t>(g.next));
        const size_t next = cells.size();
        cells.insert(cells.end(), k.cells.begin() + static_cast<ptrdiff_t>(k.next), k.cells.end());
        cells.insert(cells.end(), g.cells.begin() + static_cast<ptrdiff_t>(g.next), g.cells.end());
        k.cells = std::move(cells);
        k.next = next;
        g.cells.clear();
        g.next = 0;
        g.group = keep;
    };
    auto searching = [&]() {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += static_cast<int>(parts[i].group == i && !parts[i].dry);
        return n;
    };
    while (searching() > 1) {
        for (int i = 0; i < count; ++i) {
            if (parts[i].group != i || parts[i].dry)
                continue;
            if (parts[i].next == parts[i].cells.size()) {
                parts[i].dry = true;
                continue;
            }
            const int index = parts[i].cells[parts[i].next++];
            const int c = index % m_Width;
            const int r = index / m_Width;
            for (const auto& step : kFillSteps) {
                const int nc = c + step[0], nr = r + step[1];
                if (!Inside(nc, nr) || !belongs(Cell(nc, nr)))
                    continue;
                // This part may have been handed to another by a meeting at an earlier side.
                const int own = groupOf(i);
                const int other = nc + nr * m_Width;
                uint32_t& visit = m_Visits[static_cast<size_t>(other)];
                if ((visit & ~3u) != stamp) {
                    visit = stamp | static_cast<uint32_t>(i);
                    parts[own].cells.push_back(other);
                } else if (const int met = groupOf(static_cast<int>(visit & 3u)); met != own) {
                    join(own, met);
                }
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (parts[i].group != i)
            continue;
        if (parts[i].dry) {
            // A whole area: its smallest part's label on every cell, also outside the block.
            for (int index : parts[i].cells)
                m_Grid[index] = labels[i];
            continue;
        }
        // The rest: the old label again where its fills wrote (elsewhere it never lost it).
        for (int j = 0; j < count; ++j)
            if (groupOf(j) == i)
                ReplaceInBlock(seeds[j] % m_Width & -BLOCK_SIZE, seeds[j] / m_Width & -BLOCK_SIZE, labels[j], oldLabel);
    }
}

template <typename Accept>
bool CPathPlane::FindInRings(int& column, int& row, Accept accept) const
{
    const int targetColumn = column;
    const int targetRow = row;
    const int limit = std::max(targetColumn, m_Width - 1 - targetColumn);
    int best = 0x7FFFFFFF;
    int bestColumn = 0, bestRow = 0;
    auto test = [&](int c, int r) {
        if (!accept(Read(c, r)))
            return;
        const int d = std::abs(c - targetColumn) + std::abs(r - targetRow);
        if (d < best) {
            best = d;
            bestColumn = c;
            bestRow = r;
        }
    };
    for (int i = 0; i <= limit && best == 0x7FFFFFFF; ++i) {
        for (int c = std::max(targetColumn - i, 0); c <= std::min(m_Width - 1, targetColumn + i); ++c) {
            if (targetRow - i >= 0)
                test(c, targetRow - i);
            if (i > 0 && targetRow + i < m_Height)
                test(c, targetRow + i);
        }
        for (int r = std::max(targetRow - i + 1, 0); r <= std::min(m_Height, targetRow + i) - 1; ++r) {
            if (i > 0 && targetColumn - i >= 0)
                test(targetColumn - i, r);
            if (i > 0 && targetColumn + i < m_Width)
                test(targetColumn + i, r);
        }
    }
    column = bestColumn;
    row = bestRow;
    return best != 0x7FFFFFFF;
}

bool CPathPlane::FindNearestFreeCell(int& column, int& row) const
{
    if (!m_Attached || !m_Valid) {
        column = row = 0;
        return false;
    }
    return FindInRings(column, row, [](uint16_t value) { return value != CELL_BLOCKED; });
}

bool CPathPlane::FindNearestCellInRegion(int& column, int& row, uint16_t region) const
{
    if (!m_Attached || !m_Valid) {
        column = row = 0;
        return false;
    }
    return FindInRings(column, row, [region](uint16_t value) { return value == region; });
}

bool CPathPlane::IsLineInRegion(Fixed x1, Fixed z1, Fixed x2, Fixed z2, uint16_t region) const
{
    if (!m_Attached || !m_Valid)
        return false;
    auto in = [&](int c, int r) { return Inside(c, r) && Read(c, r) == region; };
    const int c1 = FixedToInt(x1), r1 = FixedToInt(z1);
    const int c2 = FixedToInt(x2), r2 = FixedToInt(z2);
    if (!in(c1, r1) || !in(c2, r2))
        return false;
    const Fixed dx = x2 - x1;
    const Fixed dz = z2 - z1;
    const bool alongRows = std::abs(dz) >= std::abs(dx);
    // Walk the major axis cell by cell; the minor coordinate where the line enters and
    // leaves each crossed cell must both lie in the region.
    const int from = alongRows ? r1 : c1;
    const int to = alongRows ? r2 : c2;
    const int step = (to >= from) ? 1 : -1;
    const Fixed majorStart = alongRows ? z1 : x1;
    const Fixed minorStart = alongRows ? x1 : z1;
    const Fixed slope = alongRows ? FixedDiv(dx, dz == 0 ? 1 : dz) : FixedDiv(dz, dx == 0 ? 1 : dx);
    const Fixed majorEnd = alongRows ? z2 : x2;
    for (int m = from;; m += step) {
        Fixed enter = IntToFixed(m);
        Fixed leave = IntToFixed(m + 1);
        if (step < 0)
            std::swap(enter, leave);
        if (m == from)
            enter = majorStart;
        if (m == to)
            leave = majorEnd;
        const int minorEnter = FixedToInt(minorStart + FixedMul(enter - majorStart, slope));
        const int minorLeave = FixedToInt(minorStart + FixedMul(leave - majorStart, slope));
        const bool ok = alongRows ? (in(minorEnter, m) && in(minorLeave, m)) : (in(m, minorEnter) && in(m, minorLeave));
        if (!ok)
            return false;
        if (m == to)
            return true;
    }
}

bool CPathPlane::IsCorridorInRegion(Fixed x1, Fixed z1, Fixed x2, Fixed z2, Fixed halfWidth, uint16_t region) const
{
    const Fixed side = FixedNormalizeAngle(FixedAtan2(z2 - z1, x2 - x1) + FIXED_DEGREES_90);
    const Fixed ox = FixedMul(FixedCos(side), halfWidth);
    const Fixed oz = FixedMul(FixedSin(side), halfWidth);
    if (!IsLineInRegion(x1 + ox, z1 + oz, x2 + ox, z2 + oz, region) ||
        !IsLineInRegion(x1 - ox, z1 - oz, x2 - ox, z2 - oz, region))
        return false;
    // A corridor of a cell or more could straddle a blocked cell between its edges.
    return 2 * halfWidth < IntToFixed(1) || IsLineInRegion(x1, z1, x2, z2, region);
}

void CPathPlane::SmoothPath(std::vector<std::pair<int, int>>& points, Fixed x, Fixed z, Fixed tx, Fixed tz,
                            Fixed radius, bool centred) const
{
    std::vector<std::pair<int, int>> result;
    const int count = static_cast<int>(points.size());
    if (count >= 2) {
        const uint16_t region = GetRegion(FixedToInt(x), FixedToInt(z));
        const Fixed halfWidth = radius * 11 / 10;
        const Fixed centre = centred ? IntToFixed(1) / 2 : 0;
        Fixed cx = x, cz = z;
        int lastTaken = -1;
        // Every pass takes a later point, so the loop ends at the last one at the latest
        // (a target not reachable in a straight line from there is simply not appended).
        while (lastTaken < count - 1 && !IsCorridorInRegion(cx, cz, tx, tz, halfWidth, region)) {
            for (int i = count - 1; i > lastTaken; --i) {
                const Fixed px = IntToFixed(points[i].first) + centre;
                const Fixed pz = IntToFixed(points[i].second) + centre;
                if (i == lastTaken + 1 || IsCorridorInRegion(cx, cz, px, pz, halfWidth, region)) {
                    result.push_back(points[i]);
                    cx = px;
                    cz = pz;
                    lastTaken = i;
                    break;
                }
            }
        }
    }
    points = std::move(result);
}

struct CPathPlane::NearestQuery
{
    uint16_t region;
    CPoint2D start;
    int limit;  // rings, already clamped
    const CallTarget* range;
    const IPathTarget* target;
    const CPathPlane* second;
    uint16_t secondRegion;
    int secondRadius;
    int* secondColumn;
    int* secondRow;
};

namespace {

constexpr Fixed kHalfCell = IntToFixed(1) / 2;
using walk_tuning::kCornerTestRange;

CPoint2D CellCentre(int column, int row)
{
    return CPoint2D(IntToFixed(column) + kHalfCell, IntToFixed(row) + kHalfCell);
}

// The range record's distance band to the reference point and its radius around its point
// (m_SearchPosition; negative: none); a negative range means no limit on that side.
bool PathRangeHolds(const CallTarget& range, const CPoint2D& point, const CPoint2D& reference)
{
    auto inBand = [&](const CPoint2D& p) {
        const Fixed d = PointDistance(p, reference);
        return (range.m_MinRange < 0 || d >= range.m_MinRange) && (range.m_MaxRange < 0 || d <= range.m_MaxRange);
    };
    auto nearPoint = [&](const CPoint2D& p) {
        return range.m_SearchPosition < 0 || PointDistance(p, range.m_Point) <= range.m_SearchPosition;
    };
    if (range.m_MaxRange < kCornerTestRange)
        return nearPoint(point) && inBand(point);
    static constexpr Fixed CORNERS[4][2] = {
        {-kHalfCell, -kHalfCell}, {-kHalfCell, kHalfCell}, {kHalfCell, -kHalfCell}, {kHalfCell, kHalfCell}};
    for (const auto& corner : CORNERS)
        if (!inBand(CPoint2D(point.m_x + corner[0], point.m_z + corner[1])))
            return false;
    return nearPoint(CPoint2D(point.m_x + CORNERS[3][0], point.m_z + CORNERS[3][1]));
}

}  // namespace

bool CPathPlane::FindNearestReachable(const CPoint2D& start, int& column, int& row, int radius,
                                      const CallTarget* range, const IPathTarget* target,
                                      const CPathPlane* secondPlane, int* secondColumn, int* secondRow) const
{
    const int targetColumn = column;
    const int targetRow = row;
    column = row = 0;
    if (!m_Attached || !m_Valid || !Inside(targetColumn, targetRow))
        return false;  // no labels to compare
    const uint16_t startRegion = GetRegion(FixedToInt(start.m_x), FixedToInt(start.m_z));
    // A walker standing on a blocked cell would otherwise accept blocked cells.
    if (startRegion == CELL_BLOCKED)
        return false;
    if (target != nullptr && target->GetPlaneIndex() == m_PlaneIndex) {
        const uint16_t own = target->GetRegion(m_PlaneIndex);
        if (own != CELL_BLOCKED && own != startRegion)
            return false;
    }
    const bool withSecond = secondPlane != nullptr && secondColumn != nullptr && secondRow != nullptr;
    int limit = withSecond ? -1 : radius;
    // An unlimited search stays unlimited.
    if (target != nullptr && limit >= 0)
        limit += target->GetRingExtra();
    const int edge = std::max(targetColumn, m_Width - 1 - targetColumn);
    limit = limit < 0 ? edge : std::min(limit, edge);
    const NearestQuery query{startRegion,
                             start,
                             limit,
                             range,
                             target,
                             withSecond ? secondPlane : nullptr,
                             withSecond ? secondPlane->GetRegion(targetColumn, targetRow) : CELL_BLOCKED,
                             radius,
                             secondColumn,
                             secondRow};
    column = targetColumn;
    row = targetRow;
    return FindNearestOfRegion(query, column, row);
}

bool CPathPlane::FindNearestOfRegion(const NearestQuery& query, int& column, int& row) const
{
    const int targetColumn = column;
    const int targetRow = row;
    column = row = 0;
    if (query.region == CELL_BLOCKED || !Inside(targetColumn, targetRow))
        return false;
    const CPoint2D baseReference =
        query.target != nullptr ? query.target->GetPosition() : CellCentre(targetColumn, targetRow);
    Fixed best = 0x7FFFFFFF;
    int lineOfFireTests = 0;
    auto test = [&](int c, int r) {
        if (Read(c, r) != query.region)
            return false;
        CPoint2D point = CellCentre(c, r);
        CPoint2D reference = baseReference;
        if (query.target != nullptr) {
            CPoint2D outline = point;
            if (query.target->GetOutlinePoint(outline))
                reference = outline;
        }
        if (query.range != nullptr && FixedToInt(query.range->m_Point.m_x) == c &&
            FixedToInt(query.range->m_Point.m_z) == r)
            point = query.range->m_Point;
        const Fixed d = PointDistance(point, query.start);
        if (d >= best)
            return false;
        if (query.range != nullptr && !PathRangeHolds(*query.range, point, reference))
            return false;
        int sc = c, sr = r;
        if (query.second != nullptr) {
            const int edge = std::max(c, m_Width - 1 - c);
            const NearestQuery inner{query.secondRegion,
                                     query.start,
                                     query.secondRadius < 0 ? edge : std::min(query.secondRadius, edge),
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     CELL_BLOCKED,
                                     -1,
                                     nullptr,
                                     nullptr};
            if (!query.second->FindNearestOfRegion(inner, sc, sr))
                return false;
        }
        if (query.target != nullptr && query.range != nullptr && query.range->m_CheckHeight &&
            lineOfFireTests < LINE_OF_FIRE_TESTS_MAX) {
            const CPoint2D at = query.target->GetPosition();
            const bool free = (point.m_x == at.m_x && point.m_z == at.m_z) || query.target->IsLineOfFireFree(point);
            ++lineOfFireTests;
            if (!free)
                return false;
        }
        best = d;
        column = c;
        row = r;
        if (query.second != nullptr) {
            *query.secondColumn = sc;
            *query.secondRow = sr;
        }
        return true;
    };
    if (test(targetColumn, targetRow))
        return true;
    bool hitBefore = false;
    for (int i = 1; i <= query.limit; ++i) {
        bool improved = false;
        for (int c = std::max(targetColumn - i, 0); c <= std::min(m_Width - 1, targetColumn + i); ++c) {
            if (targetRow - i >= 0)
                improved = test(c, targetRow - i) || improved;
            if (targetRow + i < m_Height)
                improved = test(c, targetRow + i) || improved;
        }
        for (int r = std::max(targetRow - i + 1, 0); r <= std::min(m_Height, targetRow + i) - 1; ++r) {
            if (targetColumn - i >= 0)
                improved = test(targetColumn - i, r) || improved;
            if (targetColumn + i < m_Width)
                improved = test(targetColumn + i, r) || improved;
        }
        // Without a range record the first ring with a hit ends the search; with one, the
        // first later ring that brings a nearer cell.
        if (improved) {
            if (query.range == nullptr || hitBefore)
                break;
            hitBefore = true;
        }
    }
    return best != 0x7FFFFFFF;
}

void CPathPlane::FindNearestReachableForAll(std::vector<NearestRequest>& requests) const
{
    // Every answer of a ring scan is a cell of the start region at the least ring distance from
    // the target: the cell one ring nearer towards the target is not of the region, so the
    // answer borders another label. The region's border cells within reach + 2 x spread of the
    // first target hold the answers of all targets at most spread rings from it, reach being
    // that target's first ring touching the region.
    struct Pending {
        size_t index;
        uint16_t region;
        int column;
        int row;
        bool done;
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < requests.size(); ++i) {
        NearestRequest& q = requests[i];
        const int column = q.column, row = q.row;
        q.column = q.row = 0;
        q.found = false;
        if (!m_Attached || !m_Valid || !Inside(column, row))
            continue;
        const uint16_t region = GetRegion(FixedToInt(q.start.m_x), FixedToInt(q.start.m_z));
        if (region == CELL_BLOCKED)
            continue;
        if (Read(column, row) == region) {
            q.column = column;
            q.row = row;
            q.found = true;
            continue;
        }
        pending.push_back({i, region, column, row, false});
    }
    auto ringTouches = [this](int column, int row, int i, uint16_t region) {
        for (int c = std::max(column - i, 0); c <= std::min(m_Width - 1, column + i); ++c)
            if ((row - i >= 0 && Read(c, row - i) == region) || (row + i < m_Height && Read(c, row + i) == region))
                return true;
        for (int r = std::max(row - i + 1, 0); r <= std::min(m_Height, row + i) - 1; ++r)
            if ((column - i >= 0 && Read(column - i, r) == region) || (column + i < m_Width && Read(column + i, r) == region))
                return true;
        return false;
    };
    struct Border {
        int column;
        int row;
    };
    std::vector<Border> border;
    for (Pending& first : pending) {
        if (first.done)
            continue;
        const uint16_t region = first.region;
        int spread = 0;
        for (const Pending& p : pending)
            if (!p.done && p.region == region)
                spread = std::max({spread, std::abs(p.column - first.column), std::abs(p.row - first.row)});
        const int lastRing = std::max({first.column, m_Width - 1 - first.column, first.row, m_Height - 1 - first.row});
        int reach = 1;
        while (reach <= lastRing && !ringTouches(first.column, first.row, reach, region))
            ++reach;
        border.clear();
        if (reach <= lastRing) {
            const int window = reach + 2 * spread;
            const int c0 = std::max(first.column - window, 0), c1 = std::min(first.column + window, m_Width - 1);
            const int r0 = std::max(first.row - window, 0), r1 = std::min(first.row + window, m_Height - 1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    if (Read(c, r) != region)
                        continue;
                    const bool edge = Read(c - 1, r - 1) != region || Read(c, r - 1) != region ||
                                      Read(c + 1, r - 1) != region || Read(c - 1, r) != region ||
                                      Read(c + 1, r) != region || Read(c - 1, r + 1) != region ||
                                      Read(c, r + 1) != region || Read(c + 1, r + 1) != region;
                    if (edge)
                        border.push_back({c, r});
                }
        }
        for (Pending& p : pending) {
            if (p.done || p.region != region)
                continue;
            p.done = true;
            NearestRequest& q = requests[p.index];
            const int limit = std::max(p.column, m_Width - 1 - p.column);
            int bestRing = 0;
            Fixed bestDistance = 0;
            int64_t bestOrder = 0;
            for (const Border& b : border) {
                const int dc = b.column - p.column, dr = b.row - p.row;
                const int ring = std::max(std::abs(dc), std::abs(dr));
                if (ring > limit || (q.found && ring > bestRing))
                    continue;
                const Fixed d = PointDistance(CellCentre(b.column, b.row), q.start);
                // The ring's scan order: its top and bottom rows by column (top first), then its
                // sides by row (left first); the first of equal distances wins.
                const bool topOrBottom = std::abs(dr) == ring;
                const int64_t order = (topOrBottom ? 0 : int64_t{1} << 40) +
                                      int64_t{topOrBottom ? b.column : b.row} * 2 + ((topOrBottom ? dr : dc) < 0 ? 0 : 1);
                if (!q.found || ring < bestRing || d < bestDistance || (d == bestDistance && order < bestOrder)) {
                    bestRing = ring;
                    bestDistance = d;
                    bestOrder = order;
                    q.column = b.column;
                    q.row = b.row;
                    q.found = true;
                }
            }
        }
    }
}
