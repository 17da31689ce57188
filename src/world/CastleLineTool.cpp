// The wall line tool of the castle planner: click lists, their trace into a line of castle
// cells, and the choice of a joining piece for every cell of the line.
#include "world/CastlePieceKinds.h"
#include "world/CastlePlanner.h"
#include "world/PatternEngine.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {
int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

int32_t SideOf(const IntXY& from, const IntXY& to) { return SideTowards(from.x, from.y, to.x, to.y); }

// In this file x is the row and y the column. Sides 0 to 3 lead to column - 1, row - 1, column + 1
// and row + 1.
IntXY CellOnSide(const IntXY& cell, int32_t side)
{
    static const int32_t dr[CASTLE_SIDES] = {0, -1, 0, 1};
    static const int32_t dc[CASTLE_SIDES] = {-1, 0, 1, 0};
    return {cell.x + dr[side], cell.y + dc[side]};
}

// A matrix value packs kind, orientation and cell flags; the masks separate the first two before
// the connection on that side is looked up.
int32_t CodeOf(uint32_t value, int32_t side)
{
    return SideConnection(PieceKindIndex(value & PATTERN_KIND_BITS), value & PATTERN_ORIENTATION_BITS, side);
}

// The angles are doubles, hence the tolerance. The order of the two does not matter.
bool AnglesHalfTurnApart(int32_t orientation1, int32_t orientation2)
{
    const double a = OrientationAngle(OrientationCode(orientation1));
    const double b = OrientationAngle(OrientationCode(orientation2));
    return std::fabs(std::fabs(a - b) - 3.14159265358979323846) <= 1e-6;
}

constexpr int32_t kGateKind = 5;
constexpr int32_t kGatehouseKind = 8;
constexpr int32_t kCornerKind = 1;
constexpr int32_t kDiagonalKind = 4;
} // namespace

// A Bresenham line whose cells touch by their sides: where the plain algorithm would step
// diagonally, the step along the longer axis and the one along the shorter are both recorded. From
// (0,0) to (1,2) this gives (0,0), (0,1), (1,1), (1,2). Equal end points give a single cell, and
// on equal distances the rows lead.
std::vector<IntXY> TraceCastleLine(const IntXY& from, const IntXY& to)
{
    std::vector<IntXY> cells{from};
    int32_t row = from.x, column = from.y;
    const int32_t dr = std::abs(to.x - from.x), dc = std::abs(to.y - from.y);
    const bool columnsLead = dr < dc;
    const int32_t lead = columnsLead ? dc : dr, minor = columnsLead ? dr : dc;
    // These are references, so stepping major or other moves row and column themselves, whichever
    // axis leads.
    int32_t& major = columnsLead ? column : row;
    int32_t& other = columnsLead ? row : column;
    const int32_t majorEnd = columnsLead ? to.y : to.x, otherEnd = columnsLead ? to.x : to.y;
    const int32_t majorStep = Sign(majorEnd - major), otherStep = Sign(otherEnd - other);
    int32_t e = 2 * minor - lead;
    while (major != majorEnd) {
        major += majorStep;
        cells.push_back({row, column});
        if (e >= 0 && other != otherEnd) {
            other += otherStep;
            cells.push_back({row, column});
        }
        e += e < 0 ? 2 * minor : 2 * (minor - lead);
    }
    return cells;
}

// m_CurrentClickList borrows from m_ClickLists. Each list sits behind its own pointer, so its
// address holds when further lists are added.
CCastlePlanner::ClickList& CCastlePlanner::GetCurrentClickListOrNew()
{
    if (!m_CurrentClickList) {
        m_ClickLists.push_back(std::make_unique<ClickList>());
        m_CurrentClickList = m_ClickLists.back().get();
    }
    return *m_CurrentClickList;
}

// Unlike the methods that change clicks, this one creates no list when none is current.
int32_t CCastlePlanner::GetClickCount() const
{
    return m_ClickLists.empty() || !m_CurrentClickList ? 0 : static_cast<int32_t>(m_CurrentClickList->size());
}

void CCastlePlanner::AddClick(int32_t row, int32_t column) { GetCurrentClickListOrNew().push_back({row, column}); }

void CCastlePlanner::MoveLastClick(int32_t row, int32_t column)
{
    ClickList& list = GetCurrentClickListOrNew();
    if (!list.empty())
        list.back() = {row, column};
}

// Three clicks become two, but two become none, so removal does not leave a lone start point
// behind.
void CCastlePlanner::RemoveLastClick()
{
    ClickList& list = GetCurrentClickListOrNew();
    if (list.size() > 2)
        list.pop_back();
    else
        list.clear();
}

