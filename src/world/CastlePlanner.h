#pragma once
// The castle planner of a building lot: its castle cells of 3 x 3 map cells, the map cells
// marked blocked in its plan and the castle cells that hold a planned wall, with the state of
// the wall line tool that is saved with the game. Castle row 0 lies at the highest z of the lot
// and rows grow towards smaller z.
//
// The lot's committed walls live in m_Matrix, the line being drawn in m_TmpMatrix (and, from
// its first invalid cell on, in m_LineErrMatrix); a cell's "grid" holds the blocked marks of its
// nine map cells, which a wall piece must leave passable. The lot's rectangle of map cells is
// m_BuildingArea (right and bottom exclusive), so a loaded planner knows where its lot lies.
//
// The wall line tool: clicks of the player's lines are kept in click lists, every list is
// traced anew on each change (straight runs, a four-connected line between corners that lie
// off a row or column), and each cell of the trace gets the first piece kind and orientation
// whose sides join its neighbours; a staircase of corners becomes a diagonal wall of slope
// pieces. CommitLine turns the traced pieces into registered patterns of m_Matrix.
#include "core/RecordForms.h"
#include "world/PatternMatrix.h"
#include "world/PatternRecords.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

inline constexpr int32_t CASTLE_CELL_SIDE = 3;
inline constexpr int32_t PLANNER_PATTERN_SLOTS = 9;

struct CPattern;
class CPatternEngine;
class CTextArchive;

class CCastlePlanner {
public:
    using ClickList = std::list<IntXY>;

    // Line results of the wall line tool.
    static constexpr int32_t LINE_TOO_SHORT = 0;
    static constexpr int32_t LINE_OPEN = 1;
    static constexpr int32_t LINE_FINISHED = 5;
    static constexpr int32_t LINE_INVALID = 6;
    // The world units of a castle cell's side.
    static constexpr float CELL_WORLD = 384.0f;

    // An empty planner of a nation (a savegame fills it).
    explicit CCastlePlanner(int32_t nation = 0);
    // A lot of free cells whose north-west map cell corner is (originX, originZ); tile is a map
    // cell's side in world units.
    CCastlePlanner(int32_t originX, int32_t originZ, int32_t rows, int32_t columns, float tile = 128.0f);

    // The pattern engine the planner's patterns live in (the game's); null leaves every
    // operation that needs a pattern without effect.
    void SetEngine(CPatternEngine* engine) { m_Engine = engine; }
    CPatternEngine* GetEngine() const { return m_Engine; }

    int32_t GetRows() const { return m_Matrix.GetRows(); }
    int32_t GetColumns() const { return m_Matrix.GetColumns(); }
    bool IsValidCell(int32_t row, int32_t column) const;
    // Castle cell of a map cell by the floor rule (also for cells beside the lot).
    void MapCellToCastleCell(int32_t x, int32_t z, int32_t& row, int32_t& column) const;
    // Blocked marks of map cells inside the lot (fine row oz - z - 1, fine column x - ox).
    void MarkMapCell(int32_t x, int32_t z, bool blocked);
    bool IsMapCellMarked(int32_t x, int32_t z) const;
    // A planned wall occupies its whole castle cell: a piece of the line being drawn or a
    // committed one. Setting plans a straight wall piece in the line's matrix.
    void SetPlanned(int32_t row, int32_t column, bool planned);
    bool IsPlanned(int32_t row, int32_t column) const;
    // A committed wall: its pattern stands in m_Matrix.
    bool IsBuilt(int32_t row, int32_t column) const;
    // The cell's planned piece is a gate.
    bool IsGate(int32_t row, int32_t column) const;
    bool IsMapCellUsed(int32_t x, int32_t z) const;
    // Drops every planned wall not committed yet; returns how many there were.
    int32_t ClearPlanned();
    int32_t CountPlanned() const;

    // The four matrices.
    const CPatternMatrix& GetMatrix() const { return m_Matrix; }
    const CPatternMatrix& GetTmpMatrix() const { return m_TmpMatrix; }
    const CPatternMatrix& GetLineErrMatrix() const { return m_LineErrMatrix; }
    const CPatternMatrix& GetBackupMatrix() const { return m_BackupMatrix; }
    void ResizeMatrices(int32_t rows, int32_t columns, uint32_t value);
    // The value in m_Matrix, m_TmpMatrix and m_LineErrMatrix.
    void SetCellValue(int32_t row, int32_t column, uint32_t value);
    // PID of a piece cell of m_Matrix (m_BackupMatrix), else 0.
    int32_t GetMatrixCell(int32_t row, int32_t column) const;
    int32_t GetBackupCell(int32_t row, int32_t column) const;
    void ClearMatrixCell(int32_t row, int32_t column);
    void ClearBackupCell(int32_t row, int32_t column);
    void Backup();
    void Restore();
    // Free in m_Matrix, m_TmpMatrix and m_LineErrMatrix.
    bool IsCellFree(int32_t row, int32_t column) const;
    // Sub-cells counted in map cells of the lot from its north-west corner.
    void SetSubCellAt(int32_t subRow, int32_t subColumn, bool used);
    bool GetSubCellAt(int32_t subRow, int32_t subColumn) const;
    const FloatXY& GetStartPos() const { return m_StartPos; }
    float GetHeight0() const { return m_Height0; }
    void SetHeight0(float height) { m_Height0 = height; }

