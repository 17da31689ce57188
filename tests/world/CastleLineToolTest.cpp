// The castle planner's wall line tool and commits on the German castle set: the cells a drag
// traces, the piece kind and orientation each cell gets, invalid lines, lines that end on a
// wall, and the patterns a commit makes, places and links.
#include "support/GameFolder.h"
#include "world/CastlePieceKinds.h"
#include "world/CastlePlanner.h"
#include "world/CastleTemplates.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Rows and columns differ in number, so a test that swaps the two indices shows up. Valid rows are
// 0 to 4, valid columns 0 to 6.
constexpr int32_t kRows = 5, kColumns = 7;
// The origin is in map cells of 128 units. A lot cell spans three of them, 384 units, so its
// centre lies 192 units in from its edges.
constexpr int32_t kOriginX = 10, kOriginZ = 40;

// A piece as (kind, orientation index); kind 0 for a cell without one.
struct Shown {
    // The defaults are what a cell without a piece reads as: no kind bit is 0, and -1 cannot be
    // mistaken for orientation index 0, an unturned piece.
    uint32_t kind = 0;
    int32_t orientation = -1;
    bool operator==(const Shown&) const = default;
};

// gtest prints failed comparisons through this operator, so a mismatch names the kind and
// orientation instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << "kind " << s.kind << " orientation " << s.orientation;
}

// Splits a cell's packed value into its kind bit and its orientation bits, the latter turned into
// an index. Indices 0 to 3 are that many clockwise quarter turns; index 4 is one turn back. Cells
// that fail IsPieceCell give the default Shown, whatever bits they hold.
Shown ShownAt(const CPatternMatrix& m, int32_t row, int32_t column)
{
    if (!m.IsPieceCell(row, column))
        return {};
    const uint32_t v = m.GetValue(row, column);
    return {v & PATTERN_KIND_BITS, OrientationIndex(v & PATTERN_ORIENTATION_BITS)};
}

// A fresh lot with its own game folder, engine and planner. Tests add clicks, evaluate them into
// the temporary matrix, and may then commit that line into the lot's matrix and link it. The
// member order matters: the folder must exist before `inside` reads its path, and the engine is
// declared before the planner so that it outlives the planner holding its pointer.
struct LotWorld {
    GameFolder game{"castle-line-tool"};
    ScopedWorkingFolder inside{game.Scratch().Absolute()};
    CPatternEngine engine;
    CCastlePlanner planner{kOriginX, kOriginZ, kRows, kColumns};

    LotWorld()
    {
        planner.SetEngine(&engine);
        AddNationTemplates(planner, engine, 0);
    }
    // Clicks are (row, column), with the row in x. They are added to whatever the planner already
    // holds, so a second drag in one world needs a commit or ClearClickLists before it. In the
    // tests below the result is 0 for no line, 1 for a valid one, 5 for a finished one and 6 for
    // an invalid one.
    int32_t Drag(const std::vector<IntXY>& clicks, bool commit = false)
    {
        for (const IntXY& c : clicks)
            planner.AddClick(c.x, c.y);
        return planner.EvaluateAllClickLists(commit);
    }
    // The cells come back in the order the line runs through them, which is what lets the tests
    // pair each cell with its expected piece.
    std::vector<IntXY> Trace() const
    {
        std::vector<IntXY> cells;
        for (const PlannerClick& p : planner.GetPositionList())
            cells.push_back({p.x, p.y});
        return cells;
    }
    // Lays a line and commits it as the lot's walls.
    void Wall(const std::vector<IntXY>& clicks)
    {
        // The drag's result is not checked here, so a line that cannot be laid shows up at the
        // commit. A failed ASSERT leaves this function but not the test that called it.
        Drag(clicks);
        ASSERT_TRUE(planner.CommitLine(nullptr, nullptr));
        planner.LinkAllNeighbours(planner.GetMatrix());
    }
};

// Each kind is a single bit, so a kind's index is its bit number: kTor, 32, is index 5, the number
// SetFirstPattern(5) takes.
constexpr uint32_t kMauer = 1, kEcke = 2, kGeradeSchraeg = 4, kSchraegGerade = 8, kSchraeg = 16, kTor = 32, kT = 64;
} // namespace

TEST(CastleLineTool, TheDemoSetHasATemplateForEveryKind)
{
    LotWorld w;
    EXPECT_EQ(w.planner.GetTemplateCount(), 9);
    // k is the bit number; PieceKind(k) is the kind value that a template is looked up by.
    for (int32_t k = 0; k < CASTLE_PIECE_KINDS; ++k)
        EXPECT_NE(w.planner.FindTemplate(w.engine, static_cast<int32_t>(PieceKind(k))), nullptr) << PieceKindName(k);
}