void CCastlePlanner::ClearCurrentClicks() { GetCurrentClickListOrNew().clear(); }

void CCastlePlanner::ClearClickLists()
{
    m_ClickLists.clear();
    // The pointer refers into the lists just destroyed and must go with them.
    m_CurrentClickList = nullptr;
    m_TmpMatrix.ClearAll(m_Engine);
    m_LineErrMatrix.ClearAll(m_Engine);
}

void CCastlePlanner::AddClickIfInside(int32_t row, int32_t column)
{
    if (m_TmpMatrix.IsValidCell(row, column))
        AddClick(row, column);
}

// Lets the end of the line follow a cell: the first call after the start click appends an end
// point, and later calls move it. Without a start click nothing happens.
void CCastlePlanner::TrackClick(int32_t row, int32_t column)
{
    if (!m_TmpMatrix.IsValidCell(row, column) || GetClickCount() < 1)
        return;
    if (GetClickCount() == 1)
        AddClick(row, column);
    else
        MoveLastClick(row, column);
}

// True when the last three clicks name the same cell, which TraceClickList passes on as the wish
// to finish. A, B, B is not enough; A, B, B, B is. The count check also keeps the third iterator
// valid.
bool CCastlePlanner::IsLastClickRepeated() const
{
    if (GetClickCount() <= 2)
        return false;
    auto it = m_CurrentClickList->rbegin();
    const IntXY last = *it++;
    const IntXY second = *it++;
    return last == second && second == *it;
}

bool CCastlePlanner::DropClickListsThrough(int32_t row, int32_t column)
{
    const IntXY cell{row, column};
    bool dropped = false;
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = m_ClickLists.size(); i-- > 0;) {
        const ClickList* list = m_ClickLists[i].get();
        bool passes = false;
        for (auto it = list ? list->begin() : ClickList::const_iterator(); list && it != list->end() && !passes; ++it) {
            const auto next = std::next(it);
            // The last click is traced to itself and yields its own cell, so a list with a single
            // click can be hit too.
            for (const IntXY& c : TraceCastleLine(*it, next == list->end() ? *it : *next))
                passes = passes || c == cell;
        }
        if (!passes)
            continue;
        // The list is about to be destroyed, and the borrowed pointer would dangle.
        if (m_CurrentClickList == list)
            m_CurrentClickList = nullptr;
        m_ClickLists.erase(m_ClickLists.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
    }
    // The line matrices still show the dropped lists, so the remaining ones are laid again without
    // committing.
    if (dropped)
        EvaluateAllClickLists(false);
    return dropped;
}

// Clears both line matrices and replays the lists in the order they were started.
// m_CurrentClickList serves as the cursor, because the methods called here work on the current
// list. The first result other than LINE_FINISHED ends the replay and is returned, and
// m_CurrentClickList then stays on that list.
int32_t CCastlePlanner::EvaluateAllClickLists(bool commit, IntXY* lastCell)
{
    m_TmpMatrix.ClearAll(m_Engine);
    m_LineErrMatrix.ClearAll(m_Engine);
    // A closed list stays closed: the current one is the open list, if any.
    ClickList* open = m_CurrentClickList;
    for (size_t i = 0; i < m_ClickLists.size(); ++i) {
        // TraceClickList appends to the positions without clearing them, so each list has to start
        // empty.
        m_PositionList.clear();
        m_CurrentClickList = m_ClickLists[i].get();
        const bool wasOpen = m_CurrentClickList == open;
        const int32_t result = EvaluateClickList(commit, lastCell);
        if (result != LINE_FINISHED)
            return result;
        if (!commit && wasOpen)
            m_CurrentClickList = open;
        else if (!commit)
            m_CurrentClickList = nullptr;
    }
    // A preview must not close the open list. With commit, each finished list has already set the
    // pointer to null.
    if (!commit)
        m_CurrentClickList = open;
    return LINE_FINISHED;
}

// Without commit the clicks stay as they are. With commit, a finished line closes its list, so the
// next click starts a new one, and any other result of 2 or more takes back the last click.
int32_t CCastlePlanner::EvaluateClickList(bool commit, IntXY* lastCell)
{
    const int32_t result = TraceClickList(lastCell);
    if (commit) {
        if (result == LINE_FINISHED)
            m_CurrentClickList = nullptr;
        else if (result >= 2 && result != LINE_FINISHED)
            RemoveLastClick();
    }
    return result;
}