    // A new pattern of the cell's piece from its template, turned and moved onto the cell: its
    // PID, 0 when the cell holds no piece or no template fits.
    int32_t CreatePatternForCell(const CPatternMatrix& matrix, int32_t row, int32_t column, bool temporary);
    // The committed cell's pattern replaced by a new one of the kind index (its template, the
    // cell's orientation, the old pattern's place): the new PID, 0 when the cell holds no
    // pattern or the kind has no template. The old pattern is left to the caller.
    int32_t ReplaceKind(int32_t row, int32_t column, int32_t kindIndex);
    // Whether ReplaceKind may change the committed cell: its pattern exists without a tower and
    // the kind, in the cell's orientation, joins the neighbours on the same sides.
    bool CanReplaceKind(int32_t row, int32_t column, int32_t kindIndex) const;
    // The pattern goes into the committed cell in place of the cell's pattern, at its cell and
    // linked to the neighbours; the old pattern is left to the caller. False outside the lot,
    // for a cell without a piece or for no pattern.
    bool ReplaceWithPattern(int32_t row, int32_t column, int32_t pid);
    // Enters an existing pattern into m_Matrix at the cell under its position; false outside.
    bool PlacePattern(int32_t pid, bool link);
    void LinkNeighbours(const CPatternMatrix& matrix, int32_t row, int32_t column);
    void LinkAllNeighbours(const CPatternMatrix& matrix);
    // Both piece cells, and each one's side towards the other connects.
    static bool AreConnected(const CPatternMatrix& matrix, int32_t row1, int32_t column1, int32_t row2, int32_t column2);
    // Whether the kind's template, turned, leaves every marked map cell of the cell passable.
    bool FitsSubCells(int32_t row, int32_t column, uint32_t kind, uint32_t orientation);
    // Whether one of the eight cells around holds a pattern with a tower.
    bool HasTowerAround(int32_t row, int32_t column) const;
    void GetCentreCell(int32_t& row, int32_t& column) const;
    // Previews of the line: one pattern per piece of m_TmpMatrix (m_LineErrMatrix).
    void CreatePreviewPatterns(std::vector<int32_t>& pids, bool temporary);
    void CreateErrorPatterns(std::vector<int32_t>& pids, bool temporary);
    // Turns the traced pieces into registered patterns of m_Matrix; the patterns they replace
    // are left to the caller. False when a replaced pattern's tower cannot be read.
    bool CommitLine(std::vector<int32_t>* newPids, std::vector<int32_t>* replacedPids);

    // The wall line tool's clicks.
    ClickList& GetCurrentClickListOrNew();
    int32_t GetClickCount() const;
    void AddClick(int32_t row, int32_t column);
    void MoveLastClick(int32_t row, int32_t column);
    void RemoveLastClick();
    void ClearCurrentClicks();
    void ClearClickLists();
    void AddClickIfInside(int32_t row, int32_t column);
    void TrackClick(int32_t row, int32_t column);
    bool IsLastClickRepeated() const;
    // Drops the click lists whose line passes the cell and traces the rest anew; whether any went.
    bool DropClickListsThrough(int32_t row, int32_t column);
    // Traces every click list anew into m_TmpMatrix and m_LineErrMatrix: the first result
    // other than LINE_FINISHED, else LINE_FINISHED. With commit, a finished line closes its list
    // and an invalid one loses its last click.
    int32_t EvaluateAllClickLists(bool commit, IntXY* lastCell = nullptr);
    int32_t EvaluateClickList(bool commit, IntXY* lastCell);
    int32_t TraceClickList(IntXY* lastCell);
    int32_t BuildLine(IntXY* lastCell, bool finish);
    int32_t GetLineState() const { return m_LineState; }
    const std::list<PlannerClick>& GetPositionList() const { return m_PositionList; }
    size_t GetClickListCount() const { return m_ClickLists.size(); }
    // The kind index of the first piece of the next line (5: a gate).
    void SetFirstPattern(int32_t kindIndex) { m_FirstPattern = kindIndex; }
    int32_t GetFirstPattern() const { return m_FirstPattern; }