TEST(CastleLineTool, DragsGiveTheirCellsTheJoiningPieces)
{
    // cells and pieces run in parallel: pieces[i] is expected in cells[i]. The diagonal from (0,
    // 0) to (2, 2) takes five cells instead of three, because neighbours along a line must share a
    // side for their pieces to join.
    struct Case {
        const char* name;
        std::vector<IntXY> clicks;
        int32_t result;
        std::vector<IntXY> cells;
        std::vector<Shown> pieces;
    };
    const Case cases[] = {
        {"three clicks on one cell finish an empty line", {{2, 2}, {2, 2}, {2, 2}}, 5, {}, {}},
        {"one click is no line", {{2, 2}}, 0, {}, {}},
        {"a row drag is straight wall throughout",
         {{1, 1}, {1, 4}},
         1,
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
         {{kMauer, 0}, {kMauer, 0}, {kMauer, 0}, {kMauer, 0}}},
        {"a drag down turns its first piece three quarters, the rest one",
         {{0, 2}, {3, 2}},
         1,
         {{0, 2}, {1, 2}, {2, 2}, {3, 2}},
         {{kMauer, 3}, {kMauer, 1}, {kMauer, 1}, {kMauer, 1}}},
        {"a drag up turns every piece one quarter",
         {{3, 2}, {0, 2}},
         1,
         {{3, 2}, {2, 2}, {1, 2}, {0, 2}},
         {{kMauer, 1}, {kMauer, 1}, {kMauer, 1}, {kMauer, 1}}},
        {"right then down puts an unturned corner at the bend",
         {{1, 1}, {1, 3}, {3, 3}},
         1,
         {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}},
         {{kMauer, 0}, {kMauer, 0}, {kEcke, 0}, {kMauer, 1}, {kMauer, 1}}},
        {"a diagonal steps rows first and becomes slopes",
         {{0, 0}, {2, 2}},
         1,
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}},
         {{kMauer, 3}, {kSchraegGerade, 2}, {kSchraeg, 0}, {kGeradeSchraeg, 2}, {kMauer, 0}}},
        {"the last click three times finishes the line",
         {{1, 1}, {1, 3}, {1, 3}, {1, 3}},
         5,
         {{1, 1}, {1, 2}, {1, 3}},
         {{kMauer, 0}, {kMauer, 0}, {kMauer, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clicks and matrices stay in the planner, so each case starts from a new world.
        LotWorld w;
        EXPECT_EQ(w.Drag(c.clicks), c.result);
        EXPECT_EQ(w.Trace(), c.cells);
        for (size_t i = 0; i < c.cells.size() && i < c.pieces.size(); ++i)
            EXPECT_EQ(ShownAt(w.planner.GetTmpMatrix(), c.cells[i].x, c.cells[i].y), c.pieces[i]) << "cell " << i;
        // Besides its kind and orientation, a traced cell must carry the placed bit, even before a
        // commit.
        for (const IntXY& cell : c.cells)
            EXPECT_TRUE(w.planner.GetTmpMatrix().GetValue(cell.x, cell.y) & PATTERN_CELL_PLACED);
    }
}

TEST(CastleLineTool, AFirstGateFacesAlongItsLine)
{
    // The drag runs up column 1 from row 3 to row 1. A plain wall would get index 1 there; the
    // gate gets index 4, since it has a direction to face while a wall looks the same after half a
    // turn.
    LotWorld w;
    w.planner.SetFirstPattern(5);
    EXPECT_EQ(w.Drag({{3, 1}, {1, 1}}), 1);
    EXPECT_EQ(ShownAt(w.planner.GetTmpMatrix(), 3, 1), (Shown{kTor, 4})) << "up: a quarter turn back";
    EXPECT_EQ(SideConnection(5, OrientationCode(4), 1), 2) << "it opens up and down";
}

TEST(CastleLineTool, ALineAcrossAWallIsInvalidFromThereOn)
{
    LotWorld w;
    // The wall fills column 3, and the drag along row 2 goes through it to column 5. A line may
    // end on a wall, but this one continues past it.
    w.Wall({{0, 3}, {4, 3}});
    EXPECT_EQ(w.Drag({{2, 1}, {2, 5}}), 6);
    const CPatternMatrix& tmp = w.planner.GetTmpMatrix();
    const CPatternMatrix& err = w.planner.GetLineErrMatrix();
    EXPECT_TRUE(tmp.IsPieceCell(2, 1) && tmp.IsPieceCell(2, 2));
    // From the crossing on, cells move to the error matrix and leave the line's own; columns 1 and
    // 2 stay as valid pieces.
    for (int32_t column = 3; column <= 5; ++column) {
        EXPECT_FALSE(tmp.IsPieceCell(2, column)) << column;
        EXPECT_TRUE(err.IsPieceCell(2, column)) << column;
    }

    // With commit the click that made it invalid goes, and the line before it shows again.
    w.planner.ClearClickLists();
    EXPECT_EQ(w.Drag({{4, 1}, {2, 1}, {2, 5}}, true), 6);
    // The click at (2, 5) is gone, so the two that remain trace a valid line up column 1.
    EXPECT_EQ(w.planner.EvaluateAllClickLists(false), 1);
    EXPECT_EQ(w.Trace(), (std::vector<IntXY>{{4, 1}, {3, 1}, {2, 1}}));
    EXPECT_FALSE(w.planner.GetLineErrMatrix().IsPieceCell(2, 5));
}

TEST(CastleLineTool, CellsBesideTheLotAndGroundAWallMustLeaveFreeRefuseTheLine)
{
    // Each lot cell is divided into 3 x 3 map cells. A marked one refuses the line only where the
    // piece needs the ground: a straight wall tolerates its corner map cell but not its middle.
    struct Case {
        const char* name;
        uint32_t outside; // value of cell (2, 3), 0 to leave it
        int32_t subRow, subColumn; // a marked map cell of cell (2, 3), -1 none
        std::vector<IntXY> clicks;
        int32_t result;
    };
    const Case cases[] = {
        {"a cell beside the lot", PATTERN_LOT_OUTSIDE, -1, -1, {{2, 1}, {2, 5}}, 6},
        {"a building in the middle of a straight cell", 0, 1, 1, {{2, 1}, {2, 5}}, 6},
        {"a building in the corner of a straight cell", 0, 0, 0, {{2, 1}, {2, 5}}, 1},
        // The corner at (2, 3) joins left and up: its arms lie left and up of the middle.
        {"a building below a corner joining left and up", 0, 2, 1, {{2, 1}, {2, 3}, {0, 3}}, 1},
        {"a building above a corner joining left and up", 0, 0, 1, {{2, 1}, {2, 3}, {0, 3}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LotWorld w;
        if (c.outside)
            w.planner.SetCellValue(2, 3, c.outside);
        // Sub-cells are addressed across the whole lot, three to a cell: the middle of cell (2, 3)
        // is map row 2 * 3 + 1 = 7 and map column 3 * 3 + 1 = 10.
        if (c.subRow >= 0)
            w.planner.SetSubCellAt(2 * 3 + c.subRow, 3 * 3 + c.subColumn, true);
        EXPECT_EQ(w.Drag(c.clicks), c.result);
    }
}

TEST(CastleLineTool, ALineEndingOnAWallJoinsItAndTheCommitReplacesThatPiece)
{
    LotWorld w;
    w.Wall({{0, 1}, {0, 4}});
    // Read before the commit, because afterwards the cell holds the id of the T that replaced this
    // wall.
    const int32_t oldPid = w.planner.GetMatrixCell(0, 2);
    ASSERT_NE(oldPid, 0);
    EXPECT_EQ(w.Drag({{3, 2}, {0, 2}}), 5) << "joined an existing wall";
    // An unturned T joins left, right and down, which fits a line arriving from row 1 below.
    EXPECT_EQ(ShownAt(w.planner.GetTmpMatrix(), 0, 2), (Shown{kT, 0})) << "the straight wall became a T";

    std::vector<int32_t> added, replaced;
    ASSERT_TRUE(w.planner.CommitLine(&added, &replaced));
    w.planner.LinkAllNeighbours(w.planner.GetMatrix());
    // Four, because the T counts as added along with the three cells below it. The wall it
    // displaced is listed in replaced.
    EXPECT_EQ(added.size(), 4u);
    EXPECT_EQ(replaced, std::vector<int32_t>{oldPid});
    EXPECT_TRUE(w.engine.FindPattern(oldPid)) << "the caller deletes the old pattern";
    w.engine.DeletePattern(oldPid);

    const CPattern* t = w.engine.FindPattern(w.planner.GetMatrixCell(0, 2));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetDef()->GetType(), 64);
    EXPECT_EQ(t->GetNeighbourPID(PATTERN_LEFT), w.planner.GetMatrixCell(0, 1));
    EXPECT_EQ(t->GetNeighbourPID(PATTERN_RIGHT), w.planner.GetMatrixCell(0, 3));
    EXPECT_EQ(t->GetNeighbourPID(PATTERN_DOWN), w.planner.GetMatrixCell(1, 2));
    // The T's open side faces the lot's edge, so its link stays 0.
    EXPECT_EQ(t->GetNeighbourPID(PATTERN_UP), 0);
    const CPattern* below = w.engine.FindPattern(w.planner.GetMatrixCell(1, 2));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetNeighbourPID(PATTERN_UP), t->m_PID) << "links go both ways";
    EXPECT_EQ(w.planner.GetClickListCount(), 0u);
    EXPECT_FALSE(w.planner.GetTmpMatrix().IsPieceCell(1, 2)) << "the line's matrix is empty again";
}

TEST(CastleLineTool, ACommitMakesPatternsOnTheirCellsAndADiagonalLinksThroughItsSlopes)
{
    LotWorld w;
    w.planner.SetHeight0(12.0f);
    w.planner.SetFirstPattern(5);
    w.Wall({{0, 0}, {2, 2}});
    EXPECT_EQ(w.planner.GetFirstPattern(), 0) << "a commit resets the first piece";
    const IntXY cells[] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}};
    for (const IntXY& c : cells) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const CPattern* p = w.engine.FindPattern(w.planner.GetMatrixCell(c.x, c.y));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_row, c.x);
        EXPECT_EQ(p->m_col, c.y);
        EXPECT_EQ(p->m_Nation, 0);
        // Columns grow with x while rows run towards smaller z. Cell (2, 2) is centred at x = 1280
        // + 192 + 768 = 2240 and z = 5120 - 192 - 768 = 4160.
        EXPECT_FLOAT_EQ(p->m_Pos.x, kOriginX * 128.0f + 192.0f + 384.0f * float(c.y));
        EXPECT_FLOAT_EQ(p->m_Pos.z, kOriginZ * 128.0f - 192.0f - 384.0f * float(c.x));
        EXPECT_FLOAT_EQ(p->m_Pos.y, 12.0f);
        EXPECT_EQ(static_cast<uint32_t>(p->GetDef()->GetType()), w.planner.GetMatrix().GetValue(c.x, c.y) & PATTERN_KIND_BITS);
    }
    EXPECT_EQ(w.engine.FindPattern(w.planner.GetMatrixCell(0, 0))->GetDef()->GetType(), 32) << "the gate first";
    // Each cell is linked to the next one along the line, and to nothing else.
    for (size_t i = 0; i + 1 < std::size(cells); ++i) {
        const CPattern* a = w.engine.FindPattern(w.planner.GetMatrixCell(cells[i].x, cells[i].y));
        const int32_t side = SideTowards(cells[i].x, cells[i].y, cells[i + 1].x, cells[i + 1].y);
        EXPECT_EQ(a->GetNeighbourPID(side), w.planner.GetMatrixCell(cells[i + 1].x, cells[i + 1].y)) << i;
    }
    const CPattern* middle = w.engine.FindPattern(w.planner.GetMatrixCell(1, 1));
    EXPECT_EQ(middle->GetNeighbourPID(PATTERN_UP), 0) << "(0, 1) holds no wall";
    EXPECT_EQ(middle->GetNeighbourPID(PATTERN_RIGHT), 0);

    // A cell cleared leaves its neighbours and takes its pattern with it.
    const int32_t pid = w.planner.GetMatrixCell(1, 1);
    // The id had to be read first, since the cell gives it up here. Clearing must also reset the
    // links on both neighbours, or they would point to a pattern that no longer exists.
    w.planner.ClearMatrixCell(1, 1);
    EXPECT_EQ(w.engine.FindPattern(pid), nullptr);
    EXPECT_TRUE(w.planner.IsCellFree(1, 1));
    EXPECT_EQ(w.engine.FindPattern(w.planner.GetMatrixCell(1, 0))->GetNeighbourPID(PATTERN_RIGHT), 0);
    EXPECT_EQ(w.engine.FindPattern(w.planner.GetMatrixCell(2, 1))->GetNeighbourPID(PATTERN_UP), 0);
}