int32_t CCastlePlanner::TraceClickList(IntXY* lastCell)
{
    if (GetClickCount() <= 1)
        return LINE_TOO_SHORT;
    // Raised before each segment, so cells of the first segment carry 2, those of the second 3:
    // the number of the click that ends the segment.
    m_curClick = 1;
    // Neighbouring segments share their corner cell. Without this check it would enter the line
    // twice, and BuildLine would ask for the side from a cell to itself.
    auto append = [this](int32_t row, int32_t column) {
        if (!m_PositionList.empty() && m_PositionList.back().x == row && m_PositionList.back().y == column)
            return;
        m_PositionList.push_back({row, column, m_curClick});
    };
    const ClickList& clicks = *m_CurrentClickList;
    for (auto it = clicks.begin(), next = std::next(it); next != clicks.end(); ++it, ++next) {
        ++m_curClick;
        const int32_t a = it->x, b = it->y, c = next->x, d = next->y;
        // A repeated click adds no cells; it matters for IsLastClickRepeated below.
        if (a == c && b == d) {
            if (lastCell)
                *lastCell = {a, b};
            continue;
        }
        for (const IntXY& cell : TraceCastleLine({a, b}, {c, d}))
            append(cell.x, cell.y);
    }
    return BuildLine(lastCell, IsLastClickRepeated());
}

// Walks the cells once and fits each new piece to the one laid behind it, so the order is
// essential. The first piece is chosen freely, middle ones must join on both sides, and the last
// must match the side it is reached from. An obstacle sets m_LineState to LINE_INVALID, but the
// remaining cells are still laid.
int32_t CCastlePlanner::BuildLine(IntXY* lastCell, bool finish)
{
    m_LineState = LINE_OPEN;
    std::vector<IntXY> cells;
    for (const PlannerClick& p : m_PositionList)
        cells.push_back({p.x, p.y});
    const size_t n = cells.size();
    for (size_t k = 0; n >= 2 && k < n; ++k) {
        const IntXY& cell = cells[k];
        if (lastCell)
            *lastCell = cell;
        if (k == 0) {
            const Piece piece = IsCellFree(cell.x, cell.y) ? ChooseFirstPiece(cell, cells[1])
                                                           : AdaptExistingPiece(cell, cells[1]);
            SetPiece(cell, piece);
            continue;
        }
        const IntXY& previous = cells[k - 1];
        if (k == n - 1) {
            // Once the line is invalid, even an occupied end cell gets a closing piece instead of
            // an adapted one.
            if (IsCellFree(cell.x, cell.y) || m_LineState == LINE_INVALID) {
                const Piece piece = ChooseLastPiece(previous, cell);
                if (piece.kind >= 0)
                    SetPiece(cell, piece);
            } else {
                SetPiece(cell, AdaptExistingPiece(cell, previous));
                // A valid join to an occupied cell finishes the line by itself, without the
                // repeated clicks.
                if (m_LineState != LINE_INVALID)
                    return LINE_FINISHED;
            }
            continue;
        }
        const IntXY& next = cells[k + 1];
        // Only the first and last cell of a line may meet something that already stands there.
        if (!IsCellFree(cell.x, cell.y))
            m_LineState = LINE_INVALID;
        const Piece piece = ChooseMiddlePiece(previous, cell, next, 0);
        if (piece.kind < 0)
            continue;
        // Must come before the look ahead, which reads this piece back through LinePieceAt to
        // match the next cell to it.
        SetPiece(cell, piece);
        if (k + 2 >= n)
            continue;
        // A staircase of corners turning back and forth is a diagonal wall.
        const Piece following = ChooseMiddlePiece(cell, next, cells[k + 2], 0);
        // The following piece is only looked up, and chosen again on the next pass against
        // whatever this cell ends up with. In (0,0), (1,0), (1,1), (2,1) the two middle cells turn
        // opposite ways, which is the pattern wanted here.
        if (following.kind != kCornerKind || !AnglesHalfTurnApart(piece.orientation, following.orientation))
            continue;
        if (piece.kind == kCornerKind) {
            // Type 1 keeps the joint behind but demands a diagonal one ahead, which the next cell
            // then has to match.
            const Piece slope = ChooseMiddlePiece(previous, cell, next, 1);
            if (slope.kind >= 0)
                ChangePiece(cell, slope);
        } else if (piece.kind == 2 || piece.kind == 3) {
            ChangePiece(cell, {kDiagonalKind, piece.orientation});
        }
    }
    // Repeated clicks finish a line only while it is still LINE_OPEN; an invalid one keeps its
    // state.
    return m_LineState == LINE_OPEN && finish ? LINE_FINISHED : m_LineState;
}