    // The current click list: null, or one of m_ClickLists.
    ClickList* GetCurrentClickList() const { return m_CurrentClickList; }
    void SetCurrentClickList(int32_t index);
    int32_t GetNation() const { return m_Nation; }
    void SetNation(int32_t nation) { m_Nation = nation; }

    // Templates: one registered pattern per piece kind, loaded from the nation's tile files
    // (row and column -4). False when nine are there, the nation is not the planner's, or a
    // template of the file's kind exists (the pattern just loaded is deleted again).
    // TODO: the planner keeps no engine of its own yet; its callers pass the game's.
    bool AddTemplate(CPatternEngine& engine, int32_t guid, int32_t nation, const std::string& fileName);
    // The first template whose pattern exists and is of the kind; null when none.
    const PlannerPatternSlot* FindTemplate(const CPatternEngine& engine, int32_t kind) const;
    CPattern* FindTemplatePattern(const CPatternEngine& engine, int32_t kind) const;
    // The template of the GUID; null when there is none.
    const PlannerPatternSlot* FindTemplateOfGuid(int32_t guid) const;
    void ClearTemplates(CPatternEngine& engine);
    // The template of the GUID takes the new GUID and the file's pattern in place of its own.
    // False, and the template kept, when none has the GUID or the file does not load as a
    // pattern of the template's kind.
    bool ReplaceTemplate(CPatternEngine& engine, int32_t guid, int32_t newGuid, const std::string& fileName);
    int32_t GetTemplateCount() const { return m_NumPatterns; }
    // The lot's map cells, right and bottom exclusive.
    const RectRecord& GetBuildingArea() const { return m_BuildingArea; }

private:
    friend bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CCastlePlanner>& planner, int flags);
    // Tests set up a planner's saved state through this probe (tests/support/CastlePlannerProbe.h).
    friend struct CCastlePlannerProbe;

    // Saved members (names as in the savegame).
    int32_t m_Nation = 0;
    std::vector<std::unique_ptr<ClickList>> m_ClickLists;
    int32_t m_NumPatterns = 0;
    PlannerPatternSlot m_Patterns[PLANNER_PATTERN_SLOTS];
    float m_Height0 = 0.0f;
    float m_Height1 = 0.0f;
    float m_Height2 = 0.0f;
    FloatXY m_StartPos;
    CPatternMatrix m_Matrix;
    CPatternMatrix m_TmpMatrix;
    CPatternMatrix m_LineErrMatrix;
    CPatternMatrix m_BackupMatrix;
    int32_t m_LineState = 0;
    std::list<PlannerClick> m_PositionList;
    int32_t m_curClick = 0;
    int32_t m_FirstPattern = 0;
    IntXY m_FirstPatternPos;
    RectRecord m_BuildingArea;
    int32_t m_upgrade = 0;

    PatternMatrixCell* FineCell(int32_t x, int32_t z, int32_t& bit) const;
    void CreatePatterns(CPatternMatrix& matrix, std::vector<int32_t>& pids, bool temporary);

    // The line tool's piece choice (CastleLineTool.cpp).
    struct Piece {
        int32_t kind = -1; // index, -1 none
        int32_t orientation = 0; // index
    };
    // The piece a cell of the line shows now: the error matrix once the line is invalid and it
    // holds one there, else the temporary matrix.
    bool LinePieceAt(int32_t row, int32_t column, uint32_t& value) const;
    Piece ChooseFirstPiece(const IntXY& cell, const IntXY& next);
    Piece ChooseLastPiece(const IntXY& previous, const IntXY& cell) const;
    Piece ChooseMiddlePiece(const IntXY& previous, const IntXY& cell, const IntXY& next, int32_t type) const;
    Piece AdaptExistingPiece(const IntXY& cell, const IntXY& partner);
    void SetPiece(const IntXY& cell, const Piece& piece);
    void ChangePiece(const IntXY& cell, const Piece& piece);
    CPatternMatrix& LineTarget() { return m_LineState == LINE_INVALID ? m_LineErrMatrix : m_TmpMatrix; }

    CPatternEngine* m_Engine = nullptr;

    ClickList* m_CurrentClickList = nullptr;
};

// The cells of a line from one castle cell (row, column) to another, both included: a row or a
// column straight, else four-connected (a step along the longer axis, then one along the other
// when due; with equal distances the rows step first).
std::vector<IntXY> TraceCastleLine(const IntXY& from, const IntXY& to);

// "m_LineTool" entries. In a checksum dump only "m_Nation", "m_BackupMatrix" and
// "m_BuildingArea"; otherwise "m_Nation" first (a load makes the planner) and the rest. A null
// planner writes nothing and an empty element reads back as none.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CCastlePlanner>& planner, int flags);