TEST(CastleLineTool, APlacedPatternLandsInTheCellUnderItsPosition)
{
    LotWorld w;
    const FloatXY start = w.planner.GetStartPos();
    // The path is relative and depends on the working folder LotWorld sets. The space after the
    // escape ends it; a hex digit there would be read as part of it.
    const int32_t pid = w.engine.LoadPattern("data/patterns/deutsche/90\xB0 ecke.ptn", false);
    CPattern* p = w.engine.FindPattern(pid);
    ASSERT_NE(p, nullptr);
    // One column right and two rows down from the centre of cell (0, 0), so the pattern belongs in
    // (2, 1). A yaw of minus a quarter circle is one clockwise turn, index 1.
    p->SetTransform(Vector3(start.x + 192 + 384, 0, start.y - 192 - 768), Vector3(0, -1.5707964f, 0));
    ASSERT_TRUE(w.planner.PlacePattern(pid, true));
    EXPECT_EQ(p->m_row, 2);
    EXPECT_EQ(p->m_col, 1);
    EXPECT_EQ(w.planner.GetMatrixCell(2, 1), pid);
    EXPECT_EQ(ShownAt(w.planner.GetMatrix(), 2, 1), (Shown{kEcke, 1}));
    EXPECT_EQ(w.planner.GetMatrix().GetValue(2, 1) & (PATTERN_CELL_PLACED | PATTERN_CELL_LOT),
              PATTERN_CELL_PLACED | PATTERN_CELL_LOT);

    // Outside the lot it is refused.
    p->SetTransform(Vector3(start.x + 192 + 384 * kColumns, 0, start.y - 192), Vector3());
    // The position is the centre of column 7, one past the last column.
    EXPECT_FALSE(w.planner.PlacePattern(pid, false));
    int32_t row = 0, column = 0;
    // The lot has to be empty for the centre to be its middle cell: 5 / 2 = 2 and 7 / 2 = 3 in
    // whole numbers.
    w.planner.ClearMatrixCell(2, 1);
    w.planner.GetCentreCell(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 3) << "an empty 5 x 7 lot";
}