// For an invalid line the error matrix is asked first; a piece not found there is looked for in
// m_TmpMatrix.
bool CCastlePlanner::LinePieceAt(int32_t row, int32_t column, uint32_t& value) const
{
    if (m_LineState == LINE_INVALID && m_LineErrMatrix.IsPieceCell(row, column)) {
        value = m_LineErrMatrix.GetValue(row, column);
        return true;
    }
    if (!m_TmpMatrix.IsPieceCell(row, column))
        return false;
    value = m_TmpMatrix.GetValue(row, column);
    return true;
}

// The kind is fixed by m_FirstPattern, so only the orientation is chosen, to make the piece
// connect towards the next cell.
CCastlePlanner::Piece CCastlePlanner::ChooseFirstPiece(const IntXY& cell, const IntXY& next)
{
    Piece piece{m_FirstPattern, 0};
    const int32_t d = SideOf(cell, next);
    if (m_FirstPattern == kGateKind) {
        // The gate's cell is remembered. Its turn is counted from side 2, so a line leaving on
        // side 3 gives one turn.
        m_FirstPatternPos = cell;
        piece.orientation = OrientationIndex(OrientationFromTurns(d - 2));
        return piece;
    }
    if (SideConnection(piece.kind, OrientationCode(0), d) != CONNECT_NONE)
        return piece;
    // Finds the first side f on which the unturned piece connects and turns it to side d: f = 1
    // and d = 3 give two turns. The difference can be negative, as with f = 1 and d = 0.
    int32_t f = 0;
    while (f < CASTLE_SIDES && SideConnection(piece.kind, OrientationCode(0), f) == CONNECT_NONE)
        ++f;
    piece.orientation = OrientationIndex(OrientationFromTurns(d - f));
    return piece;
}

// Takes the first kind and orientation, in index order, whose back side shows the same code as the
// piece before it. Lower kinds therefore win, and the other sides are not considered.
CCastlePlanner::Piece CCastlePlanner::ChooseLastPiece(const IntXY& previous, const IntXY& cell) const
{
    uint32_t before = 0;
    if (!LinePieceAt(previous.x, previous.y, before))
        return {};
    const int32_t h = CodeOf(before, SideOf(previous, cell));
    const int32_t back = SideOf(cell, previous);
    for (int32_t i = 0; i < CASTLE_PIECE_KINDS; ++i)
        for (int32_t j = 0; j < CASTLE_ORIENTATIONS; ++j)
            if (SideConnection(i, OrientationCode(j), back) == h)
                return {i, j};
    return {};
}

CCastlePlanner::Piece CCastlePlanner::ChooseMiddlePiece(const IntXY& previous, const IntXY& cell, const IntXY& next,
                                                        int32_t type) const
{
    uint32_t before = 0;
    if (!LinePieceAt(previous.x, previous.y, before))
        return {};
    const int32_t h = CodeOf(before, SideOf(previous, cell));
    const int32_t back = SideOf(cell, previous), ahead = SideOf(cell, next);
    for (int32_t i = 0; i < CASTLE_PIECE_KINDS; ++i)
        for (int32_t j = 0; j < CASTLE_ORIENTATIONS; ++j) {
            if (SideConnection(i, OrientationCode(j), back) != h)
                continue;
            const int32_t code = SideConnection(i, OrientationCode(j), ahead);
            // Type 0 accepts any connection ahead, 1 a diagonal one and any other value a straight
            // one.
            if (type == 0 ? code != CONNECT_NONE : code == (type == 1 ? CONNECT_DIAGONAL : CONNECT_STRAIGHT))
                return {i, j};
        }
    return {};
}

// Finds the piece an occupied cell needs once the line reaches it: joints its neighbours answer
// are kept, a straight one towards partner is added, and FindPieceKind looks up the result. The
// caller sets the returned piece, but neighbours can be changed and the line made invalid in here.
CCastlePlanner::Piece CCastlePlanner::AdaptExistingPiece(const IntXY& cell, const IntXY& partner)
{
    const bool inTmp = !m_TmpMatrix.IsFree(cell.x, cell.y);
    const CPatternMatrix& source = inTmp ? m_TmpMatrix : m_Matrix;
    const uint32_t value = source.GetValue(cell.x, cell.y);
    const Piece existing{PieceKindIndex(value & PATTERN_KIND_BITS), OrientationIndex(value & PATTERN_ORIENTATION_BITS)};
    int32_t codes[CASTLE_SIDES];
    GetSideCodes(value & PATTERN_KIND_BITS, value & PATTERN_ORIENTATION_BITS, codes);

    const CPatternMatrix& around = m_TmpMatrix.IsPieceCell(cell.x, cell.y) ? m_TmpMatrix : m_Matrix;
    for (int32_t side = 0; side < CASTLE_SIDES; ++side) {
        const IntXY n = CellOnSide(cell, side);
        const int32_t facing = around.IsPieceCell(n.x, n.y) ? CodeOf(around.GetValue(n.x, n.y), OppositeSide(side)) : 0;
        if (codes[side] != facing)
            codes[side] = side == 0 ? facing : 0;
    }
    // Counted before the partner's side is added. A cell with no joints becomes straight on both
    // ends: with the partner on side 2, sides 2 and 0 are set.
    int32_t zero = 0;
    for (int32_t code : codes)
        zero += code == CONNECT_NONE ? 1 : 0;
    const int32_t towards = SideOf(cell, partner);
    codes[towards] = CONNECT_STRAIGHT;
    if (zero == CASTLE_SIDES)
        codes[OppositeSide(towards)] = CONNECT_STRAIGHT;

    // A diagonal joint is straightened: the neighbour on that side turns to meet it.
    for (int32_t side = 0; side < CASTLE_SIDES; ++side) {
        if (codes[side] != CONNECT_DIAGONAL)
            continue;
        codes[side] = CONNECT_STRAIGHT;
        const IntXY n = CellOnSide(cell, side);
        const CPatternMatrix& m = m_TmpMatrix.IsPieceCell(n.x, n.y) ? m_TmpMatrix : m_Matrix;
        if (!m.IsPieceCell(n.x, n.y))
            continue;
        const uint32_t nv = m.GetValue(n.x, n.y);
        int32_t ncodes[CASTLE_SIDES];
        GetSideCodes(nv & PATTERN_KIND_BITS, nv & PATTERN_ORIENTATION_BITS, ncodes);
        ncodes[OppositeSide(side)] = CONNECT_STRAIGHT;
        Piece fitted;
        // A neighbour for which no piece has the wanted joints stays as it is.
        if (FindPieceKind(ncodes, fitted.kind, fitted.orientation))
            SetPiece(n, fitted);
    }

    Piece found;
    if (!FindPieceKind(codes, found.kind, found.orientation)) {
        m_LineState = LINE_INVALID;
        return existing;
    }
    if (existing.kind == kGateKind || existing.kind == kGatehouseKind) {
        // A gate is only passed straight: it stays as it is.
        const int32_t turns = OrientationTurns(OrientationCode(found.orientation)) -
                              OrientationTurns(OrientationCode(existing.orientation));
        // The line passes if the piece it needs is kind 0 and lies an even number of turns from
        // the gate: -2, 0 or 2. An odd negative difference leaves -1, which is also caught.
        if (found.kind != 0 || turns % 2 != 0)
            m_LineState = LINE_INVALID;
        return existing;
    }
    return found;
}

void CCastlePlanner::SetPiece(const IntXY& cell, const Piece& piece)
{
    if (piece.kind < 0) {
        m_LineState = LINE_INVALID;
        return;
    }
    const uint32_t kind = PieceKind(piece.kind), orientation = OrientationCode(piece.orientation);
    // A piece that does not fit its sub-cells is still written; it is the line that becomes
    // invalid.
    if (!FitsSubCells(cell.x, cell.y, kind, orientation))
        m_LineState = LINE_INVALID;
    CPatternMatrix& target = LineTarget();
    // The old kind and orientation bits are cleared first so that they do not mix with the new
    // ones.
    target.ClearFlags(cell.x, cell.y, PATTERN_KIND_BITS | PATTERN_ORIENTATION_BITS | PATTERN_CELL_FREE);
    target.SetFlags(cell.x, cell.y, kind | orientation | PATTERN_CELL_PLACED);
}

// Replaces a piece SetPiece has already laid, so the free and placed flags stay untouched. Where
// the replacement does not fit, the earlier piece and the line's state are kept, unlike in
// SetPiece.
void CCastlePlanner::ChangePiece(const IntXY& cell, const Piece& piece)
{
    if (piece.kind < 0)
        return;
    const uint32_t kind = PieceKind(piece.kind), orientation = OrientationCode(piece.orientation);
    if (!FitsSubCells(cell.x, cell.y, kind, orientation))
        return;
    CPatternMatrix& target = LineTarget();
    target.ClearFlags(cell.x, cell.y, PATTERN_KIND_BITS | PATTERN_ORIENTATION_BITS);
    target.SetFlags(cell.x, cell.y, kind | orientation);
}