TEST(CastleLineTool, MatrixCellsReadAsTheirBitsSay)
{
    CPatternMatrix m;
    // Resize takes columns before rows, the reverse of the cell accessors: this matrix has rows 0
    // and 1 and columns 0 to 2, so (1, 2) is its last cell and (2, 0) lies outside.
    ASSERT_TRUE(m.Resize(3, 2, PATTERN_LOT_FREE));
    struct Case {
        const char* name;
        // Free and piece are not opposites: a cell beside the lot is neither, and so is one with
        // two kind bits, such as 3 = 1 | 2.
        uint32_t value;
        bool free, piece;
    };
    const Case cases[] = {
        {"a free cell of the lot", PATTERN_LOT_FREE, true, false},
        {"a cell beside the lot", PATTERN_LOT_OUTSIDE, false, false},
        {"a placed corner", PATTERN_CELL_PLACED | 2 | OrientationCode(1), false, true},
        {"a free cell keeping a kind", PATTERN_CELL_FREE | 2, true, false},
        {"two kinds at once", PATTERN_CELL_PLACED | 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.SetValue(1, 2, c.value);
        EXPECT_EQ(m.IsFree(1, 2), c.free);
        EXPECT_EQ(m.IsPieceCell(1, 2), c.piece);
    }
    EXPECT_EQ(m.GetValue(2, 0), 0u) << "outside";
    m.SetValue(2, 0, 5);
    m.SetSubCell(0, 0, 2, 2, true);
    // Sub-cell indices run from 0 to 2, so this one must not spill into a neighbouring entry and
    // must read back as unmarked.
    m.SetSubCell(0, 0, 3, 0, true);
    EXPECT_TRUE(m.GetSubCell(0, 0, 2, 2));
    EXPECT_FALSE(m.GetSubCell(0, 0, 3, 0));
    // The nine flags are stored row by row: 2 * 3 + 2 = 8.
    EXPECT_EQ(m.GetCell(0, 0)->grid[8], true);
    m.ClearCell(1, 2, nullptr);
    EXPECT_TRUE(m.IsFree(1, 2));
    EXPECT_EQ(m.GetValue(1, 2) & (PATTERN_KIND_BITS | PATTERN_ORIENTATION_BITS | PATTERN_CELL_PLACED), 0u);
}

// Map rows count down from the origin, so the lot's first map row is z = 40 - 1 = 39. A mark must
// reach the backup matrix as well as the lot's own, and a position outside the lot reads as
// unmarked.
TEST(CastleLineTool, TheLotCornerMapCellIsSubCellZero)
{
    LotWorld w;
    w.planner.SetSubCellAt(0, 0, true);
    EXPECT_TRUE(w.planner.IsMapCellMarked(kOriginX, kOriginZ - 1));
    EXPECT_TRUE(w.planner.GetMatrix().GetSubCell(0, 0, 0, 0));
    EXPECT_TRUE(w.planner.GetBackupMatrix().GetSubCell(0, 0, 0, 0));
    EXPECT_FALSE(w.planner.GetSubCellAt(-1, 0));
}
